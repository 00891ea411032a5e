// The facts kept with the shared images (EXPECTED.json, DETAILS.json) and
// what the tests need to check them: the SHA-256 of bytes, the catalog
// entries as EXPECTED.json gives them.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/records.h"

namespace testsupport {

// The folder of the shared images, and whether it is there.
std::string SharedImagePath(const std::string& name);
bool SharedImagesPresent();

// The file parsed; an empty object when it cannot be read.
nlohmann::json SharedJson(const std::string& name);

// The names of the shared images whose name ends in one of the endings,
// in any case ("scl", "$?" for any character after $), sorted.
std::vector<std::string> SharedImagesEndingIn(const std::vector<std::string>& endings);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(std::span<const uint8_t> bytes);

// One entry of EXPECTED.json: name is 8 bytes, one per character (code
// point = byte); firstSector and firstTrack absent for a Hobeta file.
struct ExpectedEntry {
  uint8_t name[8];
  uint8_t type;
  uint16_t start;
  uint16_t length;
  uint8_t sectorCount;
  std::optional<uint8_t> firstSector;
  std::optional<uint8_t> firstTrack;
};
std::vector<ExpectedEntry> ExpectedEntriesOf(const nlohmann::json& entries);

// "" when the entry has the expected fields, else what differs.
std::string EntryDifference(const image::CatalogEntry& entry, const ExpectedEntry& expected);

// "" when the byte strings are equal, else their sizes and where they first
// differ (as data-area track, sector and byte when the bytes are one).
std::string FirstDifference(std::span<const uint8_t> got, std::span<const uint8_t> wanted);

}  // namespace testsupport
