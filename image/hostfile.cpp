/*
 * Turns a host file into a catalog entry with its bytes, ready to be added to an image, or into a
 * reason for refusing it. TakeHostFile sends Hobeta files to TakeHobeta, which opens them as a
 * one-file disk and copies the entry and sectors back out. A raw file gets its entry from its name
 * and the user's options, with BASIC files using the start and length fields differently from the
 * rest. The place on the disk is left at 0 on both paths.
 */
#include "image/hostfile.h"

#include "image/hobeta.h"
#include "image/open.h"

namespace image {

namespace {

// The reason must not be empty, since an empty one is how Ok() tells success.
HostFile Refused(std::string why) {
  HostFile taken;
  taken.why = std::move(why);
  return taken;
}

// Rounds up: 65284 bytes need 256 sectors.
std::string SectorsNeeded(std::size_t bytes) { return std::to_string((bytes + sectorBytes - 1) / sectorBytes); }

HostFile TakeHobeta(std::span<const uint8_t> bytes, const HostFileOptions& options) {
  if (options.start || options.autoStart || options.programLength) {
    return Refused(
        "a Hobeta file brings its own start and length: --start, --autostart and --program-length are for raw files");
  }
  Opened opened = ReadHobeta(bytes);
  if (!opened.Ok()) return Refused(opened.error.detail);
  // Any warning counts as damage, even bytes left over after the last sector.
  if (!opened.disk.warnings.empty() && !options.takeDamaged) {
    return Refused("the Hobeta file is damaged: " + opened.disk.warnings.front().text + " (--force adds it as it is)");
  }
  const Disk& disk = opened.disk;
  HostFile taken;
  taken.hobeta = true;
  CatalogEntry& entry = taken.file.entry;
  // One file was laid, so its entry is the first. Its place belongs to the temporary disk and is
  // cleared.
  entry = disk.catalog[0];
  entry.firstSector = 0;
  entry.firstTrack = 0;
  if (options.name) PutEntryName(*options.name, entry);
  // Taken from the disk's own entry, because the copy has just lost its place.
  uint32_t position = DataAreaPosition(disk.catalog[0]);
  // Only bytes the body supplied are copied, so a short file taken with takeDamaged stays short.
  uint32_t held = HeldRun(disk, position, static_cast<uint32_t>(entry.sectorCount) * sectorBytes);
  taken.file.bytes.assign(disk.data.begin() + position, disk.data.begin() + position + held);
  return taken;
}

}  // namespace

// Either sign is enough: a file with a Hobeta name but a broken header is reported as damaged, not
// added as raw.
bool IsHobetaFile(std::string_view path, std::span<const uint8_t> bytes) {
  return FormatFromExtension(path) == Format::Hobeta || PassesContentTest(Format::Hobeta, bytes);
}

HostFile TakeHostFile(std::string_view path, std::span<const uint8_t> bytes, const HostFileOptions& options) {
  if (IsHobetaFile(path, bytes)) return TakeHobeta(bytes, options);
  // Also keeps the size within the 16-bit start and length fields set below.
  if (bytes.size() > largestFileBytes) {
    return Refused("the file is " + std::to_string(bytes.size()) +
                   " bytes, more than the 65280 (255 sectors) a TR-DOS file holds");
  }
  EntryName name;
  if (options.name) {
    name = *options.name;
  } else {
    ParsedName parsed = EntryNameOfFile(path);
    if (!parsed.Ok()) return Refused(parsed.why);
    name = parsed.name;
  }
  HostFile taken;
  CatalogEntry& entry = taken.file.entry;
  std::vector<uint8_t>& data = taken.file.bytes;
  data.assign(bytes.begin(), bytes.end());
  uint32_t size = static_cast<uint32_t>(bytes.size());
  if (name.type == 'B') {
    if (options.start) return Refused("--start is not for a BASIC file: its start field holds its length");
    uint32_t program = options.programLength.value_or(size);
    if (program > size) {
      return Refused("--program-length " + std::to_string(program) + " is more than the file's " +
                     std::to_string(size) + " bytes");
    }
    // A file of 500 bytes with a program length of 400 gets start 500 and length 400; the last 100
    // bytes are its variables.
    entry.start = static_cast<uint16_t>(size);
    entry.length = static_cast<uint16_t>(program);
    if (options.autoStart) {
      // Checked as an int, before the cast could turn a negative number into a valid line.
      if (*options.autoStart < 0 || *options.autoStart > largestLineNumber) {
        return Refused("--autostart " + std::to_string(*options.autoStart) + " is not a line number 0 to 9999");
      }
      uint16_t line = static_cast<uint16_t>(*options.autoStart);
      data.insert(data.end(), {autoStartMarker[0], autoStartMarker[1], static_cast<uint8_t>(line & 0xFF),
                               static_cast<uint8_t>(line >> 8)});
    }
  } else {
    std::string typeText(1, static_cast<char>(name.type));
    if (options.autoStart) return Refused("--autostart is for BASIC files (type B), not type " + typeText);
    if (options.programLength) return Refused("--program-length is for BASIC files (type B), not type " + typeText);
    if (options.start && name.threeLetters) {
      return Refused("--start has no place: a three-letter extension fills the start field");
    }
    entry.start = options.start.value_or(0);
    entry.length = static_cast<uint16_t>(size);
  }
  // A second check, as the marker can push a file over: 65278 bytes pass the first one but become
  // 65282.
  if (data.size() > largestFileBytes) {
    return Refused("the file and its auto-start line need " + SectorsNeeded(data.size()) +
                   " sectors, more than the 255 of a TR-DOS file");
  }
  // Must follow the setting of start, which a three-letter extension fills with its own letters.
  PutEntryName(name, entry);
  // Counts the marker too: 254 bytes with an auto-start line make 258, hence 2 sectors. An empty
  // file gets 0.
  entry.sectorCount = static_cast<uint8_t>((data.size() + sectorBytes - 1) / sectorBytes);
  return taken;
}

}  // namespace image
