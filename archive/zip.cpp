/*
 * Finds a zip's central directory, walks its records and unpacks single members, stored or
 * deflated, from front to back. Open must succeed before EachEntry, since it sets the directory's
 * place, its size, the member count and the shift added to every recorded offset. EachEntry hands
 * out entries whose offsets are already shifted, and a ZipMemberReader built on such an entry
 * finds the packed bytes at its first Read. All of them reach the archive through ReadAt, which
 * hides whether it is an open file or bytes in memory.
 */
#include "archive/zip.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/bytes.h"

namespace archives {

namespace {

using base::DoubleWord;
using base::Word;

constexpr uint32_t localSignature = 0x04034B50;
constexpr uint32_t centralSignature = 0x02014B50;
constexpr uint32_t endSignature = 0x06054B50;
constexpr uint32_t end64Signature = 0x06064B50;
constexpr uint32_t locator64Signature = 0x07064B50;
constexpr std::size_t localHeaderBytes = 30;
constexpr std::size_t centralHeaderBytes = 46;
constexpr std::size_t endBytes = 22;
constexpr std::size_t end64Bytes = 56;
constexpr std::size_t locator64Bytes = 20;
constexpr std::size_t longestComment = 65535;
// A 32-bit field holding this has its true value in a ZIP64 record or field instead.
constexpr uint32_t wide32 = 0xFFFFFFFF;
constexpr uint16_t zip64Field = 0x0001;
constexpr uint16_t unicodePathField = 0x7075;  // Info-ZIP: version 1, CRC-32 of the stored name, the UTF-8 name
constexpr uint16_t flagEncrypted = 0x0001;
constexpr uint16_t flagUtf8 = 0x0800;
constexpr uint16_t flagStrongEncryption = 0x0040;
constexpr uint8_t madeByUnix = 3;
constexpr uint16_t methodStored = 0;
constexpr uint16_t methodDeflated = 8;
// The central directory is read through a window this large, which every
// record (46 bytes and three fields of at most 65,535) fits in.
constexpr std::size_t windowBytes = 256 * 1024;
// The packed bytes are read in pieces that grow from the first, which is
// what a deflated catalog of a few kilobytes takes, to this.
constexpr std::size_t firstInputBytes = 4 * 1024;
constexpr std::size_t largestInputBytes = 64 * 1024;

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t QuadWord(const uint8_t* bytes) { return DoubleWord(bytes) | (uint64_t{DoubleWord(bytes + 4)} << 32); }

// Of the extra fields, the one of that id: its bytes, or empty.
std::span<const uint8_t> Field(std::span<const uint8_t> extra, uint16_t id) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    uint16_t kind = Word(extra.data() + at);
    std::size_t length = Word(extra.data() + at + 2);
    // A field that claims more than is left ends the search, so the span returned lies inside
    // extra: with 10 bytes held, a first field of length 8 needs 12 and gives empty.
    if (at + 4 + length > extra.size()) break;
    if (kind == id) return extra.subspan(at + 4, length);
    at += 4 + length;
  }
  return {};
}

}  // namespace

// Gives the bytes read, fewer than count only where the archive ends, or -1 with errno set. A
// negative file_ means the archive is in bytes_. Callers must compare the result with what they
// asked for, as a short read is no error here.
int64_t ZipFile::ReadAt(uint64_t offset, uint8_t* to, std::size_t count) {
  // This must come before the subtraction below, which would wrap for an offset past the end.
  if (offset >= size_) return 0;
  count = static_cast<std::size_t>(std::min<uint64_t>(count, size_ - offset));
  if (file_ < 0) {
    std::memcpy(to, bytes_.data() + offset, count);
    return static_cast<int64_t>(count);
  }
  std::size_t got = 0;
  while (got < count) {
    ssize_t step = pread(file_, to + got, count - got, static_cast<off_t>(offset + got));
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return -1;
    // The file has become shorter than size_; what was read so far is returned.
    if (step == 0) break;
    got += static_cast<std::size_t>(step);
  }
  return static_cast<int64_t>(got);
}

