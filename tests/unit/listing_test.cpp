// What trovik list prints for a disk: the display names, the lines for
// people, the JSON object, the extfs lines, and the strings that carry the
// image's bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli/entrytext.h"
#include "cli/json.h"
#include "cli/findings.h"
#include "cli/listing.h"
#include "image/open.h"
#include "imagebuilder.h"
#include "tools/tapbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A failed read is reported but does not stop the test: gtest's ASSERT macros need a void
// function, so this uses EXPECT and still returns opened.disk. The name goes to ReadImage with the
// bytes; the tape test passes one ending in .tap.
image::Disk Read(const Bytes& bytes, const char* name = "games.trd") {
  image::Opened opened = image::ReadImage(bytes, name);
  EXPECT_TRUE(opened.Ok()) << opened.error.detail;
  return opened.disk;
}

// The low byte comes first: Letters('x', 't') is 0x78 | 0x74 << 8 = 0x7478. A 't' file keeps the
// rest of its extension in the start field this way.
uint16_t Letters(char low, char high) { return static_cast<uint16_t>(low | high << 8); }

// Five live files of every kind of name, and one deleted.
diskbuilder::Disk GamesDisk() {
  // The tests below depend on the order and lengths here. Files are laid out from track 1, sector
  // 0, 16 sectors to a track: boot takes 1 sector and screen 27, so readme lands on track 2,
  // sector 12.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("GAMES");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 200);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "readme", 't', Letters('x', 't'), 90);
  int gone = diskbuilder::AddFile(disk, "old", 'C', 32768, 300);
  // Deleting gives no space back. The two sectors of "old" stay taken, so "my game" starts at
  // track 2, sector 15, and the free count is 2544 - 36 = 2508.
  diskbuilder::DeleteFile(disk, gone);
  diskbuilder::AddFile(disk, "my game", 'C', 24576, 1000);
  // Bytes 0x01 and 0xE9 each become one displayed character but several UTF-8 bytes, which shows
  // whether the listing pads its columns by characters.
  diskbuilder::AddFile(disk, "a\x01\xE9z", '#', 0, 256);
  return disk;
}

struct NameCase {
  // Also the suffix of the generated test's name, so it must be unique among the cases and keep to
  // letters, digits and underscores, as gtest requires.
  const char* name;
  const char* bytes;  // 8 name bytes
  uint8_t type;
  uint16_t start;
  // The expected text in UTF-8, where control and high bytes appear as glyphs.
  const char* display;
};

// gtest finds this by argument-dependent lookup and prints the case's name in its messages in
// place of a dump of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class DisplayNames : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayNames, AreTheNameWithoutItsClosingBlanksAndTheType) {
  const NameCase& c = GetParam();
  // The explicit length of 8 keeps the zero bytes of the "zero" and "inzero" cases in the name; a
  // view made from the bare pointer would end at the first one.
  image::CatalogEntry entry = diskbuilder::MakeEntry(std::string_view(c.bytes, 8), c.type, c.start, 1, 1, 0, 1);
  EXPECT_EQ(cli::DisplayName(entry), c.display);
}

// For type 't', 0x7478 holds "xt" and gives ".txt", while 0x7458 holds an upper-case 'X', so the
// type letter stands alone. Closing zeros are dropped like blanks, but a zero inside a name shows
// as a blank. Byte 0x01 becomes a smiling face, 0x1B a left arrow, 0xE9 a theta and 0x7F a house,
// so an escape sequence in a name does not come out as one.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayNames,
                         testing::Values(NameCase{"plain", "boot    ", 'B', 10, "boot.B"},
                                         NameCase{"full", "LOADER12", 'C', 0, "LOADER12.C"},
                                         NameCase{"inner", "my game ", 'C', 0, "my game.C"},
                                         NameCase{"ext", "readme  ", 't', 0x7478, "readme.txt"},
                                         NameCase{"notext", "readme  ", 't', 0x7458, "readme.t"},
                                         NameCase{"deleted", "\x01oot    ", 'B', 0, "\xE2\x98\xBAoot.B"},
                                         NameCase{"control", "a\x1b[2J   ", 'C', 0, "a\xE2\x86\x90[2J.C"},
                                         NameCase{"high", "\xE9t\x7F     ", 'C', 0, "\xCE\x98t\xE2\x8C\x82.C"},
                                         NameCase{"zero", "ab\0\0    ", 'C', 0, "ab.C"},
                                         NameCase{"inzero", "a\0b     ", 'C', 0, "a b.C"},
                                         NameCase{"blank", "        ", ' ', 0, ". "}),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// Each byte that is not part of valid UTF-8 becomes its own U+FFFD (EF BF BD): the four malformed
