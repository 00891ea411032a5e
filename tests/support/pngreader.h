// PNG files read back by a reader that has nothing to do with the code under
// test: pngtopnm of netpbm, run as a child process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Whether pngtopnm is on the PATH.
bool HavePngToPnm();

struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel
  std::string error;         // empty when pngtopnm read it
};

DecodedPng DecodePng(const std::vector<uint8_t>& png);

}  // namespace testsupport
