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

#include "browser/extract.h"
#include "browser/storednames.h"
#include "headless.h"
#include "image/fdi.h"
#include "browser/loadeddisk.h"
#include "image/open.h"
#include "image/hobeta.h"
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
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);        // track 1, sectors 0..1
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);  // track 1 sector 2 .. track 2 sector 12
  diskbuilder::AddFile(disk, "code", 'C', 32768, 5000);    // track 2 sector 13 .. track 3 sector 15
  diskbuilder::AddFile(disk, "readme", 't', 'x' | ('t' << 8), 700);
  diskbuilder::AddFile(disk, "table", 'D', 0, 1000);
  int gone = diskbuilder::AddFile(disk, "old", 'C', 0, 2000);
  diskbuilder::DeleteFile(disk, gone);
  diskbuilder::AddFile(disk, "roomy", 'C', 0, 100, {}, 4);  // sectors beyond its length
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

image::Disk ReadFdiBytes(const Bytes& bytes) {
  image::Opened opened = image::ReadImage(bytes, "header.fdi");
  return opened.disk;
}

bool FellBack(const image::Disk& disk) {
  for (const image::Warning& warning : disk.warnings) {
    if (warning.text.find("19328") != std::string::npos) return true;
  }
  return false;
}

// true when the header is used to place the sectors, not the read from 19328.
bool HeaderHolds(const Bytes& bytes) {
  image::Opened opened = image::ReadImage(bytes, "header.fdi");
  return opened.error.what != image::Problem::HeaderCut && !FellBack(opened.disk);
}

// The sector of the data area holds the 256 bytes at offset of the file.
bool SectorFrom(const image::Disk& disk, const Bytes& bytes, uint32_t sector, int64_t offset) {
  if (sector >= disk.held.size() || disk.held[sector] != 256) return false;
  return std::memcmp(disk.data.data() + sector * 256u, bytes.data() + offset, 256) == 0;
}

bool SectorHeld(const image::Disk& disk, uint32_t sector) {
  return sector < disk.held.size() && disk.held[sector] != 0;
}

// A builder image whose every sector holds bytes of its own: its number, and
// the byte's place in it.
Bytes NumberSectors(Bytes bytes, int64_t dataOffset, uint32_t sectors) {
  for (uint32_t sector = 0; sector < sectors; ++sector) {
    int64_t at = BuilderOffset(dataOffset, sector);
    for (int i = 0; i < 256; ++i)
      bytes[static_cast<std::size_t>(at + i)] = static_cast<uint8_t>(sector * 7 + i + (sector >> 5));
  }
  return bytes;
}

// The bytes of an entry's data as extraction takes them: from its data
// position, as far as the disk holds them without a gap.
Bytes EntryData(const image::CatalogEntry& entry) {
  uint32_t wanted = entry.sectorCount * 256u > entry.length ? entry.sectorCount * 256u : entry.length;
  const image::Disk& disk = browser::LoadedDisk();
  uint32_t position = image::DataAreaPosition(entry);
  uint32_t held = image::HeldRun(disk, position, wanted);
  return Bytes(disk.data.begin() + position, disk.data.begin() + position + held);
}

// What loading put in place: the catalog, the disk information, and the data
// of every entry up to the end of the catalog.
struct Loaded {
  Bytes catalog;
  Bytes info;
  std::vector<Bytes> data;
  bool operator==(const Loaded&) const = default;
};

