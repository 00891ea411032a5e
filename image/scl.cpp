/*
 * Turns an SCL archive into a TR-DOS disk in memory. ReadScl checks the signature, the count and
 * the header area in that order, so that each later read stays inside the bytes. It then walks the
 * headers once, adding up sector counts to find where each file's data lies, and hands the entries
 * with views of their data to LaidDisk. Damage at the archive's tail becomes warnings, put ahead
 * of those LaidDisk gives. SclSum works out the checksum that a whole reading compares with the
 * stored one.
 */
#include "image/scl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/freshdisk.h"
#include "base/bytes.h"
#include "base/hex.h"

namespace image {

namespace {

using base::DoubleWord;
using base::Hex;

// The array also holds a closing NUL, which the comparison leaves out by counting
// sclSignatureBytes.
constexpr char signature[] = "SINCLAIR";

// The header's fields in catalog-entry form; the place is the disk's to set.
CatalogEntry HeaderEntry(const uint8_t* header) {
  // A catalog entry is longer than the 14 header bytes; the bytes past them stay zero instead of
  // being taken from the next header.
  uint8_t bytes[catalogEntryBytes] = {};
  std::memcpy(bytes, header, sclHeaderBytes);
  return DecodeCatalogEntry(bytes);
}

std::string FileNamed(std::size_t index, std::size_t count, const CatalogEntry& entry) {
  return "file " + std::to_string(index + 1) + " of " + std::to_string(count) + " (\"" + EntryTitle(entry) + "\")";
}

}  // namespace

// The total is kept in 64 bits and cut to 32 at the return, which gives the sum modulo 2^32. The
// byte order of the machine does not matter, since each byte of a word counts the same.
uint32_t SclSum(std::span<const uint8_t> bytes) {
  // Eight bytes a step: the even and the odd bytes of each word added into
  // four 16-bit lanes, which 128 steps cannot overflow (128 * 2 * 255).
  constexpr uint64_t lowBytes = 0x00FF00FF00FF00FFull;
  constexpr std::size_t stepsPerFlush = 128;
  uint64_t sum = 0;
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    uint64_t lanes = 0;
    for (std::size_t step = 0; step < stepsPerFlush && bytes.size() - at >= 8; ++step, at += 8) {
      uint64_t word;
      // Copied, not read through a cast pointer, because the data need not be aligned for a 64-bit
      // read.
      std::memcpy(&word, bytes.data() + at, sizeof word);
      // For the bytes 1 to 8 on a little-endian machine the lanes gain 3, 7, 11 and 15, together
      // 36.
      lanes += (word & lowBytes) + ((word >> 8) & lowBytes);
    }
    for (int lane = 0; lane < 4; ++lane) sum += (lanes >> (16 * lane)) & 0xFFFF;
  }
  // At most seven bytes are left for this loop.
  for (; at < bytes.size(); ++at) sum += bytes[at];
  return static_cast<uint32_t>(sum);
}

