// The images inside archives: zip, 7z and tar compressed four ways, written
// by libarchive's writer and by Python's zipfile and tarfile, and a single
// gzip file, each holding images of every format, give the disks the images
// alone give; members that are no images are counted; what is too large,
// encrypted, broken or an archive itself is refused by name while the other
// members go on.
#include "archive/members.h"
#include "archive/sources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/archivebuilder.h"
#include "image/open.h"
#include "image/scl.h"
#include "image/write.h"
#include "tools/diskbuilder.h"
#include "tools/fdibuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"
#include "tools/tapbuilder.h"
#include "tools/td0builder.h"
#include "tools/udibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::ArchiveKind;
using diskbuilder::ArchiveMember;

// The order of the files matters: ImagesOfEveryFormat takes the one at index 1 as screen.$C.
diskbuilder::Disk SampleDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("ARCHIVED");
  diskbuilder::AddFile(disk, "boot", 'B', 120, 100);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "data", 'D', 0x8161, 700);
  return disk;
}

// An image of every format, named by its extension.
std::vector<ArchiveMember> ImagesOfEveryFormat() {
  diskbuilder::Disk disk = SampleDisk();
  std::vector<diskbuilder::ArchiveFile> files = diskbuilder::ArchiveFilesOf(disk);
  Bytes tap = diskbuilder::TapFile(3, "screen", Bytes(6912, 0x5A), 16384, 32768);
  Bytes program = diskbuilder::TapFile(0, "boot", Bytes{0, 10, 2, 0, 0xEA, 0x0D}, 10, 6);
  tap.insert(tap.end(), program.begin(), program.end());
  return {
      {"disks/game.trd", diskbuilder::TrdBytes(disk)},
      {"game.scl", diskbuilder::SclBytes(files)},
      {"game.fdi", diskbuilder::FdiBytes(disk)},
      {"screen.$C", diskbuilder::HobetaBytes(files[1])},
      {"game.td0", diskbuilder::Td0Bytes(disk)},
      {"game.udi", diskbuilder::UdiBytes(disk)},
      {"game.tap", tap},
  };
}

// What a disk shows: its format, catalog, disk information, warnings, and
// the data area as a TRD holds it.
std::string Summary(const image::Opened& opened) {
  // The word at the front is relied on: the test of every kind looks for it to be sure that no
  // image failed.
  if (!opened.Ok()) return "error: " + opened.error.detail;
  const image::Disk& disk = opened.disk;
  std::string text = std::string(image::FormatName(disk.format)) + " size " + std::to_string(disk.fileSize) + "\n";
  for (const image::Warning& warning : disk.warnings) text += "warning: " + warning.text + "\n";
  // Turning each disk into a TRD lets images of unlike formats be described in the same way. The
  // sum stands for the bytes, which keeps a failed comparison short enough to read.
  image::Written trd = image::TrdBytes(disk);
  text += "TRD of " + std::to_string(trd.bytes.size()) + " bytes, sum " + std::to_string(image::SclSum(trd.bytes));
  return text;
}

// What EachMember handed over and what it counted. Members of the same name would share one entry,
// so the tests give each a name of its own.
struct Found {
  std::map<std::string, std::string> images;  // member name: Summary
  archives::ArchiveSummary summary;
};

Found FoundIn(const Bytes& archive, const std::string& name, image::Reading reading = image::Reading::Whole) {
  Found found;
  found.summary = archives::EachMember(nullptr, archive, name, "", reading, [&](archives::Member&& member) {
    // A member that could not be read is kept as well, with its error as the summary, so it shows
    // up as a difference from Alone.
    found.images[member.name] = Summary(member.opened);
  });
  return found;
}

// The expectation for FoundIn: the same bytes under the same names, read without an archive around
// them, so both maps can be compared directly.
std::map<std::string, std::string> Alone(const std::vector<ArchiveMember>& members) {
  std::map<std::string, std::string> alone;
  for (const ArchiveMember& member : members) alone[member.name] = Summary(image::ReadImage(member.bytes, member.name));
  return alone;
}

