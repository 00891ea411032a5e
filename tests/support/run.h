// Runs build/trovik as a child process with its output in pipes.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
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

// What the program reads and the limits it runs under.
struct RunLimits {
  std::optional<std::string> input;  // its standard input, through a pipe; none: /dev/null
  std::string outputFile;            // a file for standard output (/dev/full, say); empty: read back
  rlim_t fileSizeLimit = 0;          // RLIMIT_FSIZE in bytes; 0: none
  bool asNobody = false;             // when the test runs as root, run as nobody (65534), so that permissions hold
};

// One limit each, for tables of cases.
RunLimits AsNobody();
RunLimits WithFileSizeLimit(rlim_t bytes);
RunLimits WithOutputTo(const std::string& file);
RunLimits WithInput(const std::string& bytes);

// The user a child runs as under asNobody.
constexpr uid_t nobody = 65534;

// Runs the program with the arguments in the directory (empty: the current
// one), standard input from /dev/null, and waits for it.
RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory = "");

// The same under limits: standard input given, standard output to a file,
// a file size limit, another user. A child that cannot take the limits ends
// with status 125 (another user) or 126 (the directory).
RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory, const RunLimits& limits);

// The program started once for each list of arguments, all at once in the
// directory, each with standard input from /dev/null and its output in files
// of its own (so that none waits on a pipe the test is not reading).
struct Started {
  std::string outputs;  // the directory of the output files
  std::vector<pid_t> children;
  std::string ErrorsSoFar(std::size_t run) const;  // what the run has said on standard error until now
};
Started StartAtOnce(const std::vector<std::vector<std::string>>& runs, const std::string& directory);

// Waits for every run started, and gives what each said and its status.
std::vector<RunResult> WaitForAll(const Started& started);

// StartAtOnce, then WaitForAll.
std::vector<RunResult> RunAtOnce(const std::vector<std::vector<std::string>>& runs, const std::string& directory);

// What a shell command line writes on standard output (the independent
// tools a test compares with run through it), read to its end.
std::string ShellOutput(const std::string& command);

// Whether a program of the name is found on PATH.
bool HaveTool(const std::string& name);

// Splits output into lines (without their line feeds).
std::vector<std::string> Lines(const std::string& output);

}  // namespace testsupport
