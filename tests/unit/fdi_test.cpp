// FDI images read through their own header: the sector map it gives, the
// headers that cannot be trusted, and FDI images that show and extract
// exactly what the same disk as a TRD shows and extracts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "extract/storednames.h"
#include "headless.h"
#include "image/fdi.h"
#include "image/loader.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "run.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- helpers

// Where the builder puts things: one track header of 7 bytes and 16 sector
// entries of 7 bytes per track, from byte 14 on; sectors stored in this order.
constexpr int builderTrackHeaderBytes = 7 + 16 * 7;
constexpr int interleave[16] = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};

std::size_t TrackHeaderAt(int track) { return 14 + static_cast<std::size_t>(track) * builderTrackHeaderBytes; }
std::size_t SlotAt(int track, int slot) { return TrackHeaderAt(track) + 7 + static_cast<std::size_t>(slot) * 7; }

// The slot of a track's table that holds the sector with this number.
int SlotOf(const Bytes& bytes, int track, int number) {
  for (int slot = 0; slot < bytes[TrackHeaderAt(track) + 6]; ++slot) {
    if (bytes[SlotAt(track, slot) + 2] == number) return slot;
  }
  throw std::runtime_error("no such sector");
}

// Where the builder puts data-area sector number sector of an interleaved image.
int64_t BuilderOffset(int64_t dataOffset, uint32_t sector) {
  int slot = 0;
  while (interleave[slot] != static_cast<int>(sector % 16) + 1) ++slot;
  return dataOffset + static_cast<int64_t>(sector / 16) * 4096 + slot * 256;
}

void PutWord(Bytes& bytes, std::size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void PutDoubleWord(Bytes& bytes, std::size_t at, uint32_t value) {
  PutWord(bytes, at, value & 0xFFFF);
  PutWord(bytes, at + 2, value >> 16);
}

diskbuilder::FdiLayout Layout(uint16_t dataOffset, bool interleaved = true, int heads = 2) {
  diskbuilder::FdiLayout layout;
  layout.dataOffset = dataOffset;
  layout.interleaved = interleaved;
  layout.heads = heads;
  return layout;
}

// A disk as TR-DOS leaves it: files one after another from track 1, most
// of them running over into the next track, a deleted one, and entries
// that point where no disk reaches.
diskbuilder::Disk RealisticDisk(int tracks = diskbuilder::standardTracks) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("REAL DISK", tracks);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);          // track 1, sectors 0..1
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);    // track 1 sector 2 .. track 2 sector 12
  diskbuilder::AddFile(disk, "code", 'C', 32768, 5000);      // track 2 sector 13 .. track 3 sector 15
  diskbuilder::AddFile(disk, "readme", 't', 'x' | ('t' << 8), 700);
  diskbuilder::AddFile(disk, "table", 'D', 0, 1000);
  int gone = diskbuilder::AddFile(disk, "old", 'C', 0, 2000);
  diskbuilder::DeleteFile(disk, gone);
  diskbuilder::AddFile(disk, "roomy", 'C', 0, 100, {}, 4);   // sectors beyond its length
  // A first sector beyond 15 counts on into the following tracks.
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("odd", 'C', 0, 900, 4, 20, 1));
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("far", 'C', 0, 512, 2, 0, 200));
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("farthest", 'C', 0, 65535, 255, 255, 255));
  disk.info.fileCount = static_cast<uint8_t>(disk.entries.size());
  return disk;
}

std::string WriteTemp(const Bytes& bytes, const std::string& name) {
  std::string path = testsupport::MakeTempDir() + "/" + name;
  diskbuilder::WriteFileBytes(path, bytes);
  return path;
}

void LoadInProcess(const std::string& path) {
  static std::string argument;
  argument = path;
  image::SetImageArgument(argument.c_str());
  image::LoadImage();
}

bool HeaderHolds(const Bytes& bytes, uint16_t* dataOffset = nullptr) {
  std::string path = WriteTemp(bytes, "header.fdi");
  int file = open(path.c_str(), O_RDONLY);
  if (file < 0) throw std::runtime_error("cannot open " + path);
  uint16_t offset = 0;
  bool holds = image::ReadFdiHeader(file, static_cast<int64_t>(bytes.size()), offset);
  close(file);
  if (dataOffset != nullptr) *dataOffset = offset;
  return holds;
}

