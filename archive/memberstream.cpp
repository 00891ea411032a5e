/*
 * Serves a fetch by unpacking forward from reached_ to the fetch's end, so a range already behind
 * reached_ costs no read.
 */
#include "archive/memberstream.h"

#include <cerrno>
#include <cstring>

namespace archives {

bool StreamSource::Fetch(uint64_t at, uint64_t count) {
  uint64_t end = Cut(at, count) + count;
  while (reached_ < end) {
    if (short_) {
      std::memset(buffer_ + reached_, 0, static_cast<std::size_t>(end - reached_));
      reached_ = end;
      break;
    }
    int64_t got = stream_.Read(buffer_ + reached_, static_cast<std::size_t>(end - reached_));
    if (got < 0) {
      failed_ = true;
      errno = EIO;
      return false;
    }
    // The next turn of the loop then zeroes the rest.
    if (got == 0) short_ = true;
    reached_ += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace archives