bool ZipFile::Open(std::string& why) {
  // The end record is the last signature in the file's last 22 + 65,535
  // bytes whose comment length reaches the file's end.
  std::size_t tail = static_cast<std::size_t>(std::min<uint64_t>(size_, endBytes + longestComment));
  if (tail < endBytes) {
    why = "the file is too short for a zip's end record";
    return false;
  }
  std::vector<uint8_t> last(tail);
  uint64_t tailAt = size_ - tail;
  if (ReadAt(tailAt, last.data(), tail) != static_cast<int64_t>(tail)) {
    why = std::strerror(errno);
    return false;
  }
  std::size_t found = SIZE_MAX;
  // The decrement sits in the condition so that the unsigned index still visits 0. With a tail of
  // 100 bytes the first place tried is 78, where a record without a comment just fits.
  for (std::size_t at = tail - endBytes + 1; at-- > 0;) {
    // The record and its comment must fit in the tail but may stop before its end, so bytes after
    // the zip are accepted.
    if (DoubleWord(&last[at]) == endSignature && at + endBytes + Word(&last[at + 20]) <= tail) {
      found = at;
      break;
    }
  }
  if (found == SIZE_MAX) {
    why = "no end record of a zip's central directory";
    return false;
  }
  const uint8_t* end = &last[found];
  uint64_t endAt = tailAt + found;
  if (Word(end + 4) != 0 || Word(end + 6) != 0) {
    why = "a zip split over several disks";
    return false;
  }
  entries_ = Word(end + 10);
  directoryBytes_ = DoubleWord(end + 12);
  directoryAt_ = DoubleWord(end + 16);
  uint64_t directoryEnd = endAt;
  // One field at its largest value is enough to turn to ZIP64, and all three numbers are then
  // taken from the ZIP64 record. Its locator stands directly before the plain end record.
  if (entries_ == 0xFFFF || directoryBytes_ == wide32 || directoryAt_ == wide32) {
    uint8_t locator[locator64Bytes];
    uint8_t end64[end64Bytes];
    if (endAt < locator64Bytes ||
        ReadAt(endAt - locator64Bytes, locator, locator64Bytes) != static_cast<int64_t>(locator64Bytes) ||
        DoubleWord(locator) != locator64Signature) {
      why = "a ZIP64 end record without its locator";
      return false;
    }
    uint64_t end64At = QuadWord(locator + 8);
    if (ReadAt(end64At, end64, end64Bytes) != static_cast<int64_t>(end64Bytes) || DoubleWord(end64) != end64Signature) {
      why = "a ZIP64 locator that leads to no ZIP64 end record";
      return false;
    }
    entries_ = QuadWord(end64 + 32);
    directoryBytes_ = QuadWord(end64 + 40);
    directoryAt_ = QuadWord(end64 + 48);
    // The ZIP64 record and its locator lie between the directory and the plain end record, so the
    // directory ends here and not at endAt.
    directoryEnd = end64At;
  }
  // Keeps the subtraction for placed from wrapping.
  if (directoryBytes_ > directoryEnd) {
    why = "the central directory is said to be larger than the file";
    return false;
  }
  // A stub put before the archive: the directory ends where the end record
  // begins, so its true place is known, and every offset moves by as much.
  uint64_t placed = directoryEnd - directoryBytes_;
  if (placed < directoryAt_) {
    why = "the central directory is said to lie past its end record";
    return false;
  }
  // For example, a directory of 200 bytes recorded at 5000 whose end record begins at 6200 is
  // really at 6000, so every offset moves by 1000.
  shift_ = placed - directoryAt_;
  directoryAt_ = placed;
  // Each record takes at least 46 bytes, so 460 bytes hold at most 10 members. Dividing avoids the
  // overflow that multiplying a huge ZIP64 count could cause.
  if (entries_ > directoryBytes_ / centralHeaderBytes) {
    why = "the central directory is too short for the members it counts";
    return false;
  }
  return true;
}

