// The lines of one view of a file, as both the full-screen viewer (F3) and
// the command line's view show them: one call that picks the view's maker
// and gathers what it has to say about the bytes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "views/choose.h"
#include "views/hex.h"
#include "views/lines.h"

namespace views {

// What a catalog entry says of a file, as far as its views need it.
struct FileFacts {
  uint8_t type = 0;
  uint16_t start = 0;   // of a BASIC program: the length of program and variables
  uint16_t length = 0;  // of a BASIC program: the program alone
  uint8_t sectorCount = 0;
  // Of code: where else, beside its start, it may be entered (the asm view).
  std::vector<uint16_t> entryPoints;
};

struct ViewText {
  Lines lines;
  // Plain ASCII sentences about the bytes (a line cut off, bytes the image
  // lacks): not part of the lines, so that a caller shows them its own way.
  std::vector<std::string> notes;
};

// Basic: ListBasic(bytes, length, start). Text: TextView(bytes, textWidth)
// (0: no wrapping). Hex: HexView(bytes, hexGlyphs). Asm:
// AsmListing(Disassemble(bytes, start, entryPoints)). Screen gives no lines: a picture is
// drawn, not listed. expectedBytes: what the file should hold; when bytes
// has fewer (the image lacks some of its sectors) a note says how many.
ViewText FileViewText(ViewKind kind, FileFacts file, std::span<const uint8_t> bytes, std::size_t expectedBytes,
                      std::size_t textWidth, HexGlyphs hexGlyphs = HexGlyphs::spectrum);

}  // namespace views
