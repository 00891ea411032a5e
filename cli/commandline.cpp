#include "cli/commandline.h"

#include <CLI/CLI.hpp>

#include <array>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/firstword.h"
#include "cli/output.h"
#include "platform/printable.h"

#ifndef TROVIK_VERSION
#error "TROVIK_VERSION comes from project(VERSION) in CMakeLists.txt"
#endif

namespace cli {

namespace {

struct Subcommand {
  std::string_view name;
  std::string_view summary;
};

// The viewer keeps the bare form, trovik IMAGE.
constexpr Subcommand subcommands[] = {
    {"list", "list the files of images, as lines or as JSON"},
    {"extract", "write files of an image into a directory"},
    {"check", "report what is wrong with images, with a map of the disk"},
    {"convert", "write an image in another format"},
    {"view", "show a file: a BASIC listing, a SCREEN$, a text, a hex dump"},
};

constexpr std::string_view topHelp = R"(Usage: trovik IMAGE
       trovik COMMAND [OPTIONS] ARGUMENTS...
       trovik --help | --version

Trovik reads ZX Spectrum TR-DOS disk images (TRD, SCL, FDI, TD0, UDI, and
Hobeta files: .$B, .$C, ...), shows their catalogs and takes their files out.
It never writes to an image.

trovik IMAGE opens the full-screen viewer (a terminal of 80x25 or more):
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

Exit status: 0 done; 1 a file or image failed (check: findings); 2 a usage
error (check: an image could not be read).

'trovik COMMAND --help' tells more of a command; 'man trovik' tells all.
)";

// The commands' names, for telling a slip from a command.
std::span<const std::string_view> CommandNames() {
  static const auto names = [] {
    std::array<std::string_view, std::size(subcommands)> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = subcommands[i].name;
    return all;
  }();
  return names;
}

std::string TopHelp() {
  std::string text(topHelp);
  for (const Subcommand& command : subcommands) {
    text += "  " + std::string(command.name);
    text.append(10 - command.name.size(), ' ');
    text += std::string(command.summary) + "\n";
  }
  return text + std::string(topHelpEnd);
}

// The text broken into lines of at most 78 characters, at blanks.
std::string Wrapped(std::string_view text) {
  constexpr std::size_t width = 78;
  std::string out;
  std::size_t lineStart = 0;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    if (out.size() - lineStart + word.size() > width && out.size() > lineStart) {
      out.back() = '\n';
      lineStart = out.size();
    }
    out += word;
    out += ' ';
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  if (!out.empty()) out.back() = '\n';
  return out;
}

// The parsed request: which subcommand, with its options.
struct Request {
  ListOptions list;
  ExtractOptions extract;
  CheckOptions check;
  ConvertOptions convert;
  ViewOptions view;
};

CLI::App* AddCommand(CLI::App& app, std::string_view name) {
  for (const Subcommand& command : subcommands) {
    if (command.name == name) return app.add_subcommand(std::string(name), std::string(command.summary));
  }
  return nullptr;
}

void SetUpList(CLI::App& app, ListOptions& options) {
  CLI::App* list = AddCommand(app, "list");
  list->add_flag("--json", options.json, "one JSON object per image, on one line (JSON Lines)");
  list->add_flag("--deleted", options.deleted, "list deleted files too");
  list->add_flag("--extfs", options.extfs,
                 "ls -l lines for Midnight Commander: the files extract writes");
  list->add_flag("--verify", options.verify, "read every byte and check the container's own sums");
  list->add_option("IMAGE", options.images, "disk images")->required()->type_name("");
  list->footer(Wrapped(
      "Per image a line with its path, format, label, files and free sectors, then one line per file: "
      "name, type, start, length, sectors, first track, first sector. Only what the catalog needs is read; "
      "--verify reads every byte and checks the container's own sums (SCL checksum, UDI CRC, every track's "
      "sectors), their warnings in --json. An image that cannot be read is "
      "named on standard error and the others are listed. Exit status: 0 all listed, 1 some could not be "
      "read, 2 a usage error."));
}

void SetUpExtract(CLI::App& app, ExtractOptions& options) {
  CLI::App* command = AddCommand(app, "extract");
  CLI::Option* hobeta = command->add_flag_callback(
      "--hobeta", [&options] { options.mode = image::FileMode::Hobeta; }, "Hobeta files: a 17-byte header, whole sectors");
  CLI::Option* raw = command->add_flag_callback(
      "--raw", [&options] { options.mode = image::FileMode::Raw; }, "the files' own bytes (the default)");
  hobeta->excludes(raw);
  command->add_flag("--deleted", options.deleted, "take deleted files too");
  command->add_option("-C,--directory", options.directory, "write into DIR (default: the current directory)")
      ->type_name("DIR");
  command->add_flag("-f,--force", options.force, "replace files that exist");
  command->add_flag("--plain-names", options.plainNames,
                    "run.B, not run_____.B: leave out the blanks that fill a name");
  command->add_option("IMAGE", options.image, "the disk image")->required()->type_name("");
  command->add_option("PATTERN", options.patterns,
                      "wildcards over the names list shows, '*.B'; '#3': file 3 (none: all)")
      ->type_name("");
  command->footer(Wrapped(
      "One line per file written, \"NAME -> PATH\". An existing file is kept unless --force is given; a "
      "failure names the file and the reason and leaves no partial file; a file the image holds only in "
      "part is written with what there is and named with the bytes it lacks. Exit status: 0 every file "
      "written whole, 1 otherwise, 2 a usage error."));
}

void SetUpCheck(CLI::App& app, CheckOptions& options) {
  CLI::App* command = AddCommand(app, "check");
  command->add_flag("--map", options.map, "a picture of each disk: one row per track, one letter per sector");
  command->add_option("IMAGE", options.images, "disk images")->required()->type_name("");
  command->footer(Wrapped(
      "One line per finding, with its severity: error (data lost or at risk), warning (TR-DOS is misled), "
      "note (harmless). Exit status: 0 no errors or warnings, 1 some, or the report could not be written, 2 an "
      "image could not be read or a usage error."));
}

void SetUpConvert(CLI::App& app, ConvertOptions& options) {
  CLI::App* command = AddCommand(app, "convert");
  command->add_flag("-f,--force", options.force, "replace OUT when it exists");
  command->add_option("IN", options.input, "the image to read")->required()->type_name("");
  command->add_option("OUT", options.output, "the image to write, .trd, .scl or .fdi")
      ->required()
      ->type_name("");
  command->footer(Wrapped(
      "IN is never written; OUT is written under a temporary name and renamed into place when whole. Exit "
      "status: 0 written, 1 failed, 2 a usage error."));
}

void SetUpView(CLI::App& app, ViewOptions& options) {
  CLI::App* command = AddCommand(app, "view");
  command
      ->add_option_function<std::string>(
          "--as", [&options](const std::string& word) { options.as = views::ParseViewKind(word); },
          "the view to show (default: the one the file calls for)")
      ->type_name("VIEW")
      ->check(CLI::IsMember({"basic", "screen", "text", "hex"}, CLI::ignore_case));
  command->add_option("--png", options.png, "write the SCREEN$ as a 256x192 PNG file instead")->type_name("OUT");
  command->add_flag("-f,--force", options.force, "replace OUT when it exists");
  command->add_option("--wait", options.waitMs, "ms a terminal may take to answer the picture query (200)")
      ->type_name("MS")
      ->check(CLI::Range(0, 60000));
  command->add_option("IMAGE", options.image, "the disk image")->required()->type_name("");
  command->add_option("NAME", options.name, "the file as list shows it, 'boot.B', or '#3': file 3; wildcards too")
      ->required()
      ->type_name("");
  command->footer(Wrapped(
      "The view as UTF-8 text on standard output: a BASIC program as the Spectrum lists it, with its autostart "
      "line and variables; a text with its lines as they are; a hex dump as hexdump -C; a SCREEN$ as character "
      "art in 16 colours, or as sixels or a kitty image on a terminal that answers that it has them. Notes on "
      "the bytes go to standard error. Exit status: 0 shown or written, 1 failed, 2 a usage error."));
}

std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error) {
  std::string command = "trovik";
  for (const CLI::App* chosen : app.get_subcommands()) command += " " + chosen->get_name();
  std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    what.clear();
    for (const std::string& extra : app.remaining(true)) {
      bool option = extra.size() > 1 && extra[0] == '-';
      what += (what.empty() ? "" : "; ") + std::string(option ? "unknown option " : "unexpected argument ") + extra;
    }
  }
  // The arguments quoted in it as a terminal may be shown them.
  return "trovik: " + platform::TerminalSafe(what) + "\nTry '" + command + " --help'.\n";
}

}  // namespace

