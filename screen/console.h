// The console: a cursor, a current attribute, the whole 80x25 screen as its
// window, wrapping at column 80 and scrolling at row 25. Before SetTextMode
// it writes plain lines to standard output instead.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen {

extern uint8_t currentAttribute;
// Light grey on black: what a terminal shows before the program draws anything.
extern uint8_t normalAttribute;
extern uint8_t consoleColumn;  // 1..80
extern uint8_t consoleRow;     // 1..25
// false until SetTextMode: output goes to standard output as plain lines.
extern bool textModeSet;

// First step of the program: the console takes over as the shell left it.
void PrepareConsole();

void SetTextMode();
void ClearScreen();
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
void MoveCursor(uint8_t column, uint8_t row);
// Right-aligns the text in a field of the width (a minimum, never a cut);
// bytes 7, 8, 10 and 13 act as bell, backspace, line feed and carriage return.
void WriteText(std::string_view text, int width);
void WriteLine(std::string_view text);
// Like WriteText, but every byte is stored as its glyph: for bytes that come
// from a disk image (names, types, labels), which must never act as controls.
void WriteGlyphs(std::string_view text, int width);

}  // namespace screen
