/*
 * Decides which view a file opens in and which others it offers, and converts between view kinds
 * and their names. The type byte and the length are tried first; the bytes' content is consulted
 * only when those settle nothing.
 */
#include "views/choose.h"

#include <algorithm>
#include <array>

#include "views/text.h"

namespace views {

namespace {

// Kept in step with kindNames and the enumerators: ParseViewKind uses one index for both arrays,
// and ViewKindName indexes by the enumerator's value.
constexpr std::array<ViewKind, 4> allKinds = {ViewKind::Basic, ViewKind::Screen, ViewKind::Text, ViewKind::Hex};
constexpr std::array<std::string_view, 4> kindNames = {"basic", "screen", "text", "hex"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<ViewKind> ViewsFor(uint8_t type, std::size_t length, std::span<const uint8_t> bytes) {
  bool basic = type == 'B';
  // Either count is enough: a length of 0 with 6912 bytes at hand still offers Screen, though it
  // does not open in it.
  bool screen = std::max(length, bytes.size()) >= screenBytes;
  ViewKind first = ViewKind::Hex;
  if (basic) {
    first = ViewKind::Basic;
  } else if (type == 'C' && length == screenBytes) {
    first = ViewKind::Screen;
  } else if (IsMostlyText(bytes)) {
    first = ViewKind::Text;
  }
  std::vector<ViewKind> kinds{first};
  for (ViewKind kind : allKinds) {
    bool fits = kind == ViewKind::Basic ? basic : kind == ViewKind::Screen ? screen : true;
    if (fits && kind != first) {
      kinds.push_back(kind);
    }
  }
  return kinds;
}

std::optional<ViewKind> ParseViewKind(std::string_view word) {
  for (std::size_t k = 0; k < kindNames.size(); ++k) {
    std::string_view name = kindNames[k];
    // The sizes must match first, since std::equal is given no end for name.
    if (word.size() == name.size() &&
        std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) { return Lower(a) == b; })) {
      return allKinds[k];
    }
  }
  return std::nullopt;
}

std::string_view ViewKindName(ViewKind kind) { return kindNames[static_cast<std::size_t>(kind)]; }

}  // namespace views
