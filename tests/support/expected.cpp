/*
 * Works from the entry's encoded catalog bytes, not its fields, and builds the whole header in one
 * function.
 */
#include "expected.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

Bytes HobetaHeaderOf(const image::CatalogEntry& entry) {
  uint8_t raw[image::catalogEntryBytes];
  image::EncodeCatalogEntry(entry, raw);
  Bytes header(raw, raw + 13);
  header.push_back(0);
  header.push_back(entry.sectorCount);
  unsigned sum = 0;
  for (uint8_t byte : header) sum += byte;
  // A sum of 1000 gives 257105, kept as 0xEC51 and stored 0x51, 0xEC.
  unsigned checksum = (257 * sum + 105) & 0xFFFF;
  header.push_back(static_cast<uint8_t>(checksum & 0xFF));
  header.push_back(static_cast<uint8_t>(checksum >> 8));
  return header;
}

}  // namespace testsupport
