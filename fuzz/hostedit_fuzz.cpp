// Host files, taken as the command line takes them (raw or Hobeta, with
// their options), saved onto arbitrary images among arbitrary sequences of
// TR-DOS's other commands (FORMAT, ERASE, RENAME, the label, MOVE), each edit
// written back into the image's bytes as a command writes it and read again.
// Besides the sanitizers: every edit the library takes gives an image that
// reads back with the catalog and the files the edit made, and an image that
// check found clean stays clean after every edit.
//
// Input: three bytes, the image's format (low two bits: TRD, SCL, FDI; 3 is
// a TRD too) and its length (two bytes, low first, in units of 16 bytes: up
// to a whole standard TRD), then the image bytes, then the operations until
// the input ends. Each operation is one byte (its kind the byte modulo 6)
// and the few bytes it takes:
//   0 FORMAT: shape (bit 0 80 tracks, bit 1 two sides, bits 2..3 format,
//     bits 4..7 label length), then the label
//   1 SAVE: flags, two bytes of length, a start, then the file's bytes as far
//     as the input has them (the rest a pattern)
//   2 ERASE: the entry number
//   3 RENAME: the entry number, then a name's length and text
//   4 the label: its length and text
//   5 MOVE
// With TROVIK_FUZZ_SEEDS=DIR in the environment the target writes its seeds
// into DIR and ends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/findings.h"
#include "fuzz/seeds.h"
#include "image/disk.h"
#include "image/edit.h"
#include "image/entryname.h"
#include "image/format.h"
#include "image/hostfile.h"
#include "image/open.h"
#include "image/records.h"
#include "tools/diskbuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"

// The fuzzer follows the library's coverage, not that of the checks below.
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)