const char* VersionLine() { return "trovik " TROVIK_VERSION; }

std::string VersionText() {
  return std::string(VersionLine()) +
         "\nCopyright (c) 2026 the Trovik developers\n"
         "MIT License: free to use, copy, change and share; there is NO WARRANTY.\n";
}

bool IsCommandLine(int argumentCount, char** arguments) {
  return ClassifyFirstWord(argumentCount, arguments, CommandNames()) != FirstWord::Viewer;
}

int RunCommandLine(int argumentCount, char** arguments) try {
  std::string_view first = argumentCount > 1 ? arguments[1] : "";
  Output out(STDOUT_FILENO);
  switch (ClassifyFirstWord(argumentCount, arguments, CommandNames())) {
    case FirstWord::UnknownOption:
      Complain(UnknownOptionText(first));
      return statusUsage;
    case FirstWord::NotACommand:
      Complain(NotACommandText(first, CommandNames()));
      return statusUsage;
    case FirstWord::Help:
      // trovik help COMMAND is trovik COMMAND --help.
      if (argumentCount > 2 && ClassifyFirstWord(argumentCount - 1, arguments + 1, CommandNames()) == FirstWord::Command) {
        char helpOption[] = "--help";
        char* asked[] = {arguments[0], arguments[2], helpOption, nullptr};
        return RunCommandLine(3, asked);
      }
      out.Add(TopHelp());
      return ReportOutputError(out) ? statusFailed : statusDone;
    case FirstWord::Version:
      out.Add(VersionText());
      return ReportOutputError(out) ? statusFailed : statusDone;
    case FirstWord::Viewer:
    case FirstWord::Command:
      break;
  }
  CLI::App app("", "trovik");
  app.require_subcommand(1, 1);
  app.get_formatter()->column_width(30);
  Request request;
  SetUpList(app, request.list);
  SetUpExtract(app, request.extract);
  SetUpCheck(app, request.check);
  SetUpConvert(app, request.convert);
  SetUpView(app, request.view);
  try {
    app.parse(argumentCount, arguments);
  } catch (const CLI::CallForHelp&) {
    out.Add(app.help());
    return ReportOutputError(out) ? statusFailed : statusDone;
  } catch (const CLI::ParseError& error) {
    Complain(UsageErrorText(app, error));
    return statusUsage;
  }
  std::string chosen = app.get_subcommands().front()->get_name();
  if (chosen == "list") return RunList(request.list);
  if (chosen == "extract") return RunExtract(request.extract);
  if (chosen == "check") return RunCheck(request.check);
  if (chosen == "view") return RunView(request.view);
  return RunConvert(request.convert);
} catch (const std::bad_alloc&) {
  // The readers refuse what no disk can hold before they hold it; this is
  // the last line should memory still run out. No file is left half
  // written: each is written from bytes made whole before.
  Complain("trovik: out of memory\n");
  return statusFailed;
}

}  // namespace cli
