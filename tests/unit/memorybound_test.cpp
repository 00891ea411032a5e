// What hostile images may make Trovik hold in memory. This test program's
// operator new counts the bytes it has handed out and not yet taken back,
// and refuses (std::bad_alloc) any request that would take them past the
// bound a test sets: a reading that would need more fails here at once,
// whatever the machine has.
//
// The images: TeleDisk tracks whose sectors each claim 16 KB (size code 7)
// in a data block of five bytes (a two-byte pattern repeated), plain and
// packed both ways, each fitting in a few kilobytes and expanding to 1.6 GB
// if read as they claim; and an image of more tracks than a disk has. And
// archives of thousands of empty disks, each 640 KB unpacked, that a command
// wanting one image refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "archive/sources.h"
#include "cli/commandline.h"
#include "image/open.h"
#include "tools/archivebuilder.h"
#include "tools/diskbuilder.h"
#include "cli/listing.h"
#include "tools/td0builder.h"
#include "tools/tzxbuilder.h"

namespace {

// Each block carries its size in front, kept to 16 bytes for alignment.
constexpr std::size_t blockHeader = 16;
std::size_t liveBytes = 0;
std::size_t boundBytes = static_cast<std::size_t>(-1);

void* Take(std::size_t size) {
  if (size > boundBytes || liveBytes > boundBytes - size) throw std::bad_alloc();
  void* block = std::malloc(size + blockHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  liveBytes += size;
  return static_cast<char*>(block) + blockHeader;
}

void Give(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - blockHeader;
  liveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

// The bound, from what is held when it is set, for one test's span.
class Bound {
 public:
  explicit Bound(std::size_t bytes) { boundBytes = liveBytes + bytes; }
  ~Bound() { boundBytes = static_cast<std::size_t>(-1); }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
};

}  // namespace

void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void operator delete(void* pointer) noexcept { Give(pointer); }
void operator delete[](void* pointer) noexcept { Give(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Give(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Give(pointer); }

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::Td0Layout;
using diskbuilder::Td0Packing;
using diskbuilder::Td0SectorPlan;
using diskbuilder::Td0TrackPlan;

constexpr std::size_t megabyte = 1024 * 1024;
// What Trovik may hold for any input under 64 MB.
constexpr std::size_t memoryBound = 256 * megabyte;

// tracks tracks of sectors sectors each, every one claiming 16 KB in a
// five-byte block: method 1, 8192 repeats of the word 0xE5E5.
std::vector<Td0TrackPlan> ClaimingTracks(int tracks, int sectors) {
  std::vector<Td0TrackPlan> plans;
  for (int t = 0; t < tracks; ++t) {
    Td0TrackPlan track;
    track.cylinder = static_cast<uint8_t>(t / 2);
    track.head = static_cast<uint8_t>(t % 2);
    for (int s = 0; s < sectors; ++s) {
      Td0SectorPlan sector;
      sector.cylinder = track.cylinder;
      sector.number = static_cast<uint8_t>(s + 1);
      sector.sizeCode = 7;
      sector.block = Bytes{1, 0x00, 0x20, 0xE5, 0xE5};
      track.sectors.push_back(sector);
    }
    plans.push_back(track);
  }
  return plans;
}

// As many tracks as asked, each of one TR-DOS sector.
std::vector<Td0TrackPlan> ManyTracks(int tracks) {
  std::vector<Td0TrackPlan> plans;
  for (int t = 0; t < tracks; ++t) {
    Td0TrackPlan track;
    track.cylinder = static_cast<uint8_t>(t / 2);
    track.head = static_cast<uint8_t>(t % 2);
    Td0SectorPlan sector;
    sector.cylinder = track.cylinder;
    sector.data.assign(256, 0);
    track.sectors.push_back(sector);
    plans.push_back(track);
  }
  return plans;
}

struct Hostile {
  const char* what;
  std::vector<Td0TrackPlan> tracks;
  Td0Layout layout;
  const char* refusal;  // a part of the reason given
};

std::vector<Hostile> HostileImages() {
  Td0Layout plain;
  Td0Layout lzhuf;
  lzhuf.packing = Td0Packing::Lzhuf;
  Td0Layout lzw;
  lzw.packing = Td0Packing::Lzw;
  lzw.version = 11;
  const char* tooFull = "more than a track holds";
  return {
      {"plain", ClaimingTracks(100, 254), plain, tooFull},
      {"LZHUF", ClaimingTracks(100, 254), lzhuf, tooFull},
      {"LZW", ClaimingTracks(100, 254), lzw, tooFull},
      // Three sectors of 16 KB: more than any track at TeleDisk's rates.
      {"three long sectors", ClaimingTracks(1, 3), plain, tooFull},
      {"more tracks than a disk", ManyTracks(513), plain, "more than 512 tracks"},
  };
}

TEST(MemoryBound, HostileTeleDiskImagesAreRefusedWithinTheBound) {
  for (const Hostile& hostile : HostileImages()) {
    Bytes bytes = diskbuilder::Td0Bytes(hostile.tracks, hostile.layout);
    ASSERT_LT(bytes.size(), megabyte) << hostile.what;
    image::Opened opened;
    {
      Bound bound(memoryBound);
      EXPECT_NO_THROW(opened = image::ReadImage(bytes, "hostile.td0")) << hostile.what;
    }
    EXPECT_EQ(opened.error.what, image::Problem::Malformed) << hostile.what;
    EXPECT_NE(opened.error.detail.find(hostile.refusal), std::string::npos)
        << hostile.what << ": " << opened.error.detail;
  }
}

TEST(MemoryBound, AsMuchAsATeleDiskImageMayHoldIsStillRead) {
  // Two 16 KB sectors a track on 512 tracks: as much as is kept, read.
  Bytes bytes = diskbuilder::Td0Bytes(ClaimingTracks(512, 2));
  image::Opened opened;
  {
    Bound bound(memoryBound);
    EXPECT_NO_THROW(opened = image::ReadImage(bytes, "full.td0"));
  }
  // No TR-DOS sector among them: refused as another disk's, not for its size.
  EXPECT_EQ(opened.error.what, image::Problem::NotTrdos) << opened.error.detail;
}

// Reads what a file descriptor was sent to, from the start.
std::string ReadBack(int file) {
  std::string text;
  char buffer[512];
  lseek(file, 0, SEEK_SET);
  for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Runs a command line in this process within a bound of bytes, standard
// output and error sent to files; the status (-2 when std::bad_alloc
// escaped it), and what was said on standard error.
std::pair<int, std::string> RunWithin(std::size_t bytes, std::vector<std::string> words) {
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  char errors[] = "/tmp/trovik-memorybound-XXXXXX";
  int errorFile = mkstemp(errors);
  if (errorFile < 0) return {-1, "mkstemp failed"};
  unlink(errors);
  int savedOut = dup(STDOUT_FILENO);
  int savedErr = dup(STDERR_FILENO);
  int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(nothing, STDOUT_FILENO);
  dup2(errorFile, STDERR_FILENO);
  int status = -1;
  {
    Bound bound(bytes);
    try {
      status = cli::RunCommandLine(static_cast<int>(words.size()), arguments.data());
    } catch (const std::bad_alloc&) {
      status = -2;
    }
  }
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  close(nothing);
  std::string said = ReadBack(errorFile);
  close(errorFile);
  return {status, said};
}

TEST(MemoryBound, MemoryRunningOutEndsACommandWithStatusOneAndAReason) {
  // Not a byte more to be had, from the first step on; -2 would be an
  // allocation failure escaping the command.
  auto [status, said] = RunWithin(0, {"trovik", "list", TROVIK_DEMO_IMAGE});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said, "trovik: out of memory\n");
}

TEST(MemoryBound, AnArchiveOfThousandsOfImagesIsRefusedWithinTheBound) {
  char pattern[] = "/tmp/trovik-manyimages-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  Bytes empty = diskbuilder::TrdBytes(diskbuilder::EmptyDisk("EMPTY"));
  ASSERT_EQ(empty.size(), 655360u);
  // 3,000 disks in a zip, 1.9 GB unpacked; 500 in a tar.gz, read as a
  // stream, 320 MB.
  struct Case {
    std::string path;
    int images;
  };
  std::vector<Case> cases = {{dir + "/many.zip", 3000}, {dir + "/many.tar.gz", 500}};
  diskbuilder::WriteFileBytes(cases[0].path, diskbuilder::RepeatedZip(empty, 3000, "disk", ".trd"));
  std::vector<diskbuilder::ArchiveMember> members;
  for (int i = 0; i < cases[1].images; ++i) members.push_back({"disk" + std::to_string(i) + ".trd", empty});
  diskbuilder::WriteFileBytes(cases[1].path, diskbuilder::ArchiveBytes(diskbuilder::ArchiveKind::TarGz, members));
  members.clear();
  for (const Case& archive : cases) {
    std::string holds = "the archive holds " + std::to_string(archive.images) +
                        " images (disk0.trd, disk1.trd, disk2.trd, disk3.trd, disk4.trd, ...): name one as " +
                        archive.path + "//MEMBER";
    for (bool byContent : {true, false}) {
      archives::Source source;
      {
        Bound bound(memoryBound);
        EXPECT_NO_THROW(source = archives::OneImage(archive.path, image::Reading::Whole, byContent)) << archive.path;
      }
      EXPECT_EQ(source.opened.error.detail, holds);
    }
    std::vector<std::vector<std::string>> commands = {
        {"trovik", "extract", archive.path, "-C", dir},
        {"trovik", "convert", archive.path, dir + "/out.scl"},
        {"trovik", "view", archive.path, "boot.B"},
    };
    for (const std::vector<std::string>& command : commands) {
      auto [status, said] = RunWithin(memoryBound, command);
      EXPECT_EQ(status, 1) << command[1] << " " << archive.path;
      EXPECT_NE(said.find(holds), std::string::npos) << command[1] << ": " << said;
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

namespace {

// Tapes just under 64 MB whose blocks declare what they like: a file of
// zeros (a TAP block of no bytes every two), a TZX of one ID byte after
// another, of two kinds taking turns, of one pure data block of all of it,
// a PZX of empty blocks. Each is read, and listed in JSON, within the bound.
TEST(MemoryBound, AnyTapeUnder64MegabytesIsReadAndListedWithinTheBound) {
  constexpr std::size_t size = 64 * megabyte - 64;
  auto tzx = [](uint8_t fill) {
    Bytes bytes(size, fill);
    const Bytes header = diskbuilder::TzxHeader();
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
  };
  struct Case {
    const char* what;
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"zeros", "zeros.tap", Bytes(size, 0)});
  cases.push_back({"group ends", "ends.tzx", tzx(0x22)});
  Bytes turns = tzx(0x22);
  for (std::size_t at = 10; at + 1 < turns.size(); at += 2) turns[at] = 0x25;
  cases.push_back({"loop and group ends in turn", "turns.tzx", turns});
  Bytes pure = tzx(0x55);
  Bytes head = diskbuilder::TzxPureData({}, 855, 1710, 8, 0);
  uint32_t length = static_cast<uint32_t>(size - 10 - head.size());
  head[8] = static_cast<uint8_t>(length & 0xFF);
  head[9] = static_cast<uint8_t>(length >> 8 & 0xFF);
  head[10] = static_cast<uint8_t>(length >> 16 & 0xFF);
  std::copy(head.begin(), head.end(), pure.begin() + 10);
  cases.push_back({"one pure data block of it all", "pure.tzx", pure});
  Bytes pzx(size, 0);
  for (std::size_t at = 0; at + 8 <= pzx.size(); at += 8) std::memcpy(pzx.data() + at, "PAUS", 4);
  cases.push_back({"empty PZX pauses", "pauses.pzx", pzx});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bound bound(memoryBound);
    image::Opened opened = image::ReadImage(c.bytes, c.name);
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    std::string json = cli::ListingJson(c.name, opened.disk, false);
    EXPECT_LT(json.size(), 64 * megabyte);
  }
}

}  // namespace
