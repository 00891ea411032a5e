// What extracted files must hold, worked out by the tests themselves from the
// catalog entry, never by the code under test.
#pragma once
#include <cstdint>
#include <vector>

#include "image/records.h"

namespace testsupport {

// The 13 catalog bytes, a zero, the sectors, and 257 times the sum of those
// 15 bytes plus 105 (the sum of 0..14), low byte first.
std::vector<uint8_t> HobetaHeaderOf(const image::CatalogEntry& entry);

}  // namespace testsupport