namespace {

using Bytes = std::vector<uint8_t>;

// The line of the check that failed, for the crash report.
void Fail(int line) {
  std::fprintf(stderr, "hostedit_fuzz.cpp:%d: check failed\n", line);
  std::abort();
}
#define Check(condition) ((condition) ? (void)0 : Fail(__LINE__))

constexpr int lengthUnit = 16;
constexpr int headerBytes = 3;
constexpr int operationKinds = 6;
// Enough for every path through the catalog without one input running long.
constexpr int mostOperations = 24;

struct Reader {
  std::span<const uint8_t> input;
  std::size_t at = 0;
  bool Done() const { return at >= input.size(); }
  uint8_t Next() { return Done() ? 0 : input[at++]; }
  std::span<const uint8_t> Take(std::size_t count) {
    count = std::min(count, input.size() - std::min(at, input.size()));
    std::span<const uint8_t> taken = input.subspan(at, count);
    at += count;
    return taken;
  }
};

image::Format FormatOf(int choice) {
  switch (choice & 3) {
    case 1: return image::Format::Scl;
    case 2: return image::Format::Fdi;
    default: return image::Format::Trd;
  }
}

const char* NameOf(image::Format format) {
  switch (format) {
    case image::Format::Scl: return "image.scl";
    case image::Format::Fdi: return "image.fdi";
    default: return "image.trd";
  }
}

// Text of count bytes as they come, printable or not: the library must refuse
// what it cannot take.
std::string RawText(Reader& reader, std::size_t count) {
  std::span<const uint8_t> bytes = reader.Take(count);
  return std::string(bytes.begin(), bytes.end());
}

// A label FORMAT is given: the command line has checked it is printable.
std::string PrintableText(Reader& reader, std::size_t count) {
  std::string text = RawText(reader, count);
  for (char& c : text) c = static_cast<char>(0x20 + static_cast<uint8_t>(c) % 95);
  return text;
}

bool Clean(const image::Disk& disk) { return !cli::Troubled(cli::CheckDisk(disk)); }

// The file's sectors on the disk hold its bytes, then 0.
void CheckFileBytes(const image::Disk& disk, const image::CatalogEntry& entry, const Bytes& bytes) {
  uint32_t position = image::DataAreaPosition(entry);
  uint32_t count = entry.sectorCount * uint32_t{image::sectorBytes};
  Check(image::HeldRun(disk, position, count) == count);
  for (uint32_t k = 0; k < count; ++k) {
    Check(disk.data[position + k] == (k < bytes.size() ? bytes[k] : 0));
  }
}

// The image read back from the bytes written holds what the edit made: for a
// TRD and an FDI every entry as it is, for an SCL the live ones in order; the
// disk information as the edit left it (an SCL's is made up by its reader).
void CheckReadBack(const image::Disk& edited, const image::Disk& back, image::Format format) {
  std::size_t next = 0;
  for (const image::CatalogEntry& entry : edited.catalog) {
    if (image::IsCatalogEnd(entry)) break;
    if (format == image::Format::Scl && image::IsDeleted(entry)) continue;
    Check(next < back.catalog.size());
    const image::CatalogEntry& copy = back.catalog[next++];
    Check(std::equal(entry.name, entry.name + 8, copy.name) && entry.type == copy.type && entry.start == copy.start &&
          entry.length == copy.length && entry.sectorCount == copy.sectorCount);
    if (format != image::Format::Scl) {
      Check(entry.firstSector == copy.firstSector && entry.firstTrack == copy.firstTrack);
    }
    if (image::IsDeleted(entry)) continue;
    uint32_t count = entry.sectorCount * uint32_t{image::sectorBytes};
    uint32_t from = image::DataAreaPosition(entry);
    if (image::HeldRun(edited, from, count) != count) continue;
    uint32_t to = image::DataAreaPosition(copy);
    Check(image::HeldRun(back, to, count) == count);
    Check(std::equal(edited.data.begin() + from, edited.data.begin() + from + count, back.data.begin() + to));
  }
  if (format != image::Format::Scl) {
    Check(std::equal(edited.info.diskLabel, edited.info.diskLabel + 8, back.info.diskLabel));
    Check(edited.info.fileCount == back.info.fileCount && edited.info.freeSectors == back.info.freeSectors &&
          edited.info.deletedCount == back.info.deletedCount &&
          edited.info.firstFreeTrack == back.info.firstFreeTrack &&
          edited.info.firstFreeSector == back.info.firstFreeSector);
  }
}

struct State {
  image::Format format = image::Format::Trd;
  Bytes bytes;          // the image file as it now is
  image::Disk disk;     // read from bytes
  bool opened = false;  // whether bytes read as an image at all
  bool clean = false;   // whether check found nothing wrong with it
};

void Open(State& state) {
  image::Opened opened = image::ReadImage(state.bytes, NameOf(state.format));
  state.opened = opened.Ok();
  if (!state.opened) return;
  state.disk = std::move(opened.disk);
  state.clean = Clean(state.disk);
}

// An edit the library took, written back as a command writes it.
void Write(State& state, const image::Edited& edited) {
  Check(edited.Ok());
  image::Written written = image::RewrittenImage(edited.disk, state.bytes);
  if (!written.Ok()) {
    // An FDI that lists no place for a changed sector is refused; a disk that
    // was damaged before (an SCL file cut short) may not be written at all.
    Check(!written.error.detail.empty());
    Check(!state.clean || (state.format == image::Format::Fdi && written.error.what == image::Problem::Refused));
    return;
  }
  bool wasClean = state.clean;
  state.bytes = std::move(written.bytes);
  Open(state);
  Check(state.opened);
  CheckReadBack(edited.disk, state.disk, state.format);
  if (wasClean && !state.clean) {
    for (const cli::Finding& finding : cli::CheckDisk(state.disk)) {
      std::fputs(cli::FindingLine(NameOf(state.format), finding).c_str(), stderr);
    }
    Fail(__LINE__);
  }
  state.clean = state.clean && wasClean;
}

void Refused(const image::Edited& edited) {
  Check(edited.error.what == image::Problem::Refused && !edited.error.detail.empty());
}

void Format(State& state, Reader& reader) {
  uint8_t shape = reader.Next();
  int cylinders = (shape & 1) ? 80 : 40;
  int sides = (shape & 2) ? 2 : 1;
  state.format = FormatOf(shape >> 2);
  std::string label = PrintableText(reader, std::min(shape >> 4, 8));
  image::Disk disk = image::FormattedDisk(state.format, cylinders, sides, label);
  Check(disk.info.diskType == image::DiskTypeOf(cylinders, sides));
  Check(disk.info.freeSectors == (cylinders * sides - 1) * 16 && disk.info.fileCount == 0);
  Check(Clean(disk));
  image::Written written = image::ImageBytes(disk, state.format);
  Check(written.Ok());
  state.bytes = std::move(written.bytes);
  Open(state);
  Check(state.opened && state.clean);
  // An SCL holds no label.
  Check(state.format == image::Format::Scl ||
        std::equal(disk.info.diskLabel, disk.info.diskLabel + 8, state.disk.info.diskLabel));
}

// Flags of a SAVE: which host name the file has, whether it is given a name,
// a start, an auto-start line, a program length, and whether it replaces.
void Save(State& state, Reader& reader) {
  static const char* const paths[] = {"dir/file.C", "boot.B", "game.$C", "read_me_please.txt",
                                      "pad___.B",   "x.y.z",  "noext",   ".hidden"};
  uint8_t flags = reader.Next();
  uint32_t length = reader.Next();
  length |= uint32_t{reader.Next()} << 8;
  uint8_t value = reader.Next();
  image::HostFileOptions options;
  if (flags & 0x08) {
    image::ParsedName parsed = image::ParseEntryName(RawText(reader, value % 12));
    if (parsed.Ok()) options.name = parsed.name;
  }
  if (flags & 0x10) options.start = static_cast<uint16_t>(value * 257);
  if (flags & 0x20) options.autoStart = value * 41;
  if (flags & 0x40) options.programLength = length / (1 + value % 3);
  options.takeDamaged = (value & 1) != 0;
  // Past 255 sectors now and then, for the refusal.
  if (value == 0xFF) length += 0xFF00;
  std::span<const uint8_t> given = reader.Take(length);
  Bytes bytes(given.begin(), given.end());
  while (bytes.size() < length) bytes.push_back(static_cast<uint8_t>(bytes.size() * 7 + 1));
  image::HostFile taken = image::TakeHostFile(paths[flags & 7], bytes, options);
  if (!taken.Ok()) return;
  Check(taken.file.bytes.size() <= image::largestFileBytes);
  Check(taken.file.bytes.size() <= taken.file.entry.sectorCount * std::size_t{image::sectorBytes});
  if (!state.opened) return;
  bool replace = (flags & 0x80) != 0;
  image::Edited edited = image::AddFiles(state.disk, std::span<const image::NewFile>(&taken.file, 1), replace);
  if (!edited.Ok()) return Refused(edited);
  int inUse = image::EntriesInUse(state.disk);
  // Entries after the end marker of a damaged catalog come into sight behind the new one.
  Check(image::EntriesInUse(edited.disk) == inUse + 1 || (!state.clean && image::EntriesInUse(edited.disk) > inUse));
  const image::CatalogEntry& added = edited.disk.catalog[static_cast<std::size_t>(inUse)];
  CheckFileBytes(edited.disk, added, taken.file.bytes);
  if (state.clean) {
    Check(image::DataAreaPosition(added) ==
          (state.disk.info.firstFreeTrack * 16u + state.disk.info.firstFreeSector) * image::sectorBytes);
  }
  Write(state, edited);
}

void Erase(State& state, Reader& reader) {
  int number = reader.Next() % 130;
  if (!state.opened) return;
  int numbers[] = {number};
  image::Edited edited = image::EraseFiles(state.disk, numbers);
  if (!edited.Ok()) return Refused(edited);
  Check(image::IsDeleted(edited.disk.catalog[static_cast<std::size_t>(number - 1)]));
  Write(state, edited);
}

void Rename(State& state, Reader& reader) {
  int number = reader.Next() % 130;
  image::ParsedName parsed = image::ParseEntryName(RawText(reader, reader.Next() % 14));
  if (!parsed.Ok() || !state.opened) return;
  image::Edited edited = image::RenameFile(state.disk, number, parsed.name);
  if (!edited.Ok()) return Refused(edited);
  Check(!image::IsDeleted(edited.disk.catalog[static_cast<std::size_t>(number - 1)]) ||
        parsed.name.name[0] == image::deletedByte);
  Write(state, edited);
}

void Label(State& state, Reader& reader) {
  std::string label = RawText(reader, reader.Next() % 11);
  if (!state.opened) return;
  image::Edited edited = image::Relabel(state.disk, label);
  if (!edited.Ok()) return Refused(edited);
  Write(state, edited);
}

void Move(State& state) {
  if (!state.opened) return;
  image::Edited edited = image::Squeeze(state.disk);
  // A damaged disk (files taking more sectors than it holds) is refused with
  // its reason; a clean one is always squeezed.
  if (!edited.Ok()) {
    Check(!state.clean);
    return Refused(edited);
  }
  Check(edited.disk.info.deletedCount == 0);
  for (const image::CatalogEntry& entry : edited.disk.catalog) Check(!image::IsDeleted(entry));
  Write(state, edited);
}

// Seeds: an empty disk, one with files and a deleted one (cut to the tracks
// its files use), its SCL and FDI forms, and FORMAT followed by SAVEs of a
// raw, a BASIC and a Hobeta file, ERASE, RENAME, MOVE and the label.
Bytes Seed(int format, const Bytes& image, const Bytes& operations) {
  std::size_t units = (image.size() + lengthUnit - 1) / lengthUnit;
  Bytes input{static_cast<uint8_t>(format), static_cast<uint8_t>(units & 0xFF), static_cast<uint8_t>(units >> 8)};
  input.insert(input.end(), image.begin(), image.end());
  input.resize(headerBytes + units * lengthUnit, 0);
  input.insert(input.end(), operations.begin(), operations.end());
  return input;
}

void WriteSeeds(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SEEDS");
  diskbuilder::AddFile(disk, "boot", 'B', 300, 300);
  diskbuilder::AddFile(disk, "gone", 'C', 0, 1000);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 700);
  diskbuilder::DeleteFile(disk, 1);
  Bytes files = diskbuilder::TrdBytes(disk, 4 * 4096);
  Bytes empty = diskbuilder::TrdBytes(diskbuilder::EmptyDisk("EMPTY"), 4096);
  Bytes scl = diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(disk));
  Bytes fdi = diskbuilder::FdiBytes(disk);
  Bytes hobeta = diskbuilder::HobetaBytes(diskbuilder::ArchiveFilesOf(disk)[0]);

  // SAVE: flags, length (two bytes), value, then the bytes.
  Bytes save{1, 0x00, 0x20, 0x00, 0x10};
  Bytes basic{1, 0x21, 0x06, 0x00, 0x0A, 0x00, 0x0A, 0x02, 0x00, 0xE2, 0x0D};
  Bytes hob{1, 0x02, static_cast<uint8_t>(hobeta.size() & 0xFF), static_cast<uint8_t>(hobeta.size() >> 8), 0x00};
  hob.insert(hob.end(), hobeta.begin(), hobeta.end());
  Bytes erase{2, 1};
  Bytes rename{3, 2, 6, 'n', 'e', 'w', '.', 'C', ' '};
  Bytes label{4, 5, 'L', 'A', 'B', 'E', 'L'};
  Bytes move{5};
  Bytes format{0, 0x53, 'F', 'O', 'R', 'M', 'A'};

  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  Bytes sequence = join({save, basic, hob, erase, rename, label, move, save});
  diskbuilder::WriteFileBytes(dir + "/empty-trd", Seed(0, empty, join({save, basic, erase, move})));
  diskbuilder::WriteFileBytes(dir + "/files-trd", Seed(0, files, sequence));
  diskbuilder::WriteFileBytes(dir + "/files-scl", Seed(1, scl, sequence));
  diskbuilder::WriteFileBytes(dir + "/files-fdi", Seed(2, fdi, sequence));
  diskbuilder::WriteFileBytes(dir + "/format", Seed(0, {}, join({format, save, hob, basic, erase, move, label})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader reader{std::span<const uint8_t>(data, size)};
  State state;
  state.format = FormatOf(reader.Next());
  std::size_t units = reader.Next();
  units |= std::size_t{reader.Next()} << 8;
  std::span<const uint8_t> image = reader.Take(units * lengthUnit);
  state.bytes.assign(image.begin(), image.end());
  Open(state);
  for (int count = 0; count < mostOperations && !reader.Done(); ++count) {
    switch (reader.Next() % operationKinds) {
      case 0: Format(state, reader); break;
      case 1: Save(state, reader); break;
      case 2: Erase(state, reader); break;
      case 3: Rename(state, reader); break;
      case 4: Label(state, reader); break;
      default: Move(state); break;
    }
  }
  return 0;
}

#pragma clang attribute pop
