/*
 * Turns the arguments into one command's run and an exit status. ClassifyFirstWord decides first:
 * slips, general help and the version are answered without CLI11, and the rest is parsed by an app
 * built anew from the table that Commands() returns. Each row's set-up adds options to its
 * subcommand and returns a run, which has to be called after the parse, since the parse fills what
 * it reads. The Add functions, NamesSomething and Wrapped are pieces for those set-ups to use.
 */
#include "cli/commandline.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/firstword.h"
#include "cli/output.h"
#include "platform/printable.h"

#ifndef TROVIK_VERSION
#error "TROVIK_VERSION comes from project(VERSION) in CMakeLists.txt"
#endif

namespace cli {

namespace {

// TopHelp puts one row per command between this text and topHelpEnd, so this one has to end in a
// line feed and the other begins with one, which leaves a blank line after the rows.
constexpr std::string_view topHelp = R"(Usage: trovik IMAGE
       trovik COMMAND [OPTIONS] ARGUMENTS...
       trovik --help | --version

Trovik reads ZX Spectrum TR-DOS disk images (TRD, SCL, FDI, TD0, UDI, and
Hobeta files: .$B, .$C, ...) and TAP, TZX and PZX tapes, shows their catalogs
and takes their files out.
The viewer and list, extract, check, convert and view never write to an
image; new, add, rm, rename, label, move and copy make or change TRD, SCL and
FDI images in place, whole or not at all, as TR-DOS's own commands do.

trovik IMAGE opens the full-screen viewer (a terminal of 80x24 or more):
  Up, Down, PgUp, PgDn, Home, End  move the bar
  Space, Ins                       mark or unmark the file under the bar
  + - *                            mark all, unmark all, invert the marks
  Alt+D                            show or hide deleted files
  Ctrl+R, Alt+R                    read the list anew
  F3                               view the file under the bar: BASIC, SCREEN$,
                                   text or hex; Tab the next view; Esc, F3 or
                                   F10 back to the list
  F4                               extract the marked files, or the one under
                                   the bar, as Hobeta files
  Alt+F4, or Esc then F4           the same as raw files
  Esc, Alt+X                       quit
An Alt key can always be typed as Esc and then the key.

Commands, for scripts and file managers:
)";

constexpr std::string_view topHelpEnd = R"(
Where files go: the viewer writes into the current directory, extract into
the directory of -C (the current one by default). A raw file is named by the
8 catalog name bytes, a full stop and the type or three-letter extension
(boot____.B, readme__.txt); a Hobeta file by the name, ".$" and the type
(boot____.$B). Blanks, control bytes and < > . \ : * ? | " / + = become _;
two files of one request that would share a name, in any case, become
name~2, name~3. Each file is written to a hidden temporary file and renamed
into place only when whole.

What IMAGE may name: a disk image or a tape (without a known extension,
read by its content); an archive (zip, 7z, rar, tar, tar.gz, .gz, .xz ...),
whose members (a disk image of at most 8 MB, a tape of at most 64 MB) are
read in memory, one level deep; ARCHIVE//MEMBER, one image of an archive;
- for standard input. list and check go through every image of an archive;
extract, convert and view take an archive that holds one image, or
ARCHIVE//MEMBER.

Exit status: 0 done; 1 a file or image failed (check: findings); 2 a usage
error (check: an image could not be read).

'trovik COMMAND --help' tells more of a command; 'man trovik' tells all.
)";

// The commands' names, for telling a slip from a command.
std::span<const std::string_view> CommandNames() {
  // Built on the first call and kept for the whole program, so the span returned stays valid. The
  // views point into the command table's own literals and copy no text.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const Command& command : Commands()) all.push_back(command.name);
    return all;
  }();
  return names;
}

std::string TopHelp() {
  std::string text(topHelp);
  for (const Command& command : Commands()) {
    text += "  " + std::string(command.name);
    // Pads the name to ten columns, so summaries start in column 13: "rm" gets 8 blanks, "extract"
    // 3. A name may have ten characters at most, as the subtraction is unsigned and would wrap
    // round to a huge count.
    text.append(10 - command.name.size(), ' ');
    text += std::string(command.summary) + "\n";
  }
  return text + std::string(topHelpEnd);
}

