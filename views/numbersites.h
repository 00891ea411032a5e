// Where a program line holds, or should hold, the ROM's hidden numbers: 0x0E
// and five bytes behind every number written outside strings and REM, and
// behind every parameter of DEF FN a slot of 0x0E and five zero bytes, which
// the ROM fills when the function is called. The listing and the tokeniser
// share this, so that what one hides the other puts back.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "views/numberentry.h"

namespace views {

struct NumberSite {
  std::size_t at = 0;   // where 0x0E is, or would be, in the line's bytes
  bool slot = false;    // a DEF FN parameter's slot, else a number
  bool binary = false;  // the digits after BIN
  std::string text;     // the number as written
};

// The sites of one line's bytes (after its length, ENTER left out or not):
// a number starts with a digit or a point (with a digit after it) that does
// not continue a name, takes digits, a point and digits, and an E, sign and
// digits when digits follow; the 0x0E comes right after it. After BIN, the
// 0s and 1s right after the token. After DEF FN's opening bracket, each
// parameter letter (and a $ after it) up to the closing bracket. Hidden
// numbers already there (0x0E and five bytes) and the operands of the
// control codes are stepped over wherever they are.
std::vector<NumberSite> NumberSites(std::span<const uint8_t> line);

// The six bytes the ROM would put at a site: 0x0E, then the number as
// EnterDecimal or EnterBinary gives it, or five zeros for a slot. None when
// the ROM would refuse the number (too big).
std::optional<std::vector<uint8_t>> SiteBytes(const NumberSite& site);

}  // namespace views
