// How the command line writes the bytes of a catalog entry and of the disk
// label: as the viewer shows them (every byte a code page 437 glyph, in
// UTF-8), and as JSON strings that keep every byte.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/records.h"

namespace cli {

// The name with its closing blanks (and zeros) dropped, a full stop, and the type, or
// the three-letter extension: "boot.B", "readme.txt", "my game.C". This is
// the text patterns of extract are matched against.
std::string DisplayName(const image::CatalogEntry& entry);

// The type byte as its glyph: "B".
std::string TypeText(const image::CatalogEntry& entry);

// The start field as the viewer shows it: "-" for a three-letter extension.
std::string StartText(const image::CatalogEntry& entry);

// The 11 label bytes with their closing blanks and zeros dropped, as glyphs.
std::string LabelText(const image::DiskInfo& info);

// Bytes as code page 437 glyphs in UTF-8.
std::string Glyphs(std::span<const uint8_t> bytes);

// How many glyphs UTF-8 text holds (for padding columns).
std::size_t GlyphCount(std::string_view utf8);

}  // namespace cli
