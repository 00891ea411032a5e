// Paths and names as they may be printed to a terminal: a path typed by the
// user or a name read from an image may hold bytes that a terminal takes as
// commands (ESC, CSI, OSC), which must reach it as text instead.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// The text with every control character shown as \xHH, one per byte: the C0
// controls and DEL (0x00-0x1F, 0x7F), a byte 0x80-0x9F outside a valid UTF-8
// sequence (an 8-bit C1 control), and the UTF-8 forms of the C1 controls
// (U+0080-U+009F, C2 80 to C2 9F). Every other byte, valid UTF-8 or not, is
// kept: the text stays as readable as the user's own.
std::string TerminalSafe(std::string_view text);

// The same written to a stream piece by piece, with no memory taken: for
// the reports a program ends with.
void PutTerminalSafe(std::FILE* stream, std::string_view text);

}  // namespace platform
