// Real programs, listed here and by an independent lister: every BASIC file
// of the shared images (TRD, SCL and Hobeta files) is wrapped in a TAP and
// given to listbasic (fuse-emulator-utils); its lines must be ours, line for
// line. Where the two differ by choice, ours are brought to listbasic's form
// first: listbasic writes a backslash as \\, the block graphics and the
// user-defined graphics as zmakebas escapes (\:' and \a), the pound sign as
// ` and the copyright sign as \*; it leaves out control codes, their
// operands and hidden numbers, which we show (and it pads line numbers to
// five places, we to four). Two of its readings are not the Spectrum's and
// are counted, not compared: at the start of a statement it reads 0x0C and
// 0x7B..0x7F as the Timex keywords DELETE, ON ERR, STICK, SOUND, FREE and
// RESET; and it reads a line on past the end of the program where we stop.
// Then the variables of the one image with a real variables area are
// compared with the decoding kept beside it in the images' folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "basicbuilder.h"
#include "imagebuilder.h"
#include "run.h"
#include "views/basic.h"
#include "views/lines.h"

namespace {

using basicbuilder::Bytes;
using Strings = std::vector<std::string>;

const std::string folder = TROVIK_SHARED_IMAGES;

struct BasicFile {
  std::string image;
  std::string name;   // the 8 characters of its header
  std::string where;  // both, for the messages
  Bytes bytes;
  uint16_t start;   // program and variables
  uint16_t length;  // program
};

unsigned Word(const Bytes& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  from = std::min(from, bytes.size());
  count = std::min(count, bytes.size() - from);
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Catalog header fields shared by the three forms: name 8, type, start, length.
BasicFile FileOf(const std::string& image, const Bytes& header, std::size_t at, Bytes data) {
  std::string name(header.begin() + static_cast<std::ptrdiff_t>(at),
                   header.begin() + static_cast<std::ptrdiff_t>(at + 8));
  return {image,
          name,
          image + " '" + name + "'",
          std::move(data),
          static_cast<uint16_t>(Word(header, at + 9)),
          static_cast<uint16_t>(Word(header, at + 11))};
}

// The BASIC files of an image: a TRD (catalog of 16-byte entries in sectors
// 0..7, data at (track * 16 + sector) * 256), an SCL ("SINCLAIR", a count,
// 14-byte headers, the files' sectors in order) or a Hobeta file (17-byte
// header, then the body).
std::vector<BasicFile> BasicFilesOf(const std::string& name, const Bytes& image) {
  std::vector<BasicFile> files;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&](const std::string& tail) {
    return lower.size() > tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith(".trd") && image.size() >= 2048) {
    for (std::size_t at = 0; at < 2048 && image[at] != 0; at += 16) {
      if (image[at] == 1 || image[at + 8] != 'B') continue;
      std::size_t position = (image[at + 15] * 16u + image[at + 14]) * 256u;
      files.push_back(FileOf(name, image, at, Slice(image, position, image[at + 13] * 256u)));
    }
  } else if (endsWith(".scl") && image.size() >= 9 && std::string(image.begin(), image.begin() + 8) == "SINCLAIR") {
    std::size_t count = image[8];
    std::size_t data = 9 + 14 * count;
    for (std::size_t k = 0; k < count && 9 + 14 * (k + 1) <= image.size(); ++k) {
      std::size_t at = 9 + 14 * k;
      std::size_t size = image[at + 13] * 256u;
      if (image[at] != 1 && image[at + 8] == 'B') files.push_back(FileOf(name, image, at, Slice(image, data, size)));
      data += size;
    }
  } else if (lower.find(".$b") != std::string::npos && image.size() >= 17) {
    files.push_back(FileOf(name, image, 0, Slice(image, 17, image.size() - 17)));
  }
  return files;
}

std::vector<std::string> ImageNames() {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing)) names.push_back(entry->d_name);
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<BasicFile> AllBasicFiles() {
  std::vector<BasicFile> files;
  for (const std::string& name : ImageNames()) {
    std::vector<BasicFile> found = BasicFilesOf(name, diskbuilder::ReadFileBytes(folder + "/" + name));
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

struct ListerRun {
  Strings lines;
  bool whole;  // ended by itself, its last line complete
};

ListerRun Listbasic(const Bytes& tap) {
  char path[] = "/tmp/trovik-listbasic-XXXXXX";
  int descriptor = mkstemp(path);
  if (descriptor < 0) return {{}, false};
  bool written = write(descriptor, tap.data(), tap.size()) == static_cast<ssize_t>(tap.size());
  close(descriptor);
  std::string output;
  int status = -1;
  if (written) {
    FILE* pipe = popen(("listbasic " + std::string(path) + " 2>/dev/null").c_str(), "r");
    if (pipe != nullptr) {
      char buffer[4096];
      std::size_t got;
      while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
      status = pclose(pipe);
    }
  }
  unlink(path);
  ListerRun run{{}, status == 0 && (output.empty() || output.back() == '\n')};
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    run.lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return run;
}

std::string LeftTrimmed(const std::string& text) {
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// listbasic's escapes read back into our glyphs.
views::Line FromListbasic(const std::string& text) {
  views::Line line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '`') {
      line += U'\u00A3';
    } else if (c != '\\' || i + 1 >= text.size()) {
      line += static_cast<char32_t>(static_cast<unsigned char>(c));
    } else if (text[i + 1] == '\\') {
      line += U"\\\\";  // the view too writes a backslash as zmakebas reads it
      ++i;
    } else if (text[i + 1] == '*') {
      line += U'\u00A9';
      ++i;
    } else if (text[i + 1] >= 'a' && text[i + 1] <= 'u') {
      line += static_cast<char32_t>(U'\u24B6' + (text[i + 1] - 'a'));
      ++i;
    } else if (i + 2 < text.size()) {
      // Left column then right column, each blank, top (') bottom (.) or both (:).
      auto column = [](char mark) { return mark == ':' ? 3 : mark == '\'' ? 1 : mark == '.' ? 2 : 0; };
      int left = column(text[i + 1]);
      int right = column(text[i + 2]);
      int bits = (right & 1) | (left & 1) << 1 | (right & 2) << 1 | (left & 2) << 2;
      static const char32_t blocks[16] = {U'\u00A0', U'\u259D', U'\u2598', U'\u2580', U'\u2597', U'\u2590',
                                          U'\u259A', U'\u259C', U'\u2596', U'\u259E', U'\u258C', U'\u259B',
                                          U'\u2584', U'\u259F', U'\u2599', U'\u2588'};
      line += blocks[bits];
      i += 2;
    }
  }
  return line;
}

// Our line without what listbasic leaves out: the asides between guillemets
// and the glyphs of control bytes.
views::Line WithoutControls(const views::Line& line) {
  views::Line kept;
  bool aside = false;
  for (char32_t c : line) {
    if (c == U'\u00AB') aside = true;
    bool control = false;
    for (int code = 0; code < 0x20; ++code) control = control || c == views::ByteGlyph(static_cast<uint8_t>(code));
    if (!aside && !control) kept += c;
    if (c == U'\u00BB') aside = false;
  }
  return kept;
}

bool HasTimexWord(const std::string& text) {
  for (const char* word : {" DELETE ", " ON ERR ", " STICK ", " SOUND ", " FREE ", " RESET "}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

TEST(ListBasicOnRealPrograms, AgreesWithListbasic) {
  if (!testsupport::HaveTool("listbasic")) GTEST_SKIP() << "listbasic (Debian fuse-emulator-utils) is not installed";
  std::vector<BasicFile> files = AllBasicFiles();
  if (files.empty()) GTEST_SKIP() << "no BASIC files in " << folder;
  int compared = 0;
  int timex = 0;
  for (const BasicFile& file : files) {
    views::BasicListing listing = views::ListBasic(file.bytes, file.length, file.start);
    Bytes program = Slice(file.bytes, 0, file.length);
    ListerRun theirs = Listbasic(basicbuilder::ProgramTap(program, static_cast<uint16_t>(program.size())));
    std::size_t ours = listing.programLineCount;
    bool lastCut = std::any_of(listing.notes.begin(), listing.notes.end(), [](const std::string& note) {
      return note.rfind("line ", 0) == 0 && note.find(" is cut off") != std::string::npos;
    });
    if (lastCut && ours > 0) --ours;
    std::size_t count =
        theirs.whole ? theirs.lines.size() : theirs.lines.size() - std::min<std::size_t>(1, theirs.lines.size());
    if (theirs.whole && !lastCut) {
      EXPECT_EQ(count, ours) << file.where;
    }
    count = std::min(count, ours);
    for (std::size_t i = 0; i < count; ++i) {
      std::string mine = views::Utf8(WithoutControls(listing.lines[i]));
      std::string expected = views::Utf8(FromListbasic(theirs.lines[i]));
      if (LeftTrimmed(mine) != LeftTrimmed(expected) && HasTimexWord(expected)) {
        ++timex;
        continue;
      }
      EXPECT_EQ(LeftTrimmed(mine), LeftTrimmed(expected)) << file.where << " line " << i;
      ++compared;
    }
  }
  std::printf("%d lines of %zu programs agree; %d differ by listbasic's Timex keywords\n", compared, files.size(),
              timex);
  EXPECT_GT(compared, 100);
}

// Every keyword once between letters, once behind a space, twice in a row
// and once between quotes, so that listbasic checks the spacing of each (our
// marks between guillemets left out, as above).
TEST(ListBasicOnBuiltPrograms, SpacesEveryKeywordAsListbasicDoes) {
  if (!testsupport::HaveTool("listbasic")) GTEST_SKIP() << "listbasic (Debian fuse-emulator-utils) is not installed";
  Bytes program;
  for (int token = 0xA3; token <= 0xFF; ++token) {
    uint8_t t = static_cast<uint8_t>(token);
    Bytes line = basicbuilder::ProgramLine(static_cast<uint16_t>(token), {'a', t, 'b', ' ', t, t, '"', t, '"', t});
    program.insert(program.end(), line.begin(), line.end());
  }
  views::BasicListing listing =
      views::ListBasic(program, static_cast<uint16_t>(program.size()), static_cast<uint16_t>(program.size()));
  ListerRun theirs = Listbasic(basicbuilder::ProgramTap(program, static_cast<uint16_t>(program.size())));
  ASSERT_TRUE(theirs.whole);
  ASSERT_EQ(theirs.lines.size(), listing.lines.size());
  for (std::size_t i = 0; i < listing.lines.size(); ++i) {
    // The marks the listing adds for the tokeniser (a token in a string, the
    // bytes of a line the text cannot give back) are ours alone.
    EXPECT_EQ(LeftTrimmed(views::Utf8(WithoutControls(listing.lines[i]))),
              LeftTrimmed(views::Utf8(FromListbasic(theirs.lines[i]))));
  }
  EXPECT_TRUE(listing.notes.empty());
}

// The variables as the decoding beside the images gives them ("    o = 40061
// (numeric, ...)", "    a$ = 'N'   (string, 1 bytes)", "    i = 62  FOR
// control: limit 61 step 1, loop line 56 statement 2"), in our form; empty
// when the file has no such section or a line of it is of another form.
Strings KeptVariables(const BasicFile& file) {
  std::ifstream text(folder + "/" + file.image + ".basic.txt");
  std::string line;
  bool inEntry = false;
  bool inVariables = false;
  Strings variables;
  while (std::getline(text, line)) {
    if (line.rfind("entry '", 0) == 0) inEntry = line.rfind("entry '" + file.name + "' type B", 0) == 0;
    if (!inEntry) continue;
    if (line.rfind("--- variables area", 0) == 0) {
      inVariables = true;
    } else if (inVariables && line.empty()) {
      break;
    } else if (inVariables && line.rfind("    ", 0) == 0 && line.find(" = ") != std::string::npos) {
      std::size_t equals = line.find(" = ");
      std::string name = line.substr(4, equals - 4);
      std::string rest = line.substr(equals + 3);
      std::size_t loop = rest.find("  FOR control: ");
      std::size_t kind = rest.find("   (");
      char limit[64], step[64];
      int loopLine = 0, statement = 0;
      if (loop != std::string::npos &&
          std::sscanf(rest.c_str() + loop, "  FOR control: limit %63s step %63[^,], loop line %d statement %d", limit,
                      step, &loopLine, &statement) == 4) {
        variables.push_back(name + " = " + rest.substr(0, loop) + " (FOR loop: TO " + limit + " STEP " + step +
                            ", line " + std::to_string(loopLine) + " statement " + std::to_string(statement) + ")");
        continue;
      }
      if (kind == std::string::npos) return {};
      std::string value = rest.substr(0, kind);
      if (rest.compare(kind, 11, "   (string,") == 0 && value.size() >= 2 && value.front() == '\'' &&
          value.back() == '\'') {
        value = "\"" + value.substr(1, value.size() - 2) + "\"";
      }
      variables.push_back(name + " = " + value);
    } else if (inVariables) {
      return {};
    }
  }
  return variables;
}

TEST(ListBasicOnRealPrograms, DecodesVariablesAsTheKeptDecodingDoes) {
  std::vector<BasicFile> files = AllBasicFiles();
  if (files.empty()) GTEST_SKIP() << "no BASIC files in " << folder;
  int compared = 0;
  for (const BasicFile& file : files) {
    Strings expected = KeptVariables(file);
    if (expected.empty()) continue;
    views::BasicListing listing = views::ListBasic(file.bytes, file.length, file.start);
    Strings ours;
    bool inVariables = false;
    for (const views::Line& line : listing.lines) {
      std::string text = views::Utf8(line);
      if (inVariables) ours.push_back(text);
      inVariables = inVariables || text == "Variables:";
    }
    ASSERT_EQ(ours.size(), expected.size()) << file.where;
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], expected[i]) << file.where;
    compared += static_cast<int>(ours.size());
  }
  if (compared == 0) GTEST_SKIP() << "no variables decoding beside the images in " << folder;
  std::printf("%d variables agree with the decoding kept beside the images\n", compared);
}

}  // namespace
