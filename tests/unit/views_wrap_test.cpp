// Lines broken into rows at blanks, as the viewer shows its notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/lines.h"

namespace {

// Turns the wrapped lines into UTF-8 strings, so that a case can compare whole rows and a failure
// prints them as text.
std::vector<std::string> Rows(std::string_view text, std::size_t width) {
  std::vector<std::string> rows;
  for (const views::Line& row : views::WrapAtBlanks(views::AsciiLine(text), width)) rows.push_back(views::Utf8(row));
  return rows;
}

TEST(WrapAtBlanks, BreaksAtTheLastBlankThatFits) {
  const struct {
    const char* what;
    const char* text;
    std::size_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"fits", "ZX Spectrum", 11, {"ZX Spectrum"}},
      {"empty", "", 10, {""}},
      {"the word that would be cut goes on", "ZX Spectrum", 9, {"ZX", "Spectrum"}},
      {"not inside a word", "the ZX Spectrum 128", 10, {"the ZX", "Spectrum", "128"}},
      {"a blank just past the row ends it", "abcd efgh", 4, {"abcd", "efgh"}},
      {"blanks between rows go", "ab    cd", 3, {"ab", "cd"}},
      {"a word longer than a row is cut", "abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
      {"no width: as it is", "a b c", 0, {"a b c"}},
  };
  // The loop goes on after a failed case, so c.what names the one that failed. In "the ZX Spectrum
  // 128" at width 10, the first ten characters end inside the word, at "the ZX Spe", so the row
  // ends at the blank before it.
  for (const auto& c : cases) EXPECT_EQ(Rows(c.text, c.width), c.rows) << c.what;
}

}  // namespace
