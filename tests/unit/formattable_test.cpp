// The table of formats: which format a name and the leading bytes make, and
// the formats every message lists, read back from the message itself and
// compared with the table's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "image/format.h"
#include "image/formattable.h"
#include "image/open.h"
#include "headless.h"
#include "run.h"
#include "tools/diskbuilder.h"
#include "tools/sclbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using image::Format;
using Names = std::set<std::string>;

diskbuilder::Disk TwoFiles() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("TABLE", 160);
  diskbuilder::AddFile(disk, "boot", 'B', 100, 200);
  diskbuilder::AddFile(disk, "long", 'C', 32768, 3000);
  return disk;
}

// An SCL whose bytes 0x800-0x8FF (inside its second file) are a sound
// TR-DOS disk information sector: both content tests pass.
Bytes SclThatPassesForTrd() {
  Bytes scl = diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(TwoFiles()));
  constexpr std::size_t info = 0x800;
  scl[info + 0xE3] = 0x16;  // 80 tracks, two sides
  scl[info + 0xE4] = 2;     // files
  scl[info + 0xE5] = 0x00;  // free sectors, a word
  scl[info + 0xE6] = 0x05;
  scl[info + 0xE7] = 0x10;  // TR-DOS's own byte
  return scl;
}

TEST(FormatTable, ExtensionsNameFormatsInAnyCaseCutToFourCharacters) {
  struct Case {
    const char* name;
    std::optional<Format> format;
  };
  const Case cases[] = {
      {"game.trd", Format::Trd},       {"GAME.TRD", Format::Trd},  {"game.trdx", Format::Trd},
      {"dir.x/game.Scl", Format::Scl}, {"a.fdi", Format::Fdi},     {"a.TD0", Format::Td0},
      {"a.udi", Format::Udi},          {"a.tap", Format::Tap},     {"boot.$B", Format::Hobeta},
      {"boot.$", std::nullopt},        {"boot.$bb", std::nullopt}, {"game", std::nullopt},
      {"dir.trd/game", std::nullopt},  {"game.zip", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(image::FormatFromExtension(c.name), c.format) << c.name;
}

TEST(FormatTable, TheNameWinsWhenTwoContentTestsPassElseTrd) {
  Bytes trd = diskbuilder::TrdBytes(TwoFiles());
  Bytes scl = diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(TwoFiles()));
  Bytes both = SclThatPassesForTrd();
  struct Case {
    const char* what;
    const Bytes& bytes;
    std::optional<Format> named;
    std::optional<Format> format;
  };
  const Case cases[] = {
      {"a TRD without a name", trd, std::nullopt, Format::Trd},
      {"an SCL without a name", scl, std::nullopt, Format::Scl},
      {"both without a name", both, std::nullopt, Format::Trd},
      {"both named SCL", both, Format::Scl, Format::Scl},
      {"both named TRD", both, Format::Trd, Format::Trd},
      // A signature is sure: an SCL named TRD is an SCL (and refused).
      {"an SCL named TRD", scl, Format::Trd, Format::Scl},
      // A disk information sector is not: a TRD named SCL stays as named.
      {"a TRD named SCL", trd, Format::Scl, Format::Scl},
      {"zeros without a name", Bytes(4096, 0), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(image::FormatOf(c.named, c.bytes), c.format) << c.what;
  EXPECT_EQ(image::ReadImage(both, "both.scl").disk.format, Format::Scl);
  EXPECT_EQ(image::ReadImage(both, "both").disk.format, Format::Trd);
  EXPECT_EQ(image::ReadImage(scl, "disk.trd").error.detail, "the name says TRD but the content is an SCL archive");
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The extensions a message names: ".trd", and ".$" for ".$ and a letter" or
// ".$B, .$C".
Names ExtensionsIn(const std::string& text) {
  Names found;
  for (std::size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at + 1)) {
    std::string rest = text.substr(at + 1, 4);
    if (!rest.empty() && rest[0] == '$') {
      found.insert(".$");
    } else if (rest.size() >= 3 && IsLower(rest[0]) && (IsLower(rest[1]) || IsDigit(rest[1])) &&
               (IsLower(rest[2]) || IsDigit(rest[2])) &&
               (rest.size() == 3 || !(IsLower(rest[3]) || IsDigit(rest[3])))) {
      found.insert("." + rest.substr(0, 3));
    }
  }
  return found;
}

// The formats a message names: words of three capitals or digits beginning
// with a capital (TRD, TD0), and Hobeta; TR-DOS, the disk's system, is one
// word and no format.
Names NamesIn(const std::string& text) {
  Names found;
  std::string word;
  auto end = [&] {
    bool capitals = word.size() == 3 && IsUpper(word[0]) &&
                    std::all_of(word.begin(), word.end(), [](char c) { return IsUpper(c) || IsDigit(c); });
    if (capitals || word == "Hobeta") found.insert(word);
    word.clear();
  };
  for (char c : text) {
    if (IsUpper(c) || IsLower(c) || IsDigit(c) || c == '-') {
      word += c;
    } else {
      end();
    }
  }
  end();
  return found;
}

bool Listed(const image::FormatRow& row, image::Listed listed) {
  return listed == image::Listed::Read || (listed == image::Listed::Written && row.write != nullptr) ||
         (listed == image::Listed::WrittenInPlace && row.rewrite != nullptr);
}

Names TableExtensions(image::Listed listed) {
  Names names;
  for (const image::FormatRow& row : image::FormatTable()) {
    if (!Listed(row, listed)) continue;
    for (std::string_view pattern : row.extensions) {
      if (pattern.empty()) continue;
      std::string shown(pattern.substr(0, pattern.find('?')));
      names.insert(shown);
    }
  }
  return names;
}

Names TableNames(image::Listed listed) {
  Names names;
  for (const image::FormatRow& row : image::FormatTable()) {
    if (Listed(row, listed)) names.insert(std::string(row.name));
  }
  return names;
}

// The sentence of text that holds words.
// From words on (as the format named before them is not one listed).
std::string SentenceWith(const std::string& text, const std::string& words) {
  std::size_t at = text.find(words);
  if (at == std::string::npos) return "";
  std::size_t end = text.find(". ", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string LineWith(const std::string& text, const std::string& words) {
  std::size_t at = text.find(words);
  if (at == std::string::npos) return "";
  std::size_t start = text.rfind('\n', at);
  std::size_t end = text.find('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(FormatTable, EveryMessageNamesTheFormatsOfTheTable) {
  const std::string dir = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/in.trd", diskbuilder::TrdBytes(TwoFiles()));
  std::string help = testsupport::RunProgram({"--help"}).out;
  std::string shape;
  for (char c : help) shape += c == '\n' ? ' ' : c;
  struct Case {
    std::string where;
    std::string text;
    image::Listed listed;
    bool extensions;  // else names
  };
  const Case cases[] = {
      {"a name of no format (the viewer)", image::OpenImage("x.bin").error.detail, image::Listed::Read, true},
      {"neither name nor content", image::NoImageError().error.detail, image::Listed::Read, true},
      {"convert to a name of no format",
       SentenceWith(testsupport::RunProgram({"convert", "in.trd", "out.bin"}, dir).err, "("), image::Listed::Written,
       true},
      {"convert --help", LineWith(testsupport::RunProgram({"convert", "--help"}).out, "the image to write"),
       image::Listed::Written, true},
      {"new of a name of no format", SentenceWith(testsupport::RunProgram({"new", "x.bin"}, dir).err, "("),
       image::Listed::WrittenInPlace, true},
      {"new --help", LineWith(testsupport::RunProgram({"new", "--help"}).out, "the image to make"),
       image::Listed::WrittenInPlace, true},
      {"a format not written in place", SentenceWith(image::NotWrittenInPlace(Format::Td0), "convert makes"),
       image::Listed::WrittenInPlace, false},
      {"--help: what Trovik reads", SentenceWith(shape, "Trovik reads"), image::Listed::Read, false},
      {"--help: what is changed", SentenceWith(shape, "make or change"), image::Listed::WrittenInPlace, false},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.text.empty()) << c.where;
    if (c.extensions) {
      EXPECT_EQ(ExtensionsIn(c.text), TableExtensions(c.listed)) << c.where << ": " << c.text;
    } else {
      EXPECT_EQ(NamesIn(c.text), TableNames(c.listed)) << c.where << ": " << c.text;
    }
  }
}

}  // namespace
