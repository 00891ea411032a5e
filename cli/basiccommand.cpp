/*
 * Turns a BASIC text into the bare bytes of a tokenised program and writes them to a host file.
 * SetUpBasic binds the arguments and returns the function that calls RunBasic, which tokenises the
 * whole text first and goes on to OUT only when that succeeded, so an error in the text leaves an
 * existing OUT alone.
 */
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/basicsource.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "platform/filewriter.h"

namespace cli {

int RunBasic(const BasicOptions& options) {
  // 0xFFFF is the limit on the program's size, 65535 bytes; warnings alone still give a program.
  std::optional<views::TokenisedBasic> tokenised = TokeniseBasicFile(options.input, options.spectrum128, 0xFFFF);
  if (!tokenised) return statusFailed;
  platform::WriteOutcome written = platform::WriteHostFile(AT_FDCWD, options.output.c_str(), {}, tokenised->program,
                                                           platform::OnExisting(options.force));
  if (!written.Ok()) {
    // Without --force an existing OUT shows up here as EEXIST; it gets a message of its own
    // because the file was kept on purpose, not lost to a system error.
    if (written.errnoValue == EEXIST) {
      Complain("trovik: " + options.output + ": kept: a file of that name exists (--force replaces it)\n");
    } else {
      Complain("trovik: " + options.output + ": " + std::string(written.operation) + ": " +
               std::strerror(written.errnoValue) + "\n");
    }
    return statusFailed;
  }
  return statusDone;
}

Run SetUpBasic(CLI::App& command) {
  // Shared with the returned function, because the parser fills the fields after SetUpBasic has
  // ended.
  auto options = std::make_shared<BasicOptions>();
  command.add_option("FILE", options->input, "the BASIC text")->required()->type_name("");
  command.add_option("-o,--output", options->output, "the program's bytes go here")
      ->required()
      ->type_name("OUT")
      ->check(NamesSomething("a file"));
  command.add_flag("--128", options->spectrum128, "read SPECTRUM and PLAY as the 128K's keywords");
  command.add_flag("-f,--force", options->force, "replace OUT when it exists");
  command.footer(Wrapped(
      "The program's bytes alone, as zmakebas -r writes them: each line its number, its length, its keywords as tokens and its numbers with the five bytes the Spectrum's ROM makes of them. "
      "The text is what view --as basic shows or what zmakebas reads: a line number 0 to 16383 and the statement, keywords in any case, zmakebas's escapes (\\a..\\u, \\*, \\{N}, the block graphics as \\': and such), the view's forms between guillemets. "
      "Warnings and errors are FILE:LINE:COLUMN: lines; an error writes nothing. "
      "Exit status: 0 written, 1 refused or failed, 2 a usage error."));
  return [options] { return RunBasic(*options); };
}

}  // namespace cli
