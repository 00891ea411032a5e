/*
 * Makes the contents of four files and puts them on one disk, together with the lines a viewer is
 * expected to show for the program and the text. MakeViewDisk builds each file's bytes, keeps them
 * in the ViewDisk and stores the catalog index that adding the file returns. The expected lines
 * are built separately from the bytes, so the two sides have to be changed together. LongProgram
 * and AddBasicFile let a test add a BASIC file of its own.
 */
#include "viewdisk.h"

#include "screenbuilder.h"

namespace testsupport {

using namespace basicbuilder;

namespace {

constexpr uint8_t tokenRem = 0xEA, tokenBorder = 0xE7, tokenPaper = 0xDA, tokenInk = 0xD9, tokenCls = 0xFB;
constexpr uint8_t tokenPrint = 0xF5, tokenAt = 0xAC, tokenLet = 0xF1, tokenRandomize = 0xF9, tokenUsr = 0xC0;
constexpr uint8_t inkControl = 0x10;
// Shared by the program and its expected listing, so both hold the same lines, 100 to 440.
constexpr int countingLines = 35;

// TR-DOS's tail behind program and variables: the end marker, 0xAA, line 10.
const Bytes autostartTail = {0x80, 0xAA, 10, 0};

// Both lengths are taken while the file grows: the first before the variable is added, the second
// before the tail, which neither counts.
Bytes ViewProgram(uint16_t& programLength, uint16_t& programAndVariablesLength) {
  Bytes program = Join({
      ProgramLine(10, Join({{tokenRem}, Ascii("Trovik view test")})),
      ProgramLine(20, Join({{tokenBorder},
                            Number("0", 0),
                            Ascii(":"),
                            {tokenPaper},
                            Number("7", 7),
                            Ascii(":"),
                            {tokenInk},
                            Number("0", 0),
                            Ascii(":"),
                            {tokenCls}})),
      // The user-defined graphics A and B, then block graphics of one, two
      // (opposite), three, four and two (upper) quadrants.
      ProgramLine(30, Join({{tokenPrint, tokenAt},
                            Number("0", 0),
                            Ascii(","),
                            Number("0", 0),
                            Ascii(";\""),
                            {0x90, 0x91, 0x82, 0x86, 0x8B, 0x8F, 0x83},
                            Ascii("\"")})),
      ProgramLine(40, Join({{tokenPrint}, Ascii("\""), {inkControl, 2}, Ascii("red\"")})),
      ProgramLine(50, Join({{tokenLet}, Ascii("total="), Number("0", 0)})),
  });
  for (int k = 1; k <= countingLines; ++k) {
    Bytes line = ProgramLine(static_cast<uint16_t>(90 + 10 * k), Join({{tokenPrint}, Number(std::to_string(k), k)}));
    program.insert(program.end(), line.begin(), line.end());
  }
  // The digits say 0 while the number stored with them is 23296; the expected listing shows both.
  Bytes last = ProgramLine(9000, Join({{tokenRandomize, tokenUsr}, Number("0", 23296)}));
  program.insert(program.end(), last.begin(), last.end());
  programLength = static_cast<uint16_t>(program.size());
  Bytes file = Join({program, NumberVariable("total", 42)});
  programAndVariablesLength = static_cast<uint16_t>(file.size());
  file.insert(file.end(), autostartTail.begin(), autostartTail.end());
  return file;
}

// Written out by hand rather than derived from the bytes. Line numbers fill four columns, hence
// the single space before the three-digit ones in the loop.
std::vector<std::string> ProgramListing() {
  std::vector<std::string> lines = {
      "  10 REM Trovik view test",
      "  20 BORDER 0: PAPER 7: INK 0: CLS ",
      "  30 PRINT AT 0,0;\"\u24B6\u24B7\u2598\u259A\u259B\u2588\u2580\"",
      "  40 PRINT \"\u00ABINK 2\u00BBred\"",
      "  50 LET total=0",
  };
  for (int k = 1; k <= countingLines; ++k)
    lines.push_back(" " + std::to_string(90 + 10 * k) + " PRINT " + std::to_string(k));
  lines.insert(lines.end(),
               {"9000 RANDOMIZE USR 0\u00AB=23296\u00BB", "", "Autostart: LINE 10", "", "Variables:", "total = 42"});
  return lines;
}

// Must stay above viewTextLines: objects in one file are initialised in order of definition, and
// that list copies this string of 100 characters.
const std::string longLine = [] {
  std::string line;
  for (int k = 0; k < 10; ++k) line += "0123456789";
  return line;
}();

Bytes ViewScreen() {
  ScreenBuilder screen;
  // This comes first because it overwrites every attribute, including those the cells below set.
  screen.AllCells(0x38);  // black INK on white PAPER
  for (int y = 8; y < 40; ++y) {
    for (int x = 16; x < 112; ++x) screen.Pixel(x, y);
  }
  for (int column = 20; column < 28; ++column) screen.Cell(column, 10, 0, 2, true);  // BRIGHT red PAPER
  screen.Cell(4, 20, 1, 6, false, true);                                             // FLASH
  return screen.Bytes();
}

Bytes ViewCode() {
  Bytes code(300);
  // As 7 is odd, the bytes run through all 256 values before repeating: byte 36 is 255, byte 37
  // wraps to 6.
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 7 + 3);
  return code;
}

// Rounds up: 256 bytes take 1 sector, 257 take 2. The count fits its byte up to 65280 bytes.
uint8_t SectorsOf(std::size_t bytes) { return static_cast<uint8_t>((bytes + 255) / 256); }

}  // namespace

