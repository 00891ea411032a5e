// Where the commands write: standard output held in a buffer and written in
// large pieces, standard error at once. A failed write of standard output is
// kept, so that the command can say so and end with a failure status.
#pragma once
#include <string>
#include <string_view>

#include "platform/filewriter.h"

namespace cli {

class Output {
 public:
  explicit Output(int file) : file_(file) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { Flush(); }

  void Add(std::string_view text);
  // Writes what is held; true when every write so far went through.
  bool Flush();
  int Error() const { return error_; }  // errno of the first failed write, 0 when none

 private:
  int file_;
  int error_ = 0;
  std::string held_;
};

// One message on standard error, written at once.
void Complain(std::string_view text);

// "trovik: standard output: reason" on standard error when out failed.
bool ReportOutputError(Output& out);

// Why an output file (its name as shown, escaped) was not written, as one
// line: "trovik: NAME is a directory", a file kept under the name (without
// --force), or the step that failed and the system's reason.
std::string OutputFailureLine(std::string_view shown, const platform::WriteOutcome& outcome);

// The same for an output name looked at before anything is made: a
// directory, or a file of that name kept; empty when the name is free or
// force replaces the file there.
std::string TakenOutputLine(std::string_view shown, const char* path, bool force);

}  // namespace cli