// The bytes of an entry's data as extraction reads them: from its data
// position, in blocks of chunk bytes, until the blocks run dry.
Bytes EntryData(const image::CatalogEntry& entry, int chunk = 256) {
  uint32_t wanted = entry.sectorCount * 256u > entry.length ? entry.sectorCount * 256u : entry.length;
  Bytes data;
  std::vector<uint8_t> buffer(static_cast<std::size_t>(chunk));
  image::SeekDataArea(image::DataAreaPosition(entry));
  while (data.size() < wanted) {
    int ask = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), wanted - data.size()));
    int got = image::ReadDataArea(buffer.data(), ask);
    if (got <= 0) break;
    data.insert(data.end(), buffer.begin(), buffer.begin() + got);
  }
  return data;
}

// What loading put in place: the catalog, the disk information, and the data
// of every entry up to the end of the catalog.
struct Loaded {
  Bytes catalog;
  Bytes info;
  std::vector<Bytes> data;
  bool operator==(const Loaded&) const = default;
};

Loaded WhatLoaded(int chunk = 256) {
  Loaded loaded;
  loaded.catalog.resize(image::catalogBytes);
  for (int k = 1; k <= image::catalogEntries; ++k) {
    image::EncodeCatalogEntry(image::catalog[k], loaded.catalog.data() + (k - 1) * image::catalogEntryBytes);
  }
  loaded.info.resize(image::diskInfoBytes);
  image::EncodeDiskInfo(image::diskInfo, loaded.info.data());
  for (int k = 1; k <= image::catalogEntries && !image::IsCatalogEnd(image::catalog[k]); ++k) {
    loaded.data.push_back(EntryData(image::catalog[k], chunk));
  }
  return loaded;
}

struct Extracted {
  int entry;
  int mode;
  bool written;
  std::string name;
  Bytes bytes;
  bool operator==(const Extracted&) const = default;
};

// The screen after start-up without the image's name and size, what loading
// put in place, and every live file extracted raw and as Hobeta.
struct Session {
  std::vector<std::string> screen;
  Loaded loaded;
  std::vector<Extracted> files;
  uint16_t dataOffset;
};

Session StartAndExtract(const Bytes& bytes, const std::string& fileName) {
  Session session;
  std::string dir = testsupport::StartHeadless(bytes, fileName);
  for (int row = 1; row <= 25; ++row) {
    std::string text = testsupport::RowText(row);
    if (row == 4 || row == 5) text.replace(64, 12, 12, '?');
    session.screen.push_back(text);
  }
  session.loaded = WhatLoaded();
  session.dataOffset = image::dataOffset;
  for (int k = 1; k <= image::catalogEntries && !image::IsCatalogEnd(image::catalog[k]); ++k) {
    if (image::IsDeleted(image::catalog[k])) continue;
    for (int mode = 0; mode <= 1; ++mode) {
      extract::hobetaMode = static_cast<uint8_t>(mode);
      extract::ForgetTakenNames();
      Extracted file{k, mode, extract::ExtractOne(k), "", {}};
      if (file.written) {
        file.name = extract::storedName;
        file.bytes = diskbuilder::ReadFileBytes(dir + "/" + file.name);
        unlink((dir + "/" + file.name).c_str());
      }
      session.files.push_back(file);
    }
  }
  return session;
}

void ExpectSameSession(const Session& trd, const Session& fdi, const std::string& what) {
  EXPECT_EQ(fdi.screen, trd.screen) << what;
  EXPECT_TRUE(fdi.loaded.catalog == trd.loaded.catalog) << what;
  EXPECT_TRUE(fdi.loaded.info == trd.loaded.info) << what;
  ASSERT_EQ(fdi.loaded.data.size(), trd.loaded.data.size()) << what;
  for (std::size_t i = 0; i < trd.loaded.data.size(); ++i) {
    EXPECT_TRUE(fdi.loaded.data[i] == trd.loaded.data[i])
        << what << ": entry " << i + 1 << ", " << fdi.loaded.data[i].size() << " against " << trd.loaded.data[i].size()
        << " bytes";
  }
  ASSERT_EQ(fdi.files.size(), trd.files.size()) << what;
  for (std::size_t i = 0; i < trd.files.size(); ++i) {
    EXPECT_TRUE(fdi.files[i] == trd.files[i]) << what << ": entry " << trd.files[i].entry << " mode "
                                              << trd.files[i].mode << " " << trd.files[i].name;
  }
}

// ---------------------------------------------------------------- the sector map

