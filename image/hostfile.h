// A file of the host's file system as TR-DOS gets it: a Hobeta file brings
// its own header, any other file is raw and takes its name and type from the
// host's name (or from the user), and its start, BASIC program length and
// auto-start line from the user. Values only: the bytes are given.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/edit.h"
#include "image/entryname.h"

namespace image {

// The largest file an entry can hold: 255 sectors.
constexpr uint32_t largestFileBytes = 255 * sectorBytes;
// TR-DOS marks a BASIC program's auto-start line after its bytes: 0x80,
// 0xAA, then the line, low byte first.
constexpr uint8_t autoStartMarker[2] = {0x80, 0xAA};
constexpr int autoStartBytes = 4;
constexpr int largestLineNumber = 9999;

struct HostFileOptions {
  std::optional<EntryName> name{};          // instead of the one the file's own name gives
  std::optional<uint16_t> start{};          // a raw file's start; 0 when not given
  std::optional<int> autoStart{};           // a BASIC file's auto-start line
  std::optional<uint32_t> programLength{};  // a BASIC file's program without its variables
  bool takeDamaged = false;                 // a Hobeta file whose header does not hold is taken all the same
};

struct HostFile {
  NewFile file;
  bool hobeta = false;
  std::string why;  // empty when taken; else one clause: "the file is 70000 bytes, ..."
  bool Ok() const { return why.empty(); }
};

// Whether the file is Hobeta: its name ends in $ and one more character, or
// its first 17 bytes are a header whose checksum holds.
bool IsHobetaFile(std::string_view path, std::span<const uint8_t> bytes);

// The file to add for the host file at path (only its name is read from it)
// holding bytes.
HostFile TakeHostFile(std::string_view path, std::span<const uint8_t> bytes, const HostFileOptions& options);

}  // namespace image