TEST(Archives, OfEveryKindGiveWhatTheImagesAloneGive) {
  std::vector<ArchiveMember> members = ImagesOfEveryFormat();
  std::map<std::string, std::string> alone = Alone(members);
  // Without this check an image that fails both alone and in the archive would give equal error
  // texts, and the comparison below would pass.
  for (const auto& [name, summary] : alone) ASSERT_EQ(summary.rfind("error", 0), std::string::npos) << name << summary;
  // Added after alone was worked out, so it has no entry there. It must be counted as skipped and
  // must not reach the callback, or the maps would differ.
  members.push_back({"readme.txt", Bytes{'h', 'i', '\n'}});
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz, ArchiveKind::TarBz2,
                           ArchiveKind::TarXz, ArchiveKind::TarZstd}) {
    SCOPED_TRACE(diskbuilder::ArchiveExtension(kind));
    // The name tells nothing about the kind of archive, so that has to come from the bytes.
    Found found = FoundIn(diskbuilder::ArchiveBytes(kind, members), "all.x");
    EXPECT_EQ(found.summary.error.detail, "");
    // One for each entry of ImagesOfEveryFormat; a format added there changes this number.
    EXPECT_EQ(found.summary.images, 7);
    EXPECT_EQ(found.summary.skipped, 1);
    EXPECT_EQ(found.summary.refused, 0);
    EXPECT_EQ(found.images, alone);
  }
}

TEST(Archives, ASingleCompressedFileHoldsTheImageItNames) {
  for (const ArchiveMember& member : ImagesOfEveryFormat()) {
    // Without a slash, rfind gives npos, and adding 1 wraps it to 0, so the whole name is kept.
    // For disks/game.trd the base is game.trd.
    std::string base = member.name.substr(member.name.rfind('/') + 1);
    // The member's name is expected to come from the archive's own: folders and the .gz go, and
    // some/where/game.trd.gz leaves game.trd.
    Found found = FoundIn(diskbuilder::ArchiveBytes(ArchiveKind::Gz, {member}), "some/where/" + base + ".gz");
    // Has to stop the test here, since begin() of an empty map must not be dereferenced.
    ASSERT_EQ(found.images.size(), 1u) << member.name;
    EXPECT_EQ(found.images.begin()->first, base);
    EXPECT_EQ(found.images.begin()->second, Summary(image::ReadImage(member.bytes, member.name)));
  }
  // Without an extension of its own, the member is known by its content.
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  Found found = FoundIn(diskbuilder::ArchiveBytes(ArchiveKind::Gz, {{"x", trd}}), "disk.gz");
  // Checked with count first, because the [] below would add an empty entry for a missing name.
  ASSERT_EQ(found.images.count("disk"), 1u);
  EXPECT_EQ(found.images["disk"], Summary(image::ReadImage(trd, "disk.trd")));
}

TEST(Archives, ReadOnlyTheSystemTrackOfATrdForTheCatalog) {
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  // The second member has no extension, so it must be recognised as a TRD by its content even when
  // just the catalog is read.
  Bytes zip = diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"a.trd", trd}, {"nameless", trd}});
  std::vector<archives::Member> members;
  archives::EachMember(nullptr, zip, "a.zip", "", image::Reading::CatalogOnly,
                       [&](archives::Member&& member) { members.push_back(std::move(member)); });
  image::Opened whole = image::ReadImage(trd, "a.trd");
  ASSERT_EQ(members.size(), 2u);
  for (const archives::Member& member : members) {
    ASSERT_TRUE(member.opened.Ok()) << member.name;
    // The size is that of the whole image, although the reading asks for no more than the catalog.
    EXPECT_EQ(member.opened.disk.fileSize, static_cast<int64_t>(trd.size()));
    // Compares the objects byte for byte, which works while info and catalog hold their values in
    // place. If the catalog became a vector, sizeof would no longer cover its entries.
    EXPECT_EQ(std::memcmp(&member.opened.disk.info, &whole.disk.info, sizeof whole.disk.info), 0);
    EXPECT_EQ(std::memcmp(member.opened.disk.catalog.data(), whole.disk.catalog.data(), sizeof whole.disk.catalog), 0);
  }
}

// The catalog and the disk information as the system track holds them.
Bytes SystemTrack(const image::Disk& disk) {
  Bytes bytes(image::catalogBytes + image::sectorBytes, 0);
  for (std::size_t k = 0; k < disk.catalog.size(); ++k) {
    image::EncodeCatalogEntry(disk.catalog[k], bytes.data() + k * image::catalogEntryBytes);
  }
  image::EncodeDiskInfo(disk.info, bytes.data() + image::catalogBytes);
  return bytes;
}