TEST(FdiHeader, MapsEveryTrdosSectorToWhereTheHeaderPutsIt) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("MAP", 4);
  for (int heads : {1, 2}) {
    Bytes bytes = diskbuilder::FdiBytes(disk, Layout(1000, true, heads));
    uint16_t dataOffset = 0;
    ASSERT_TRUE(HeaderHolds(bytes, &dataOffset)) << heads;
    EXPECT_EQ(dataOffset, 1000);
    for (uint32_t sector = 0; sector < 4 * 16; ++sector) {
      EXPECT_EQ(image::FdiSectorOffset(sector), BuilderOffset(1000, sector)) << heads << " heads, sector " << sector;
    }
    EXPECT_EQ(image::FdiSectorOffset(4 * 16), -1);
    EXPECT_EQ(image::FdiSectorOffset(image::fdiMapSectors), -1);
    EXPECT_EQ(image::FdiSectorOffset(UINT32_MAX), -1);
  }
}

// Only 256-byte sectors numbered 1..16 are TR-DOS sectors; the first of a
// number counts; the cylinder and head a sector's own header names do not.
TEST(FdiHeader, TakesOnlyTheFirst256ByteSectorOfEachNumber) {
  Bytes bytes = diskbuilder::FdiBytes(diskbuilder::EmptyDisk("MAP", 4), Layout(1000));
  bytes[SlotAt(0, 0) + 3] = 2;     // number 1 holds 512 bytes
  bytes[SlotAt(0, 1) + 2] = 0;     // number 9 becomes 0
  bytes[SlotAt(0, 2) + 2] = 17;    // number 2 becomes 17
  bytes[SlotAt(0, 3) + 3] = 0xFF;  // number 10 of a size no controller knows
  bytes[SlotAt(0, 5) + 3] = 0;     // number 11 holds 128 bytes
  bytes[SlotAt(1, 4) + 2] = 2;     // track 1: number 3 becomes a second number 2
  for (int slot = 0; slot < 16; ++slot) {
    bytes[SlotAt(2, slot)] = 77;   // track 2 names another cylinder and head
    bytes[SlotAt(2, slot) + 1] = 5;
  }
  ASSERT_TRUE(HeaderHolds(bytes));
  for (uint32_t sector : {0u, 8u, 1u, 9u, 10u, 16u + 2u}) EXPECT_EQ(image::FdiSectorOffset(sector), -1) << sector;
  for (uint32_t sector : {2u, 3u, 15u, 16u + 0u, 16u + 1u, 16u + 3u, 32u + 0u, 32u + 15u, 48u + 7u}) {
    EXPECT_EQ(image::FdiSectorOffset(sector), BuilderOffset(1000, sector)) << sector;
  }
}

TEST(FdiHeader, MapsEverySectorAnEntryCanReach) {
  // 300 logical tracks: an entry can reach track 255, sector 255, and 255
  // sectors beyond.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BIG", 300);
  Bytes bytes = diskbuilder::FdiBytes(disk, Layout(36000));
  ASSERT_TRUE(HeaderHolds(bytes));
  uint32_t farthest = 255 * 16 + 255 + 255;
  EXPECT_GE(image::fdiMapSectors, farthest + 1);
  EXPECT_EQ(image::FdiSectorOffset(farthest), BuilderOffset(36000, farthest));
  EXPECT_EQ(image::FdiSectorOffset(image::fdiMapSectors - 1), BuilderOffset(36000, image::fdiMapSectors - 1));
  EXPECT_EQ(image::FdiSectorOffset(image::fdiMapSectors), -1);
  // Tracks beyond the map must still lie inside the file.
  PutDoubleWord(bytes, TrackHeaderAt(299), 0xFFFFFFF0);
  EXPECT_FALSE(HeaderHolds(bytes));
}

struct BrokenHeader {
  const char* what;
  std::function<void(Bytes&)> breakIt;
};

