// One row of the table tools/run-bench.sh prints at the end: a figure, its
// floor, and the goal for their ratio, each bench adding its own rows to the
// file TROVIK_BENCH_SUMMARY names (nothing when it is not set).
#pragma once
#include <cstdio>
#include <cstdlib>

namespace bench {

// value and floor in unit; goal as the reader is to see it ("<= 1.5x",
// "floor + 1 MB"); a floor of 0 when the figure has none.
inline void AddFigure(const char* figure, double value, double floor, const char* unit, const char* goal) {
  const char* path = std::getenv("TROVIK_BENCH_SUMMARY");
  if (path == nullptr || *path == 0) return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\t%.3f\t%.3f\t%s\t%s\n", figure, value, floor, unit, goal);
  std::fclose(file);
}

}  // namespace bench
