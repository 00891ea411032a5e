// Every BASIC program of the shared images and of the demo image the tests
// build, listed as view --as basic lists it and tokenised again, gives its
// own bytes back: the listing shows, between guillemets, every byte the
// Spectrum's own listing would hide.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "imagebuilder.h"
#include "image/catalogfile.h"
#include "image/open.h"
#include "sharedimages.h"
#include "views/basic.h"
#include "views/basictokeniser.h"
#include "views/lines.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Program {
  std::string where;
  Bytes bytes;   // the program without its variables
  Bytes listed;  // as the file holds it, for the listing
  uint16_t start = 0;
  uint16_t length = 0;
};

std::vector<Program> ProgramsOf(const std::string& path, const std::string& name) {
  std::vector<Program> programs;
  Bytes bytes = diskbuilder::ReadFileBytes(path);
  image::Opened opened = image::ReadImage(bytes, name);
  if (!opened.Ok()) return programs;
  for (const image::CatalogEntry& entry : opened.disk.catalog) {
    if (image::IsCatalogEnd(entry)) break;
    if (image::IsDeleted(entry) || entry.type != 'B') continue;
    image::HeldFile held = image::FileBytes(opened.disk, entry, image::FileMode::Raw);
    Program program;
    program.where = name + " '" + std::string(reinterpret_cast<const char*>(entry.name), 8) + "'";
    program.listed.assign(held.bytes.begin(), held.bytes.end());
    program.start = entry.start;
    program.length = entry.length;
    program.bytes.assign(held.bytes.begin(),
                         held.bytes.begin() + std::min<std::size_t>(entry.length, held.bytes.size()));
    programs.push_back(std::move(program));
  }
  return programs;
}

// The program's lines as the listing shows them, one text.
std::string ListedText(const Program& program) {
  views::BasicListing listing = views::ListBasic(program.listed, program.length, program.start);
  std::string text;
  for (std::size_t i = 0; i < listing.programLineCount; ++i) text += views::Utf8(listing.lines[i]) + "\n";
  return text;
}

// The whole lines at the program's start, up to one the program holds in
// part or a line number above 16383, which ends a program on the Spectrum.
std::size_t WholeLines(const Bytes& program) {
  std::size_t at = 0;
  while (at + 4 <= program.size() && (program[at] << 8 | program[at + 1]) <= 16383 &&
         at + 4 + (program[at + 2] | program[at + 3] << 8) <= program.size()) {
    at += 4 + (program[at + 2] | program[at + 3] << 8);
  }
  return at;
}

struct Tally {
  int programs = 0;
  int lines = 0;
  int byBytes = 0;   // lines the listing gives as «bytes: ...»
  int unlisted = 0;  // programs whose bytes go on past their last whole line
};

void CheckRoundTrip(const Program& program, Tally& tally) {
  std::string text = ListedText(program);
  std::size_t whole = WholeLines(program.bytes);
  Bytes expected(program.bytes.begin(), program.bytes.begin() + static_cast<std::ptrdiff_t>(whole));
  if (whole < program.bytes.size()) ++tally.unlisted;
  // The 128K keywords are read as keywords only when asked for, as a user
  // would ask for them: the program comes back in one of the two readings.
  views::TokenisedBasic as48 = views::TokeniseBasic(text, {false, 0xFFFF});
  views::TokenisedBasic as128 = views::TokeniseBasic(text, {true, 0xFFFF});
  // A last line the file holds in part is listed as far as it goes, and
  // comes back whole: the lines before it must be the file's.
  auto same = [&expected](const views::TokenisedBasic& tokenised) {
    return tokenised.Ok() && tokenised.program.size() >= expected.size() &&
           std::equal(expected.begin(), expected.end(), tokenised.program.begin());
  };
  bool back = same(as48) || same(as128);
  EXPECT_TRUE(back) << program.where
                    << (as48.Ok() ? ""
                                  : ": " + as48.error->text + " at line " + std::to_string(as48.error->line) +
                                        " column " + std::to_string(as48.error->column))
                    << "\n"
                    << text.substr(0, 4000);
  ++tally.programs;
  for (char c : text) tally.lines += c == '\n';
  for (std::size_t at = text.find("\u00ABbytes:"); at != std::string::npos; at = text.find("\u00ABbytes:", at + 1)) {
    ++tally.byBytes;
  }
}

TEST(BasicRoundTrip, SharedImagesComeBackByteForByte) {
  std::string folder = testsupport::SharedImagesDir();
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) GTEST_SKIP() << folder << " is absent: no shared images to list and tokenise";
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) names.push_back(entry->d_name);
  closedir(listing);
  std::sort(names.begin(), names.end());
  Tally tally;
  for (const std::string& name : names) {
    if (name[0] == '.' || name.find(".json") != std::string::npos || name.find(".txt") != std::string::npos) continue;
    for (const Program& program : ProgramsOf(folder + "/" + name, name)) CheckRoundTrip(program, tally);
  }
  std::printf(
      "%d programs (%d lines) came back; %d lines needed their bytes spelt out; %d programs end in bytes past their "
      "last whole line\n",
      tally.programs, tally.lines, tally.byBytes, tally.unlisted);
  EXPECT_GT(tally.programs, 80);
}

TEST(BasicRoundTrip, TheDemoImageComesBackByteForByte) {
  Tally tally;
  for (const Program& program : ProgramsOf(TROVIK_DEMO_IMAGE, "demo.trd")) CheckRoundTrip(program, tally);
  EXPECT_GT(tally.programs, 0);
}

}  // namespace
