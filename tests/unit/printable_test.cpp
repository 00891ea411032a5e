// Paths and names on their way to a terminal: every control character,
// C0, DEL and C1 in its 8-bit and its UTF-8 form, shown as \xHH; every
// other byte, text or not, as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/printable.h"

namespace {

struct Case {
  const char* what;
  std::string text;
  std::string shown;
};

TEST(TerminalSafe, EscapesControlsAndKeepsEverythingElse) {
  const Case cases[] = {
      {"plain", "games/boot.trd", "games/boot.trd"},
      {"empty", "", ""},
      {"escape sequences", "\x1b[2J\x1b]0;x\x07", "\\x1B[2J\\x1B]0;x\\x07"},
      {"line ends, tab, NUL and DEL", std::string("a\nb\r\tc\0\x7F", 8), "a\\x0Ab\\x0D\\x09c\\x00\\x7F"},
      {"8-bit CSI and OSC",
       "\x9b"
       "31m\x9d",
       "\\x9B31m\\x9D"},
      {"CSI and ST in UTF-8",
       "\xC2\x9B"
       "31m\xC2\x9C",
       "\\xC2\\x9B31m\\xC2\\x9C"},
      {"the first and last C1 in UTF-8", "\xC2\x80|\xC2\x9F", "\\xC2\\x80|\\xC2\\x9F"},
      {"no-break space and letters", "\xC2\xA0\xC3\xA9\xC4\x80", "\xC2\xA0\xC3\xA9\xC4\x80"},
      {"three and four bytes", "\xE2\x98\xBA\xF0\x9F\x98\x80", "\xE2\x98\xBA\xF0\x9F\x98\x80"},
      {"Latin-1, not UTF-8", "d\xE9j\xE0 \xFF", "d\xE9j\xE0 \xFF"},
      {"a sequence cut before its C1-like byte", "\xE2\x80", "\xE2\\x80"},
      {"a lone lead at the end", "x\xC2", "x\xC2"},
      {"an overlong form", "\xC0\xAF", "\xC0\xAF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::TerminalSafe(c.text), c.shown) << c.what;
    char buffer[256] = {};
    std::FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(stream, nullptr);
    platform::PutTerminalSafe(stream, c.text);
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer), c.shown) << c.what << ", written to a stream";
  }
}

}  // namespace
