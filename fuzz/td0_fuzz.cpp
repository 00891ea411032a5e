// Arbitrary bytes through the TeleDisk reader and its unpackers.
//
// Input: one byte of mode, then the bytes.
//   0  the bytes are an image: read by ReadTd0 and ReadImage as NAME.td0
//   1  the bytes are packed LZHUF, 2 packed LZW: unpacked with a limit
//   3  the bytes are packed by the builder's LZHUF and LZW packers and
//      must unpack to themselves
//   4  the bytes follow a sound header: the image is read plain, packed
//      with LZHUF (version 21) and packed with LZW (version 11), and all
//      three must give the same disk and the same warnings (the plain one's
//      offsets and trailing bytes aside)
//
// Besides the sanitizers, every disk must hold together: its data and held
// counts sized to its tracks, no sector held beyond 256 bytes, no sector of
// the image expanded beyond its size. With TROVIK_TD0_SEEDS=DIR in the
// environment the target writes its seeds into DIR and ends.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "image/open.h"
#include "image/td0.h"
#include "image/td0unpack.h"
// The fuzzer follows the reader's coverage, not that of the checks below.
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#include "tools/diskbuilder.h"
#include "tools/td0builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t unpackLimit = 1 << 16;

[[noreturn]] void Fault(const char* what, long value = 0) {
  std::fprintf(stderr, "td0_fuzz: %s (%ld)\n", what, value);
  std::abort();
}

void Check(bool condition, const char* what, long value = 0) {
  if (!condition) Fault(what, value);
}

void CheckContents(const image::Td0Contents& contents) {
  for (const image::Td0Sector& sector : contents.sectors) {
    std::size_t size = sector.sizeCode <= 7 ? std::size_t{128} << sector.sizeCode : 0;
    Check(sector.data.size() <= size, "a sector expanded beyond its size", static_cast<long>(sector.data.size()));
    Check(!sector.hasData || sector.data.size() == size, "a whole sector is not of its size");
    Check(sector.track >= 0 && static_cast<std::size_t>(sector.track) < contents.tracks.size(), "a sector of no track",
          sector.track);
  }
  for (const image::Warning& warning : contents.warnings) Check(!warning.text.empty(), "an empty warning");
}

void CheckDisk(const image::Opened& opened) {
  const image::Disk& disk = opened.disk;
  if (!opened.Ok()) {
    Check(!opened.error.detail.empty(), "an error without detail");
    if (opened.error.what != image::Problem::CatalogCut && opened.error.what != image::Problem::DiskInfoCut) return;
  }
  Check(disk.logicalTracks >= 0 && disk.logicalTracks <= image::maxLogicalTracks, "tracks out of range",
        disk.logicalTracks);
  std::size_t sectors = static_cast<std::size_t>(disk.logicalTracks) * image::sectorsPerTrack;
  Check(disk.held.size() == sectors, "held not sized to the tracks", static_cast<long>(disk.held.size()));
  Check(disk.data.size() == sectors * image::sectorBytes, "data not sized to the tracks");
  for (uint16_t held : disk.held) Check(held <= image::sectorBytes, "a sector held beyond 256 bytes", held);
  for (const image::Warning& warning : disk.warnings) Check(!warning.text.empty(), "an empty warning");
}

void ReadImageBytes(std::span<const uint8_t> bytes) {
  image::Td0Contents contents = image::DecodeTd0(bytes);
  CheckContents(contents);
  CheckDisk(image::ReadTd0(bytes));
  CheckDisk(image::ReadImage(bytes, "fuzz.td0"));
}

void Unpack(std::span<const uint8_t> bytes, bool lzw) {
  image::Unpacked unpacked = lzw ? image::UnpackLzw(bytes, unpackLimit) : image::UnpackLzhuf(bytes, unpackLimit);
  Check(unpacked.bytes.size() <= unpackLimit, "unpacked beyond the limit", static_cast<long>(unpacked.bytes.size()));
  Check(unpacked.at <= bytes.size(), "an end past the input", static_cast<long>(unpacked.at));
  Check(lzw || unpacked.end == image::UnpackEnd::Whole || unpacked.end == image::UnpackEnd::Limit,
        "an LZHUF stream cut short");
  // Stopped at a limit and taken on from there, the same bytes and end.
  std::size_t first = bytes.empty() ? 0 : bytes[0] * 37u % unpackLimit;
  image::Unpacked onward;
  if (lzw) {
    image::LzwUnpacker unpacker(bytes);
    unpacker.UnpackTo(first);
    onward = unpacker.UnpackTo(unpackLimit);
  } else {
    image::LzhufUnpacker unpacker(bytes);
    unpacker.UnpackTo(first);
    onward = unpacker.UnpackTo(unpackLimit);
  }
  Check(onward.bytes == unpacked.bytes && onward.end == unpacked.end && onward.at == unpacked.at,
        "an unpacking taken on differs from one unpacking", static_cast<long>(first));
}

void RoundTrip(std::span<const uint8_t> bytes) {
  image::Unpacked lzhuf = image::UnpackLzhuf(diskbuilder::PackLzhuf(bytes), bytes.size() + 1);
  Check(lzhuf.end == image::UnpackEnd::Whole && lzhuf.bytes == Bytes(bytes.begin(), bytes.end()),
        "LZHUF does not unpack to what was packed");
  image::Unpacked lzw = image::UnpackLzw(diskbuilder::PackLzw(bytes), bytes.size() + 1);
  Check(lzw.end == image::UnpackEnd::Whole && lzw.bytes == Bytes(bytes.begin(), bytes.end()),
        "LZW does not unpack to what was packed");
}

