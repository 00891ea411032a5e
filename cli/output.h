// Where the commands write: standard output held in a buffer and written in
// large pieces, standard error at once. A failed write of standard output is
// kept, so that the command can say so and end with a failure status.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "image/disk.h"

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

// The image a command that writes files reads, or none after its error line
// on standard error: a file of its own, read by its extension or its
// content, the one image of an archive or ARCHIVE//MEMBER, or "-" for
// standard input. name, when given, gets the name every message gives it.
// From then on a size limit fails a write (EFBIG) instead of ending the program.
std::optional<image::Disk> OpenImageForWriting(const std::string& path, std::string* name = nullptr);

}  // namespace cli
