// Writes the demo image: a small but realistic TR-DOS disk with a BASIC
// loader, a screen, code, a data array, a text file with a three-letter
// extension, a deleted file and a label.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/diskbuilder.h"

namespace {

void Append(std::vector<uint8_t>& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// One tokenised BASIC line: number (big-endian), length (little-endian), body, ENTER.
void BasicLine(std::vector<uint8_t>& program, int number, const std::vector<uint8_t>& body) {
  program.push_back(static_cast<uint8_t>(number >> 8));
  program.push_back(static_cast<uint8_t>(number & 0xFF));
  int length = static_cast<int>(body.size()) + 1;
  program.push_back(static_cast<uint8_t>(length & 0xFF));
  program.push_back(static_cast<uint8_t>(length >> 8));
  program.insert(program.end(), body.begin(), body.end());
  program.push_back(0x0D);
}

// A number in a BASIC line: its digits, then 0x0E and the five-byte small-integer form.
void BasicNumber(std::vector<uint8_t>& body, int value) {
  Append(body, std::to_string(value));
  body.insert(body.end(),
              {0x0E, 0x00, 0x00, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8), 0x00});
}

std::vector<uint8_t> BootProgram() {
  constexpr uint8_t tokenRandomize = 0xF9, tokenUsr = 0xC0, tokenClear = 0xFD, tokenRem = 0xEA;
  std::vector<uint8_t> program;
  std::vector<uint8_t> line;
  line = {tokenRem};
  Append(line, " Trovik demo disk");
  BasicLine(program, 10, line);
  line = {tokenClear};
  BasicNumber(line, 32767);
  BasicLine(program, 20, line);
  // TR-DOS is entered from BASIC through RANDOMIZE USR 15619: REM : LOAD "screen"CODE
  line = {tokenRandomize, tokenUsr};
  BasicNumber(line, 15619);
  line.insert(line.end(), {':', tokenRem, ':', 0xEF});  // LOAD
  Append(line, "\"screen\"");
  line.push_back(0xAF);  // CODE
  BasicLine(program, 30, line);
  line = {tokenRandomize, tokenUsr};
  BasicNumber(line, 15619);
  line.insert(line.end(), {':', tokenRem, ':', 0xEF});
  Append(line, "\"demo\"");
  line.push_back(0xAF);
  BasicLine(program, 40, line);
  line = {tokenRandomize, tokenUsr};
  BasicNumber(line, 32768);
  BasicLine(program, 50, line);
  return program;
}

std::vector<uint8_t> Screen() {
  std::vector<uint8_t> screen(6912);
  for (int i = 0; i < 6144; ++i)
    screen[static_cast<std::size_t>(i)] = static_cast<uint8_t>((i / 32) % 8 < 4 ? 0xAA : 0x55);
  for (int i = 0; i < 768; ++i) {
    int column = i % 32, row = i / 32;
    screen[static_cast<std::size_t>(6144 + i)] = static_cast<uint8_t>(((column / 4) & 7) << 3 | (row & 7) | 0x40);
  }
  return screen;
}

std::vector<uint8_t> Code() {
  // ld hl,16384 / ld de,16385 / ld bc,6911 / ld (hl),l / ldir / ret, then a table.
  std::vector<uint8_t> code = {0x21, 0x00, 0x40, 0x11, 0x01, 0x40, 0x01, 0xFF, 0x1A, 0x75, 0xED, 0xB0, 0xC9};
  for (int i = 0; code.size() < 1500; ++i) code.push_back(static_cast<uint8_t>(i * 7 + 3));
  return code;
}

std::vector<uint8_t> NumberArray() {
  // A one-dimensional numeric array of 10 elements: dimensions, size, then five-byte numbers.
  std::vector<uint8_t> array = {0x01, 0x0A, 0x00};
  for (int i = 1; i <= 10; ++i) array.insert(array.end(), {0x00, 0x00, static_cast<uint8_t>(i * i), 0x00, 0x00});
  return array;
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (argumentCount != 2) {
    std::fprintf(stderr, "usage: makedemo OUTPUT.trd\n");
    return 2;
  }
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("Trovik demo");
  std::vector<uint8_t> boot = BootProgram();
  std::vector<uint8_t> bootFile = boot;
  bootFile.insert(bootFile.end(), {0x80, 0xAA, 10, 0});  // autostart at line 10
  uint16_t bootLength = static_cast<uint16_t>(boot.size());
  diskbuilder::AddFile(disk, "boot", 'B', bootLength, bootLength, bootFile);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912, Screen());
  diskbuilder::AddFile(disk, "demo", 'C', 32768, 1500, Code());
  diskbuilder::AddFile(disk, "oldtitle", 'C', 16384, 6912, Screen());
  diskbuilder::AddFile(disk, "squares", 'D', 0x8100, static_cast<uint16_t>(NumberArray().size()), NumberArray());
  std::vector<uint8_t> readme;
  Append(readme, "Trovik demo disk.\r\nMark files with Space, extract them with F4 (Hobeta) or Alt+F4 (raw).\r\n");
  // The three-letter extension txt: type t, then x and t as the start word.
  diskbuilder::AddFile(disk, "readme", 't', static_cast<uint16_t>('x' | ('t' << 8)),
                       static_cast<uint16_t>(readme.size()), readme);
  diskbuilder::DeleteFile(disk, 4);
  try {
    diskbuilder::WriteFileBytes(arguments[1], diskbuilder::TrdBytes(disk));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "makedemo: %s\n", error.what());
    return 1;
  }
  return 0;
}