Bytes Header(bool packed, uint8_t version, uint8_t stepping) {
  diskbuilder::Td0Layout layout;
  layout.packing = packed ? diskbuilder::Td0Packing::Lzhuf : diskbuilder::Td0Packing::None;
  layout.version = version;
  layout.endMark = false;
  Bytes header = diskbuilder::Td0Bytes(std::vector<diskbuilder::Td0TrackPlan>{}, layout);
  header.resize(12);
  // The comment flag as the body's first byte says; the CRC made again.
  header[7] = stepping;
  uint16_t crc = diskbuilder::Td0Crc(std::span<const uint8_t>(header).first(10));
  header[10] = static_cast<uint8_t>(crc & 0xFF);
  header[11] = static_cast<uint8_t>(crc >> 8);
  return header;
}

std::vector<std::string> Texts(const image::Opened& opened, bool plain) {
  std::vector<std::string> texts;
  for (const image::Warning& warning : opened.disk.warnings) {
    // Only a plain image can have bytes after its end.
    if (plain && warning.text.find("bytes follow the end of the image") != std::string::npos) continue;
    texts.push_back(warning.text);
  }
  return texts;
}

void ThreeWays(std::span<const uint8_t> input) {
  if (input.empty()) return;
  uint8_t stepping = input[0] & 0x80;
  std::span<const uint8_t> body = input.subspan(1);
  Bytes plain = Header(false, 21, stepping);
  plain.insert(plain.end(), body.begin(), body.end());
  Bytes lzhuf = Header(true, 21, stepping);
  Bytes packed = diskbuilder::PackLzhuf(body);
  lzhuf.insert(lzhuf.end(), packed.begin(), packed.end());
  Bytes lzw = Header(true, 11, stepping);
  packed = diskbuilder::PackLzw(body);
  lzw.insert(lzw.end(), packed.begin(), packed.end());
  image::Opened fromPlain = image::ReadTd0(plain);
  CheckDisk(fromPlain);
  for (const Bytes& other : {lzhuf, lzw}) {
    image::Opened fromPacked = image::ReadTd0(other);
    CheckDisk(fromPacked);
    Check(fromPacked.error.what == fromPlain.error.what, "packing changed the problem",
          static_cast<long>(fromPacked.error.what));
    Check(fromPacked.error.detail == fromPlain.error.detail, "packing changed the error's detail");
    Check(fromPacked.disk.data == fromPlain.disk.data, "packing changed the data");
    Check(fromPacked.disk.held == fromPlain.disk.held, "packing changed what is held");
    Check(Texts(fromPacked, false) == Texts(fromPlain, true), "packing changed the warnings");
  }
}

void WriteSeed(const std::string& dir, const char* name, uint8_t mode, const Bytes& bytes) {
  Bytes seed{mode};
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  diskbuilder::WriteFileBytes(dir + "/" + name, seed);
}

// Small images: two tracks of a few files, as every writer of the builder
// gives them, with a comment, with faults, and a PC disk.
void WriteSeeds(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FUZZ", 2);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "zeros", 'C', 32768, 1024, Bytes(1024, 0));
  diskbuilder::Td0Layout layout;
  WriteSeed(dir, "plain.td0", 0, diskbuilder::Td0Bytes(disk, layout));
  layout.packing = diskbuilder::Td0Packing::Lzhuf;
  WriteSeed(dir, "lzhuf.td0", 0, diskbuilder::Td0Bytes(disk, layout));
  layout.packing = diskbuilder::Td0Packing::Lzw;
  layout.version = 11;
  WriteSeed(dir, "lzw.td0", 0, diskbuilder::Td0Bytes(disk, layout));
  diskbuilder::Td0Layout faults;
  faults.withComment = true;
  faults.comment = "fuzz seed\n";
  faults.wrongTrackCrcs = true;
  faults.method = diskbuilder::Td0Method::Rle;
  std::vector<diskbuilder::Td0TrackPlan> tracks = diskbuilder::Td0TracksOf(disk, faults);
  tracks[0].sectors[11].flags = image::td0NoData;
  tracks[1].sectors[3].wrongCrc = true;
  tracks[1].sectors.pop_back();
  WriteSeed(dir, "faults.td0", 0, diskbuilder::Td0Bytes(tracks, faults));
  WriteSeed(dir, "pc.td0", 0, diskbuilder::Td0Bytes(diskbuilder::PcTracks(2, 2)));
  Bytes plain = diskbuilder::Td0Bytes(disk);
  WriteSeed(dir, "packed.lzhuf", 1, diskbuilder::PackLzhuf(plain));
  WriteSeed(dir, "packed.lzw", 2, diskbuilder::PackLzw(plain));
  WriteSeed(dir, "text.pack", 3, Bytes(plain.begin(), plain.begin() + 600));
  Bytes body{0};
  body.insert(body.end(), plain.begin() + 12, plain.end());
  WriteSeed(dir, "body.td0", 4, body);
}

}  // namespace

#pragma clang attribute pop

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::span<const uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: ReadImageBytes(bytes); break;
    case 1: Unpack(bytes, false); break;
    case 2: Unpack(bytes, true); break;
    case 3: RoundTrip(bytes); break;
    default: ThreeWays(bytes); break;
  }
  return 0;
}
