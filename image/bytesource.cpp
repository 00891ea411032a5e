#include "image/bytesource.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace image {

uint8_t* FetchBuffer::Room(uint64_t size) {
  if (size > capacity_ || !bytes_) {
    // Not value-initialised: pages a fetch never fills stay untouched.
    bytes_.reset(new uint8_t[size == 0 ? 1 : size]);
    capacity_ = size;
  }
  return bytes_.get();
}

bool FileSource::Fetch(uint64_t at, uint64_t count) {
  at = Cut(at, count);
  while (count > 0) {
    ssize_t got = pread(file_, buffer_ + at, count, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // The file shrank since it was measured: what is gone reads as zeros.
    if (got == 0) {
      std::memset(buffer_ + at, 0, count);
      return true;
    }
    at += static_cast<uint64_t>(got);
    count -= static_cast<uint64_t>(got);
  }
  return true;
}

SpanSource::SpanSource(std::span<const uint8_t> bytes)
    : ByteSource(nullptr, bytes.size()), bytes_(bytes), copy_(new uint8_t[bytes.empty() ? 1 : bytes.size()]) {
  buffer_ = copy_.get();
  std::memset(buffer_, 0xE5, bytes.size());
}

bool SpanSource::Fetch(uint64_t at, uint64_t count) {
  at = Cut(at, count);
  if (count > 0) std::memcpy(buffer_ + at, bytes_.data() + at, count);
  return true;
}

}  // namespace image
