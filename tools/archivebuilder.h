// Archives for the tests, written by libarchive's own writer: zip, 7z,
// tar compressed by gzip, bzip2, xz or zstd, and a single file compressed by
// gzip; encrypted zips too. Member names are given in UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace diskbuilder {

enum class ArchiveKind : uint8_t { Zip, SevenZip, TarGz, TarBz2, TarXz, TarZstd, Gz };

struct ArchiveMember {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The archive's bytes; for Gz only the first member is written. A passphrase
// encrypts a zip's members (traditional PKWARE encryption).
std::vector<uint8_t> ArchiveBytes(ArchiveKind kind, const std::vector<ArchiveMember>& members,
                                  const std::string& passphrase = "");

// A zip of count members, each the same bytes under the name prefix + its
// number + extension, deflated once by zlib and stored count times (local
// headers, central directory and end record as PKWARE's APPNOTE.TXT lays
// them out): an archive of thousands of members made in a moment.
std::vector<uint8_t> RepeatedZip(const std::vector<uint8_t>& bytes, int count, const std::string& prefix,
                                 const std::string& extension);

// "zip", "7z", "tar.gz", "tar.bz2", "tar.xz", "tar.zst", "gz".
const char* ArchiveExtension(ArchiveKind kind);

}  // namespace diskbuilder