// The long options of a command as its help shows them, with their "--".
std::vector<std::string> LongOptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_group().empty()) continue;  // hidden
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// Makes the complaint for a failed parse. The subcommands CLI11 got as far as recognising extend
// the name in the hint, so a slip after "trovik list" points to "trovik list --help", and one
// before any command to "trovik --help".
std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error) {
  std::string command = "trovik";
  const CLI::App* chosen = &app;
  for (const CLI::App* subcommand : app.get_subcommands()) {
    command += " " + subcommand->get_name();
    chosen = subcommand;
  }
  // An unknown option is told first, whatever else is wrong: an argument
  // it was meant to take may be what is missing.
  std::vector<std::string> extras = app.remaining(true);
  // A lone "-" means standard input, so it counts as an argument and not as an option.
  auto isOption = [](const std::string& extra) { return extra.size() > 1 && extra[0] == '-'; };
  auto option = std::find_if(extras.begin(), extras.end(), isOption);
  if (option != extras.end()) {
    std::vector<std::string> names = LongOptionNames(*chosen);
    // These views borrow from names, which has to stay alive until UnknownOptionText returns.
    std::vector<std::string_view> views(names.begin(), names.end());
    return UnknownOptionText(command, *option, views);
  }
  std::string what = error.what();
  // CLI11's own wording for leftover arguments is replaced: leftovers a and b give "unexpected
  // argument a; unexpected argument b".
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    what.clear();
    for (const std::string& extra : extras)
      what += (what.empty() ? "" : "; ") + std::string("unexpected argument ") + extra;
  }
  // The arguments quoted in it as a terminal may be shown them.
  return "trovik: " + platform::TerminalSafe(what) + "\nTry '" + command + " --help'.\n";
}

}  // namespace

// The callback keeps a reference to when, so the caller's variable has to outlive the parse. CLI11
// runs the IsMember check before the callback, so ParseColourWhen gets one of the three words
// here.
void AddColourOption(CLI::App& command, ColourWhen& when, const std::string& what) {
  command
      .add_option_function<std::string>(
          "--color", [&when](const std::string& word) { when = ParseColourWhen(word); },
          "colour " + what + ": auto (a terminal, no NO_COLOR), always, never")
      ->type_name("WHEN")
      ->check(CLI::IsMember({"auto", "always", "never"}));
}

void AddQuietOption(CLI::App& command, bool& quiet) {
  command.add_flag("-q,--quiet", quiet, "print no line for what is written; errors are still said");
}

void AddLossyOption(CLI::App& command, bool& lossy) {
  command.add_flag("--lossy", lossy, "write what the target can hold; name on stderr what is left out");
}

// CLI11 takes an empty result as a pass and other text as the error. The substr drops the article
// and its blank, so "a file" gives "an empty name names no file"; what therefore has to begin with
// a one-letter article.
CLI::Validator NamesSomething(const std::string& what) {
  return CLI::Validator(
      [what](std::string& value) { return value.empty() ? "an empty name names no " + what.substr(2) : std::string(); },
      "", "NamesSomething");
}

// Fills lines greedily. Each word is added with a blank after it, and that blank becomes the line
// feed when the next word does not fit, so no line keeps a trailing blank from the break.
std::string Wrapped(std::string_view text) {
  constexpr std::size_t width = 78;
  std::string out;
  std::size_t lineStart = 0;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    // The current length includes the blank after the last word: with 75 characters so far, a word
    // of 3 makes 78 and stays, one of 4 makes 79 and moves down. The second condition leaves a
    // word longer than the width whole on its own line, and keeps back() off an empty string.
    if (out.size() - lineStart + word.size() > width && out.size() > lineStart) {
      out.back() = '\n';
      lineStart = out.size();
    }
    out += word;
    out += ' ';
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  // The last blank becomes the closing line feed; an empty text stays empty.
  if (!out.empty()) out.back() = '\n';
  return out;
}

