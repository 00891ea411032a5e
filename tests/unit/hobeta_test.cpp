// Hobeta files shown as a fresh disk holding the one file: bodies of whole
// sectors, of the file's length only (as mctrd writes them), cut and
// overlong; headers with a wrong checksum or cut; the names they go by; the
// shared real files.
#include "image/hobeta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "image/disk.h"
#include "image/open.h"
#include "image/records.h"
#include "image/write.h"
#include "imagecompare.h"
#include "sharedimages.h"
#include "tools/diskbuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Shown(const std::vector<image::Warning>& warnings) {
  std::string text;
  for (const image::Warning& warning : warnings) {
    text += warning.text + " @" + std::to_string(warning.offset) + "\n";
  }
  return text;
}

// A code file of 700 bytes in 3 sectors, its bytes the pattern of track 1.
diskbuilder::ArchiveFile Code() { return diskbuilder::MakeArchiveFile("code", 'C', 32768, 700); }

// The TRD a fresh disk holding the file is: FORMAT's track 0 with the one
// entry, the file at track 1, sector 0. Its sectors as given, cut to body
// bytes and the rest 0.
Bytes FreshTrdWith(const diskbuilder::ArchiveFile& file, std::size_t body = SIZE_MAX) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  std::vector<uint8_t> data = file.data;
  data.resize(std::min(body, data.size()));
  data.resize(file.entry.sectorCount * 256u, 0);
  diskbuilder::AddFile(disk, std::string(file.entry.name, file.entry.name + 8), file.entry.type, file.entry.start,
                       file.entry.length, data.empty() ? Bytes(1, 0) : data, file.entry.sectorCount);
  if (image::IsDeleted(file.entry)) ++disk.info.deletedCount;
  std::memset(disk.info.unused + 3, ' ', 9);
  std::memset(disk.info.diskLabel, ' ', 8);
  std::memset(disk.info.diskLabel + 8, 0, 3);
  return diskbuilder::TrdBytes(disk);
}

// ---------------------------------------------------------------- the cases

struct HobetaCase {
  const char* name;
  diskbuilder::ArchiveFile file;
  diskbuilder::HobetaOptions options;
  std::string warnings;  // "" for none
  uint32_t held;         // bytes of the file's sectors the disk holds
};

void PrintTo(const HobetaCase& hobeta, std::ostream* out) { *out << hobeta.name; }

diskbuilder::HobetaOptions Body(std::size_t bytes) {
  diskbuilder::HobetaOptions options;
  options.bodyBytes = bytes;
  return options;
}

diskbuilder::HobetaOptions Wrong() {
  diskbuilder::HobetaOptions options;
  options.wrongChecksum = true;
  return options;
}

diskbuilder::HobetaOptions Trailing(std::size_t count) {
  diskbuilder::HobetaOptions options;
  options.trailing.assign(count, 0x1A);
  return options;
}

diskbuilder::HobetaOptions Byte13(uint8_t value) {
  diskbuilder::HobetaOptions options;
  options.byte13 = value;
  return options;
}

// The checksum the builder writes for Code(): sum of 257 * byte + index.
std::string CodeChecksum(int plus) {
  Bytes header = diskbuilder::HobetaBytes(Code());
  uint32_t sum = 0;
  for (int i = 0; i < 15; ++i) sum += 257u * header[static_cast<std::size_t>(i)] + static_cast<uint32_t>(i);
  char text[80];
  std::snprintf(text, sizeof text, "the header checksum is 0x%04X, the header bytes give 0x%04X @15\n",
                static_cast<uint16_t>(sum + static_cast<uint32_t>(plus)), static_cast<uint16_t>(sum));
  return text;
}

const HobetaCase hobetaCases[] = {
    {"whole", Code(), {}, "", 768},
    // mctrd: length bytes when the sectors are what the length needs: the
    // whole file, the rest of its last sector 0.
    {"length", Code(), Body(700), "", 768},
    {"overlength", Code(), Body(720), "", 768},
    // Byte 13 is under the checksum but not read.
    {"byte13", Code(), Byte13(3), "", 768},
    {"wrong", Code(), Wrong(), CodeChecksum(1), 768},
    {"trailing", Code(), Trailing(5), "5 bytes follow the file's 3 sectors @785\n", 768},
    {"short", Code(), Body(600), "the file holds 600 bytes after its header, short of the 768 of its 3 sectors @617\n",
     600},
    {"empty", Code(), Body(0), "the file holds 0 bytes after its header, short of the 768 of its 3 sectors @17\n", 0},
    // More sectors than the length needs: bytes past the length count.
    {"spare", diskbuilder::MakeArchiveFile("loader", 'B', 71, 71, 48), Body(71),
     "the file holds 71 bytes after its header, short of the 12288 of its 48 sectors @88\n", 71},
    {"nosectors", diskbuilder::MakeArchiveFile("none", 'C', 0, 0, 0), {}, "", 0},
    {"deleted", diskbuilder::MakeArchiveFile("\x01gone", 'C', 0, 256), {}, "", 256},
};

