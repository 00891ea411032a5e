// Which views fit a file, the first the one it opens in; the views' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basicbuilder.h"
#include "views/choose.h"

namespace {

using basicbuilder::Bytes;
using views::ViewKind;

// For 'B' the type byte decides the opening view; for the other types here the content does, Text
// for text and Hex for binary. A 'C' file with a length of exactly 6912 is the exception: it opens
// as Screen even when its bytes are text.
TEST(ViewsFor, PutsWhatTheFileCallsForFirst) {
  const Bytes binary = {0x00, 0xF3, 0x01, 0xC9, 0x10, 0x80};
  const Bytes text = basicbuilder::Ascii("Hello\r\n");
  const Bytes bigText(8000, 'x');
  const Bytes bigBinary(6912, 0x01);
  struct Case {
    const char* name;
    uint8_t type;
    std::size_t length;
    Bytes bytes;
    std::vector<ViewKind> kinds;
  };
  // Screen is offered from 6912 bytes on, and either the length or the byte count can reach it:
  // 7000 with six bytes does, and so does 0 with 6912 bytes. At 6913 a 'C' file no longer opens as
  // Screen and gains Asm.
  const std::vector<Case> cases = {
      {"basic", 'B', 100, binary, {ViewKind::Basic, ViewKind::Text, ViewKind::Hex}},
      {"big basic", 'B', 7000, binary, {ViewKind::Basic, ViewKind::Screen, ViewKind::Text, ViewKind::Hex}},
      {"basic of text", 'B', 7, text, {ViewKind::Basic, ViewKind::Text, ViewKind::Hex}},
      {"screen", 'C', 6912, bigBinary, {ViewKind::Screen, ViewKind::Text, ViewKind::Hex}},
      {"screen of text", 'C', 6912, bigText, {ViewKind::Screen, ViewKind::Text, ViewKind::Hex}},
      {"code", 'C', 6, binary, {ViewKind::Hex, ViewKind::Asm, ViewKind::Text}},
      {"big code", 'C', 6913, bigBinary, {ViewKind::Hex, ViewKind::Asm, ViewKind::Screen, ViewKind::Text}},
      {"big by its bytes", 'D', 0, bigBinary, {ViewKind::Hex, ViewKind::Screen, ViewKind::Text}},
      {"text", 't', 7, text, {ViewKind::Text, ViewKind::Hex}},
      {"big text", 'C', 8000, bigText, {ViewKind::Text, ViewKind::Asm, ViewKind::Screen, ViewKind::Hex}},
      {"lower-case b", 'b', 6, binary, {ViewKind::Hex, ViewKind::Text}},
  };
  for (const Case& c : cases) EXPECT_EQ(views::ViewsFor(c.type, c.length, c.bytes), c.kinds) << c.name;
}

TEST(ParseViewKind, ReadsTheFiveNames) {
  struct Case {
    const char* word;
    std::optional<ViewKind> kind;
  };
  // Case does not matter, but the whole word must match: a part, an extra letter, a trailing space
  // or an empty word gives no kind.
  const std::vector<Case> cases = {
      {"basic", ViewKind::Basic},   {"screen", ViewKind::Screen}, {"text", ViewKind::Text}, {"hex", ViewKind::Hex},
      {"SCREEN", ViewKind::Screen}, {"Hex", ViewKind::Hex},       {"", std::nullopt},       {"bas", std::nullopt},
      {"hexx", std::nullopt},       {"text ", std::nullopt},      {"asm", ViewKind::Asm},   {"ASM", ViewKind::Asm},
  };
  for (const Case& c : cases) EXPECT_EQ(views::ParseViewKind(c.word), c.kind) << c.word;
  // This list is kept by hand, so a new kind must be added here to have its name read back.
  for (ViewKind kind : {ViewKind::Basic, ViewKind::Screen, ViewKind::Text, ViewKind::Hex, ViewKind::Asm}) {
    EXPECT_EQ(views::ParseViewKind(views::ViewKindName(kind)), kind);
  }
}

}  // namespace
