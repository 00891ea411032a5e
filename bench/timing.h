// The one timing loop of the benchmarks: a program run and timed from its
// spawn to its exit, the clock every bench reads, and the figures taken from
// several runs (the median, the best).
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration);

struct Timed {
  double ms = -1;   // from spawn to exit; -1 when it could not be started
  int status = -1;  // exit status, or 128 + signal number
  bool Ok() const { return ms >= 0 && status == 0; }
  double MsWhenOk() const { return Ok() ? ms : -1; }  // -1 for a run that failed
};

// Runs argv (its first word looked up on PATH) with standard input and
// output from and to the files named (empty: /dev/null; the output file is
// made or emptied), standard error as it is, and times it.
Timed TimeProgram(const std::vector<std::string>& argv, const std::string& input = "", const std::string& output = "");

// The middle of the values (the mean of the two middle ones for an even
// count), or -1 for none.
double Median(std::vector<double> values);

// The least of the values, or -1 for none.
double Best(const std::vector<double>& values);

}  // namespace bench