// groups between the bars give 1, 2, 2 and 3 of them.
TEST(JsonStrings, TextKeepsUtf8AndEscapesTheRest) {
  EXPECT_EQ(cli::JsonText("a\"b\\c\n\t\x01\x7F"), "\"a\\\"b\\\\c\\n\\t\\u0001\\u007F\"");
  EXPECT_EQ(cli::JsonText("\xE2\x98\xBA \xCE\x98"), "\"\xE2\x98\xBA \xCE\x98\"");
  // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
  EXPECT_EQ(cli::JsonText("\x80|\xE2\x98|\xC0\xAF|\xED\xA0\x80"),
            "\"\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(JsonStrings, BytesAreOneCharacterEach) {
  const uint8_t bytes[] = {'b', 'o', ' ', '"', '\\', 0x00, 0x01, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(cli::JsonBytes(bytes), "\"bo \\\"\\\\\\u0000\\u0001\\u007F\\u0080\\u00FF\"");
}

TEST(Listing, TextHasAHeaderAndALinePerFile) {
  image::Disk disk = Read(diskbuilder::TrdBytes(GamesDisk()));
  // The header counts live files apart from deleted ones. The start of a 't' file prints as "-"
  // because the field holds letters. The last name is padded by its 6 characters, not its 9 bytes,
  // so its columns line up.
  EXPECT_EQ(cli::ListingText("games.trd", disk, false),
            "games.trd: TRD, label \"GAMES\", 5 files, 1 deleted, 2508 free sectors\n"
            "  boot.B       B    10   200   1   1  0\n"
            "  screen.C     C 16384  6912  27   1  1\n"
            "  readme.txt   t     -    90   1   2 12\n"
            "  my game.C    C 24576  1000   4   2 15\n"
            "  a\xE2\x98\xBA\xCE\x98z.#       #     0   256   1   3  3\n");
}

// For people: headings over the columns and the files listed added up
// (the fixture's lengths and sectors summed by hand).
TEST(Listing, PeopleGetHeadingsAndTotals) {
  image::Disk disk = Read(diskbuilder::TrdBytes(GamesDisk()));
  const std::string heading = "  Name         T Start Bytes Sec Trk Sc\n";
  EXPECT_EQ(cli::ListingText("games.trd", disk, false, true),
            "games.trd: TRD, label \"GAMES\", 5 files, 1 deleted, 2508 free sectors\n" + heading +
                "  boot.B       B    10   200   1   1  0\n"
                "  screen.C     C 16384  6912  27   1  1\n"
                "  readme.txt   t     -    90   1   2 12\n"
                "  my game.C    C 24576  1000   4   2 15\n"
                "  a\xE2\x98\xBA\xCE\x98z.#       #     0   256   1   3  3\n"
                "  Total: 5 files, 8458 bytes, 34 sectors\n");
  // The total follows the rows listed: with the deleted file it gains 300 bytes and 2 sectors,
  // from 8458 and 34 to 8758 and 36.
  std::string withDeleted = cli::ListingText("games.trd", disk, true, true);
  EXPECT_NE(withDeleted.find("  Total: 6 files, 8758 bytes, 36 sectors\n"), std::string::npos) << withDeleted;
  // An empty disk still gets the headings and a total of zeros, and the header leaves out the
  // deleted count when it is zero.
  EXPECT_EQ(
      cli::ListingText("x.trd", Read(diskbuilder::TrdBytes(diskbuilder::EmptyDisk("")), "x.trd"), false, true),
      "x.trd: TRD, label \"\", 0 files, 2544 free sectors\n" + heading + "  Total: 0 files, 0 bytes, 0 sectors\n");
}

// A tape for people too: headings over its columns and the files added up
// (a program of 20 bytes and a code file of 300, summed by hand).
TEST(Listing, PeopleGetATapesHeadingsAndTotals) {
  Bytes tape = diskbuilder::TapFile(0, "loader", Bytes(20, 0x0D), 10, 20);
  Bytes code = diskbuilder::TapFile(3, "code", Bytes(300, 0xC9), 32768, 32768);
  // A tape image is its files' blocks end to end, so appending the second file's bytes makes one
  // tape of two files.
  tape.insert(tape.end(), code.begin(), code.end());
  std::string text = cli::ListingText("game.tap", Read(tape, "game.tap"), false, true);
  std::vector<std::string> lines;
  // Splits at each newline. Text after the last newline would not be collected, so the count below
  // covers complete lines.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  // Fatal, because the checks below index up to lines[4]: the header, the headings, two files and
  // the total.
  ASSERT_EQ(lines.size(), 5u) << text;
  EXPECT_EQ(lines[0], "game.tap: TAP, 2 files");
  EXPECT_EQ(lines[1], "  Name         Type                 Start Bytes  Blocks");
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // later columns open.
  EXPECT_EQ(lines[2].rfind("  loader.B     Program", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("  code.C       Bytes", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "  Total: 2 files, 320 bytes");
  // Into a pipe the lines scripts read stay as they were.
  EXPECT_EQ(cli::ListingText("game.tap", Read(tape, "game.tap"), false, false).find("Total"), std::string::npos);
}

// Every key the JSON has, files' and warnings' too, is a field the man
// page's JSON FIELDS describe.
TEST(Listing, TheManPageDescribesEveryJsonField) {
  std::ifstream in(TROVIK_SOURCE_DIR "/man/trovik.1");
  std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t begin = manual.find(".SS JSON FIELDS\n");
  // Must stop the test here: substr throws if begin is npos. A manual that cannot be opened reads
  // as empty and ends here too.
  ASSERT_NE(begin, std::string::npos);
  // The section runs to the next .SS heading. Without one, the count is larger than the text left
  // and substr takes everything to the end.
  std::string fields = manual.substr(begin, manual.find("\n.SS ", begin + 1) - begin);
  diskbuilder::Disk built = diskbuilder::EmptyDisk("KEYS");
  diskbuilder::AddFile(built, "boot", 'B', 10, 200);
  image::Disk disk = Read(diskbuilder::TrdBytes(built));
  // Keys that appear only in some listings have to be provoked: a warning with an offset brings
  // "text" and "offset", and the 0xFF in the path below brings "pathBytes".
  disk.warnings.push_back(image::Warning{"a warning", 12});
  std::string json = cli::ListingJson("bad\xFF.trd", disk, true);
  std::set<std::string> keys;
  // A quote followed by a colon closes a key, and the nearest quote before it opens the key. The
  // set folds keys that repeat from object to object. This relies on the fixture having no string
  // value that contains that pair of characters.
  for (std::size_t at = json.find("\":"); at != std::string::npos; at = json.find("\":", at + 1)) {
    std::size_t open = json.rfind('"', at - 1);
    keys.insert(json.substr(open + 1, at - open - 1));
  }
  // Guards the loop below, which would pass without checking anything if the scan found no keys.
  EXPECT_GE(keys.size(), 25u) << json;
  for (const std::string& key : keys) {
    // The forms in which the man page's bold macros can name a key. Each pattern includes what
    // follows the key, so "sector" is not taken as described by a line about "sectors".
    bool described = fields.find(".B " + key + "\n") != std::string::npos ||
                     fields.find(".BR " + key + " ") != std::string::npos ||
                     fields.find(".BR " + key + ",") != std::string::npos ||
                     fields.find(", \" " + key + "\n") != std::string::npos ||
                     fields.find(".BR " + key + " \"") != std::string::npos;
    EXPECT_TRUE(described) << key;
  }
  // In the JSON fileCount includes deleted files: the test of the whole object below has 2 for one
  // live and one deleted file. The text header counts live files only.
  EXPECT_NE(fields.find("deleted files included"), std::string::npos) << "fileCount's difference from files";
}

TEST(Listing, DeletedFilesOnlyWhenAsked) {
  image::Disk disk = Read(diskbuilder::TrdBytes(GamesDisk()));
  std::string text = cli::ListingText("games.trd", disk, true);
  // Deletion replaced the first name byte with 0x01, so "old" shows as a smiling face and "ld".
  // Its place, track 2, sector 13, is the gap between readme and "my game".
  EXPECT_NE(text.find("  \xE2\x98\xBAld.C        C 32768   300   2   2 13  deleted\n"), std::string::npos) << text;
  EXPECT_EQ(cli::ListingText("x.trd", Read(diskbuilder::TrdBytes(diskbuilder::EmptyDisk("")), "x.trd"), true),
            "x.trd: TRD, label \"\", 0 files, 2544 free sectors\n");
}

TEST(Listing, JsonIsOneLineWithEveryField) {
  diskbuilder::Disk built = diskbuilder::EmptyDisk("A\"B");
  diskbuilder::AddFile(built, "boot", 'B', 10, 200);
  int gone = diskbuilder::AddFile(built, "x\xE9", 'C', 32768, 300);
  diskbuilder::DeleteFile(built, gone);
  // The image is cut to 8 * 4096 = 32768 bytes. "size" reports that length, while the geometry
  // stays 80 by 2 and the cut alone adds no warning.
  image::Disk disk = Read(diskbuilder::TrdBytes(built, 8 * 4096), "d\xC3\xA9.trd");
  // "label" and "name" keep their padding and raw byte values, while "labelText" and "display" are
  // the trimmed forms for reading. The files take 1 + 2 sectors, so 2541 are free, starting at
  // track 1, sector 3.
  EXPECT_EQ(cli::ListingJson("d\xC3\xA9.trd", disk, true),
            "{\"path\":\"d\xC3\xA9.trd\",\"format\":\"TRD\",\"size\":32768,\"cylinders\":80,\"heads\":2,"
            "\"label\":\"A\\\"B        \",\"labelText\":\"A\\\"B\",\"diskType\":22,\"fileCount\":2,"
            "\"deletedCount\":1,\"freeSectors\":2541,\"firstFreeTrack\":1,\"firstFreeSector\":3,\"warnings\":[],"
            "\"files\":[{\"number\":1,\"name\":\"boot    \",\"display\":\"boot.B\",\"type\":\"B\",\"start\":10,"
            "\"length\":200,\"sectors\":1,\"track\":1,\"sector\":0,\"deleted\":false},"
            "{\"number\":2,\"name\":\"\\u0001\\u00E9      \",\"display\":\"\xE2\x98\xBA\xCE\x98.C\",\"type\":\"C\","
            "\"start\":32768,\"length\":300,\"sectors\":2,\"track\":1,\"sector\":1,\"deleted\":true}]}\n");
}

TEST(Listing, JsonCarriesTheContainersWarnings) {
  image::Disk disk = Read(diskbuilder::TrdBytes(diskbuilder::EmptyDisk("W")));
  disk.warnings.push_back(image::Warning{"the sum is 0x0001, the bytes sum to 0x0002", 1234});
  // An offset of -1 means the warning has no place in the image, and the key is then left out of
  // its object.
  disk.warnings.push_back(image::Warning{"3 sectors are missing", -1});
  std::string json = cli::ListingJson("w.trd", disk, false);
  EXPECT_NE(json.find("\"warnings\":[{\"text\":\"the sum is 0x0001, the bytes sum to 0x0002\",\"offset\":1234},"
                      "{\"text\":\"3 sectors are missing\"}]"),
            std::string::npos)
      << json;
}

TEST(Listing, ExtfsLinesNameTheFilesAsExtractWritesThem) {
  diskbuilder::Disk built = diskbuilder::EmptyDisk("MC");
  diskbuilder::AddFile(built, "boot", 'B', 10, 200);
  // Differs from "boot" only in case, yet the second file gets "~2": names are told apart without
  // regard to case.
  diskbuilder::AddFile(built, "BOOT", 'B', 10, 300);
  diskbuilder::AddFile(built, "empty", 'C', 0, 0, {}, 0);
  int gone = diskbuilder::AddFile(built, "gone", 'C', 0, 100);
  diskbuilder::DeleteFile(built, gone);
  // The image ends 20 bytes into the second sector of the second file.
  image::Disk disk = Read(diskbuilder::TrdBytes(built, 4096 + 256 * 2 + 20));
  // File data starts at 4096 and BOOT at 4352, so the image holds 4628 - 4352 = 276 of its 300
  // bytes, and that is the size listed. A hobeta file is a 17-byte header plus whole sectors as
  // far as the image has them: 17 + 256 = 273 for boot, 17 + 276 = 293 for BOOT. The deleted file
  // is not listed.
  EXPECT_EQ(cli::ExtfsListing(disk),
            "-r--r--r-- 1 0 0 200 01-01-1980 00:00 boot____.B\n"
            "-r--r--r-- 1 0 0 276 01-01-1980 00:00 BOOT____~2.B\n"
            "-r--r--r-- 1 0 0 0 01-01-1980 00:00 empty___.C\n"
            "dr-xr-xr-x 1 0 0 0 01-01-1980 00:00 hobeta\n"
            "-r--r--r-- 1 0 0 273 01-01-1980 00:00 hobeta/boot____.$B\n"
            "-r--r--r-- 1 0 0 293 01-01-1980 00:00 hobeta/BOOT____~2.$B\n"
            "-r--r--r-- 1 0 0 17 01-01-1980 00:00 hobeta/empty___.$C\n");
  // With the image's bits and time (2026-12-24 18:30:00 UTC).
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the new TZ, so that the expected 18:30 does not depend on the
  // machine's zone. The setting stays in place for tests run later in the same process.
  tzset();
  // The mode is octal: 0604 gives rw----r--. The directory gets an execute bit wherever there is a
  // read bit, hence rwx---r-x.
  EXPECT_EQ(cli::ExtfsListing(disk, cli::ExtfsStamp{0604, 1798137000}),
            "-rw----r-- 1 0 0 200 12-24-2026 18:30 boot____.B\n"
            "-rw----r-- 1 0 0 276 12-24-2026 18:30 BOOT____~2.B\n"
            "-rw----r-- 1 0 0 0 12-24-2026 18:30 empty___.C\n"
            "drwx---r-x 1 0 0 0 12-24-2026 18:30 hobeta\n"
            "-rw----r-- 1 0 0 273 12-24-2026 18:30 hobeta/boot____.$B\n"
            "-rw----r-- 1 0 0 293 12-24-2026 18:30 hobeta/BOOT____~2.$B\n"
            "-rw----r-- 1 0 0 17 12-24-2026 18:30 hobeta/empty___.$C\n");
}

// A path given on the command line reaches the terminal as text: its
// control bytes escaped in every line that names it.
TEST(Listing, APathsControlBytesAreShownEscaped) {
  image::Disk disk = Read(diskbuilder::TrdBytes(diskbuilder::EmptyDisk("T")));
  // The literal is split because a hex escape takes in every hex digit that follows: "\x9B2" would
  // be read as one escape. C2 9B is the UTF-8 form of the control character U+009B, so escaping
  // bytes below 0x20 alone would let it through.
  const std::string path =
      "a\x1b]0;b\x07\xC2\x9B"
      "2J.trd";
  const std::string shown = "a\\x1B]0;b\\x07\\xC2\\x9B2J.trd";
  EXPECT_EQ(cli::ListingText(path, disk, false), shown + ": TRD, label \"T\", 0 files, 2544 free sectors\n");
  image::Error error{image::Problem::CannotOpen, "No such file or directory", -1, 2};
  EXPECT_EQ(cli::ImageErrorLine(path, error), "trovik: " + shown + ": No such file or directory\n");
  EXPECT_EQ(cli::CheckSummaryLine(path, {}), shown + ": no findings\n");
  cli::Finding finding{cli::Severity::Note, "a note"};
  EXPECT_EQ(cli::FindingLine(path, finding), shown + ": note: a note\n");
  EXPECT_EQ(cli::CheckSummaryLine(path, {finding}), shown + ": 1 finding: 1 note\n");
}

// JSON text cannot hold bytes that are not UTF-8: such a path comes with
// its bytes as well, one character each as a name's, and nothing is lost.
TEST(Listing, JsonKeepsAPathThatIsNotUtf8) {
  image::Disk disk = Read(diskbuilder::TrdBytes(diskbuilder::EmptyDisk("T")));
  std::string json = cli::ListingJson("\xFF\x9B/d\xC3\xA9.trd", disk, false);
  // In "path" the two stray bytes are each replaced by U+FFFD and can no longer be told apart.
  // "pathBytes" follows it and spells out the whole path by bytes, so even the valid C3 A9 appears
  // there as two characters.
  EXPECT_EQ(json.rfind("{\"path\":\"\xEF\xBF\xBD\xEF\xBF\xBD/d\xC3\xA9.trd\","
                       "\"pathBytes\":\"\\u00FF\\u009B/d\\u00C3\\u00A9.trd\",\"format\":\"TRD\",",
                       0),
            0u)
      << json;
  // A path that is valid UTF-8, accents included, gets no second key.
  EXPECT_EQ(cli::ListingJson("d\xC3\xA9.trd", disk, false).find("pathBytes"), std::string::npos);
}

TEST(Listing, AnErrorNamesThePathAndTheReason) {
  image::Error error{image::Problem::CannotOpen, "No such file or directory", -1, 2};
  // The line is built from the path and the detail text; the error's two numbers do not appear in
  // it.
  EXPECT_EQ(cli::ImageErrorLine("x/y.trd", error), "trovik: x/y.trd: No such file or directory\n");
}

}  // namespace
