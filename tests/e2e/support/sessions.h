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

// The keys of the key table as xterm sends them, with Esc d, Esc r and
// Esc x for Alt+D, Alt+R and Alt+X.
namespace press {
inline const Keys up = Key(keys::up, 0x4800), down = Key(keys::down, 0x5000);
inline const Keys left = Key(keys::left, 0x4B00), right = Key(keys::right, 0x4D00);
inline const Keys home = Key(keys::home, 0x4700), end = Key(keys::end, 0x4F00);
inline const Keys pageUp = Key(keys::pageUp, 0x4900), pageDown = Key(keys::pageDown, 0x5100);
inline const Keys insert = Key(keys::insert, 0x5200), space = Key(keys::space, 0x3920);
inline const Keys del = Key(keys::del, 0x5300), f8 = Key("\x1b[19~", 0x4200), f9 = Key(keys::f9, 0x4300);
inline const Keys f4 = Key(keys::f4, 0x3E00), altF4 = Key(keys::altF4, 0x6B00);
inline const Keys altD = Key(keys::altD, 0x2000), altR = Key("\x1br", 0x1300), ctrlR = Key(keys::ctrlR, 0x1312);
inline const Keys minus = Key(keys::minus, 0x4A2D), plus = Key(keys::plus, 0x4E2B);
inline const Keys asterisk = Key(keys::asterisk, 0x372A);
inline const Keys esc = Key(keys::esc, 0x011B), altX = Key(keys::altX, 0x2D00);
// Home, then Down to the list position.
Keys At(int position);
}  // namespace press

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
  bool emptyDisk = false;  // the empty-disk wait: no key but Esc and Alt+X does anything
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

// A TRD image with all 128 catalog entries in use (no end entry): names
// file001.., BASIC, code, data and stream files of 1 to 3 sectors, every
// tenth a text file with the extension txt, entry 9 a name of the control
// bytes 7, 8, 10 and 13; then the entries given deleted as TR-DOS deletes.
std::vector<uint8_t> FullCatalogImage(const std::vector<int>& deleted = {});

// Files by the name they are stored under, and their bytes.
using Files = std::map<std::string, std::vector<uint8_t>>;
// What one extraction request of these catalog entries (in list order) adds
// to files: raw or Hobeta contents and stored names made from the data area.
void ExpectRequest(Files& files, const std::vector<uint8_t>& area, const std::vector<int>& entries, bool hobeta);
// The regular files of a directory but the one named except.
Files FilesIn(const std::string& directory, const std::string& except);
std::string FileDifferences(const Files& expected, const Files& found);

}  // namespace e2e