// The literals are joined at compile time, so TROVIK_VERSION has to be defined as a quoted string,
// and the pointer stays valid for the whole run.
const char* VersionLine() { return "trovik " TROVIK_VERSION; }

std::string VersionText() {
  return std::string(VersionLine()) +
         "\nCopyright (c) 2026 the Trovik developers\n"
         "MIT License: free to use, copy, change and share; there is NO WARRANTY.\n";
}

// Asks the same classifier with the same names as RunCommandLine, so the two agree on which
// arguments belong to the viewer.
bool IsCommandLine(int argumentCount, char** arguments) {
  return ClassifyFirstWord(argumentCount, arguments, CommandNames()) != FirstWord::Viewer;
}

// The try spans the whole function body, so memory running out in the set-up, the parse or the run
// itself ends in the handler below.
int RunCommandLine(int argumentCount, char** arguments) try {
  std::string_view first = argumentCount > 1 ? arguments[1] : "";
  Output out(STDOUT_FILENO);
  switch (ClassifyFirstWord(argumentCount, arguments, CommandNames())) {
    case FirstWord::UnknownOption: {
      constexpr std::string_view topOptions[] = {"--help", "--version"};
      Complain(UnknownOptionText("trovik", first, topOptions));
      return statusUsage;
    }
    case FirstWord::NotACommand: Complain(NotACommandText(first, CommandNames())); return statusUsage;
    case FirstWord::Help:
      // trovik help COMMAND is trovik COMMAND --help.
      if (argumentCount > 2 &&
          ClassifyFirstWord(argumentCount - 1, arguments + 1, CommandNames()) == FirstWord::Command) {
        // Shifting the arguments by one made the word after help the first word for the
        // classifier. "trovik help list" is run again as "trovik list --help"; words after the
        // command are dropped, and the second call cannot come back here because its first word is
        // a command. When the word is no command, the general help is printed instead.
        char helpOption[] = "--help";
        char* asked[] = {arguments[0], arguments[2], helpOption, nullptr};
        return RunCommandLine(3, asked);
      }
      out.Add(TopHelp());
      return ReportOutputError(out) ? statusFailed : statusDone;
    case FirstWord::Version: out.Add(VersionText()); return ReportOutputError(out) ? statusFailed : statusDone;
    case FirstWord::Viewer:
    case FirstWord::Command: break;
  }
  CLI::App app("", "trovik");
  // Exactly one subcommand: a parse without one fails as a usage error, and one that succeeds
  // leaves a single entry for front() below.
  app.require_subcommand(1, 1);
  app.get_formatter()->column_width(30);
  // Pairs each subcommand with its run, so that the one parsed can be found again by its address.
  std::vector<std::pair<const CLI::App*, Run>> runs;
  for (const Command& command : Commands()) {
    CLI::App* subcommand = app.add_subcommand(std::string(command.name), std::string(command.summary));
    // Every command is set up, not just the one asked for, because the parser has to know them all
    // before it reads the arguments.
    runs.emplace_back(subcommand, command.setUp(*subcommand));
  }
  try {
    app.parse(argumentCount, arguments);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so it has to be caught first or a request for help
    // would end as a usage error. Once a subcommand has been parsed, app.help() gives that
    // subcommand's help.
    out.Add(app.help());
    return ReportOutputError(out) ? statusFailed : statusDone;
  } catch (const CLI::ParseError& error) {
    Complain(UsageErrorText(app, error));
    return statusUsage;
  }
  const CLI::App* chosen = app.get_subcommands().front();
  for (const auto& [subcommand, run] : runs) {
    // The options are filled by now, and the run's own status becomes the program's.
    if (subcommand == chosen) return run();
  }
  return statusUsage;
} catch (const std::bad_alloc&) {
  // The readers refuse what no disk can hold before they hold it; this is
  // the last line should memory still run out. No file is left half
  // written: each is written from bytes made whole before.
  Complain("trovik: out of memory\n");
  return statusFailed;
}

}  // namespace cli
