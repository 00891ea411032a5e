/*
 * Ranks the views for a file and converts view kinds to and from their words. ViewsFor settles the
 * opening view first, then walks allKinds and appends whichever others fit. The two word functions
 * share kindNames, where a kind's enum value is its index, so reordering the enum means reordering
 * that table.
 */
#include "views/choose.h"

#include <algorithm>
#include <array>

#include "views/text.h"

namespace views {

namespace {

// In the order the views follow the first; the names in the enum's order.
constexpr std::array<ViewKind, 5> allKinds = {ViewKind::Basic, ViewKind::Asm, ViewKind::Screen, ViewKind::Text,
                                              ViewKind::Hex};
constexpr std::array<std::string_view, 5> kindNames = {"basic", "screen", "text", "hex", "asm"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<ViewKind> ViewsFor(uint8_t type, std::size_t length, std::span<const uint8_t> bytes) {
  bool basic = type == 'B';
  // Either count is enough, so a file with a short stated length still offers Screen when enough
  // bytes are at hand.
  bool screen = std::max(length, bytes.size()) >= screenBytes;
  ViewKind first = ViewKind::Hex;
  if (basic) {
    first = ViewKind::Basic;
  } else if (type == 'C' && length == screenBytes) {
    first = ViewKind::Screen;
  } else if (IsMostlyText(bytes)) {
    first = ViewKind::Text;
  }
  // A code file of length 7000 that is not mostly text gives Hex, Asm, Screen, Text; at exactly
  // 6912 it opens as Screen and Asm is dropped.
  bool code = type == 'C' && first != ViewKind::Screen;
  std::vector<ViewKind> kinds{first};
  for (ViewKind kind : allKinds) {
    bool fits = kind == ViewKind::Basic    ? basic
                : kind == ViewKind::Screen ? screen
                : kind == ViewKind::Asm    ? code
                                           : true;
    if (fits && kind != first) {
      kinds.push_back(kind);
    }
  }
  return kinds;
}

std::optional<ViewKind> ParseViewKind(std::string_view word) {
  for (std::size_t k = 0; k < kindNames.size(); ++k) {
    std::string_view name = kindNames[k];
    // The sizes are compared first because std::equal reads as many characters of name as word
    // has.
    if (word.size() == name.size() &&
        std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) { return Lower(a) == b; })) {
      return static_cast<ViewKind>(k);
    }
  }
  return std::nullopt;
}

std::string_view ViewKindName(ViewKind kind) { return kindNames[static_cast<std::size_t>(kind)]; }

}  // namespace views
