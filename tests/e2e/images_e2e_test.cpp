// Start-up and browsing on disks of every shape, in a real terminal: the list
// read back from the screen equals one made from the image bytes by the test
// itself, every step of a session ends on the program's own buffer, and the
// way out leaves the terminal as it was found. Then the real images of other
// programs, where they are at hand.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "imagebuilder.h"
#include "support/sessions.h"

namespace {

using namespace e2e;
using namespace press;

std::vector<uint8_t> FilesDisk(int count, const std::vector<int>& deleted = {}) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SHAPES");
  for (int i = 1; i <= count; ++i) {
    diskbuilder::AddFile(disk, diskbuilder::NumberedName("part", i, 2), i % 2 == 0 ? 'C' : 'B',
                         static_cast<uint16_t>(24000 + i), static_cast<uint16_t>(100 * i + 7));
  }
  for (int index : deleted) diskbuilder::DeleteFile(disk, index);
  return diskbuilder::TrdBytes(disk);
}

// fileCount 10, but entry 6 starts with byte 0: the catalog ends there.
std::vector<uint8_t> EndsEarlyDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("ENDS EARLY");
  for (int i = 1; i <= 10; ++i) diskbuilder::AddFile(disk, "early" + std::to_string(i), 'C', 0, 300);
  disk.entries[5].name[0] = 0;
  return diskbuilder::TrdBytes(disk);
}

// fileCount 3, but the first entry already ends the catalog: an empty disk after all.
std::vector<uint8_t> EndsAtOnceDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("ENDS AT 1");
  for (int i = 1; i <= 3; ++i) diskbuilder::AddFile(disk, "gone" + std::to_string(i), 'C', 0, 300);
  disk.entries[0].name[0] = 0;
  return diskbuilder::TrdBytes(disk);
}

// Files that cross tracks, in an FDI image whose sectors are interleaved.
diskbuilder::Disk FdiDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FDI DISK");
  diskbuilder::AddFile(disk, "loader", 'B', 10, 250);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "notes", 'n', 'o' | 't' << 8, 5000);
  diskbuilder::AddFile(disk, "gone", 'C', 0, 700);
  diskbuilder::DeleteFile(disk, 4);
  for (int i = 1; i <= 16; ++i) diskbuilder::AddFile(disk, "level" + std::to_string(i), 'C', 32768, 4000);
  return disk;
}

diskbuilder::FdiLayout PlainFdiLayout() {
  diskbuilder::FdiLayout layout;
  layout.dataOffset = 20000;
  layout.interleaved = false;
  layout.heads = 1;
  return layout;
}

struct ImageSession {
  const char* name;
  std::vector<uint8_t> image;
  std::string fileName;
  std::vector<Step> steps;
  Keys quit;
  int status = 0;
};

std::vector<ImageSession> Sessions() {
  return {
      {"a short list: 5 files",
       FilesDisk(5),
       "short.trd",
       {{"Down twice, Space", down * 2 + space},
        {"End, Down at the end", end + down},
        {"Ctrl+R switches the scroll indicator on", ctrlR},
        {"PgDn, PgUp", pageDown + pageUp}},
       altX},
      {"exactly 14 files",
       FilesDisk(14),
       "fourteen.trd",
       {{"Down to the last row and beyond", down * 14},
        {"Home, PgDn to the last, Ins", home + pageDown + insert},
        {"keypad plus, asterisk", plus + asterisk}},
       altX},
      {"a full catalog",
       FullCatalogImage(),
       "full.trd",
       {{"End", end},
        {"PgUp twice", pageUp * 2},
        {"keypad plus marks 128", plus},
        {"Alt+D on a disk without deleted files", altD}},
       altX},
      {"deleted files",
       FilesDisk(20, {1, 7, 8, 20}),
       "deleted.trd",
       {{"Alt+D shows them", altD},
        {"Space on the first, a deleted one", space},
        {"Alt+F4 with only a deleted file marked writes nothing", altF4},
        {"End, F4 on a deleted file writes nothing", end + f4},
        {"Alt+D hides them again at the end of the list", altD}},
       altX},
      {"every file deleted",
       FilesDisk(3, {1, 2, 3}),
       "alldel.trd",
       {{"Down, Space, keypad plus on the empty list", down + space + plus},
        {"F4 and Alt+F4 on the empty list", f4 + altF4},
        {"Alt+D: the window grows to the deleted files", altD},
        {"Down, Space, End", down + space + end},
        {"Alt+D: empty again", altD}},
       altX},
      {"a catalog that ends early",
       EndsEarlyDisk(),
       "early.trd",
       {{"Ctrl+R: no second message", ctrlR}, {"Alt+D, End", altD + end}},
       altX},
      {"a catalog that ends at its first entry, fileCount 3",
       EndsAtOnceDisk(),
       "atonce.trd",
       {{"keys that do nothing while the disk is empty", down + space + f4}},
       altX},
      {"an empty disk",
       diskbuilder::TrdBytes(diskbuilder::EmptyDisk("EMPTY")),
       "empty.trd",
       {{"keys that do nothing while the disk is empty", down + f4 + altF4 + plus + space + altD + ctrlR}},
       altX},
      {"an empty disk, left by Esc", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("EMPTY")), "empty.trd", {}, esc},
      // Nothing reaches the console while the disk is empty, up to the exit's clearing of the screen.
      {"an empty disk, Ctrl+C, then Alt+X",
       diskbuilder::TrdBytes(diskbuilder::EmptyDisk("EMPTY")),
       "empty.trd",
       {},
       Key(keys::ctrlC, 0) + altX,
       255},
      {"an FDI image, interleaved, its data at 19091",
       diskbuilder::FdiBytes(FdiDisk()),
       "disk.fdi",
       {{"End, Home, Space", end + home + space}, {"Alt+D", altD}, {"PgDn", pageDown}},
       altX},
      {"an FDI image, one head, in order, its data at 20000",
       diskbuilder::FdiBytes(FdiDisk(), PlainFdiLayout()),
       "plain.fdi",
       {{"End", end}},
       altX},
  };
}