// Calls each for the members in directory order until it returns false, which counts as success;
// false with why set means a broken directory. One ZipEntry is reused for all calls, so a callback
// must copy what it wants to keep.
bool ZipFile::EachEntry(const std::function<bool(const ZipEntry&)>& each, std::string& why) {
  std::vector<uint8_t> window(static_cast<std::size_t>(std::min<uint64_t>(directoryBytes_, windowBytes)));
  uint64_t windowAt = directoryAt_;
  std::size_t held = 0;
  uint64_t at = directoryAt_;
  uint64_t directoryEnd = directoryAt_ + directoryBytes_;
  // Makes count bytes from at stand in the window; false when the directory
  // ends before them or the system fails.
  auto need = [&](std::size_t count) -> const uint8_t* {
    if (at + count > directoryEnd) return nullptr;
    // The pointer given is good only until the next refill, which overwrites the window from its
    // start.
    if (at >= windowAt && at + count <= windowAt + held) return window.data() + (at - windowAt);
    // The refill starts at the record itself, so even the longest, 46 + 3 * 65,535 = 196,651
    // bytes, stands whole in the 262,144 of a full window.
    std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(window.size(), directoryEnd - at));
    int64_t got = ReadAt(at, window.data(), want);
    if (got < static_cast<int64_t>(count)) return nullptr;
    windowAt = at;
    held = static_cast<std::size_t>(got);
    return window.data();
  };
  ZipEntry entry;
  for (uint64_t index = 0; index < entries_; ++index) {
    const uint8_t* record = need(centralHeaderBytes);
    if (record == nullptr || DoubleWord(record) != centralSignature) {
      why = "the central directory is broken at member " + std::to_string(index + 1);
      return false;
    }
    std::size_t nameBytes = Word(record + 28);
    std::size_t extraBytes = Word(record + 30);
    std::size_t commentBytes = Word(record + 32);
    std::size_t recordBytes = centralHeaderBytes + nameBytes + extraBytes + commentBytes;
    // The record is asked for again at its full length; this may refill the window, so the earlier
    // pointer must not be used after it.
    record = need(recordBytes);
    if (record == nullptr) {
      why = "the central directory is broken at member " + std::to_string(index + 1);
      return false;
    }
    uint16_t flags = Word(record + 8);
    entry.method = Word(record + 10);
    entry.crc = DoubleWord(record + 16);
    entry.packedSize = DoubleWord(record + 20);
    entry.size = DoubleWord(record + 24);
    entry.localOffset = DoubleWord(record + 42);
    entry.name.assign(reinterpret_cast<const char*>(record + centralHeaderBytes), nameBytes);
    entry.utf8 = (flags & flagUtf8) != 0;
    entry.encrypted = (flags & (flagEncrypted | flagStrongEncryption)) != 0;
    std::span<const uint8_t> extra(record + centralHeaderBytes + nameBytes, extraBytes);
    std::span<const uint8_t> wide = Field(extra, zip64Field);
    std::size_t taken = 0;
    // The ZIP64 field holds only the values whose 32-bit place is all ones, in this order. If only
    // localOffset is wide, its eight bytes are the field's first, so taken moves on only for
    // values really read.
    for (uint64_t* value : {&entry.size, &entry.packedSize, &entry.localOffset}) {
      if (*value != wide32) continue;
      if (taken + 8 > wide.size()) {
        why = "member " + std::to_string(index + 1) + " lacks its ZIP64 sizes";
        return false;
      }
      *value = QuadWord(wide.data() + taken);
      taken += 8;
    }
    std::span<const uint8_t> unicode = Field(extra, unicodePathField);
    // The CRC ties the UTF-8 name to the stored one. When they differ, the member was renamed
    // without updating this field, and the stored name stands.
    if (!entry.utf8 && unicode.size() > 5 && unicode[0] == 1 &&
        DoubleWord(unicode.data() + 1) ==
            crc32(0, reinterpret_cast<const Bytef*>(entry.name.data()), static_cast<uInt>(entry.name.size()))) {
      entry.name.assign(reinterpret_cast<const char*>(unicode.data() + 5), unicode.size() - 5);
      entry.utf8 = true;
    }
    entry.localOffset += shift_;
    // The upper half of the external attributes holds the Unix mode, but only if the maker was
    // Unix and the type bits are set. Otherwise the name alone decides, a trailing slash meaning a
    // directory.
    uint32_t mode = DoubleWord(record + 38) >> 16;
    bool unixMode = record[5] == madeByUnix && (mode & S_IFMT) != 0;
    entry.regular = !(entry.name.empty() || entry.name.back() == '/') && (!unixMode || S_ISREG(mode));
    at += recordBytes;
    if (!each(entry)) return true;
  }
  return true;
}

// Stops at the first regular, unencrypted member packed another way. Directories and encrypted
// members do not count against the archive, and if the directory breaks off, the members before
// the break decide.
bool ZipFile::OnlyStoredOrDeflated() {
  bool only = true;
  std::string why;
  EachEntry(
      [&](const ZipEntry& entry) {
        only = entry.method == methodStored || entry.method == methodDeflated || !entry.regular || entry.encrypted;
        return only;
      },
      why);
  return only;
}

ZipMemberReader::ZipMemberReader(ZipFile& zip, const ZipEntry& entry) : zip_(zip), entry_(entry) {}

ZipMemberReader::~ZipMemberReader() {
  // Only a stream that inflateInit2 has set up may be ended; stored members never have one.
  if (inflating_) inflateEnd(&stream_);
}

