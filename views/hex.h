// The hex view: a file's bytes in hexdump -C's layout.
#pragma once
#include <cstdint>
#include <span>

#include "views/lines.h"

namespace views {

// What stands between the bars: each byte's glyph (ByteGlyph), as the
// viewer shows it, or exactly what hexdump -C prints: the byte itself for
// 0x20..0x7E, a full stop for every other.
enum class HexGlyphs : uint8_t { spectrum, hexdump };

// One line per 16 bytes: the offset in 8 hex digits (more when it needs
// them), two spaces, the bytes as two lower-case hex digits each with a
// space after, one more space after the eighth, then the bytes' glyphs
// between bars; a short last line is padded so that its opening bar stands
// where the others' do. A last line holds the offset of the end. Repeated
// lines are all shown, as hexdump -v does. No bytes: hexdump prints
// nothing, the viewer's form the offset "00000000".
Lines HexView(std::span<const uint8_t> bytes, HexGlyphs glyphs = HexGlyphs::spectrum);

}  // namespace views
