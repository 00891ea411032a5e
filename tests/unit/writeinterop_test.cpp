// Disks the editing library makes, held against independent programs: Fuse's
// scl2trd lays an SCL the library wrote onto the TRD the library writes for
// the same files, libdsk's dsktrans reads the TRDs sector by sector at
// TR-DOS's geometry and writes them again as TeleDisk images, and the
// catalogs read back here hold the places and sizes TR-DOS's SAVE gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/findings.h"
#include "image/disk.h"
#include "image/edit.h"
#include "image/entryname.h"
#include "image/format.h"
#include "image/hostfile.h"
#include "image/open.h"
#include "image/records.h"
#include "image/scl.h"
#include "image/td0.h"
#include "image/write.h"
#include "imagecompare.h"
#include "tools/diskbuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::FirstDifference;

// Track 0, sector 8: the label at 0xF5, and the two bytes of sector 9 that
// scl2trd's template of sector 8 runs over into ("FU").
constexpr std::size_t labelAt = 8 * 256 + 0xF5;
constexpr std::size_t spillAt = 9 * 256;

// A program in PATH, or empty.
std::string Tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    std::size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    std::string candidate = dirs.substr(from, colon - from) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    from = colon + 1;
  }
  return "";
}

// What a command prints on standard output, its status in status.
std::string Output(const std::string& command, int& status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return text;
  }
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  status = pclose(pipe);
  return text;
}

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/trovik-interop-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The host files of a small release disk: a BASIC loader that starts at line
// 10, its code, a text with a three-letter extension, and a screen as a
// Hobeta file. 10 STOP is 00 0A, length 02 00, STOP (0xE2), ENTER.
struct HostInput {
  const char* path;
  Bytes bytes;
  image::HostFileOptions options;
};

std::vector<HostInput> ReleaseFiles() {
  std::vector<HostInput> files;
  image::HostFileOptions loader;
  loader.autoStart = 10;
  files.push_back({"boot.B", {0x00, 0x0A, 0x02, 0x00, 0xE2, 0x0D}, loader});
  Bytes code(5000);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  image::HostFileOptions at32768;
  at32768.start = 32768;
  files.push_back({"code.C", code, at32768});
  files.push_back({"readme.txt", Bytes(700, 'r'), {}});
  Bytes screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i % 251);
  diskbuilder::ArchiveFile hobeta = diskbuilder::MakeArchiveFile("screen", 'C', 16384, 6912, -1, screen);
  files.push_back({"screen.$C", diskbuilder::HobetaBytes(hobeta), {}});
  return files;
}

std::vector<image::NewFile> Taken(const std::vector<HostInput>& inputs) {
  std::vector<image::NewFile> files;
  for (const HostInput& input : inputs) {
    image::HostFile taken = image::TakeHostFile(input.path, input.bytes, input.options);
    EXPECT_TRUE(taken.Ok()) << input.path << ": " << taken.why;
    files.push_back(taken.file);
  }
  return files;
}

// SAVE on a freshly formatted disk of the format, written as its image.
Bytes SavedImage(image::Format format, const std::vector<image::NewFile>& files, const char* label = "RELEASE") {
  image::Edited saved = image::AddFiles(image::FormattedDisk(format, 80, 2, label), files, false);
  EXPECT_TRUE(saved.Ok()) << saved.error.detail;
  image::Written written = image::ImageBytes(saved.disk, format);
  EXPECT_TRUE(written.Ok()) << written.error.detail;
  return written.bytes;
}

image::Disk ReadBack(const Bytes& bytes, const char* name) {
  image::Opened opened = image::ReadImage(bytes, name);
  EXPECT_TRUE(opened.Ok()) << name << ": " << opened.error.detail;
  return opened.disk;
}

std::string Findings(const image::Disk& disk) {
  std::string text;
  for (const cli::Finding& finding : cli::CheckDisk(disk)) text += finding.text + "\n";
  return text;
}

// What SAVE gives the release files, worked out from TR-DOS's rules: one
// after the other from track 1 sector 0, sectors = bytes rounded up (the
// loader's 6 bytes and its 4-byte auto-start mark take one), a BASIC start
// field the whole length, a three-letter extension's letters in the start.
struct ExpectedEntry {
  const char* name;
  uint8_t type;
  uint16_t start;
  uint16_t length;
  uint8_t sectors;
  uint8_t sector;
  uint8_t track;
};

constexpr ExpectedEntry releaseEntries[] = {
    {"boot    ", 'B', 6, 6, 1, 0, 1},
    {"code    ", 'C', 32768, 5000, 20, 1, 1},
    {"readme  ", 't', 'x' | ('t' << 8), 700, 3, 5, 2},
    {"screen  ", 'C', 16384, 6912, 27, 8, 2},
};

