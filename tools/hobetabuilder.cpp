/*
 * Writes one file in Hobeta form: a header cut from its encoded catalog entry, a checksum, then
 * its sectors. The options bend single parts of this to give damaged files.
 */
#include "tools/hobetabuilder.h"

#include <algorithm>

namespace diskbuilder {

std::vector<uint8_t> HobetaBytes(const ArchiveFile& file, const HobetaOptions& options) {
  uint8_t entry[image::catalogEntryBytes];
  image::EncodeCatalogEntry(file.entry, entry);
  // The first 13 bytes are name (8), type (1), start (2) and length (2).
  std::vector<uint8_t> bytes(entry, entry + 13);
  bytes.push_back(options.byte13);
  bytes.push_back(file.entry.sectorCount);
  uint32_t sum = 0;
  // Must run before the checksum is appended, as it covers exactly the 15 bytes so far. The
  // indexes alone add 0 + 1 + ... + 14 = 105.
  for (std::size_t i = 0; i < bytes.size(); ++i) sum += 257u * bytes[i] + static_cast<uint32_t>(i);
  if (options.wrongChecksum) ++sum;
  bytes.push_back(static_cast<uint8_t>(sum & 0xFF));
  bytes.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
  std::vector<uint8_t> body = file.data;
  // Data is first fitted to whole sectors, then cut to bodyBytes, which can shorten the body but
  // never lengthen it.
  body.resize(static_cast<std::size_t>(file.entry.sectorCount) * image::sectorBytes, 0);
  body.resize(std::min(options.bodyBytes, body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.insert(bytes.end(), options.trailing.begin(), options.trailing.end());
  return bytes;
}

}  // namespace diskbuilder