bool IsFdi(const std::string& fileName) {
  return fileName.size() > 4 && fileName.substr(fileName.size() - 4) == ".fdi";
}

TEST(ImagesInATerminal, EachShapeOfDiskStartsBrowsesAndQuits) {
  for (const ImageSession& imageSession : Sessions()) {
    SCOPED_TRACE(imageSession.name);
    Script script;
    ASSERT_TRUE(Begin(script, imageSession.image, imageSession.fileName));
    std::vector<uint8_t> area = DataArea(imageSession.image, IsFdi(imageSession.fileName));
    std::vector<int> listed = ListedEntries(area, false);
    int rows = std::min<int>(14, static_cast<int>(listed.size()));
    EXPECT_EQ(ListWindowDifferences(script.session, area, listed, 0, rows), "") << ScreenDump(script.session);
    EXPECT_TRUE(PlayAll(script, imageSession.steps));
    EXPECT_TRUE(EndsWith(script, imageSession.quit.bytes, 0, {true, imageSession.status, 0}));
    // Browsing writes nothing, and a request of deleted files or of no file writes nothing either.
    EXPECT_EQ(FileDifferences({}, FilesIn(script.directory, imageSession.fileName)), "");
  }
}

// The real images of other programs, where they are at hand.
std::vector<std::string> SharedImages() {
  std::vector<std::string> names;
  DIR* listing = opendir(TROVIK_SHARED_IMAGES);
  if (listing == nullptr) return names;
  while (dirent* item = readdir(listing)) {
    std::string name = item->d_name;
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".trd" || name.substr(name.size() - 4) == ".fdi")) {
      names.push_back(name);
    }
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> SharedImage(const std::string& name) {
  return diskbuilder::ReadFileBytes(std::string(TROVIK_SHARED_IMAGES) + "/" + name);
}

// Pages through the whole list with PgDn, checking each window against the dump.
void PageThrough(Script& script, const std::vector<uint8_t>& area, const std::vector<int>& listed, int rows,
                 const char* what) {
  int count = static_cast<int>(listed.size());
  int top = 0;
  for (;;) {
    auto windowDifferences = [&] { return ListWindowDifferences(script.session, area, listed, top, rows); };
    bool same = WaitFor(script.session, [&] { return windowDifferences().empty(); });
    EXPECT_TRUE(same) << what << ", top " << top << ":\n" << windowDifferences() << ScreenDump(script.session);
    if (!same || top >= count - rows) return;
    // One window down while at least 36 entries lie below the top, else the last page.
    top = top > count - 36 ? count - rows : top + rows;
    Type(script.session, pageDown.bytes);
    script.typed.insert(script.typed.end(), pageDown.codes.begin(), pageDown.codes.end());
  }
}