Opened ReadScl(std::span<const uint8_t> bytes, Reading reading) {
  std::size_t size = bytes.size();
  if (size < static_cast<std::size_t>(sclSignatureBytes) ||
      std::memcmp(bytes.data(), signature, sclSignatureBytes) != 0) {
    return Failed(Problem::Malformed, "the archive does not begin with \"SINCLAIR\"", 0);
  }
  if (size <= static_cast<std::size_t>(sclCountOffset)) {
    return Failed(Problem::Malformed, "the archive ends before its file count", static_cast<int64_t>(size));
  }
  std::size_t count = bytes[sclCountOffset];
  if (count > static_cast<std::size_t>(catalogEntries)) {
    return Failed(Problem::Malformed, "the file count " + std::to_string(count) + " is over 128", sclCountOffset);
  }
  // With 3 files the data starts at 9 + 3 * 14 = 51.
  std::size_t dataStart = sclHeadersOffset + count * sclHeaderBytes;
  if (size < dataStart) {
    // Counts the whole headers: 30 bytes of a 3-file archive give (30 - 9) / 14 = 1, so the cut is
    // in file 2.
    std::size_t cut = (size - sclHeadersOffset) / sclHeaderBytes;
    return Failed(
        Problem::Malformed,
        "the archive ends inside the header of file " + std::to_string(cut + 1) + " of " + std::to_string(count),
        static_cast<int64_t>(size));
  }

  std::vector<LaidFile> files(count);
  std::size_t at = dataStart;
  // The first file whose data the archive does not hold in full, and how
  // many of its bytes are there.
  std::size_t cutFile = count;
  std::size_t cutHeld = 0;
  for (std::size_t k = 0; k < count; ++k) {
    files[k].entry = HeaderEntry(bytes.data() + sclHeadersOffset + k * sclHeaderBytes);
    std::size_t length = static_cast<std::size_t>(files[k].entry.sectorCount) * sectorBytes;
    // Once a cut file has moved the position past the end, size - at would wrap round, hence the
    // test first.
    std::size_t have = at < size ? std::min(length, size - at) : 0;
    if (reading == Reading::Whole) files[k].bytes = bytes.subspan(std::min(at, size), have);
    // cutFile equal to count means none found yet. A file of 0 sectors lacks nothing and is never
    // the cut one.
    if (have < length && cutFile == count) {
      cutFile = k;
      cutHeld = have;
    }
    at += length;
  }
  std::size_t dataEnd = at;

  std::vector<Warning> warnings;
  if (cutFile < count) {
    const CatalogEntry& entry = files[cutFile].entry;
    std::size_t length = static_cast<std::size_t>(entry.sectorCount) * sectorBytes;
    std::string lacking = FileNamed(cutFile, count, entry) + ", which lacks " + std::to_string(length - cutHeld) +
                          " of its " + std::to_string(length) + " bytes";
    bool laterData = false;
    // Files of 0 sectors after the cut lose nothing, so they do not make the archive fail.
    for (std::size_t k = cutFile + 1; k < count; ++k) laterData = laterData || files[k].entry.sectorCount > 0;
    // Files cut short at the end are shown as far as they go; an archive
    // that lost whole files is not.
    if (laterData) {
      return Failed(Problem::Malformed,
                    "the archive ends inside the data of " + lacking + ", and no file after it has its data",
                    static_cast<int64_t>(size));
    }
    warnings.push_back(Warning{"the archive ends inside the data of " + lacking + ", and before the checksum",
                               static_cast<int64_t>(size)});
  } else {
    // No file was cut, so dataEnd is at most size and this cannot wrap.
    std::size_t rest = size - dataEnd;
    if (rest == 0) {
      warnings.push_back(Warning{"the archive ends before the checksum after its data", static_cast<int64_t>(dataEnd)});
    } else if (rest < static_cast<std::size_t>(sclChecksumBytes)) {
      warnings.push_back(
          Warning{"the archive ends inside the checksum after its data (" + std::to_string(rest) + " of its 4 bytes)",
                  static_cast<int64_t>(dataEnd)});
    } else if (reading == Reading::Whole) {
      uint32_t stored = DoubleWord(bytes.data() + dataEnd);
      uint32_t sum = SclSum(bytes.first(dataEnd));
      if (stored != sum) {
        warnings.push_back(Warning{"the checksum is " + Hex(stored, 8) + ", the bytes before it sum to " + Hex(sum, 8),
                                   static_cast<int64_t>(dataEnd)});
      }
    }
    // Outside the chain above, so that extra bytes are told of whether or not the checksum
    // matches: a rest of 10 gives 6.
    if (rest > static_cast<std::size_t>(sclChecksumBytes)) {
      warnings.push_back(Warning{std::to_string(rest - sclChecksumBytes) + " bytes follow the checksum",
                                 static_cast<int64_t>(dataEnd + sclChecksumBytes)});
    }
  }

  Opened opened = LaidDisk(Format::Scl, files, reading);
  opened.disk.warnings.insert(opened.disk.warnings.begin(), warnings.begin(), warnings.end());
  return opened;
}

}  // namespace image
