// An archive member's bytes as they are unpacked, one after another, and an
// image's ByteSource on them: a catalog reading fetches, and the member is
// unpacked on to the end of each fetch and no further.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/bytesource.h"

namespace archives {

class MemberStream {
 public:
  virtual ~MemberStream() = default;
  // Up to count of the next bytes into to: the bytes given, 0 at the
  // member's end, -1 when they cannot be unpacked (Why says so).
  virtual int64_t Read(uint8_t* to, std::size_t count) = 0;
  virtual const std::string& Why() const = 0;
};

// A member of a declared size as an image's bytes. What the member does not
// hold (it ends before the size it declares) reads as zeros, and Short()
// says so; a member that cannot be unpacked fails the fetch (errno EIO) and
// Failed() says so.
class StreamSource : public image::ByteSource {
 public:
  StreamSource(MemberStream& stream, uint64_t size, image::FetchBuffer& buffer)
      : ByteSource(buffer.Room(size), size), stream_(stream) {}
  bool Fetch(uint64_t at, uint64_t count) override;
  bool Short() const { return short_; }
  bool Failed() const { return failed_; }
  // The bytes unpacked so far.
  uint64_t Reached() const { return reached_; }

 private:
  MemberStream& stream_;
  uint64_t reached_ = 0;
  bool short_ = false;
  bool failed_ = false;
};

}  // namespace archives