void ExpectReleaseCatalog(const image::Disk& disk, bool places) {
  for (std::size_t k = 0; k < std::size(releaseEntries); ++k) {
    const ExpectedEntry& want = releaseEntries[k];
    const image::CatalogEntry& got = disk.catalog[k];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(std::string(got.name, got.name + 8), want.name);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.sectorCount, want.sectors);
    if (places) {
      EXPECT_EQ(got.firstSector, want.sector);
      EXPECT_EQ(got.firstTrack, want.track);
    }
  }
  EXPECT_TRUE(image::IsCatalogEnd(disk.catalog[std::size(releaseEntries)]));
}

TEST(WriteInterop, ReleaseDiskReadsBackInEveryFormat) {
  std::vector<image::NewFile> files = Taken(ReleaseFiles());
  for (image::Format format : {image::Format::Trd, image::Format::Scl, image::Format::Fdi}) {
    const char* name = format == image::Format::Trd ? "r.trd" : format == image::Format::Scl ? "r.scl" : "r.fdi";
    SCOPED_TRACE(name);
    image::Disk disk = ReadBack(SavedImage(format, files), name);
    // An SCL's reader lays the files out afresh, as SAVE would.
    ExpectReleaseCatalog(disk, true);
    EXPECT_EQ(Findings(disk), "");
    EXPECT_EQ(disk.info.fileCount, 4);
    // 2544 free on a fresh disk, 51 taken; the next file at track 4 sector 3.
    EXPECT_EQ(disk.info.freeSectors, 2493);
    EXPECT_EQ(disk.info.firstFreeTrack, 4);
    EXPECT_EQ(disk.info.firstFreeSector, 3);
    // The loader's auto-start mark after its six bytes: 0x80 0xAA, line 10.
    const uint8_t* loader = disk.data.data() + 16 * 256;
    EXPECT_EQ(Bytes(loader + 6, loader + 10), (Bytes{0x80, 0xAA, 10, 0}));
  }
}

// scl2trd reads the archive as TR-DOS would load it onto a fresh disk; its
// disk is the one SAVE gives directly, but for its label ("Fuse") and the two
// bytes it spills into sector 9.
std::string Scl2TrdDifference(const Bytes& ours, Bytes theirs) {
  if (ours.size() != theirs.size() || theirs.size() < spillAt + 2) return FirstDifference(theirs, ours);
  std::string text;
  if (std::string(theirs.begin() + labelAt, theirs.begin() + labelAt + 8) != "Fuse    ") text += "not Fuse's label; ";
  std::copy(ours.begin() + labelAt, ours.begin() + labelAt + 8, theirs.begin() + labelAt);
  theirs[spillAt] = ours[spillAt];
  theirs[spillAt + 1] = ours[spillAt + 1];
  return text + FirstDifference(theirs, ours);
}

Bytes Scl2Trd(const std::string& tool, const ScratchDir& dir, const Bytes& scl) {
  diskbuilder::WriteFileBytes(dir.Path("in.scl"), scl);
  unlink(dir.Path("out.trd").c_str());
  int status = 0;
  Output("'" + tool + "' '" + dir.Path("in.scl") + "' '" + dir.Path("out.trd") + "' 2>&1", status);
  EXPECT_EQ(status, 0) << "scl2trd failed";
  return diskbuilder::ReadFileBytes(dir.Path("out.trd"));
}

TEST(WriteInterop, Scl2trdMakesOfTheSclTheTrdSaveMakes) {
  std::string tool = Tool("scl2trd");
  if (tool.empty()) GTEST_SKIP() << "scl2trd (Debian fuse-emulator-utils) is not installed";
  ScratchDir dir;
  std::vector<image::NewFile> files = Taken(ReleaseFiles());
  Bytes trd = SavedImage(image::Format::Trd, files);
  Bytes scl = SavedImage(image::Format::Scl, files);
  EXPECT_EQ(Scl2TrdDifference(trd, Scl2Trd(tool, dir, scl)), "");
}

