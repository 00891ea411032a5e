// The bytes of an image fetched on demand, for a reading that needs only a
// few pieces of a large file (its catalog): one buffer as long as the file,
// each piece fetched into it at its own offset, the rest never read nor
// touched. A reader given Bytes() may look only at the pieces it fetched.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

namespace image {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The file's length.
  uint64_t Size() const { return size_; }
  // Makes bytes at .. at + count (cut to the file's length) hold the file's
  // bytes; false, errno set, when the system fails a read.
  virtual bool Fetch(uint64_t at, uint64_t count) = 0;
  // Size() bytes: the file's where fetched, anything elsewhere.
  std::span<const uint8_t> Bytes() const { return {buffer_, static_cast<std::size_t>(size_)}; }

 protected:
  ByteSource(uint8_t* buffer, uint64_t size) : buffer_(buffer), size_(size) {}
  // The piece at .. at + count cut to the file, as offset and length.
  uint64_t Cut(uint64_t at, uint64_t& count) const {
    if (at >= size_) return count = 0, at;
    if (count > size_ - at) count = size_ - at;
    return at;
  }
  uint8_t* buffer_;
  uint64_t size_;
};

// Room for the bytes of one image after another: grown when an image needs
// more, never cleared, so that only the pages a fetch fills are ever touched
// and a batch of images reuses them.
class FetchBuffer {
 public:
  uint8_t* Room(uint64_t size);

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  uint64_t capacity_ = 0;
};

// A file open for reading, fetched with pread.
class FileSource : public ByteSource {
 public:
  FileSource(int file, uint64_t size, FetchBuffer& buffer) : ByteSource(buffer.Room(size), size), file_(file) {}
  bool Fetch(uint64_t at, uint64_t count) override;

 private:
  int file_;
};

// Bytes given whole, fetched by copying; what was not fetched is filled with
// a pattern, so that a reader looking where it fetched nothing sees junk.
class SpanSource : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes);
  bool Fetch(uint64_t at, uint64_t count) override;

 private:
  std::span<const uint8_t> bytes_;
  std::unique_ptr<uint8_t[]> copy_;
};

}  // namespace image
