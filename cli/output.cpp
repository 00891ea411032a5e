/*
 * Gathers standard output in memory and writes it in large pieces, while messages for standard
 * error go straight out. Both end in the same loop, which carries on after short or interrupted
 * writes. The first error of the buffered side is remembered, so a command calls ReportOutputError
 * last to turn it into a message and a failure status.
 */
#include "cli/output.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr std::size_t flushAt = 64 * 1024;

int WriteAll(int file, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(file, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes no bytes sets no errno; without this return the loop would spin for ever
    // on the same text.
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

void Output::Add(std::string_view text) {
  held_ += text;
  if (held_.size() >= flushAt) Flush();
}

bool Output::Flush() {
  // After a first failure nothing more is written, and the held text is dropped all the same, so
  // the buffer cannot grow and the first errno stays the one reported.
  if (!held_.empty() && error_ == 0) error_ = WriteAll(file_, held_);
  held_.clear();
  return error_ == 0;
}

void Complain(std::string_view text) { WriteAll(STDERR_FILENO, text); }

bool ReportOutputError(Output& out) {
  if (out.Flush()) return false;
  Complain("trovik: standard output: " + std::string(std::strerror(out.Error())) + "\n");
  return true;
}

std::string OutputFailureLine(std::string_view shown, const platform::WriteOutcome& outcome) {
  std::string name(shown);
  if (outcome.errnoValue == EISDIR) return "trovik: " + name + " is a directory\n";
  if (outcome.errnoValue == EEXIST) {
    return "trovik: " + name + ": kept: a file of that name exists (--force replaces it)\n";
  }
  return "trovik: " + name + ": " + std::string(outcome.operation) + ": " + std::strerror(outcome.errnoValue) + "\n";
}

std::string TakenOutputLine(std::string_view shown, const char* path, bool force) {
  struct stat status;
  if (stat(path, &status) != 0) return "";
  // A directory is refused before force is considered, as force replaces files only.
  if (S_ISDIR(status.st_mode)) return OutputFailureLine(shown, platform::WriteOutcome{EISDIR, "creating"});
  if (force) return "";
  return OutputFailureLine(shown, platform::WriteOutcome{EEXIST, "creating"});
}

}  // namespace cli
