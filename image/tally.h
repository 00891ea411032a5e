// How often a reader met something (a bad CRC, a missing sector), and the
// byte of the file where it met the first; the place in words too where the
// first is worded.
#pragma once
#include <cstdint>
#include <string>

namespace image {

struct Tally {
  int count = 0;
  int64_t firstAt = -1;
  std::string firstWhere;
  void Add(int64_t at, int times = 1) {
    if (times <= 0) return;
    if (count == 0) firstAt = at;
    count += times;
  }
  // where() words the place; it is called for the first only.
  template <typename Where>
  void Add(int64_t at, Where where) {
    if (count == 0) firstWhere = where();
    Add(at);
  }
};

}  // namespace image
