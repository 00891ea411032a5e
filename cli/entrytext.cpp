/*
 * Turns raw catalog bytes into UTF-8 text for display. The field functions trim or assemble the
 * bytes of a name, type, start or label, and all but the numeric start go through Glyphs, which
 * maps byte by byte.
 */
#include "cli/entrytext.h"

#include "base/cp437.h"

namespace cli {

namespace {

// Blanks and zeros both show as blanks; at the end they only fill the field.
std::span<const uint8_t> WithoutClosingBlanks(std::span<const uint8_t> bytes) {
  std::size_t used = bytes.size();
  while (used > 0 && (bytes[used - 1] == ' ' || bytes[used - 1] == 0)) --used;
  // A view into the caller's bytes, not a copy; a field of nothing but blanks becomes empty, and
  // such a name displays as ".B".
  return bytes.first(used);
}

}  // namespace

std::string Glyphs(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  char utf8[4];
  for (uint8_t byte : bytes) {
    // Printable ASCII stands for itself. Control bytes, 0x7F and the upper half go through the
    // code page table.
    if (byte >= 0x20 && byte < 0x7F) {
      text.push_back(static_cast<char>(byte));
    } else {
      text.append(utf8, static_cast<std::size_t>(base::Cp437Utf8(byte, utf8)));
    }
  }
  return text;
}

std::size_t GlyphCount(std::string_view utf8) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a three-byte glyph
  // counts once.
  for (char c : utf8) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::string DisplayName(const image::CatalogEntry& entry) {
  std::string text = Glyphs(WithoutClosingBlanks(entry.name));
  text.push_back('.');
  // The start field's low byte comes first: type 't' with start 0x7478 reads "txt".
  uint8_t extension[3] = {entry.type, static_cast<uint8_t>(entry.start & 0xFF), static_cast<uint8_t>(entry.start >> 8)};
  text += Glyphs(std::span<const uint8_t>(extension, image::ThreeLetterExtension(entry) ? 3 : 1));
  return text;
}

std::string TypeText(const image::CatalogEntry& entry) { return Glyphs(std::span<const uint8_t>(&entry.type, 1)); }

std::string StartText(const image::CatalogEntry& entry) {
  return image::ThreeLetterExtension(entry) ? "-" : std::to_string(entry.start);
}

std::string LabelText(const image::DiskInfo& info) { return Glyphs(WithoutClosingBlanks(info.diskLabel)); }

}  // namespace cli