TEST(SharedImagesInATerminal, EachListsAndExtractsTheCatalogItsBytesHold) {
  std::vector<std::string> names = SharedImages();
  if (names.empty()) GTEST_SKIP() << "no images in " << TROVIK_SHARED_IMAGES;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> image = SharedImage(name);
    std::vector<uint8_t> area = DataArea(image, IsFdi(name));
    ASSERT_GE(area.size(), 0x900u) << "the test's own reading of the image found no catalog";
    Script script;
    ASSERT_TRUE(Begin(script, image, name));
    std::vector<int> hidden = ListedEntries(area, false);
    std::vector<int> shown = ListedEntries(area, true);
    ASSERT_FALSE(hidden.empty());
    int rows = std::min<int>(14, static_cast<int>(hidden.size()));
    PageThrough(script, area, hidden, rows, "deleted files hidden");
    ASSERT_TRUE(Play(script, {"Home, Alt+D", home + altD}));
    // The window grows back with the list, up to its fourteen rows.
    PageThrough(script, area, shown, std::min<int>(14, static_cast<int>(shown.size())), "deleted files shown");

    // Every file, deleted ones marked too, raw and then Hobeta.
    ASSERT_TRUE(Play(script, {"keypad plus, Alt+F4, keypad plus, F4", plus + altF4 + plus + f4}));
    EXPECT_TRUE(EndsWith(script, keys::altX, 0, {true, 0, 0}));
    Files expected;
    ExpectRequest(expected, area, shown, false);
    ExpectRequest(expected, area, shown, true);
    EXPECT_EQ(FileDifferences(expected, FilesIn(script.directory, name)), "");
  }
}

// The FDI and TRD forms of one disk show one screen, apart from the image's
// name and size, and extract the same files.
TEST(SharedImagesInATerminal, TheFdiAndTrdOfOneDiskShowOneScreen) {
  std::vector<std::string> names = SharedImages();
  for (const char* disk : {"sjtest", "z80bltst"}) {
    std::string trd = std::string(disk) + ".trd", fdi = std::string(disk) + ".fdi";
    if (std::count(names.begin(), names.end(), trd) == 0 || std::count(names.begin(), names.end(), fdi) == 0) {
      GTEST_SKIP() << disk << " is not in " << TROVIK_SHARED_IMAGES;
    }
    SCOPED_TRACE(disk);
    Script fromTrd, fromFdi;
    ASSERT_TRUE(Begin(fromTrd, SharedImage(trd), trd));
    ASSERT_TRUE(Begin(fromFdi, SharedImage(fdi), fdi));
    int differences = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        // The panel's Name and Length values: rows 4 and 5 from column 65.
        if (row >= 4 && row <= 5 && column >= 65 && column <= 76) continue;
        Cell a = CellAt(fromTrd.session, column, row), b = CellAt(fromFdi.session, column, row);
        bool same = a.code == b.code && PcColour(a.foreground) == PcColour(b.foreground) &&
                    PcColour(a.background) == PcColour(b.background);
        if (!same && ++differences <= 5) ADD_FAILURE() << "(" << column << ", " << row << ") differs";
      }
    }
    std::string upper = disk;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Text(fromTrd.session, 65, 4, static_cast<int>(upper.size()) + 4), upper + ".TRD");
    EXPECT_EQ(Text(fromFdi.session, 65, 4, static_cast<int>(upper.size()) + 4), upper + ".FDI");
    EXPECT_EQ(Text(fromTrd.session, 65, 5, 6), std::to_string(SharedImage(trd).size()));
    EXPECT_EQ(Text(fromFdi.session, 65, 5, 6), std::to_string(SharedImage(fdi).size()));
    if (differences > 0) ADD_FAILURE() << ScreenDump(fromTrd.session) << ScreenDump(fromFdi.session);

    // Every file, raw and Hobeta.
    Step everything{"keypad plus, Alt+F4, keypad plus, F4", plus + altF4 + plus + f4};
    EXPECT_TRUE(Play(fromTrd, everything));
    EXPECT_TRUE(Play(fromFdi, everything));
    EXPECT_TRUE(EndsWith(fromTrd, keys::altX, 0, {true, 0, 0}));
    EXPECT_TRUE(EndsWith(fromFdi, keys::altX, 0, {true, 0, 0}));
    Files trdFiles = FilesIn(fromTrd.directory, trd);
    EXPECT_FALSE(trdFiles.empty());
    EXPECT_EQ(FileDifferences(trdFiles, FilesIn(fromFdi.directory, fdi)), "");
  }
}

}  // namespace
