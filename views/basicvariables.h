// The variables part of the BASIC view: each variable of the area that
// follows the program, with its value.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "views/lines.h"

namespace views {

struct VariablesListing {
  Lines lines;
  std::vector<std::string> notes;
  // Where in the area the end marker 0x80 was met, if it was.
  std::optional<std::size_t> endMarker;
};

// area: the variables' bytes and nothing after them; fileOffset: where the
// area begins in the file, for the notes.
VariablesListing ListVariables(std::span<const uint8_t> area, std::size_t fileOffset);

}  // namespace views