// Every format's catalog reading, not a TRD's alone: the catalog and disk
// information of the whole image, and of a disk image no data area past
// track 0, from a zip (which skips) and a tar.gz (which unpacks on).
TEST(Archives, ReadEachFormatOnlyAsFarAsItsCatalogForAListing) {
  std::vector<ArchiveMember> images = ImagesOfEveryFormat();
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::TarGz}) {
    SCOPED_TRACE(diskbuilder::ArchiveExtension(kind));
    std::map<std::string, image::Opened> read;
    archives::EachMember(nullptr, diskbuilder::ArchiveBytes(kind, images), "all.x", "", image::Reading::CatalogOnly,
                         [&](archives::Member&& member) { read[member.name] = std::move(member.opened); });
    ASSERT_EQ(read.size(), images.size());
    for (const ArchiveMember& image : images) {
      const image::Opened& member = read[image.name];
      image::Opened whole = image::ReadImage(image.bytes, image.name);
      ASSERT_TRUE(member.Ok()) << image.name << ": " << member.error.detail;
      EXPECT_EQ(member.disk.fileSize, static_cast<int64_t>(image.bytes.size())) << image.name;
      EXPECT_EQ(SystemTrack(member.disk), SystemTrack(whole.disk)) << image.name;
      bool diskImage = member.disk.format != image::Format::Tap && member.disk.format != image::Format::Hobeta;
      if (diskImage) {
        EXPECT_EQ(member.disk.data.size(), 16u * 256u) << image.name;
      }
    }
  }
}

// ---------------------------------------------------------------- refused

// Sets the uncompressed size of every member of a zip, in its local header
// and in the central directory.
Bytes WithDeclaredSize(Bytes zip, uint32_t size) {
  // Looks for the signatures at every offset. The 46 bytes are the fixed part of a central
  // directory header, the longer of the two kinds, so a field found here lies inside the zip. A
  // zip shorter than that comes back as it was.
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    std::size_t field = 0;
    // The uncompressed size stands 22 bytes into a local header and 24 bytes into a central one.
    // Both copies are changed so that they agree.
    if (std::memcmp(&zip[at], "PK\x03\x04", 4) == 0) field = at + 22;
    if (std::memcmp(&zip[at], "PK\x01\x02", 4) == 0) field = at + 24;
    // Zero can mean "no header here" because a real field is at offset 22 or later.
    if (field == 0) continue;
    // Low byte first, as zip stores numbers: 1000 becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) zip[field + static_cast<std::size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  }
  return zip;
}

// A zip written by Python's zipfile (deflated), of the members given.
Bytes PythonZip(const std::vector<ArchiveMember>& members) {
  // Works in a fresh folder of its own and removes it at the end. An empty result means that the
  // folder could not be made or that Python failed, so callers must not take it for a zip.
  char pattern[] = "/tmp/trovik-zip-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  std::string dir = pattern;
  std::string script = "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
  // The files on disk are called m0, m1, ..., and the member's real name goes into the zip alone,
  // so a name with a folder in it needs no folder here.
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::string file = dir + "/m" + std::to_string(i);
    diskbuilder::WriteFileBytes(file, members[i].bytes);
    // The name goes into a quoted Python string as it is, so it must hold no single quote or
    // backslash.
    script += "z.write('" + file + "', '" + members[i].name + "')\n";
  }
  script += "z.close()\n";
  diskbuilder::WriteFileBytes(dir + "/make.py", Bytes(script.begin(), script.end()));
  Bytes zip;
  if (std::system(("python3 '" + dir + "/make.py' '" + dir + "/out.zip' >/dev/null 2>&1").c_str()) == 0) {
    zip = diskbuilder::ReadFileBytes(dir + "/out.zip");
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return zip;
}

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Collects the reason for each member that could not be opened, by name. Images that open are left
// out of the map, but the summary counts them.
std::map<std::string, std::string> Refusals(const Bytes& archive, archives::ArchiveSummary* summary = nullptr) {
  std::map<std::string, std::string> refused;
  archives::ArchiveSummary result =
      archives::EachMember(nullptr, archive, "x.zip", "", image::Reading::Whole, [&](archives::Member&& member) {
        if (!member.opened.Ok()) refused[member.name] = member.opened.error.detail;
      });
  if (summary != nullptr) *summary = result;
  return refused;
}