// Small fixture: 2 cylinders, 2 heads, data from byte 1000, 17384 bytes.
TEST(FdiHeader, ThatDoesNotHoldTogetherIsNotUsed) {
  const Bytes sound = diskbuilder::FdiBytes(diskbuilder::EmptyDisk("MAP", 4), Layout(1000));
  ASSERT_EQ(sound.size(), 17384u);
  const std::size_t lastSlot = SlotAt(3, 15);
  const BrokenHeader cases[] = {
      {"another signature", [](Bytes& b) { b[2] = 'J'; }},
      {"a lower-case signature", [](Bytes& b) { b[0] = 'f', b[1] = 'd', b[2] = 'i'; }},
      {"shorter than the fixed header", [](Bytes& b) { b.resize(13); }},
      {"the fixed header alone", [](Bytes& b) { b.resize(14); }},
      {"no cylinders", [](Bytes& b) { PutWord(b, 4, 0); }},
      {"no heads", [](Bytes& b) { PutWord(b, 6, 0); }},
      {"65535 cylinders of 65535 heads", [](Bytes& b) { PutWord(b, 4, 65535), PutWord(b, 6, 65535); }},
      {"data offset at the end of the file", [](Bytes& b) { PutWord(b, 10, 17384); }},
      {"data offset beyond the file", [](Bytes& b) { PutWord(b, 10, 65535); }},
      {"extra header data beyond the file", [](Bytes& b) { PutWord(b, 12, 65535); }},
      {"a track beyond the file", [](Bytes& b) { PutDoubleWord(b, TrackHeaderAt(3), 0xFFFFFFFF); }},
      // 1000 + 0xFFFFFC18 is 0 in 32-bit arithmetic.
      {"a track offset that wraps", [](Bytes& b) { PutDoubleWord(b, TrackHeaderAt(3), 0xFFFFFC18); }},
      {"a sector beyond the file", [lastSlot](Bytes& b) { PutWord(b, lastSlot + 5, 0xFFFF); }},
      {"a 512-byte last sector", [lastSlot](Bytes& b) { b[lastSlot + 3] = 2; }},
      {"a 1024-byte last sector", [lastSlot](Bytes& b) { b[lastSlot + 3] = 3; }},
      {"a file one byte short", [](Bytes& b) { b.pop_back(); }},
  };
  for (const BrokenHeader& c : cases) {
    ASSERT_TRUE(HeaderHolds(sound)) << c.what;
    Bytes bytes = sound;
    c.breakIt(bytes);
    EXPECT_FALSE(HeaderHolds(bytes)) << c.what;
    // Nothing of the header is used afterwards.
    EXPECT_EQ(image::FdiSectorOffset(0), -1) << c.what;
  }
  Bytes small = sound;
  small[lastSlot + 3] = 0;  // a 128-byte last sector lies inside
  EXPECT_TRUE(HeaderHolds(small));
}