Loaded WhatLoaded() {
  Loaded loaded;
  loaded.catalog.resize(image::catalogBytes);
  for (int k = 1; k <= image::catalogEntries; ++k) {
    image::EncodeCatalogEntry(browser::catalog[k], loaded.catalog.data() + (k - 1) * image::catalogEntryBytes);
  }
  loaded.info.resize(image::diskInfoBytes);
  image::EncodeDiskInfo(browser::diskInfo, loaded.info.data());
  for (int k = 1; k <= image::catalogEntries && !image::IsCatalogEnd(browser::catalog[k]); ++k) {
    loaded.data.push_back(EntryData(browser::catalog[k]));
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
  bool fellBack;  // read from byte 19328, not where a header put the sectors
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
  session.fellBack = FellBack(browser::LoadedDisk());
  for (int k = 1; k <= image::catalogEntries && !image::IsCatalogEnd(browser::catalog[k]); ++k) {
    if (image::IsDeleted(browser::catalog[k])) continue;
    for (int mode = 0; mode <= 1; ++mode) {
      browser::hobetaMode = static_cast<uint8_t>(mode);
      browser::ForgetTakenNames();
      Extracted file{k, mode, browser::ExtractOne(k) != browser::Outcome::Refused, "", {}};
      if (file.written) {
        file.name = browser::storedName.text;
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
    EXPECT_TRUE(fdi.files[i] == trd.files[i])
        << what << ": entry " << trd.files[i].entry << " mode " << trd.files[i].mode << " " << trd.files[i].name;
  }
}

// ---------------------------------------------------------------- the sector map

TEST(FdiHeader, MapsEveryTrdosSectorToWhereTheHeaderPutsIt) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("MAP", 4);
  for (int heads : {1, 2}) {
    Bytes bytes = NumberSectors(diskbuilder::FdiBytes(disk, Layout(1000, true, heads)), 1000, 4 * 16);
    ASSERT_TRUE(HeaderHolds(bytes)) << heads;
    image::Disk read = ReadFdiBytes(bytes);
    EXPECT_EQ(read.geometry.heads, heads);
    ASSERT_EQ(read.logicalTracks, 4);
    for (uint32_t sector = 0; sector < 4 * 16; ++sector) {
      EXPECT_TRUE(SectorFrom(read, bytes, sector, BuilderOffset(1000, sector))) << heads << " heads, sector " << sector;
    }
    EXPECT_FALSE(SectorHeld(read, 4 * 16));
  }
}

// Only 256-byte sectors numbered 1..16 are TR-DOS sectors; the first of a
// number counts; the cylinder and head a sector's own header names do not.
TEST(FdiHeader, TakesOnlyTheFirst256ByteSectorOfEachNumber) {
  Bytes bytes = NumberSectors(diskbuilder::FdiBytes(diskbuilder::EmptyDisk("MAP", 4), Layout(1000)), 1000, 64);
  bytes[SlotAt(0, 0) + 3] = 2;     // number 1 holds 512 bytes
  bytes[SlotAt(0, 1) + 2] = 0;     // number 9 becomes 0
  bytes[SlotAt(0, 2) + 2] = 17;    // number 2 becomes 17
  bytes[SlotAt(0, 3) + 3] = 0xFF;  // number 10 of a size no controller knows
  bytes[SlotAt(0, 5) + 3] = 0;     // number 11 holds 128 bytes
  bytes[SlotAt(1, 4) + 2] = 2;     // track 1: number 3 becomes a second number 2
  for (int slot = 0; slot < 16; ++slot) {
    bytes[SlotAt(2, slot)] = 77;  // track 2 names another cylinder and head
    bytes[SlotAt(2, slot) + 1] = 5;
  }
  ASSERT_TRUE(HeaderHolds(bytes));
  image::Disk read = ReadFdiBytes(bytes);
  for (uint32_t sector : {0u, 8u, 1u, 9u, 10u, 16u + 2u}) EXPECT_FALSE(SectorHeld(read, sector)) << sector;
  for (uint32_t sector : {2u, 3u, 15u, 16u + 0u, 16u + 1u, 16u + 3u, 32u + 0u, 32u + 15u, 48u + 7u}) {
    EXPECT_TRUE(SectorFrom(read, bytes, sector, BuilderOffset(1000, sector))) << sector;
  }
}

TEST(FdiHeader, MapsEverySectorAnEntryCanReach) {
  // 300 logical tracks: an entry can reach track 255, sector 255, and 255
  // sectors beyond.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BIG", 300);
  Bytes bytes = NumberSectors(diskbuilder::FdiBytes(disk, Layout(36000)), 36000, 300 * 16);
  ASSERT_TRUE(HeaderHolds(bytes));
  image::Disk read = ReadFdiBytes(bytes);
  uint32_t farthest = 255 * 16 + 255 + 255;
  EXPECT_TRUE(SectorFrom(read, bytes, farthest, BuilderOffset(36000, farthest)));
  EXPECT_EQ(read.held.size(), static_cast<std::size_t>(image::maxLogicalTracks) * 16);
  // A track count whose tables the file cannot hold is not walked.
  PutWord(bytes, 4, 65535);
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
  const BrokenHeader cases[] = {
      {"another signature", [](Bytes& b) { b[2] = 'J'; }},
      {"a lower-case signature", [](Bytes& b) { b[0] = 'f', b[1] = 'd', b[2] = 'i'; }},
      {"shorter than the fixed header", [](Bytes& b) { b.resize(13); }},
      {"the fixed header alone", [](Bytes& b) { b.resize(14); }},
      {"no cylinders", [](Bytes& b) { PutWord(b, 4, 0); }},
      {"no heads", [](Bytes& b) { PutWord(b, 6, 0); }},
      {"65535 cylinders of 65535 heads", [](Bytes& b) { PutWord(b, 4, 65535), PutWord(b, 6, 65535); }},
      {"extra header data beyond the file", [](Bytes& b) { PutWord(b, 12, 65535); }},
  };
  ASSERT_TRUE(HeaderHolds(sound));
  for (const BrokenHeader& c : cases) {
    Bytes bytes = sound;
    c.breakIt(bytes);
    EXPECT_FALSE(HeaderHolds(bytes)) << c.what;
  }
}

// A header whose tables hold together is used even where the sectors it
// lists lie beyond the file: those are missing, the others are read.
TEST(FdiHeader, ThatListsSectorsBeyondTheFileIsStillUsed) {
  const Bytes sound = diskbuilder::FdiBytes(diskbuilder::EmptyDisk("MAP", 4), Layout(1000));
  const std::size_t lastSlot = SlotAt(3, 15);
  const int lastNumber = sound[lastSlot + 2];
  const uint32_t lastSector = 3 * 16 + static_cast<uint32_t>(lastNumber - 1);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> breakIt;
    int heldSectors;  // of the 64
  } const cases[] = {
      {"data offset at the end of the file", [](Bytes& b) { PutWord(b, 10, 17384); }, 0},
      {"data offset beyond the file", [](Bytes& b) { PutWord(b, 10, 65535); }, 0},
      {"a track beyond the file", [](Bytes& b) { PutDoubleWord(b, TrackHeaderAt(3), 0xFFFFFFFF); }, 48},
      {"a sector beyond the file", [lastSlot](Bytes& b) { PutWord(b, lastSlot + 5, 0xFFFF); }, 63},
      {"a 512-byte last sector", [lastSlot](Bytes& b) { b[lastSlot + 3] = 2; }, 63},
      {"a file one byte short", [](Bytes& b) { b.pop_back(); }, 64},
  };
  for (const Case& c : cases) {
    Bytes bytes = sound;
    c.breakIt(bytes);
    EXPECT_TRUE(HeaderHolds(bytes)) << c.what;
    image::Disk read = ReadFdiBytes(bytes);
    int held = 0;
    for (uint32_t sector = 0; sector < 64; ++sector) held += SectorHeld(read, sector) ? 1 : 0;
    EXPECT_EQ(held, c.heldSectors) << c.what;
    EXPECT_FALSE(read.warnings.empty()) << c.what << ": the missing sectors are reported";
  }
  Bytes shortByOne = sound;
  shortByOne.pop_back();
  EXPECT_EQ(ReadFdiBytes(shortByOne).held[lastSector], 255) << "the last sector is held in part";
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
      {"as Fuse writes it", 160, Layout(19091)},       {"one head", 80, Layout(12000, true, 1)},
      {"data after a long gap", 160, Layout(25000)},   {"a short header", 40, Layout(4800)},
      {"sectors in order", 160, Layout(19091, false)},
  };
  for (const LayoutCase& c : cases) {
    diskbuilder::Disk disk = RealisticDisk(c.tracks);
    Bytes fdi = diskbuilder::FdiBytes(disk, c.layout);
    Session fromTrd = StartAndExtract(diskbuilder::TrdBytes(disk), "real.trd");
    Session fromFdi = StartAndExtract(fdi, "real.fdi");
    EXPECT_FALSE(fromFdi.fellBack) << c.what;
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
  testsupport::StartHeadless(diskbuilder::FdiBytes(disk, Layout(4800)), "across.fdi");
  EXPECT_TRUE(EntryData(browser::catalog[3]) == expected);
  // The panel shows the size of the whole file.
  EXPECT_EQ(browser::LoadedDisk().fileSize, 4800 + 40 * 4096);
}

// ---------------------------------------------------------------- sectors the header does not list

TEST(FdiImage, WithoutACatalogSectorCannotBeRead) {
  diskbuilder::Disk disk = RealisticDisk(40);
  Bytes bytes = diskbuilder::FdiBytes(disk, Layout(4800));
  bytes[SlotAt(0, SlotOf(bytes, 0, 8)) + 2] = 0;  // TR-DOS sector 7, the catalog's last
  std::string path = WriteTemp(bytes, "gap.fdi");
  testsupport::RunResult result = testsupport::RunProgram({"gap.fdi"}, path.substr(0, path.rfind('/')));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR: Can't read file gap.fdi: track 0 has no 256-byte sector 8, part of the catalog\n");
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
  ASSERT_EQ(session.files[3].bytes.size(), image::hobetaHeaderBytes + before);
  EXPECT_EQ(std::memcmp(session.files[3].bytes.data() + image::hobetaHeaderBytes, expected.data(), before), 0);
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
  EXPECT_TRUE(fromFdi.fellBack);
  ExpectSameSession(fromTrd, fromFdi, "no signature");
}

TEST(FdiImage, WhoseHeaderDoesNotHoldTogetherIsReadFrom19328) {
  diskbuilder::Disk disk = RealisticDisk(160);
  const Bytes sound = diskbuilder::FdiBytes(disk, Layout(19091));
  const BrokenHeader cases[] = {
      {"no signature", [](Bytes& b) { b[1] = 'X'; }},
      {"65535 cylinders", [](Bytes& b) { PutWord(b, 4, 65535); }},
      {"no heads", [](Bytes& b) { PutWord(b, 6, 0); }},
  };
  for (const BrokenHeader& c : cases) {
    Bytes bytes = sound;
    c.breakIt(bytes);
    testsupport::StartHeadless(bytes, "broken.fdi");
    EXPECT_TRUE(FellBack(browser::LoadedDisk())) << c.what;
    Bytes catalog(image::catalogBytes);
    for (int k = 1; k <= image::catalogEntries; ++k) {
      image::EncodeCatalogEntry(browser::catalog[k], catalog.data() + (k - 1) * image::catalogEntryBytes);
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
      EXPECT_EQ(result.err.rfind("ERROR: Can't read file sig.fdi: ", 0), 0u) << result.err;
    }
  }
}

// ---------------------------------------------------------------- real images

TEST(RealFdiImages, AreTheSameDisksAsTheirTrds) {
  const std::string folder = TROVIK_SHARED_IMAGES;
  struct stat status;
  if (stat((folder + "/sjtest.fdi").c_str(), &status) != 0) GTEST_SKIP() << folder << " is absent";
  for (const char* name : {"sjtest", "z80bltst"}) {
    Session fromTrd =
        StartAndExtract(diskbuilder::ReadFileBytes(folder + "/" + name + ".trd"), std::string(name) + ".trd");
    Session fromFdi =
        StartAndExtract(diskbuilder::ReadFileBytes(folder + "/" + name + ".fdi"), std::string(name) + ".fdi");
    EXPECT_FALSE(fromFdi.fellBack) << name;
    ExpectSameSession(fromTrd, fromFdi, name);
    EXPECT_GT(fromTrd.files.size(), 2u) << name;
  }
}

}  // namespace