TEST(Archives, RefuseWhatNoImageIsAndGoOn) {
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  // 9 MB, or 9437184 bytes, is just past the 8 MB limit, and the message below quotes that number.
  Bytes zeros(9u << 20, 0);
  // The same bytes go in under two names: one ends in .zip, the other in .bin, which names no
  // archive, so that one has to be found out by its content.
  Bytes inner = diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"in.trd", trd}});
  archives::ArchiveSummary summary;
  std::map<std::string, std::string> refused = Refusals(
      diskbuilder::ArchiveBytes(ArchiveKind::Zip,
                                {{"big.trd", zeros}, {"inner.zip", inner}, {"ok.trd", trd}, {"inner.tgz.bin", inner}}),
      &summary);
  // ok.trd stands between refused members, so this also shows that reading goes on after a
  // refusal.
  EXPECT_EQ(summary.images, 1);
  EXPECT_EQ(summary.refused, 3);
  EXPECT_EQ(refused["big.trd"], "the member declares 9437184 bytes, more than any disk image (at most 8 MB are read)");
  // An archive in an archive, by its name or its content.
  EXPECT_EQ(refused["inner.zip"], "an archive inside the archive: one level is opened; unpack this one first");
  EXPECT_EQ(refused["inner.tgz.bin"], refused["inner.zip"]);
}

// A member is bounded by its format: a disk image by 8 MB, a tape by 64 MB.
TEST(Archives, BoundEachMemberByItsFormat) {
  Bytes block = diskbuilder::TapBlock(0xFF, Bytes(60000, 0x11));
  Bytes longTape;
  while (longTape.size() < (9u << 20)) longTape.insert(longTape.end(), block.begin(), block.end());
  Bytes zip = diskbuilder::ArchiveBytes(
      ArchiveKind::Zip, {{"big.trd", Bytes(9u << 20, 0)}, {"long.tap", longTape}, {"huge.tap", Bytes(65u << 20, 0)}});
  std::map<std::string, std::string> read;
  archives::EachMember(nullptr, zip, "x.zip", "", image::Reading::Whole, [&](archives::Member&& member) {
    read[member.name] = member.opened.Ok() ? std::string(image::FormatName(member.opened.disk.format)) + " of " +
                                                 std::to_string(member.opened.disk.fileSize) + " bytes"
                                           : member.opened.error.detail;
  });
  EXPECT_EQ(read["big.trd"], "the member declares 9437184 bytes, more than any disk image (at most 8 MB are read)");
  EXPECT_EQ(read["long.tap"], "TAP of " + std::to_string(longTape.size()) + " bytes");
  EXPECT_EQ(read["huge.tap"], "the member declares 68157440 bytes, more than any tape (at most 64 MB are read)");
}

TEST(Archives, RefuseAMemberOfTwoGigabytesDeclaredAndOneThatInflatesPastItsSize) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  Bytes zip = PythonZip({{"huge.trd", trd}, {"ok.trd", trd}});
  ASSERT_FALSE(zip.empty());
  // Both members made to declare 2 GB, then 1000 bytes: the first refused
  // for its size before a byte is unpacked, the second once past it.
  std::map<std::string, std::string> refused = Refusals(WithDeclaredSize(zip, 0x80000000u));
  EXPECT_EQ(refused["huge.trd"],
            "the member declares 2147483648 bytes, more than any disk image (at most 8 MB are read)");
  archives::ArchiveSummary summary;
  refused = Refusals(WithDeclaredSize(zip, 1000), &summary);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(summary.images, 0);
  for (const auto& [name, reason] : refused) EXPECT_FALSE(reason.empty()) << name;
}

TEST(Archives, RefuseEncryptedAndBrokenMembers) {
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  std::map<std::string, std::string> refused =
      Refusals(diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"locked.trd", trd}}, "secret"));
  EXPECT_EQ(refused["locked.trd"], "the member is encrypted; Trovik reads no passwords");

  // The deflated bytes of the first member spoilt: its CRC no longer holds.
  Bytes zip = diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"spoilt.trd", trd}, {"ok.trd", trd}});
  // XOR with a value other than zero changes each of these 140 bytes, whatever they held before.
  for (std::size_t at = 60; at < 200; ++at) zip[at] ^= 0xA5;
  archives::ArchiveSummary summary;
  refused = Refusals(zip, &summary);
  EXPECT_EQ(refused.count("spoilt.trd"), 1u);
  // The spoilt member comes first, so ok.trd can be counted only if the reader finds its way past
  // the damage.
  EXPECT_EQ(summary.images, 1);
}

TEST(Archives, ArePythonsZipsAndTarsToo) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  std::vector<ArchiveMember> members = ImagesOfEveryFormat();
  // If the script fails, the zip is empty and no image is found, so the comparison fails instead
  // of passing unnoticed.
  Found found = FoundIn(PythonZip(members), "p.zip");
  EXPECT_EQ(found.images, Alone(members));
}