const std::vector<std::string> viewProgramListing = ProgramListing();
const std::vector<std::string> viewTextLines = {"Trovik notes", "line two", "        Tabbed", longLine, "last"};

int AddBasicFile(diskbuilder::Disk& disk, const std::string& name, const Bytes& file, uint16_t programLength,
                 uint16_t programAndVariablesLength) {
  // The sector count comes from the whole file, since the program length leaves out variables and
  // tail: 510 bytes of program with a tail of 4 need 3 sectors, not 2.
  return diskbuilder::AddFile(disk, name, 'B', programAndVariablesLength, programLength, file, SectorsOf(file.size()));
}

ViewDisk MakeViewDisk() {
  ViewDisk view;
  view.disk = diskbuilder::EmptyDisk("VIEWS");
  uint16_t programLength = 0;
  uint16_t programAndVariablesLength = 0;
  // Fills in both lengths, so it has to run before AddBasicFile is given them.
  view.program.bytes = ViewProgram(programLength, programAndVariablesLength);
  view.program.display = "prog    .B  ";
  view.program.catalogIndex =
      AddBasicFile(view.disk, "prog", view.program.bytes, programLength, programAndVariablesLength);

  view.screen.bytes = ViewScreen();
  view.screen.display = "picture .C  ";
  view.screen.catalogIndex = diskbuilder::AddFile(view.disk, "picture", 'C', 16384, 6912, view.screen.bytes);

  // The line ends differ on purpose, and the last line has none; viewTextLines holds the same text
  // with the TAB widened to eight spaces.
  std::string text = "Trovik notes\r\nline two\n\tTabbed\r" + longLine + "\r\nlast";
  view.text.bytes = Bytes(text.begin(), text.end());
  view.text.display = "notes   .txt";
  // The type byte holds the first letter of the extension and the start field the other two, low
  // byte first: 'x' then 't'.
  view.text.catalogIndex = diskbuilder::AddFile(view.disk, "notes", 't', static_cast<uint16_t>('x' | ('t' << 8)),
                                                static_cast<uint16_t>(text.size()), view.text.bytes);

  view.code.bytes = ViewCode();
  view.code.display = "code    .C  ";
  view.code.catalogIndex = diskbuilder::AddFile(view.disk, "code", 'C', 32768, 300, view.code.bytes);
  return view;
}

Bytes LongProgram(std::size_t bytes, uint16_t& programLength) {
  Bytes program;
  // The size is checked before a line is added, so the program may pass the wanted size by part of
  // a line, and 0 gives the tail alone. The total must fit the 16 bits of programLength.
  for (int number = 10; program.size() < bytes; number += 10) {
    Bytes line = ProgramLine(static_cast<uint16_t>(number), Join({{tokenPrint},
                                                                  Ascii("\"The quick brown fox jumps over\";"),
                                                                  Number(std::to_string(number), number),
                                                                  Ascii(","),
                                                                  Number(std::to_string(number * 2), number * 2)}));
    program.insert(program.end(), line.begin(), line.end());
  }
  programLength = static_cast<uint16_t>(program.size());
  program.insert(program.end(), autostartTail.begin(), autostartTail.end());
  return program;
}

}  // namespace testsupport
