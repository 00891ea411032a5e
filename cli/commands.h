// The commands of the command line. A command is one file and one row: the
// file cli/NAMEcommand.cpp holds its run and its set-up (the CLI11 options),
// the row in cli/commandtable.cpp its name, its summary and that set-up.
// Its options struct and its run are declared here, so that tests can run
// it with options of their own. Each run prints what it has to say and
// returns the exit status.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/colour.h"
#include "image/catalogfile.h"
#include "views/choose.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace cli {

// Exit statuses of every command.
constexpr int statusDone = 0;
constexpr int statusFailed = 1;  // check: findings
constexpr int statusUsage = 2;   // check: an image cannot be read

// A command's work once its options are parsed; returns the exit status.
using Run = std::function<int()>;

struct Command {
  std::string_view name;     // the word after trovik
  std::string_view summary;  // its line in trovik --help, and its description in trovik NAME --help
  // Adds the command's options, arguments and footer to its CLI11
  // subcommand; returns its run, which reads them after parsing.
  Run (*setUp)(CLI::App& command);
};

// The options of each command, and its run: what its set-up returns, and
// what tests call with options of their own.
struct ListOptions {
  bool json = false;
  bool deleted = false;
  bool extfs = false;   // Midnight Commander's extfs form of ls -l
  bool verify = false;  // read every byte and check the container's own sums, as check does
  bool hash = false;    // SHA-256 of each image and each file
  bool blocks = false;  // a tape's blocks, one line each
  std::vector<std::string> images;
};

struct ExtractOptions {
  image::FileMode mode = image::FileMode::Raw;
  bool deleted = false;
  bool force = false;
  bool lossy = false;             // what the image holds but cannot be written is left out, not refused
  bool plainNames = false;        // run.B rather than run_____.B
  bool toStandardOutput = false;  // -O: the files' bytes one after another on standard output
  std::string tap;                // --tap OUT: the files as one tape
  std::string tzx;                // --tzx OUT: the files as one TZX tape
  std::string directory = ".";
  std::string image;
  std::vector<std::string> patterns;
};

struct CheckOptions {
  bool map = false;
  ColourWhen colour = ColourWhen::automatic;  // --color: of the map
  std::vector<std::string> images;
};

struct ConvertOptions {
  bool force = false;
  bool lossy = false;  // what OUT cannot hold is left out, not refused
  std::string input;
  std::string output;
};

struct ViewOptions {
  std::optional<views::ViewKind> as;          // --as; none: the view the file's type and bytes call for
  std::string png;                            // --png OUT: the SCREEN$ as a 256 x 192 PNG file
  bool force = false;                         // OUT may replace a file
  bool deleted = false;                       // NAME may name a deleted file
  int waitMs = 200;                           // how long the terminal may take to answer the graphics query
  ColourWhen colour = ColourWhen::automatic;  // --color: of a SCREEN$ as character art
  std::optional<uint16_t> org;                // --org: of asm, the address of the file's first byte
  std::vector<uint16_t> entries;              // --entry: of asm, where else the code is entered
  bool json = false;                          // --json: asm as one JSON object per line
  std::string image;
  std::string name;  // names one file, as SelectFiles (cli/selection.h) reads a pattern
};

int RunList(const ListOptions& options);
int RunExtract(const ExtractOptions& options);
int RunCheck(const CheckOptions& options);
int RunConvert(const ConvertOptions& options);
int RunView(const ViewOptions& options);

// The commands that make or change an image (cli/changeimage.h says how).
struct NewOptions {
  std::optional<std::string> label;
  std::optional<int> tracks;  // 40 or 80; 80 when not given
  std::optional<int> sides;   // 1 or 2; 2 when not given
  bool force = false;
  bool quiet = false;  // -q: no line for what was written; errors are still said
  std::string image;
};

struct AddOptions {
  bool basic = false;        // each FILE is a BASIC text, tokenised into a program
  bool spectrum128 = false;  // --128: SPECTRUM and PLAY are keywords
  std::optional<std::string> name;
  std::optional<uint16_t> start;
  std::optional<int> autoStart;
  std::optional<uint32_t> programLength;
  bool force = false;
  bool quiet = false;  // -q: no line for what was written; errors are still said
  std::string image;
  std::vector<std::string> files;
};

struct RemoveOptions {
  bool force = false;
  bool quiet = false;  // -q: no line for what was written; errors are still said
  bool extfs = false;  // the patterns are names as list --extfs gives them, hobeta/ ones too
  std::string image;
  std::vector<std::string> patterns;
};

struct RenameOptions {
  bool deleted = false;
  bool force = false;
  bool quiet = false;  // -q: no line for what was written; errors are still said
  std::string image;
  std::string oldName;
  std::string newName;
};

struct LabelOptions {
  bool force = false;
  bool quiet = false;  // -q: no line for what was written; errors are still said
  std::string image;
  std::string label;
};

struct MoveOptions {
  bool force = false;
  bool quiet = false;  // -q: no line for what was written; errors are still said
  std::string image;
};

struct CopyOptions {
  bool force = false;
  bool quiet = false;  // -q: no line for what was written; errors are still said
  bool lossy = false;  // what DEST cannot hold is left out, not refused
  std::string source;
  std::string destination;
  std::vector<std::string> patterns;
};

struct BasicOptions {
  bool spectrum128 = false;
  bool force = false;
  std::string input;
  std::string output;
};

int RunNew(const NewOptions& options);
int RunBasic(const BasicOptions& options);
int RunAdd(const AddOptions& options);
int RunRemove(const RemoveOptions& options);
int RunRename(const RenameOptions& options);
int RunLabel(const LabelOptions& options);
int RunMove(const MoveOptions& options);
int RunCopy(const CopyOptions& options);

// Every command, in the order trovik --help lists them.
std::span<const Command> Commands();

// The text broken into lines of at most 78 characters, at blanks: the
// footer of a command's help.
std::string Wrapped(std::string_view text);

// --color=WHEN, as GNU tools have it (cli/colour.h), colouring what.
void AddColourOption(CLI::App& command, ColourWhen& when, const std::string& what);

// -q/--quiet of a command that writes an image: it prints no line for what
// it wrote (standard error still says what failed).
void AddQuietOption(CLI::App& command, bool& quiet);

// --lossy, for the commands that write what they read from an image
// (convert, extract, copy): what the target cannot hold is left out, said
// on standard error, rather than the whole refused.
void AddLossyOption(CLI::App& command, bool& lossy);

// The check of a path option: an empty one names nothing ("a file", "a
// directory"), a usage error rather than the current directory or no file.
CLI::Validator NamesSomething(const std::string& what);

}  // namespace cli