// Runs a Python script given the path of the zip it writes and the
// directory where the files given lie, named m0, m1...; the zip's bytes.
Bytes PythonWrites(const std::string& script, const std::vector<Bytes>& files) {
  char pattern[] = "/tmp/trovik-zip-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  std::string dir = pattern;
  for (std::size_t i = 0; i < files.size(); ++i) diskbuilder::WriteFileBytes(dir + "/m" + std::to_string(i), files[i]);
  diskbuilder::WriteFileBytes(dir + "/make.py", Bytes(script.begin(), script.end()));
  Bytes zip;
  if (std::system(("python3 '" + dir + "/make.py' '" + dir + "/out.zip' '" + dir + "' >/dev/null 2>&1").c_str()) == 0) {
    zip = diskbuilder::ReadFileBytes(dir + "/out.zip");
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return zip;
}

// Every occurrence of from in bytes made to.
Bytes Replaced(Bytes bytes, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; at + from.size() <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], from.data(), from.size()) == 0) std::memcpy(&bytes[at], to.data(), to.size());
  }
  return bytes;
}

// The members written as files under a directory of their own, and zipped
// there by Info-ZIP's zip with the options given; the zip's bytes.
Bytes InfoZip(const std::vector<ArchiveMember>& members, const std::string& options) {
  char pattern[] = "/tmp/trovik-infozip-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  std::string dir = pattern;
  std::string names;
  for (const ArchiveMember& member : members) {
    std::size_t slash = member.name.rfind('/');
    if (slash != std::string::npos)
      std::system(("mkdir -p '" + dir + "/" + member.name.substr(0, slash) + "'").c_str());
    diskbuilder::WriteFileBytes(dir + "/" + member.name, member.bytes);
    names += " '" + member.name + "'";
  }
  Bytes zip;
  if (std::system(("cd '" + dir + "' && zip -q " + options + " out.zip" + names + " >/dev/null 2>&1").c_str()) == 0) {
    zip = diskbuilder::ReadFileBytes(dir + "/out.zip");
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return zip;
}

TEST(Archives, ZipsOfZip64AndOfStoredMembersGiveWhatTheImagesAloneGive) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Info-ZIP's zip is not installed";
  std::vector<ArchiveMember> members = ImagesOfEveryFormat();
  // -fz: ZIP64 end records, and sizes of 0xFFFFFFFF in the central
  // directory given in each member's ZIP64 field; -0: stored, not packed.
  for (const char* options : {"-fz", "-0", "-fz -0"}) {
    Bytes zip = InfoZip(members, options);
    ASSERT_FALSE(zip.empty()) << options;
    for (image::Reading reading : {image::Reading::Whole, image::Reading::CatalogOnly}) {
      Found found = FoundIn(zip, "p.zip", reading);
      EXPECT_EQ(found.summary.error.detail, "") << options;
      if (reading == image::Reading::Whole) {
        EXPECT_EQ(found.images, Alone(members)) << options;
      }
      EXPECT_EQ(found.images.size(), members.size()) << options;
    }
  }
}

TEST(Archives, AZipMemberIsUnpackedOnlyAsFarAsItsCatalogIsRead) {
  // A disk whose files fill 150 sectors with noise, so that the deflated
  // member is long; its deflated bytes spoilt from the middle on. Its
  // catalog lies in the first few hundred bytes of the stream.
  diskbuilder::Disk disk = SampleDisk();
  Bytes noise(150 * 256);
  uint32_t state = 12345;
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 24);
  diskbuilder::AddFile(disk, "noise", 'C', 32768, 0xFF00, noise, 150);
  Bytes trd = diskbuilder::TrdBytes(disk);
  Bytes zip = diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"noisy.trd", trd}});
  ASSERT_GT(zip.size(), 30000u);
  for (std::size_t at = zip.size() / 2; at < zip.size() / 2 + 64; ++at) zip[at] ^= 0x5A;
  std::vector<archives::Member> catalog;
  archives::EachMember(nullptr, zip, "n.zip", "", image::Reading::CatalogOnly,
                       [&](archives::Member&& member) { catalog.push_back(std::move(member)); });
  image::Opened alone = image::ReadImage(trd, "noisy.trd");
  ASSERT_EQ(catalog.size(), 1u);
  ASSERT_TRUE(catalog[0].opened.Ok()) << catalog[0].opened.error.detail;
  EXPECT_EQ(catalog[0].opened.disk.fileSize, static_cast<int64_t>(trd.size()));
  EXPECT_EQ(std::memcmp(catalog[0].opened.disk.catalog.data(), alone.disk.catalog.data(), sizeof alone.disk.catalog),
            0);
  // Read whole, the spoilt bytes are met.
  EXPECT_EQ(Refusals(zip).count("noisy.trd"), 1u);
}

