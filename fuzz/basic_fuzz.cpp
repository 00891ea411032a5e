// Arbitrary bytes through the file views: the BASIC listing, the text view,
// the hex view and the choice between them.
//
// Input: six bytes of parameters, then the file's bytes.
//   bytes 0..1  the program length, little-endian
//   bytes 2..3  the length of program and variables, little-endian
//   byte 4      the text view's width (0: no wrapping)
//   byte 5      the catalog type
//
// Besides the sanitizers, the views must hold together: the program lines
// are a part of the lines, a wrapped text line is no wider than asked, the
// hex view has a line per 16 bytes and one for the end, and the choice ends
// in Hex or starts with it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "views/basic.h"
#include "views/choose.h"
#include "views/hex.h"
#include "views/text.h"

namespace {

constexpr std::size_t parameterBytes = 6;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < parameterBytes) return 0;
  uint16_t programLength = static_cast<uint16_t>(data[0] | (data[1] << 8));
  uint16_t programAndVariablesLength = static_cast<uint16_t>(data[2] | (data[3] << 8));
  std::size_t width = data[4];
  uint8_t type = data[5];
  std::span<const uint8_t> file(data + parameterBytes, size - parameterBytes);

  views::BasicListing listing = views::ListBasic(file, programLength, programAndVariablesLength);
  Check(listing.programLineCount <= listing.lines.size());
  for (const views::Line& line : listing.lines) Check(views::Utf8(line).size() >= line.size());

  for (const views::Line& line : views::TextView(file, width)) Check(width == 0 || line.size() <= width);

  views::Lines hex = views::HexView(file);
  Check(hex.size() == (file.size() + 15) / 16 + 1);

  std::vector<views::ViewKind> kinds = views::ViewsFor(type, file.size(), file);
  Check(!kinds.empty() && (kinds.back() == views::ViewKind::Hex || kinds.front() == views::ViewKind::Hex));
  Check(views::IsMostlyText(file) == views::IsMostlyText(file));
  return 0;
}
