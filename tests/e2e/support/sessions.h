// Whole scripted sessions on top of the terminal harness: keys typed as a
// terminal sends them, each step checked against what the program shows for
// the same KeyCodes run in process; and what a user would check by hand, made
// from the image bytes alone: the list a catalog should give and the files an
// extraction should write.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"

namespace e2e {

// Bytes as a terminal sends them, and the KeyCodes they stand for.
struct Keys {
  std::string bytes;
  std::vector<uint16_t> codes;
};
Keys Key(std::string_view bytes, uint16_t code);
Keys operator+(Keys first, const Keys& second);
Keys operator*(const Keys& keys, int times);

// One step of a script: typed whole, then the screen is checked.
struct Step {
  std::string label;
  Keys keys;
};

// The program on an image in a terminal, and every KeyCode typed so far.
struct Script {
  Session session;
  std::vector<uint8_t> image;
  std::string fileName;
  std::string directory;
  std::vector<uint16_t> typed;
};

// Starts the program on the image and waits for its first screen (a disk
// with files: the browsing screen; an empty disk: its wait).
testing::AssertionResult Begin(Script& script, const std::vector<uint8_t>& image, const std::string& fileName,
                               const StartOptions& options = {});
// Types the step and waits until the screen equals the program's own buffer
// after all KeyCodes typed so far.
testing::AssertionResult Play(Script& script, const Step& step);
testing::AssertionResult PlayAll(Script& script, const std::vector<Step>& steps);
// The screen the script should show now.
Video ExpectedNow(const Script& script);
// Types the bytes (or, with signal not 0, sends it) and checks how the program
// ended and that the terminal was given back whole.
testing::AssertionResult EndsWith(Script& script, std::string_view bytes, int signal, ExitStatus expected);

// The screen of an empty disk's wait, from the program's own start-up run in process.
Video ExpectedEmptyDiskVideo(const std::vector<uint8_t>& image, const std::string& fileName);

// The TR-DOS data area of an image file, sector after sector: a TRD file is
// its own data area; an FDI file's sectors are gathered through its header's
// track and sector tables (a logical track's sectors in number order), up to
// the first track that lacks one.
std::vector<uint8_t> DataArea(const std::vector<uint8_t>& file, bool fdi);

// Catalog indices 1..128 of the entries the list holds, in catalog order:
// up to fileCount (at most 128) and the first entry whose name starts with
// byte 0; deleted entries (first byte 1) only when shown.
std::vector<int> ListedEntries(const std::vector<uint8_t>& area, bool showDeleted);

// Differences between the list window on screen and the rows the entries at
// positions top+1 .. top+rows of listed give (field texts only); "" when equal.
std::string ListWindowDifferences(const Session& session, const std::vector<uint8_t>& area,
                                  const std::vector<int>& listed, int top, int rows);

// Files by the name they are stored under, and their bytes.
using Files = std::map<std::string, std::vector<uint8_t>>;
// What one extraction request of these catalog entries (in list order) adds
// to files: raw or Hobeta contents and stored names made from the data area.
void ExpectRequest(Files& files, const std::vector<uint8_t>& area, const std::vector<int>& entries, bool hobeta);
// The regular files of a directory but the one named except.
Files FilesIn(const std::string& directory, const std::string& except);
std::string FileDifferences(const Files& expected, const Files& found);

}  // namespace e2e
