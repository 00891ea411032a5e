// Runs build/trovik as a child process with its output in pipes.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// The three lines the program starts with: an empty one, its name, its credit.
extern const std::vector<std::string> bannerLines;

struct RunResult {
  int status;       // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the program with the arguments in the directory (empty: the current
// one), standard input from /dev/null, and waits for it.
RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory = "");

// Splits output into lines (without their line feeds).
std::vector<std::string> Lines(const std::string& output);

}  // namespace testsupport
