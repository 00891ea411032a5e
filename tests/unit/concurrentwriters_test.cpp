// Writers of one image at once, as `xargs -P` runs them: each takes the
// image's lock before it reads it and keeps it until its new image is in
// place, so every change a command reports done (status 0) is in the final
// catalog, and none is lost to a writer that read the image before it. The
// catalog is read here by hand from the TR-DOS layout (16-byte entries from
// offset 0: name 8 bytes, type, start, length, sectors, first sector, first
// track; a first byte 0 ends the catalog, 1 marks a deleted file; a file's
// data at (track * 16 + sector) * 256), not by Trovik.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "headless.h"
#include "imagebuilder.h"
#include "platform/filelock.h"
#include "run.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The live files of a TRD, by "name.T", with their bytes.
std::map<std::string, Bytes> LiveFiles(const Bytes& trd) {
  std::map<std::string, Bytes> files;
  for (int k = 0; k < 128; ++k) {
    const uint8_t* entry = trd.data() + k * 16;
    if (entry[0] == 0) break;
    if (entry[0] == 1) continue;
    std::string name(reinterpret_cast<const char*>(entry), 8);
    name.erase(name.find_last_not_of(' ') + 1);
    std::size_t length = entry[11] | entry[12] << 8;
    std::size_t at = (static_cast<std::size_t>(entry[15]) * 16 + entry[14]) * 256;
    files[name + "." + static_cast<char>(entry[8])] =
        at + length <= trd.size() ? Bytes(trd.begin() + at, trd.begin() + at + length) : Bytes();
  }
  return files;
}

using Runs = std::vector<std::vector<std::string>>;

// A host file's bytes, different for every name.
Bytes HostBytes(int number) { return Bytes(1000 + 37 * number, static_cast<uint8_t>(0x40 + number)); }

std::string HostName(const char* prefix, int number) { return diskbuilder::NumberedName(prefix, number, 2) + ".C"; }

TEST(ConcurrentWriters, TwentyAddsAtOnceAllLand) {
  constexpr int writers = 20;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string dir = testsupport::MakeTempDir();
    diskbuilder::WriteFileBytes(dir + "/race.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("RACE")));
    Runs runs;
    for (int k = 0; k < writers; ++k) {
      diskbuilder::WriteFileBytes(dir + "/" + HostName("r", k), HostBytes(k));
      runs.push_back({"add", "race.trd", HostName("r", k)});
    }
    std::vector<testsupport::RunResult> results = testsupport::RunAtOnce(runs, dir);
    std::map<std::string, Bytes> files = LiveFiles(diskbuilder::ReadFileBytes(dir + "/race.trd"));
    for (int k = 0; k < writers; ++k) {
      // Each waits for the others' locks and then lands: all say done.
      EXPECT_EQ(results[k].status, 0) << results[k].err;
      EXPECT_EQ(results[k].out, HostName("r", k) + " -> race.trd: " + HostName("r", k) + "\n");
      auto found = files.find(HostName("r", k));
      if (results[k].status == 0) {
        ASSERT_NE(found, files.end()) << HostName("r", k) << " reported written, and not in the catalog";
        EXPECT_TRUE(found->second == HostBytes(k)) << HostName("r", k);
      }
    }
    EXPECT_EQ(files.size(), static_cast<std::size_t>(writers));
  }
}

// Adds, removals, renames and a squeeze of one disk at once: every change
// reported done is in the final catalog, and nothing removed comes back.
TEST(ConcurrentWriters, AddsRemovalsRenamesAndMovesAtOnceAllLand) {
  constexpr int existing = 12;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string dir = testsupport::MakeTempDir();
    diskbuilder::Disk disk = diskbuilder::EmptyDisk("MIX");
    std::map<std::string, Bytes> before;
    for (int k = 0; k < existing; ++k) {
      Bytes data = HostBytes(50 + k);
      diskbuilder::AddFile(disk, diskbuilder::NumberedName("e", k, 2), 'C', 0, static_cast<uint16_t>(data.size()),
                           data);
      before[HostName("e", k)] = data;
    }
    diskbuilder::WriteFileBytes(dir + "/mix.trd", diskbuilder::TrdBytes(disk));
    Runs runs;
    std::vector<std::string> added, removed;
    std::vector<std::pair<std::string, std::string>> renamed;
    for (int k = 0; k < 8; ++k) {
      diskbuilder::WriteFileBytes(dir + "/" + HostName("a", k), HostBytes(k));
      runs.push_back({"add", "mix.trd", HostName("a", k)});
      added.push_back(HostName("a", k));
    }
    for (int k = 0; k < 4; ++k) {
      runs.push_back({"rm", "mix.trd", HostName("e", k)});
      removed.push_back(HostName("e", k));
    }
    for (int k = 4; k < 7; ++k) {
      runs.push_back({"rename", "mix.trd", HostName("e", k), HostName("n", k)});
      renamed.emplace_back(HostName("e", k), HostName("n", k));
    }
    runs.push_back({"move", "mix.trd"});
    runs.push_back({"move", "mix.trd"});
    std::vector<testsupport::RunResult> results = testsupport::RunAtOnce(runs, dir);
    for (std::size_t k = 0; k < runs.size(); ++k) {
      EXPECT_EQ(results[k].status, 0) << runs[k][0] << " " << runs[k].back() << results[k].err;
    }

    std::map<std::string, Bytes> files = LiveFiles(diskbuilder::ReadFileBytes(dir + "/mix.trd"));
    std::map<std::string, Bytes> expected = before;
    for (int k = 0; k < 8; ++k) expected[added[k]] = HostBytes(k);
    for (const std::string& name : removed) expected.erase(name);
    for (const auto& [from, to] : renamed) {
      expected[to] = expected[from];
      expected.erase(from);
    }
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      auto found = files.find(name);
      ASSERT_NE(found, files.end()) << name << " is missing";
      EXPECT_TRUE(found->second == bytes) << name;
    }
  }
}

