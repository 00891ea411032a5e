// The file view's benchmarks: what F3 and the keys of the view cost on the
// terminal beside their floor, whether the view allocates once it is open,
// and how long `trovik view` takes to list a long program beside listbasic.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct ViewStep {
  std::string name;
  std::size_t measured = 0;
  std::size_t floor = 0;
  bool screenRight = false;
};

struct ViewFigures {
  std::size_t programBytes = 0;             // of the BASIC file
  int listingRows = 0;                      // rows of its view
  std::vector<ViewStep> steps;              // F3, then keys in the view, then Esc
  long peakKibList = -1, peakKibView = -1;  // peak resident set before F3, and with the view open
  // From the counting copy: heap allocations while F3 opened the view, and
  // over the keys that followed in it.
  bool reported = false;
  unsigned long openingAllocations = 0, openingBytes = 0;
  unsigned long viewAllocations = 0, viewBytes = 0;
  int viewKeys = 0;
  // trovik view against listbasic on a TAP of the same program; medians in
  // milliseconds.
  int runs = 0;
  double viewMs = 0, listbasicMs = 0;
  bool haveListbasic = false;
  std::size_t viewLines = 0, listbasicLines = 0;
  int failures = 0;
};

// program: the viewer to run (build/trovik); counting: its counting copy.
ViewFigures MeasureFileView(const std::string& program, const std::string& counting, int runs);
void PrintFileView(const ViewFigures& figures);

}  // namespace bench