// The SCL changed in place, file by file, with an ERASE in between: the
// archive keeps the live files only, so scl2trd's disk is the TRD of those.
TEST(WriteInterop, Scl2trdReadsAnSclChangedInPlace) {
  std::string tool = Tool("scl2trd");
  if (tool.empty()) GTEST_SKIP() << "scl2trd (Debian fuse-emulator-utils) is not installed";
  ScratchDir dir;
  std::vector<image::NewFile> files = Taken(ReleaseFiles());
  image::Written fresh = image::ImageBytes(image::FormattedDisk(image::Format::Scl, 80, 2, ""), image::Format::Scl);
  ASSERT_TRUE(fresh.Ok());
  Bytes scl = fresh.bytes;
  auto step = [&](const image::Edited& edited) {
    ASSERT_TRUE(edited.Ok()) << edited.error.detail;
    image::Written written = image::RewrittenImage(edited.disk, scl);
    ASSERT_TRUE(written.Ok()) << written.error.detail;
    scl = written.bytes;
  };
  for (std::size_t k = 0; k < 2; ++k) step(image::AddFiles(ReadBack(scl, "s.scl"), {&files[k], 1}, false));
  const int code[] = {2};
  step(image::EraseFiles(ReadBack(scl, "s.scl"), code));
  for (std::size_t k = 2; k < files.size(); ++k) step(image::AddFiles(ReadBack(scl, "s.scl"), {&files[k], 1}, false));
  std::vector<image::NewFile> live = {files[0], files[2], files[3]};
  EXPECT_EQ(Scl2TrdDifference(SavedImage(image::Format::Trd, live, ""), Scl2Trd(tool, dir, scl)), "");
}

// dsktrans reads a raw image at a named libdsk format; trdos640 is TR-DOS's
// 80 tracks, two sides, sixteen 256-byte sectors, sides alternating as in a
// TRD.
std::string Dsktrans(const std::string& tool, const std::string& in, const std::string& outType,
                     const std::string& out) {
  int status = 0;
  std::string text = Output(
      "'" + tool + "' -itype raw -format trdos640 '" + in + "' -otype " + outType + " '" + out + "' 2>&1 </dev/null",
      status);
  return status == 0 ? "" : "dsktrans failed: " + text.substr(text.size() > 300 ? text.size() - 300 : 0);
}

TEST(WriteInterop, DsktransReadsTheTrdSectorBySector) {
  std::string tool = Tool("dsktrans");
  if (tool.empty()) GTEST_SKIP() << "dsktrans (Debian libdsk-utils) is not installed";
  ScratchDir dir;
  std::vector<image::NewFile> files = Taken(ReleaseFiles());
  image::Edited saved = image::AddFiles(image::FormattedDisk(image::Format::Trd, 80, 2, "RELEASE"), files, false);
  ASSERT_TRUE(saved.Ok());
  // A file erased and the disk squeezed, as users leave a disk.
  const int code[] = {2};
  image::Edited erased = image::EraseFiles(saved.disk, code);
  ASSERT_TRUE(erased.Ok());
  image::Edited squeezed = image::Squeeze(erased.disk);
  ASSERT_TRUE(squeezed.Ok());
  for (const image::Disk* disk : {&saved.disk, &squeezed.disk}) {
    image::Written trd = image::ImageBytes(*disk, image::Format::Trd);
    ASSERT_TRUE(trd.Ok());
    diskbuilder::WriteFileBytes(dir.Path("disk.trd"), trd.bytes);
    ASSERT_EQ(Dsktrans(tool, dir.Path("disk.trd"), "raw", dir.Path("copy.raw")), "");
    EXPECT_EQ(FirstDifference(diskbuilder::ReadFileBytes(dir.Path("copy.raw")), trd.bytes), "");
    // libdsk's TeleDisk writer, read here: the same disk.
    ASSERT_EQ(Dsktrans(tool, dir.Path("disk.trd"), "tele", dir.Path("copy.td0")), "");
    image::Opened td0 = image::ReadTd0(diskbuilder::ReadFileBytes(dir.Path("copy.td0")));
    ASSERT_TRUE(td0.Ok()) << td0.error.detail;
    image::Written again = image::TrdBytes(td0.disk);
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(FirstDifference(again.bytes, trd.bytes), "");
    EXPECT_EQ(Findings(td0.disk), "");
  }
}

// libdsk has had no FDI driver: where one is listed, it reads the FDI the
// library writes to the same sectors as the TRD.
TEST(WriteInterop, DsktransReadsTheFdi) {
  std::string tool = Tool("dsktrans");
  if (tool.empty()) GTEST_SKIP() << "dsktrans (Debian libdsk-utils) is not installed";
  int status = 0;
  std::string types = Output("'" + tool + "' -types 2>&1", status);
  if (types.find("\n   fdi ") == std::string::npos && types.find(" fdi ") == std::string::npos) {
    GTEST_SKIP() << "this libdsk's dsktrans has no FDI driver (dsktrans -types lists none)";
  }
  ScratchDir dir;
  std::vector<image::NewFile> files = Taken(ReleaseFiles());
  diskbuilder::WriteFileBytes(dir.Path("disk.fdi"), SavedImage(image::Format::Fdi, files));
  std::string text = Output("'" + tool + "' -itype fdi '" + dir.Path("disk.fdi") + "' -otype raw '" +
                                dir.Path("copy.raw") + "' 2>&1 </dev/null",
                            status);
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(FirstDifference(diskbuilder::ReadFileBytes(dir.Path("copy.raw")), SavedImage(image::Format::Trd, files)),
            "");
}

}  // namespace