TEST(Archives, MemberNamesAreReadAsStoredWhateverTheLocale) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  std::string put = "open(sys.argv[2] + '/m0', 'rb').read()";
  std::string start =
      "import zipfile, sys, struct, zlib\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
  // CP866 "Па", as Russian collections name their disks, with no flag:
  // Python writes a placeholder, made the two bytes here.
  const std::string cp866 = "cp866-\x8F\xA0.trd";
  // Info-ZIP's Unicode Path field (0x7075): version 1, the CRC-32 of the
  // name stored, the name in UTF-8.
  std::string unicodeField =
      "stored = b'cp866-\\x8f\\xa0.trd'\nu = 'Па.trd'.encode()\n"
      "i = zipfile.ZipInfo('cp866-XX.trd')\n"
      "i.extra = struct.pack('<HHBI', 0x7075, 5 + len(u), 1, zlib.crc32(stored)) + u\n"
      "z.writestr(i, " +
      put + ")\n";
  struct Case {
    const char* what;
    Bytes archive;
    std::string name;
  };
  std::vector<Case> cases = {
      {"UTF-8 flag", PythonWrites(start + "z.writestr('Звезда.trd', " + put + ")\nz.close()\n", {trd}), "Звезда.trd"},
      {"CP866 bytes",
       Replaced(PythonWrites(start + "z.writestr('cp866-XX.trd', " + put + ")\nz.close()\n", {trd}), "XX", "\x8F\xA0"),
       cp866},
      {"Unicode Path field", Replaced(PythonWrites(start + unicodeField + "z.close()\n", {trd}), "XX", "\x8F\xA0"),
       "Па.trd"},
      {"7z", diskbuilder::ArchiveBytes(ArchiveKind::SevenZip, {{"Звезда.trd", trd}}), "Звезда.trd"},
      {"tar", diskbuilder::ArchiveBytes(ArchiveKind::TarGz, {{"Звезда.trd", trd}}), "Звезда.trd"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.archive.empty()) << c.what;
    Found found = FoundIn(c.archive, "names");
    ASSERT_EQ(found.images.size(), 1u) << c.what;
    EXPECT_EQ(found.images.begin()->first, c.name) << c.what;
    // And named, it is found.
    int named = 0;
    archives::EachMember(nullptr, c.archive, "names", c.name, image::Reading::CatalogOnly,
                         [&](archives::Member&& member) { named += member.opened.Ok() ? 1 : 0; });
    EXPECT_EQ(named, 1) << c.what;
  }
}

// ---------------------------------------------------------------- arguments

TEST(Arguments, NameOneMemberOrAllAndSayWhenThereAreSeveral) {
  char pattern[] = "/tmp/trovik-args-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  std::string zip = dir + "/two.zip";
  diskbuilder::WriteFileBytes(zip, diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"a.trd", trd}, {"b/c.trd", trd}}));
  std::vector<std::string> names;
  archives::Outcome outcome = archives::EachImage(zip, image::Reading::Whole,
                                                  [&](archives::Source&& source) { names.push_back(source.Name()); });
  EXPECT_EQ(names, (std::vector<std::string>{zip + "//a.trd", zip + "//b/c.trd"}));
  EXPECT_TRUE(outcome.archive);
  archives::Source one = archives::OneImage(zip + "//b/c.trd");
  EXPECT_TRUE(one.opened.Ok());
  EXPECT_EQ(one.member, "b/c.trd");
  archives::Source several = archives::OneImage(zip);
  EXPECT_EQ(several.opened.error.detail,
            "the archive holds 2 images (a.trd, b/c.trd): name one as " + zip + "//MEMBER");
  archives::Source missing = archives::OneImage(zip + "//d.trd");
  EXPECT_EQ(missing.opened.error.detail, "the archive holds no such member");
  // Without an extension, a plain image is read by its content; the viewer's rule refuses it.
  std::string plain = dir + "/disk";
  diskbuilder::WriteFileBytes(plain, trd);
  EXPECT_TRUE(archives::OneImage(plain).opened.Ok());
  EXPECT_EQ(archives::OneImage(plain, image::Reading::Whole, false).opened.error.what,
            image::Problem::UnknownExtension);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