class Hobeta : public ::testing::TestWithParam<HobetaCase> {};

TEST_P(Hobeta, IsAFreshDiskWithTheFile) {
  const HobetaCase& hobeta = GetParam();
  Bytes bytes = diskbuilder::HobetaBytes(hobeta.file, hobeta.options);
  image::Opened opened = image::ReadHobeta(bytes);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  const image::Disk& disk = opened.disk;
  EXPECT_EQ(Shown(disk.warnings), hobeta.warnings);
  EXPECT_EQ(disk.format, image::Format::Hobeta);
  EXPECT_EQ(disk.logicalTracks, 160);
  EXPECT_EQ(disk.info.fileCount, 1);
  EXPECT_EQ(disk.info.deletedCount, image::IsDeleted(disk.catalog[0]) ? 1 : 0);
  EXPECT_EQ(disk.info.freeSectors, 2544 - hobeta.file.entry.sectorCount);
  uint32_t sectorsBytes = hobeta.file.entry.sectorCount * 256u;
  EXPECT_EQ(image::HeldRun(disk, 4096, sectorsBytes), hobeta.held);
  Bytes trd = image::TrdBytes(disk).bytes;
  std::size_t body = hobeta.options.bodyBytes == SIZE_MAX ? SIZE_MAX : hobeta.options.bodyBytes;
  EXPECT_EQ(testsupport::FirstDifference(trd, FreshTrdWith(hobeta.file, body)), "");
}

INSTANTIATE_TEST_SUITE_P(Hobeta, Hobeta, ::testing::ValuesIn(hobetaCases),
                         [](const ::testing::TestParamInfo<HobetaCase>& info) { return std::string(info.param.name); });

TEST(HobetaHeader, CutIsMalformed) {
  Bytes whole = diskbuilder::HobetaBytes(Code());
  for (std::size_t size : {0u, 1u, 13u, 16u}) {
    image::Opened opened = image::ReadHobeta(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_EQ(opened.error.what, image::Problem::Malformed) << size;
    EXPECT_EQ(opened.error.detail, "the file ends inside its 17-byte Hobeta header") << size;
    EXPECT_EQ(opened.error.offset, static_cast<int64_t>(size));
  }
  EXPECT_TRUE(image::ReadHobeta(Bytes(whole.begin(), whole.begin() + 17)).Ok());
}

TEST(HobetaHeader, ChecksumIsOverTheFifteenBytesBeforeIt) {
  // name "AAAAAAAA", type 'C', start 0, length 0, 0, 1 sector.
  Bytes header = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 0, 0, 0, 0, 0, 1};
  uint32_t sum = 8 * 257u * 'A' + 257u * 'C' + 257u * 1 + 105;
  EXPECT_EQ(image::HobetaChecksum(header), static_cast<uint16_t>(sum));
}

// A header whose sector count is too small for its length (0 in a real
// file of 16384 bytes, checksum right): the file is the body its length
// needs, never blank sectors; a body too short says so, and the file is
// held only as far as it goes.
TEST(HobetaHeader, ASectorCountTooSmallForTheLengthReadsTheBodyTheLengthNeeds) {
  const struct {
    const char* what;
    uint16_t length;
    int sectorCount;
    std::size_t body;
    std::string warnings;
    uint32_t sectors;  // of the file on the disk
    uint32_t held;     // bytes of them the disk holds: a body of the length is padded to its last sector
  } cases[] = {
      {"none for 16384 bytes", 16384, 0, 16384,
       "the header counts 0 sectors, too few for the length 16384: the file is read as the 64 sectors it needs @14\n",
       64, 16384},
      {"none, the body cut", 16384, 0, 1000,
       "the header counts 0 sectors, too few for the length 16384: the file is read as the 64 sectors it needs @14\n"
       "the file holds 1000 bytes after its header, short of the 16384 of its 64 sectors @1017\n",
       64, 1000},
      {"one for 700 bytes", 700, 1, 700,
       "the header counts 1 sectors, too few for the length 700: the file is read as the 3 sectors it needs @14\n", 3,
       768},
      {"none for none", 0, 0, 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    diskbuilder::ArchiveFile file = diskbuilder::MakeArchiveFile("big", 'C', 32768, c.length, c.sectorCount);
    Bytes body;
    for (std::size_t i = 0; i < c.body; ++i) body.push_back(static_cast<uint8_t>(7 * i + (i >> 8) + 1));
    diskbuilder::HobetaOptions options;
    options.bodyBytes = 0;
    options.trailing = body;
    Bytes bytes = diskbuilder::HobetaBytes(file, options);
    ASSERT_EQ(bytes[14], c.sectorCount);
    image::Opened opened = image::ReadHobeta(bytes);
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    const image::Disk& disk = opened.disk;
    EXPECT_EQ(Shown(disk.warnings), c.warnings);
    EXPECT_EQ(disk.catalog[0].sectorCount, c.sectors);
    EXPECT_EQ(disk.catalog[0].length, c.length);
    EXPECT_EQ(image::HeldRun(disk, 4096, c.sectors * 256u), c.held);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), disk.data.begin() + 4096));
  }
}

