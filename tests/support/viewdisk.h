// A disk to look at files on: a BASIC program, a SCREEN$, a text and a
// block of code, built from the named builders, with the bytes of each file
// kept beside it for the tests to work out what they should see.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "basicbuilder.h"
#include "tools/diskbuilder.h"

namespace testsupport {

struct ViewFile {
  std::string display;  // as the list shows it: "prog    .B  "
  int catalogIndex = 0;
  std::vector<uint8_t> bytes;  // what the file holds: for the program, its variables and TR-DOS's tail too
};

struct ViewDisk {
  diskbuilder::Disk disk;
  ViewFile program;  // prog.B: 40 lines, one variable, autostart at line 10
  ViewFile screen;   // picture.C: 6912 bytes at 16384
  ViewFile text;     // notes.txt: CR LF, LF and CR line ends, a TAB, a line longer than 80
  ViewFile code;     // code.C: 300 bytes at 32768
  std::vector<uint8_t> Trd() const { return diskbuilder::TrdBytes(disk); }
};

// The program's lines as the listing shows them.
extern const std::vector<std::string> viewProgramListing;
// The text's lines, unwrapped.
extern const std::vector<std::string> viewTextLines;

ViewDisk MakeViewDisk();

// A program of lines 10, 20, ... each a PRINT of a string and numbers, until
// it holds at least bytes bytes; the file's bytes with TR-DOS's tail
// (autostart at line 10), and the program's own length in programLength.
basicbuilder::Bytes LongProgram(std::size_t bytes, uint16_t& programLength);

// The file of name and type: its data given whole, start and length as TR-DOS
// writes them for a BASIC program with its tail (start: program and variables).
int AddBasicFile(diskbuilder::Disk& disk, const std::string& name, const basicbuilder::Bytes& file,
                 uint16_t programLength, uint16_t programAndVariablesLength);

}  // namespace testsupport