TEST(FdiHeader, WhoseTrackTableRunsPastTheEndIsNotUsed) {
  // One track announcing 16 sectors, of which the file holds three entries,
  // and nothing after them. Sectors of an unknown size need only begin inside.
  Bytes bytes = {'F', 'D', 'I', 0, 1, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
  for (int slot = 0; slot < 3; ++slot) {
    Bytes entry = {0, 0, static_cast<uint8_t>(slot + 1), 0xFF, 0, static_cast<uint8_t>(slot), 0};
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  EXPECT_FALSE(HeaderHolds(bytes));
  bytes[20] = 3;
  EXPECT_TRUE(HeaderHolds(bytes));
}

// ---------------------------------------------------------------- same disk, both kinds

struct LayoutCase {
  const char* what;
  int tracks;
  diskbuilder::FdiLayout layout;
};

TEST(FdiImage, ShowsAndExtractsWhatTheSameTrdDoes) {
  const LayoutCase cases[] = {
      {"as Fuse writes it", 160, Layout(19091)},
      {"one head", 80, Layout(12000, true, 1)},
      {"data after a long gap", 160, Layout(25000)},
      {"a short header", 40, Layout(4800)},
      {"sectors in order", 160, Layout(19091, false)},
  };
  for (const LayoutCase& c : cases) {
    diskbuilder::Disk disk = RealisticDisk(c.tracks);
    Bytes fdi = diskbuilder::FdiBytes(disk, c.layout);
    Session fromTrd = StartAndExtract(diskbuilder::TrdBytes(disk), "real.trd");
    Session fromFdi = StartAndExtract(fdi, "real.fdi");
    EXPECT_EQ(fromFdi.dataOffset, c.layout.dataOffset) << c.what;
    ExpectSameSession(fromTrd, fromFdi, c.what);
    // The files are there: the comparison is not one of two empty lists.
    EXPECT_EQ(fromTrd.loaded.data[1].size(), 27u * 256) << c.what;
    EXPECT_TRUE(fromTrd.files[0].written) << c.what;
  }
}

// The data of a file that starts in the middle of a track and runs on into
// the next ones, read in blocks of any size and from any byte on.
TEST(FdiImage, ReadsAFileAcrossTracksWholeAndInOrder) {
  diskbuilder::Disk disk = RealisticDisk(40);
  const image::CatalogEntry code = disk.entries[2];
  ASSERT_EQ(code.firstTrack, 2);
  ASSERT_EQ(code.firstSector, 13);
  uint32_t position = image::DataAreaPosition(code);
  Bytes expected(disk.dataArea.begin() + position, disk.dataArea.begin() + position + 20 * 256);
  LoadInProcess(WriteTemp(diskbuilder::FdiBytes(disk, Layout(4800)), "across.fdi"));
  for (int chunk : {1, 100, 256, 1000, 70000}) {
    EXPECT_TRUE(EntryData(image::catalog[3], chunk) == expected) << chunk;
  }
  uint8_t buffer[512];
  image::SeekDataArea(position + 300);
  ASSERT_EQ(image::ReadDataArea(buffer, 512), 512);
  EXPECT_EQ(std::memcmp(buffer, expected.data() + 300, 512), 0);
  // The panel shows the size of the whole file.
  EXPECT_EQ(image::ImageFileSize(), 4800 + 40 * 4096);
}

// ---------------------------------------------------------------- sectors the header does not list

TEST(FdiImage, WithoutACatalogSectorCannotBeRead) {
  diskbuilder::Disk disk = RealisticDisk(40);
  Bytes bytes = diskbuilder::FdiBytes(disk, Layout(4800));
  bytes[SlotAt(0, SlotOf(bytes, 0, 8)) + 2] = 0;  // TR-DOS sector 7, the catalog's last
  std::string path = WriteTemp(bytes, "gap.fdi");
  testsupport::RunResult result = testsupport::RunProgram({"gap.fdi"}, path.substr(0, path.rfind('/')));
  EXPECT_EQ(result.status, 1);
  std::vector<std::string> lines = testsupport::Lines(result.out);
  ASSERT_GE(lines.size(), 5u) << result.out;
  EXPECT_EQ(lines[4], "ERROR: Can't read file GAP.FDI");
}

TEST(FdiImage, WithoutTheDiskInformationSectorEndsWithError100) {
  diskbuilder::Disk disk = RealisticDisk(40);
  const Bytes sound = diskbuilder::FdiBytes(disk, Layout(4800));
  const int slot = SlotOf(sound, 0, 9);
  for (int way = 0; way < 2; ++way) {
    Bytes bytes = sound;
    if (way == 0) bytes[SlotAt(0, slot) + 2] = 17;  // renumbered
    if (way == 1) bytes[SlotAt(0, slot) + 3] = 2;   // 512 bytes: no TR-DOS sector
    std::string path = WriteTemp(bytes, "noinfo.fdi");
    testsupport::RunResult result = testsupport::RunProgram({"noinfo.fdi"}, path.substr(0, path.rfind('/')));
    EXPECT_EQ(result.status, 100) << way << result.out;
    EXPECT_NE(result.err.find("run-time error 100"), std::string::npos) << result.err;
  }
}

// A file runs up to the first sector missing from the header and no further,
// even when later sectors are there.
TEST(FdiImage, ExtractsAFileUpToItsFirstMissingSector) {
  diskbuilder::Disk disk = RealisticDisk(40);
  Bytes bytes = diskbuilder::FdiBytes(disk, Layout(4800));
  const image::CatalogEntry screen = disk.entries[1];  // track 1 sector 2, 27 sectors
  bytes[SlotAt(2, SlotOf(bytes, 2, 5)) + 2] = 0;       // track 2, sector 4
  uint32_t position = image::DataAreaPosition(screen);
  const std::size_t before = (14 + 4) * 256;
  Bytes expected(disk.dataArea.begin() + position, disk.dataArea.begin() + position + before);

  Session session = StartAndExtract(bytes, "gap.fdi");
  EXPECT_TRUE(session.loaded.data[1] == expected) << session.loaded.data[1].size();
  // Raw, then Hobeta: both written, both shorter.
  ASSERT_TRUE(session.files[2].written && session.files[3].written);
  EXPECT_EQ(session.files[2].entry, 2);
  EXPECT_TRUE(session.files[2].bytes == expected) << session.files[2].bytes.size();
  ASSERT_EQ(session.files[3].bytes.size(), extract::hobetaHeaderBytes + before);
  EXPECT_EQ(std::memcmp(session.files[3].bytes.data() + extract::hobetaHeaderBytes, expected.data(), before), 0);
  // The other files are whole.
  EXPECT_EQ(session.loaded.data[2].size(), 20u * 256);
}

// ---------------------------------------------------------------- FDI read from 19328

TEST(FdiImage, WithoutTheSignatureIsReadFrom19328) {
  diskbuilder::Disk disk = RealisticDisk(160);
  Bytes bytes = diskbuilder::FdiBytes(disk, Layout(19328, false));
  bytes[0] = 'X';
  Session fromTrd = StartAndExtract(diskbuilder::TrdBytes(disk), "same.trd");
  Session fromFdi = StartAndExtract(bytes, "same.fdi");
  EXPECT_EQ(fromFdi.dataOffset, 19328);
  ExpectSameSession(fromTrd, fromFdi, "no signature");
}

TEST(FdiImage, WhoseHeaderDoesNotHoldTogetherIsReadFrom19328) {
  diskbuilder::Disk disk = RealisticDisk(160);
  const Bytes sound = diskbuilder::FdiBytes(disk, Layout(19091));
  const BrokenHeader cases[] = {
      {"no signature", [](Bytes& b) { b[1] = 'X'; }},
      {"65535 cylinders", [](Bytes& b) { PutWord(b, 4, 65535); }},
      {"no heads", [](Bytes& b) { PutWord(b, 6, 0); }},
      {"a track beyond the file", [](Bytes& b) { PutDoubleWord(b, TrackHeaderAt(159), 0x7FFFFFFF); }},
      {"a data offset that pushes the last tracks beyond the file", [](Bytes& b) { PutWord(b, 10, 65535); }},
  };
  for (const BrokenHeader& c : cases) {
    Bytes bytes = sound;
    c.breakIt(bytes);
    LoadInProcess(WriteTemp(bytes, "broken.fdi"));
    EXPECT_EQ(image::dataOffset, 19328) << c.what;
    Bytes catalog(image::catalogBytes);
    for (int k = 1; k <= image::catalogEntries; ++k) {
      image::EncodeCatalogEntry(image::catalog[k], catalog.data() + (k - 1) * image::catalogEntryBytes);
    }
    EXPECT_EQ(std::memcmp(catalog.data(), bytes.data() + 19328, catalog.size()), 0) << c.what;
  }
}

// The signature alone does not make a header: the sizes still decide.
TEST(FdiImage, WithOnlyTheSignatureKeepsTheSizeResults) {
  diskbuilder::Disk disk = RealisticDisk(40);
  struct {
    std::size_t size;
    int status;
  } const cases[] = {{10000, 100}, {20000, 1}, {19328 + 2048, 100}, {19328 + 2304, 25}};
  for (const auto& c : cases) {
    Bytes bytes = diskbuilder::HeaderlessFdiBytes(disk, c.size);
    bytes[0] = 'F', bytes[1] = 'D', bytes[2] = 'I';
    std::string path = WriteTemp(bytes, "sig.fdi");
    testsupport::RunResult result = testsupport::RunProgram({"sig.fdi"}, path.substr(0, path.rfind('/')));
    EXPECT_EQ(result.status, c.status) << c.size << "\n" << result.out << result.err;
    if (c.status == 1) {
      std::vector<std::string> lines = testsupport::Lines(result.out);
      ASSERT_GE(lines.size(), 5u);
      EXPECT_EQ(lines[4], "ERROR: Can't read file SIG.FDI");
    }
  }
}

// ---------------------------------------------------------------- real images

TEST(RealFdiImages, AreTheSameDisksAsTheirTrds) {
  const std::string folder = TROVIK_SHARED_IMAGES;
  struct stat status;
  if (stat((folder + "/sjtest.fdi").c_str(), &status) != 0) GTEST_SKIP() << folder << " is absent";
  for (const char* name : {"sjtest", "z80bltst"}) {
    Session fromTrd = StartAndExtract(diskbuilder::ReadFileBytes(folder + "/" + name + ".trd"), std::string(name) + ".trd");
    Session fromFdi = StartAndExtract(diskbuilder::ReadFileBytes(folder + "/" + name + ".fdi"), std::string(name) + ".fdi");
    EXPECT_EQ(fromFdi.dataOffset, 19091) << name;
    ExpectSameSession(fromTrd, fromFdi, name);
    EXPECT_GT(fromTrd.files.size(), 2u) << name;
  }
}

}  // namespace
