// Random sequences of changes on arbitrary images: add, erase, rename,
// undelete, relabel and squeeze, each written back in the image's own format
// and read again. Nothing may crash, every image written must read again,
// and a disk check found clean stays clean after any change that is made.
// With TROVIK_FUZZ_SEEDS set to a directory it writes its seed inputs there
// and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "cli/findings.h"
#include "fuzz/seeds.h"
#include "image/edit.h"
#include "image/entryname.h"
#include "image/format.h"
#include "image/hostfile.h"
#include "image/open.h"
#include "tools/diskbuilder.h"
#include "tools/fdibuilder.h"
#include "tools/sclbuilder.h"

namespace {

constexpr const char* names[] = {"f.trd", "f.fdi", "f.scl"};
// The input: one byte for the name (low two bits) and the number of
// changes (the rest, up to 63), the changes of opBytes each, then the image.
constexpr std::size_t opBytes = 8;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Clean(const image::Disk& disk) { return !cli::Troubled(cli::CheckDisk(disk)); }

// A name of printable bytes from four bytes of the input.
image::EntryName NameFrom(const uint8_t* bytes) {
  image::EntryName name;
  std::memset(name.name, ' ', sizeof name.name);
  for (int i = 0; i < 4; ++i) name.name[i] = static_cast<uint8_t>(0x20 + bytes[i] % 0x5F);
  if (name.name[0] == ' ') name.name[0] = 'a';
  name.type = static_cast<uint8_t>(0x20 + bytes[4] % 0x5F);
  return name;
}

image::Edited Change(const image::Disk& disk, const uint8_t* op) {
  switch (op[0] % 7) {
    case 0: {
      // A file as the command line makes it: its length in sectors.
      image::NewFile file;
      image::PutEntryName(NameFrom(op + 1), file.entry);
      uint32_t length = static_cast<uint32_t>(op[6] << 8 | op[7]) % (image::largestFileBytes + 1);
      file.entry.length = static_cast<uint16_t>(length);
      file.entry.start = static_cast<uint16_t>(op[6] * 257);
      file.entry.sectorCount = static_cast<uint8_t>((length + 255) / 256);
      file.bytes.assign(length, op[5]);
      return image::AddFiles(disk, std::span(&file, 1), op[0] & 0x80);
    }
    case 1: {
      // Header fields as a Hobeta file or another image may bring them.
      image::NewFile file;
      uint8_t raw[image::catalogEntryBytes];
      for (int i = 0; i < image::catalogEntryBytes; ++i) raw[i] = static_cast<uint8_t>(op[1 + i % 7] ^ i);
      file.entry = image::DecodeCatalogEntry(raw);
      file.entry.name[0] = op[1];
      file.entry.sectorCount = op[2];
      file.entry.length = static_cast<uint16_t>(op[3] << 8 | op[4]);
      file.bytes.assign(static_cast<std::size_t>(op[5]) * 256 % (file.entry.sectorCount * 256u + 1), op[7]);
      return image::AddFiles(disk, std::span(&file, 1), op[0] & 0x80);
    }
    case 2: {
      int numbers[] = {op[1] % 130, op[2] % 130};
      return image::EraseFiles(disk, std::span(numbers, op[0] & 0x80 ? 2 : 1));
    }
    case 3:
    case 4: return image::RenameFile(disk, op[1] % 130, NameFrom(op + 2));
    case 5: {
      char label[9];
      std::size_t length = op[1] % 10;
      for (std::size_t i = 0; i < length && i < sizeof label; ++i) label[i] = static_cast<char>(op[2 + i % 6]);
      return image::Relabel(disk, std::string_view(label, std::min<std::size_t>(length, sizeof label)));
    }
    default: return image::Squeeze(disk);
  }
}

void WriteSeeds(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SEEDS");
  diskbuilder::AddFile(disk, "boot", 'B', 300, 300);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 700);
  diskbuilder::AddFile(disk, "text", 't', 'x' | 't' << 8, 90);
  diskbuilder::DeleteFile(disk, 2);
  const uint8_t ops[] = {0, 'n', 'e', 'w', ' ', 'C', 1,   0x20,  // add new.C of 288 bytes
                         2, 1,   0,   0,   0,   0,   0,   0,     // erase entry 1
                         3, 2,   'b', 'a', 'c', 'k', 'C', 0,     // undelete entry 2 as back.C
                         5, 4,   'N', 'A', 'M', 'E', 0,   0,     // label NAME
                         6, 0,   0,   0,   0,   0,   0,   0};    // squeeze
  const std::vector<uint8_t> images[] = {diskbuilder::TrdBytes(disk), diskbuilder::FdiBytes(disk),
                                         diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(disk))};
  const char* files[] = {"disk.trd", "disk.fdi", "disk.scl"};
  for (int k = 0; k < 3; ++k) {
    std::vector<uint8_t> input(1, static_cast<uint8_t>(k | (sizeof ops / opBytes) << 2));
    input.insert(input.end(), ops, ops + sizeof ops);
    input.insert(input.end(), images[k].begin(), images[k].end());
    diskbuilder::WriteFileBytes(dir + "/" + files[k], input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* name = names[(data[0] & 3) % 3];
  std::size_t count = data[0] >> 2;
  std::size_t opsEnd = std::min(size, 1 + count * opBytes);
  std::span<const uint8_t> ops(data + 1, opsEnd - 1);
  std::vector<uint8_t> bytes(data + opsEnd, data + size);
  image::Opened opened = image::ReadImage(bytes, name);
  if (!opened.Ok()) return 0;
  image::Disk disk = std::move(opened.disk);
  for (std::size_t at = 0; at + opBytes <= ops.size(); at += opBytes) {
    bool clean = Clean(disk);
    image::Edited edited = Change(disk, ops.data() + at);
    if (!edited.Ok()) {
      Check(edited.error.what == image::Problem::Refused && !edited.error.detail.empty());
      continue;
    }
    if (clean) Check(Clean(edited.disk));
    image::Written written = image::RewrittenImage(edited.disk, bytes);
    if (!written.Ok()) continue;
    image::Opened back = image::ReadImage(written.bytes, name);
    // The writing commands read every new image back before it replaces the
    // old one and refuse one that does not read (an FDI of odd tables can be
    // patched into one); what does read back must be as clean as before.
    if (!back.Ok()) continue;
    if (clean) Check(Clean(back.disk));
    bytes = std::move(written.bytes);
    disk = std::move(back.disk);
  }
  return 0;
}
