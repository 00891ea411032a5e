// Arbitrary text through the BASIC tokeniser, and arbitrary bytes through
// the listing and back.
//
// Input: one byte of flags (bit 0: the 128K keywords), then the text.
//
// Besides the sanitizers: a text is tokenised or refused with a place in
// it; a program it gives is listed and tokenised again to the same bytes;
// and the input's own bytes, taken as a program, list to a text whose whole
// lines tokenise back to those bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "views/basic.h"
#include "views/basictokeniser.h"
#include "views/lines.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

std::string Listed(std::span<const uint8_t> program) {
  auto length = static_cast<uint16_t>(program.size());
  views::BasicListing listing = views::ListBasic(program, length, length);
  std::string text;
  for (std::size_t i = 0; i < listing.programLineCount; ++i) text += views::Utf8(listing.lines[i]) + "\n";
  return text;
}

// The whole lines at the start of the bytes, as the listing lists them.
std::size_t WholeLines(std::span<const uint8_t> program) {
  std::size_t at = 0;
  while (at + 4 <= program.size() && (program[at] << 8 | program[at + 1]) <= 16383 &&
         at + 4 + (program[at + 2] | program[at + 3] << 8) <= program.size()) {
    at += 4 + (program[at + 2] | program[at + 3] << 8);
  }
  return at;
}

bool ComesBack(std::span<const uint8_t> program, std::size_t whole) {
  std::string text = Listed(program.first(whole));
  for (bool spectrum128 : {false, true}) {
    views::TokenisedBasic back = views::TokeniseBasic(text, {spectrum128, 0xFFFFFF});
    if (back.Ok() && back.program.size() >= whole &&
        std::equal(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(whole), back.program.begin())) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  bool spectrum128 = (data[0] & 1) != 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  views::TokenisedBasic tokenised = views::TokeniseBasic(text, {spectrum128, 0xFFFF});
  if (tokenised.Ok()) {
    Check(tokenised.program.size() <= 0xFFFF);
    Check(ComesBack(tokenised.program, tokenised.program.size()));
  } else {
    Check(tokenised.error->line >= 1 && tokenised.error->column >= 1 && !tokenised.error->text.empty());
    Check(tokenised.program.empty());
  }
  std::span<const uint8_t> bytes(data + 1, std::min<std::size_t>(size - 1, 0xFFFF));
  Check(ComesBack(bytes, WholeLines(bytes)));
  return 0;
}
