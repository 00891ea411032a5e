// The real images of ../shared/images and the facts their JSON files state
// about them (EXPECTED.json: catalogs; DETAILS.json: sizes, SHA-256s, the
// disk information, format facts). Tests that use them skip when they are
// absent.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/disk.h"

namespace testsupport {

// The folder, as the build gives it.
std::string SharedImagesDir();

// The bytes of the named file there; none when it cannot be read.
std::optional<std::vector<uint8_t>> ReadSharedFile(const std::string& name);

// EXPECTED.json or DETAILS.json parsed; null when absent.
nlohmann::json SharedFacts(const std::string& jsonName);

// An EXPECTED.json catalog entry object as a catalog entry: the name's code
// points 0..255 are its bytes.
image::CatalogEntry EntryFromFacts(const nlohmann::json& entry);

// One line for a catalog entry, for whole-list comparisons: the name with
// bytes outside printable ASCII as \xNN, the type, start, length, sectors,
// first sector and first track.
std::string EntryLine(const image::CatalogEntry& entry);

// The entries of a disk's catalog before the first end entry, as lines.
std::vector<std::string> CatalogLines(const image::Disk& disk);

// Lower-case hex SHA-256.
std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace testsupport
