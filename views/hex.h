// The hex view: a file's bytes as hexdump -C shows them.
#pragma once
#include <cstdint>
#include <span>

#include "views/lines.h"

namespace views {

// One line per 16 bytes: the offset in 8 hex digits (more when it needs
// them), two spaces, the bytes as two lower-case hex digits each with a
// space after, one more space after the eighth, then the bytes' glyphs
// (ByteGlyph) between bars; a short last line is padded so that its bars
// stand where the others' do. A last line holds the offset of the end
// ("00000000" for no bytes, where hexdump prints nothing). Repeated lines
// are all shown, as hexdump -v does.
Lines HexView(std::span<const uint8_t> bytes);

}  // namespace views
