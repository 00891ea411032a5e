// A zip file read as a catalog reading wants it: the central directory once,
// walked a record at a time through a small window, and each member's data
// fetched and inflated (zlib's raw inflate) only as far as it is asked for.
// Stored and deflated members only; an archive holding a member packed any
// other way is left to libarchive.
//
// The layout (PKWARE's APPNOTE.TXT, 4.3): local headers and data, then the
// central directory, one record a member, then its end record (22 bytes and
// a comment of up to 65,535). ZIP64 (APPNOTE 4.3.14-4.3.15, 4.5.3): an end
// record of 56 bytes before a locator of 20 just before the end record, and
// sizes and offsets of 0xFFFFFFFF given in the record's extra field 0x0001.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "archive/memberstream.h"

namespace archives {

// One record of the central directory.
struct ZipEntry {
  std::string name;     // its bytes as stored (UTF-8 when utf8 is set)
  bool utf8 = false;    // flag bit 11, or an Info-ZIP Unicode path field whose CRC holds
  bool regular = true;  // neither a directory (a name ending in '/') nor a link
  bool encrypted = false;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;  // of the local header, from the file's start
};

// The file or the bytes a zip is read from.
class ZipFile {
 public:
  // A file open for reading, of size bytes; or bytes in memory (file < 0).
  ZipFile(int file, uint64_t size) : file_(file), size_(size) {}
  explicit ZipFile(std::span<const uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}

  // Finds the end record and the central directory. false, and why, when
  // the bytes are no zip this reader takes (then libarchive is asked).
  bool Open(std::string& why);
  // Each record of the central directory, in order; each returns false to
  // stop. false, and why, when the directory is broken.
  bool EachEntry(const std::function<bool(const ZipEntry&)>& each, std::string& why);
  // Whether every member is stored or deflated (the directory walked once,
  // nothing kept).
  bool OnlyStoredOrDeflated();
  // count bytes at offset into to; the bytes got (fewer at the file's end),
  // -1 with errno set when the system fails.
  int64_t ReadAt(uint64_t offset, uint8_t* to, std::size_t count);
  uint64_t Size() const { return size_; }

 private:
  int file_ = -1;
  std::span<const uint8_t> bytes_;
  uint64_t size_ = 0;
  uint64_t directoryAt_ = 0;
  uint64_t directoryBytes_ = 0;
  uint64_t entries_ = 0;
  // Where the archive's offsets count from: bytes put before it (a
  // self-extracting stub) move every offset.
  uint64_t shift_ = 0;
};

// One member's data, unpacked as it is asked for.
class ZipMemberReader : public MemberStream {
 public:
  ZipMemberReader(ZipFile& zip, const ZipEntry& entry);
  ~ZipMemberReader() override;
  ZipMemberReader(const ZipMemberReader&) = delete;
  ZipMemberReader& operator=(const ZipMemberReader&) = delete;

  // Up to count of the next bytes into to: the bytes given, 0 at the data's
  // end, -1 when they cannot be unpacked (why says so).
  int64_t Read(uint8_t* to, std::size_t count) override;
  // The bytes given so far.
  uint64_t Given() const { return given_; }
  const std::string& Why() const override { return why_; }

 private:
  bool Start();
  bool Fill();
  ZipFile& zip_;
  const ZipEntry& entry_;
  bool started_ = false;
  bool ended_ = false;
  bool failed_ = false;
  uint64_t dataAt_ = 0;
  uint64_t packedTaken_ = 0;
  uint64_t given_ = 0;
  z_stream stream_{};
  bool inflating_ = false;
  std::vector<uint8_t> input_;
  std::string why_;
};

}  // namespace archives
