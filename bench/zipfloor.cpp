// The floor of trovik list over zip files: for each zip named, read its
// central directory once and, for each member, its local header and as much
// of its deflated data as the first 4 KB unpacked take (zlib's raw inflate);
// a line per member, its name, to standard output. ZIP64 is not looked for:
// the bench's zips are small.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Little-endian, whatever the host's own order: the bytes 50 4B give 0x4B50.
uint32_t Word(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] | bytes[1] << 8); }
uint32_t DoubleWord(const uint8_t* bytes) { return Word(bytes) | Word(bytes + 2) << 16; }

constexpr std::size_t firstBytes = 4096;
constexpr std::size_t packedPiece = 4096;

void ListZip(int file, uint64_t size, std::vector<uint8_t>& directory, std::vector<uint8_t>& out) {
  // Room for the 22-byte end record and the longest comment that may follow it: 22 + 65535 =
  // 65557.
  uint8_t tail[65557];
  std::size_t tailBytes = static_cast<std::size_t>(std::min<uint64_t>(size, sizeof tail));
  if (pread(file, tail, tailBytes, static_cast<off_t>(size - tailBytes)) != static_cast<ssize_t>(tailBytes)) return;
  std::size_t end = tailBytes;
  // Goes backwards from the last place where a whole end record fits, so the last signature wins.
  // at-- runs before the body: with 100 bytes the first place tried is 78. Under 22 bytes the body
  // does not run.
  for (std::size_t at = tailBytes >= 22 ? tailBytes - 22 + 1 : 0; at-- > 0;) {
    if (DoubleWord(tail + at) == 0x06054B50) {
      end = at;
      break;
    }
  }
  if (end == tailBytes) return;
  uint32_t count = Word(tail + end + 10);
  uint32_t directoryBytes = DoubleWord(tail + end + 12);
  uint32_t directoryAt = DoubleWord(tail + end + 16);
  directory.resize(directoryBytes);
  if (pread(file, directory.data(), directoryBytes, directoryAt) != static_cast<ssize_t>(directoryBytes)) return;
  z_stream stream{};
  // Negative window bits mean raw deflate without a zlib header, as zip members hold it. One
  // stream serves all members and is reset for each.
  inflateInit2(&stream, -MAX_WBITS);
  uint8_t packed[packedPiece];
  uint8_t unpacked[firstBytes];
  std::size_t at = 0;
  for (uint32_t i = 0; i < count && at + 46 <= directoryBytes; ++i) {
    const uint8_t* record = directory.data() + at;
    uint32_t packedSize = DoubleWord(record + 20);
    std::size_t nameBytes = Word(record + 28);
    uint32_t local = DoubleWord(record + 42);
    uint8_t header[30];
    if (pread(file, header, sizeof header, local) == static_cast<ssize_t>(sizeof header)) {
      // Uses the local header's own name and extra lengths, since its extra field can differ in
      // length from the directory's.
      off_t data = static_cast<off_t>(local + 30 + Word(header + 26) + Word(header + 28));
      inflateReset(&stream);
      stream.next_out = unpacked;
      stream.avail_out = sizeof unpacked;
      uint32_t taken = 0;
      while (stream.avail_out > 0 && taken < packedSize) {
        std::size_t step = std::min<std::size_t>(sizeof packed, packedSize - taken);
        if (pread(file, packed, step, data + taken) != static_cast<ssize_t>(step)) break;
        taken += static_cast<uint32_t>(step);
        stream.next_in = packed;
        stream.avail_in = static_cast<uInt>(step);
        // Z_STREAM_END leaves the loop too, as when a member unpacks to under 4096 bytes. The name
        // is listed whether or not the data could be read or unpacked.
        if (inflate(&stream, Z_NO_FLUSH) != Z_OK) break;
      }
    }
    out.insert(out.end(), record + 46, record + 46 + nameBytes);
    out.push_back('\n');
    // A record is 46 fixed bytes, then name, extra field and comment: lengths of 8, 28 and 0 move
    // `at` by 82.
    at += 46 + nameBytes + Word(record + 30) + Word(record + 32);
  }
  inflateEnd(&stream);
}

}  // namespace

int main(int argumentCount, char** arguments) {
  std::vector<uint8_t> directory;
  std::vector<uint8_t> out;
  for (int i = 1; i < argumentCount; ++i) {
    int file = open(arguments[i], O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;
    struct stat status;
    if (fstat(file, &status) == 0) ListZip(file, static_cast<uint64_t>(status.st_size), directory, out);
    close(file);
  }
  for (std::size_t done = 0; done < out.size();) {
    // write may take only part of the bytes, so the loop goes on from `done`.
    ssize_t wrote = write(1, out.data() + done, out.size() - done);
    if (wrote <= 0) return 1;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}