// The lock as another program holds it: flock on the image.
struct HeldLock {
  int file;
  explicit HeldLock(const std::string& path) : file(open(path.c_str(), O_RDONLY | O_CLOEXEC)) { flock(file, LOCK_EX); }
  ~HeldLock() { close(file); }
};

TEST(ConcurrentWriters, AWriterWaitsForTheLockThenWrites) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/held.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("HELD")));
  const std::string waiting =
      "trovik: held.trd: waiting for another program that is writing the image (at most 30 s)\n";
  const Runs runs = {{"label", "held.trd", "WAITED"}};
  std::vector<testsupport::RunResult> results;
  {
    HeldLock held(dir + "/held.trd");
    testsupport::Started started = testsupport::StartAtOnce(runs, dir);
    // The lock is let go once the writer says it waits; until then it has
    // written nothing.
    // (A writer that never says so fails the test within a minute.)
    for (int look = 0; look < 3000 && started.ErrorsSoFar(0) != waiting; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(std::memcmp(diskbuilder::ReadFileBytes(dir + "/held.trd").data() + 8 * 256 + 0xF5, "HELD    ", 8), 0);
    close(held.file);
    held.file = -1;
    results = testsupport::WaitForAll(started);
  }
  EXPECT_EQ(results[0].status, 0);
  EXPECT_EQ(results[0].err, waiting);
  EXPECT_EQ(results[0].out, "held.trd: label \"WAITED\"\n");
  EXPECT_EQ(std::memcmp(diskbuilder::ReadFileBytes(dir + "/held.trd").data() + 8 * 256 + 0xF5, "WAITED  ", 8), 0);
}

// A lock held for longer than a writer waits (30 s): refused with the
// reason, the image as it was.
TEST(ConcurrentWriters, ALockHeldPastTheWaitIsRefused) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/held.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("HELD")));
  Bytes old = diskbuilder::ReadFileBytes(dir + "/held.trd");
  HeldLock held(dir + "/held.trd");
  // Run as the writers are, outputs in files: it may take the whole wait.
  testsupport::RunResult result = testsupport::RunAtOnce({{"rm", "held.trd", "*"}}, dir).front();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "trovik: held.trd: waiting for another program that is writing the image (at most 30 s)\n"
            "trovik: held.trd: not written: another program is writing the image: it held the image's lock for 30 "
            "s\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/held.trd"), old);
}

std::atomic<bool> waiterWaits = false;

// A writer that held the lock renamed a new image over the name: the one
// waiting locks the new file, not the old one it opened.
TEST(FileLock, LocksTheFileRenamedOverTheName) {
  std::string dir = testsupport::MakeTempDir();
  std::string path = dir + "/image.trd";
  diskbuilder::WriteFileBytes(path, {'o', 'l', 'd'});
  platform::Locked locked;
  {
    HeldLock held(path);
    std::thread waiter(
        [&] { locked = platform::LockFile(path.c_str(), std::chrono::seconds(20), [] { waiterWaits = true; }); });
    // The waiter has opened the old file and waits for its lock.
    for (int look = 0; look < 3000 && !waiterWaits; ++look) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    diskbuilder::WriteFileBytes(dir + "/new.trd", {'n', 'e', 'w'});
    ASSERT_EQ(rename((dir + "/new.trd").c_str(), path.c_str()), 0);
    close(held.file);
    held.file = -1;
    waiter.join();
  }
  ASSERT_TRUE(locked.Ok()) << locked.errnoValue;
  struct stat lockedFile, named;
  ASSERT_EQ(fstat(locked.lock.Descriptor(), &lockedFile), 0);
  ASSERT_EQ(stat(path.c_str(), &named), 0);
  EXPECT_EQ(lockedFile.st_ino, named.st_ino);
  // Held: another try gives up when its wait is over.
  platform::Locked second = platform::LockFile(path.c_str(), std::chrono::milliseconds(50));
  EXPECT_FALSE(second.Ok());
  EXPECT_TRUE(second.busy);
}

}  // namespace
