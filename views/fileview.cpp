/*
 * Picks the maker for the requested view, then checks the byte count whichever view was chosen.
 * Only the Basic maker brings notes of its own, and the shortfall note goes after them.
 */
#include "views/fileview.h"

#include <algorithm>

#include "views/basic.h"
#include "views/text.h"
#include "views/z80disassembly.h"

namespace views {

ViewText FileViewText(ViewKind kind, FileFacts file, std::span<const uint8_t> bytes, std::size_t expectedBytes,
                      std::size_t textWidth, HexGlyphs hexGlyphs) {
  ViewText text;
  switch (kind) {
    case ViewKind::Basic: {
      BasicListing listing = ListBasic(bytes, file.length, file.start);
      text.lines = std::move(listing.lines);
      text.notes = std::move(listing.notes);
      break;
    }
    case ViewKind::Text: text.lines = TextView(bytes, textWidth); break;
    case ViewKind::Hex: text.lines = HexView(bytes, hexGlyphs); break;
    case ViewKind::Asm: text.lines = AsmListing(Disassemble(bytes, file.start, file.entryPoints)); break;
    // No lines, but the check below still runs, so a picture can carry a note.
    case ViewKind::Screen: break;
  }
  // With 6656 bytes of an expected 6912 the note gives both counts; surplus bytes add nothing.
  if (bytes.size() < expectedBytes) {
    text.notes.push_back("the image holds " + std::to_string(bytes.size()) + " of the file's " +
                         std::to_string(expectedBytes) + " bytes");
  }
  return text;
}

}  // namespace views
