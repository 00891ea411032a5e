/*
 * Converts between catalog entries and Hobeta headers, and opens a Hobeta file as a disk with one
 * file on it. ReadHobeta rebuilds a catalog entry from the header, settles how many sectors the
 * file has, matches the body to them and hands both to LaidDisk. Only a cut header stops it before
 * that; other disagreements are gathered as warnings. HobetaChecksum serves both directions, so a
 * header made here passes the check made on reading.
 */
#include "image/hobeta.h"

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

using base::Hex;
using base::Word;

}  // namespace

// A span shorter than 15 bytes is summed as far as it goes. The sum cannot overflow: 15 bytes of
// 255 give 983130, and the cast keeps the low 16 bits. Fifteen zero bytes give 105, so a block of
// zeros does not pass as a header.
uint16_t HobetaChecksum(std::span<const uint8_t> header) {
  uint32_t sum = 0;
  std::size_t count = std::min<std::size_t>(header.size(), hobetaChecksumOffset);
  for (std::size_t i = 0; i < count; ++i) sum += 257u * header[i] + static_cast<uint32_t>(i);
  return static_cast<uint16_t>(sum);
}

// The entry's first sector and track are not carried over, having no field in the header. The
// bytes start out uninitialised, so each of the 17 must be set here, the checksum after the 15 it
// covers.
HobetaHeader MakeHobetaHeader(const CatalogEntry& entry) {
  HobetaHeader built;
  uint8_t* header = built.bytes;
  std::memcpy(header, entry.name, sizeof entry.name);
  header[8] = entry.type;
  header[9] = static_cast<uint8_t>(entry.start & 0xFF);
  header[10] = static_cast<uint8_t>(entry.start >> 8);
  header[11] = static_cast<uint8_t>(entry.length & 0xFF);
  header[12] = static_cast<uint8_t>(entry.length >> 8);
  header[13] = 0;
  header[hobetaSectorCountOffset] = entry.sectorCount;
  uint16_t checksum = HobetaChecksum(std::span<const uint8_t>(header, hobetaChecksumOffset));
  header[hobetaChecksumOffset] = static_cast<uint8_t>(checksum & 0xFF);
  header[hobetaChecksumOffset + 1] = static_cast<uint8_t>(checksum >> 8);
  return built;
}

Opened ReadHobeta(std::span<const uint8_t> bytes) {
  // The fixed offsets read below rely on this check.
  if (bytes.size() < static_cast<std::size_t>(hobetaHeaderBytes)) {
    return Failed(Problem::Malformed, "the file ends inside its 17-byte Hobeta header",
                  static_cast<int64_t>(bytes.size()));
  }
  std::vector<Warning> warnings;
  uint16_t stored = Word(bytes.data() + hobetaChecksumOffset);
  uint16_t sum = HobetaChecksum(bytes.first(hobetaChecksumOffset));
  if (stored != sum) {
    warnings.push_back(Warning{"the header checksum is " + Hex(stored, 4) + ", the header bytes give " + Hex(sum, 4),
                               hobetaChecksumOffset});
  }
  // Bytes 0..12 are those of a catalog entry; byte 13 is not read.
  uint8_t entryBytes[catalogEntryBytes] = {};
  std::memcpy(entryBytes, bytes.data(), 13);
  // The count has a different offset in the header than in a catalog entry, so it is moved on its
  // own. The entry's place stays 0 until LaidDisk sets it.
  entryBytes[entrySectorCountOffset] = bytes[hobetaSectorCountOffset];
  LaidFile file;
  file.entry = DecodeCatalogEntry(entryBytes);

  std::span<const uint8_t> body = bytes.subspan(hobetaHeaderBytes);
  // Rounds up: a length of 256 needs 1 sector, 257 needs 2, and 0 needs none.
  std::size_t needed = (static_cast<std::size_t>(file.entry.length) + sectorBytes - 1) / sectorBytes;
  // A sector count too small for the length (0 in files seen) would leave
  // the file's bytes out and its length read from blank sectors: the file
  // has the sectors its length needs, the body read for them.
  // A catalog entry counts at most 255.
  needed = std::min<std::size_t>(needed, 255);
  // Only a count that is too small is corrected. A larger one stands, and the body is then
  // measured against it.
  if (file.entry.sectorCount < needed) {
    warnings.push_back(Warning{"the header counts " + std::to_string(file.entry.sectorCount) +
                                   " sectors, too few for the length " + std::to_string(file.entry.length) +
                                   ": the file is read as the " + std::to_string(needed) + " sectors it needs",
                               hobetaSectorCountOffset});
    file.entry.sectorCount = static_cast<uint8_t>(needed);
  }
  std::size_t sectorsLength = static_cast<std::size_t>(file.entry.sectorCount) * sectorBytes;
  // Declared outside the branches because file.bytes only views it: it must live until LaidDisk
  // has copied the sectors.
  std::vector<uint8_t> padded;
  if (body.size() >= sectorsLength) {
    file.bytes = body.first(sectorsLength);
    if (body.size() > sectorsLength) {
      warnings.push_back(Warning{std::to_string(body.size() - sectorsLength) + " bytes follow the file's " +
                                     std::to_string(file.entry.sectorCount) + " sectors",
                                 static_cast<int64_t>(hobetaHeaderBytes + sectorsLength)});
    }
  } else if (body.size() >= file.entry.length && file.entry.sectorCount == needed) {
    // With a length of 300 and 2 sectors, a body of 300 bytes is complete and gets 212 zeros to
    // reach 512.
    padded.assign(body.begin(), body.end());
    padded.resize(sectorsLength, 0);
    file.bytes = padded;
  } else {
    // Not padded, so the missing part stays unheld: a body of 300 bytes for a length of 600 fills
    // 300 of 768.
    file.bytes = body;
    warnings.push_back(Warning{"the file holds " + std::to_string(body.size()) +
                                   " bytes after its header, short of the " + std::to_string(sectorsLength) +
                                   " of its " + std::to_string(file.entry.sectorCount) + " sectors",
                               static_cast<int64_t>(bytes.size())});
  }
  Opened opened = LaidDisk(Format::Hobeta, std::span<const LaidFile>(&file, 1));
  // The header's warnings go before those of LaidDisk, so a caller quoting the first one names the
  // header's trouble.
  opened.disk.warnings.insert(opened.disk.warnings.begin(), warnings.begin(), warnings.end());
  return opened;
}

}  // namespace image