// ---------------------------------------------------------------- names

TEST(HobetaName, DollarAndOneCharacterInAnyCase) {
  for (const char* name : {"a.$B", "a.$b", "a.$C", "a.$D", "a.$#", "a.$m", "a.$M", "x/y.z.$0", "HO7KY!!!.$!"}) {
    EXPECT_EQ(image::FormatFromExtension(name), image::Format::Hobeta) << name;
  }
  for (const char* name : {"a.$", "a.B$", "a$B", "a.$BC"}) {
    EXPECT_NE(image::FormatFromExtension(name), image::Format::Hobeta) << name;
  }
}

TEST(HobetaName, OpensByNameAndContent) {
  Bytes bytes = diskbuilder::HobetaBytes(Code());
  EXPECT_TRUE(image::PassesContentTest(image::Format::Hobeta, bytes));
  image::Opened opened = image::ReadImage(bytes, "code.$C");
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(opened.disk.format, image::Format::Hobeta);
  // A header whose checksum is wrong is no signature; the name decides.
  Bytes wrong = diskbuilder::HobetaBytes(Code(), Wrong());
  EXPECT_FALSE(image::PassesContentTest(image::Format::Hobeta, wrong));
  EXPECT_TRUE(image::ReadImage(wrong, "code.$C").Ok());
  // An SCL named as a Hobeta file is not read as one.
  Bytes scl = diskbuilder::SclBytes({Code()});
  EXPECT_EQ(image::ReadImage(scl, "code.$C").error.what, image::Problem::ContentMismatch);
}

// ---------------------------------------------------------------- the shared files

TEST(HobetaShared, TheEntryAndItsBodyAsTheFactsGiveThem) {
  if (!testsupport::SharedImagesPresent()) GTEST_SKIP() << "the shared images (../shared/images) are absent";
  nlohmann::json expected = testsupport::SharedFacts("EXPECTED.json");
  nlohmann::json details = testsupport::SharedFacts("DETAILS.json");
  std::vector<std::string> names = testsupport::SharedImagesEndingIn({"$?"});
  for (const auto& [name, facts] : details.items()) {
    if (facts.value("format", "") == "HOBETA") {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    image::Opened opened = image::OpenImage(testsupport::SharedImagePath(name).c_str());
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    const image::Disk& disk = opened.disk;
    EXPECT_EQ(disk.format, image::Format::Hobeta);
    const nlohmann::json& facts = details.at(name);
    const nlohmann::json& hobeta = facts.at("hobeta");
    ASSERT_TRUE(hobeta.at("checksumOK").get<bool>());
    // Bodies of whole sectors, or mctrd's of the file's length.
    EXPECT_EQ(Shown(disk.warnings), "");
    ASSERT_EQ(expected.at(name).size(), 1u);
    // The facts give no place: on the disk the file is at track 1, sector 0.
    image::CatalogEntry wanted = testsupport::EntryFromFacts(expected.at(name).at(0));
    wanted.firstTrack = 1;
    wanted.firstSector = 0;
    EXPECT_EQ(testsupport::CatalogLines(disk), std::vector<std::string>{testsupport::EntryLine(wanted)});
    const image::CatalogEntry& entry = disk.catalog[0];
    EXPECT_EQ(entry.sectorCount, hobeta.at("sectorsByte").get<int>());
    EXPECT_EQ(disk.info.fileCount, 1);
    EXPECT_EQ(disk.info.freeSectors, 2544 - entry.sectorCount);
    const nlohmann::json& data = facts.at("entries").at(0);
    uint32_t bytes = data.at("dataBytes").get<uint32_t>();
    EXPECT_EQ(bytes, hobeta.at("bodyLength").get<uint32_t>());
    EXPECT_EQ(hobeta.at("bodyWholeSectors").get<bool>(), bytes == entry.sectorCount * 256u);
    // The whole of its sectors held, the body at their start, 0 after it.
    ASSERT_EQ(image::HeldRun(disk, 4096, entry.sectorCount * 256u), entry.sectorCount * 256u);
    EXPECT_EQ(testsupport::Sha256Hex(std::span<const uint8_t>(disk.data.data() + 4096, bytes)),
              data.at("dataSha256").get<std::string>());
    for (uint32_t i = bytes; i < entry.sectorCount * 256u; ++i) ASSERT_EQ(disk.data[4096 + i], 0) << i;
  }
}

}  // namespace
