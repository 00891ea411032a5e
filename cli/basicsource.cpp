/*
 * Reads a BASIC text from the host and makes a program of it. TokeniseBasicFile does the reading,
 * tokenising and reporting; TakeBasicText calls it with the limit of a disk file and passes the
 * program on to TakeHostFile under a name ending in .B. Both print their complaint themselves and
 * return nothing on failure.
 */
#include "cli/basicsource.h"

#include <cstring>
#include <string_view>

#include "cli/output.h"
#include "platform/printable.h"
#include "platform/wholefile.h"

namespace cli {

namespace {

std::string Place(const std::string& path, const views::BasicProblem& problem) {
  return path + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": ";
}

}  // namespace

std::optional<views::TokenisedBasic> TokeniseBasicFile(const std::string& path, bool spectrum128,
                                                       std::size_t largestProgram) {
  platform::WholeFile whole = platform::ReadWholeFile(path.c_str());
  if (!whole.Ok()) {
    Complain("trovik: " + path + ": " + std::string(whole.operation) + ": " + std::strerror(whole.errnoValue) + "\n");
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(whole.bytes.data()), whole.bytes.size());
  views::TokenisedBasic tokenised = views::TokeniseBasic(text, {spectrum128, largestProgram});
  // Printed before the error is looked at, so a text that fails still shows its warnings.
  for (const views::BasicProblem& warning : tokenised.warnings) {
    Complain(Place(path, warning) + "warning: " + platform::TerminalSafe(warning.text) + "\n");
  }
  if (!tokenised.Ok()) {
    Complain(Place(path, *tokenised.error) + "error: " + platform::TerminalSafe(tokenised.error->text) + "\n");
    return std::nullopt;
  }
  return tokenised;
}

std::optional<image::HostFile> TakeBasicText(const std::string& path, const image::HostFileOptions& options,
                                             bool spectrum128) {
  if (options.name && options.name->type != 'B') {
    Complain("trovik: " + path + ": not added: --basic makes a BASIC file, and --name gives another type\n");
    return std::nullopt;
  }
  // Room for the autostart bytes is held back even when no line is given, since they are added to
  // the program afterwards.
  std::optional<views::TokenisedBasic> tokenised =
      TokeniseBasicFile(path, spectrum128, image::largestFileBytes - image::autoStartBytes);
  if (!tokenised) return std::nullopt;
  image::HostFileOptions taking = options;
  // A line given in the options wins over the text's own.
  if (!taking.autoStart && tokenised->autostart) taking.autoStart = *tokenised->autostart;
  // With no slash, npos + 1 wraps to 0 and the whole path is the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::size_t dot = name.find_last_of('.');
  // Only the last extension goes: loader.v2.bas gives loader.v2. A name whose only dot comes
  // first, such as .bas, stays whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  image::HostFile taken = image::TakeHostFile(name + ".B", tokenised->program, taking);
  if (!taken.Ok()) {
    Complain("trovik: " + path + ": not added: " + taken.why + "\n");
    return std::nullopt;
  }
  return taken;
}

}  // namespace cli