bool ZipMemberReader::Start() {
  started_ = true;
  uint8_t local[localHeaderBytes];
  int64_t got = zip_.ReadAt(entry_.localOffset, local, localHeaderBytes);
  if (got < 0) {
    why_ = std::strerror(errno);
    return false;
  }
  if (got != static_cast<int64_t>(localHeaderBytes) || DoubleWord(local) != localSignature) {
    why_ = "the member's local header is missing";
    return false;
  }
  // The name and extra lengths come from the local header, since its extra fields may differ in
  // length from the central record's. The packed size still comes from the central record.
  dataAt_ = entry_.localOffset + localHeaderBytes + Word(local + 26) + Word(local + 28);
  // Subtracting from the file's size, once dataAt_ is known to lie within it, avoids a sum that
  // could overflow.
  if (dataAt_ > zip_.Size() || entry_.packedSize > zip_.Size() - dataAt_) {
    why_ = "the member's packed data runs past the end of the file";
    return false;
  }
  if (entry_.method == methodDeflated) {
    // Negative window bits tell zlib to expect raw deflate data, without the zlib header and
    // checksum, which is how a zip stores it.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
      why_ = "zlib cannot start inflating";
      return false;
    }
    inflating_ = true;
  } else if (entry_.method != methodStored) {
    why_ = "the member is packed by method " + std::to_string(entry_.method) + ", which Trovik does not unpack";
    return false;
  }
  return true;
}

// More packed bytes into the input, each piece twice the one before.
bool ZipMemberReader::Fill() {
  // An empty input gives 4 KB, then come 8, 16, 32 and 64 KB. Call this only when zlib has used up
  // its input, because the resize and read replace the bytes next_in points to.
  std::size_t step = std::clamp<std::size_t>(input_.size() * 2, firstInputBytes, largestInputBytes);
  step = static_cast<std::size_t>(std::min<uint64_t>(step, entry_.packedSize - packedTaken_));
  input_.resize(step);
  int64_t got = zip_.ReadAt(dataAt_ + packedTaken_, input_.data(), step);
  if (got < 0) {
    why_ = std::strerror(errno);
    return false;
  }
  if (got != static_cast<int64_t>(step)) {
    why_ = "the member's packed data runs past the end of the file";
    return false;
  }
  packedTaken_ += step;
  stream_.next_in = input_.data();
  stream_.avail_in = static_cast<uInt>(step);
  return true;
}

// The first call runs Start. A failure is kept, so later calls give -1 again and Why keeps its
// reason; after the end each call gives 0.
int64_t ZipMemberReader::Read(uint8_t* to, std::size_t count) {
  if (failed_) return -1;
  if (!started_ && !Start()) {
    failed_ = true;
    return -1;
  }
  if (ended_ || count == 0) return 0;
  std::size_t given = 0;
  if (entry_.method == methodStored) {
    std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(count, entry_.packedSize - packedTaken_));
    int64_t got = zip_.ReadAt(dataAt_ + packedTaken_, to, want);
    if (got < 0) {
      why_ = std::strerror(errno);
      failed_ = true;
      return -1;
    }
    packedTaken_ += static_cast<uint64_t>(got);
    given = static_cast<std::size_t>(got);
    // An empty stored member ends here at once, as both counts are 0.
    if (packedTaken_ == entry_.packedSize || got == 0) ended_ = true;
  } else {
    stream_.next_out = to;
    // zlib counts output in 32 bits, so a larger request is only partly filled and the caller must
    // ask again.
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(count, UINT32_MAX));
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0) {
        // All packed bytes are used and deflate's own end mark has not been met.
        if (packedTaken_ == entry_.packedSize) {
          why_ = "the member's deflated data ends too soon";
          failed_ = true;
          return -1;
        }
        if (!Fill()) {
          failed_ = true;
          return -1;
        }
      }
      // If the output fills up exactly with the last byte, the end mark may be met only in the
      // next call, which then gives 0.
      int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      // Z_BUF_ERROR with no input left only means that zlib needs more, which the next turn of the
      // loop fetches.
      if (status != Z_OK && !(status == Z_BUF_ERROR && stream_.avail_in == 0)) {
        why_ = std::string("the member's deflated data is broken (") + (stream_.msg != nullptr ? stream_.msg : "zlib") +
               ")";
        failed_ = true;
        return -1;
      }
    }
    given = static_cast<std::size_t>(stream_.next_out - to);
  }
  given_ += given;
  return static_cast<int64_t>(given);
}

}  // namespace archives
