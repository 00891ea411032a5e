// The program part of the BASIC view: its lines as the Spectrum lists them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "views/lines.h"

namespace views {

struct ProgramListing {
  Lines lines;
  std::vector<std::string> notes;
};

// program: the program's bytes and nothing after them. A line whose length
// reaches past them is listed as far as they go, with a note.
ProgramListing ListProgram(std::span<const uint8_t> program);

}  // namespace views
