// The progress line of a long run over many images, on standard error: it
// shows only on a terminal, and only once the run has lasted a second.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/output.h"

namespace cli {

using ProgressClock = std::chrono::steady_clock;

// "trovik: 1200 of 10000 images, 2400 a second".
std::string ProgressText(std::size_t done, std::size_t total, double seconds);

// What the command keeps of its progress line.
struct Progress {
  bool terminal = false;  // standard error is a terminal
  std::size_t total = 0;
  ProgressClock::time_point started{};
  ProgressClock::time_point lastShown{};
  bool showing = false;  // a line stands on the terminal now
};

Progress StartProgress(bool terminal, std::size_t total, ProgressClock::time_point now);

// Whether a line is due after done images: on a terminal, a second into the
// run, at most ten times a second.
bool ProgressDue(const Progress& progress, ProgressClock::time_point now);

// The bytes that draw the line in place ("\r", the text, erase to the end).
std::string ProgressDrawing(const Progress& progress, std::size_t done, ProgressClock::time_point now);

// The bytes that take a shown line away again.
constexpr const char* progressErasing = "\r\x1b[K";

// What one image of a run comes to: text for standard output and for standard error.
struct ImageReport {
  std::string out;
  std::string err;
};

// Runs work on each path in turn, prints what it reports, and keeps the
// progress line on standard error out of the way of every other line. Stops
// early when standard output fails.
void ReportEach(const std::vector<std::string>& paths, const std::function<ImageReport(const std::string&)>& work,
                Output& out);

}  // namespace cli
