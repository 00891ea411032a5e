// Which views fit a file, and which of them to open it in.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "views/screenpixels.h"

namespace views {

enum class ViewKind { Basic, Screen, Text, Hex, Asm };

// screenBytes, the size of a SCREEN$, comes from screenpixels.h.

// The views that fit a file, the one to open it in first: Basic for type B;
// Screen for type C of length exactly 6912; else Text when its bytes are
// mostly text (IsMostlyText); else Hex. The others follow in the order Basic
// (type B only), Asm (a code file, type C, that does not open as a SCREEN$),
// Screen (a file of at least 6912 bytes, by its length or by the bytes at
// hand), Text (every file), Hex (every file), each once. So Hex is always
// there and always last, except for a file nothing else calls for, which
// opens in Hex and then offers Asm (a code file), Screen (when it is big
// enough) and Text.
std::vector<ViewKind> ViewsFor(uint8_t type, std::size_t length, std::span<const uint8_t> bytes);

// "basic", "screen", "text", "hex", "asm", in any case; nothing for other words.
std::optional<ViewKind> ParseViewKind(std::string_view word);
// The word ParseViewKind reads for the kind, in lower case.
std::string_view ViewKindName(ViewKind kind);

}  // namespace views
