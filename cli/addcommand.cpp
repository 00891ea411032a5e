/*
 * Puts host files into a disk image or onto a tape. RunAdd turns the options into HostFileOptions,
 * hands a tape to AddToTape, and for a disk image locks and reads it, converts the given files in
 * memory and writes the result once at the end. A file that cannot be taken therefore ends the run
 * before the image is touched. SetUpAdd binds the command line to an AddOptions object and returns
 * the function that runs it.
 */
#include <cstring>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "base/hex.h"
#include "cli/basicsource.h"
#include "cli/changeimage.h"
#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/output.h"
#include "cli/tapechange.h"
#include "image/edit.h"
#include "image/entryname.h"
#include "image/hostfile.h"
#include "platform/printable.h"
#include "platform/wholefile.h"

namespace cli {

namespace {

// "trovik: loader.raw: taken as type r with "aw" in its start field; --name
// NAME.C gives another type": the note for a file whose type from its name
// is none of B, C, D and #; empty for those.
std::string UnusualTypeNote(const std::string& path, const image::NewFile& file) {
  uint8_t type = file.entry.type;
  if (type == 'B' || type == 'C' || type == 'D' || type == '#') return "";
  // A type outside the visible characters 0x21 to 0x7E, such as a blank, is shown in hex.
  std::string typeText = type >= 0x21 && type < 0x7F ? std::string(1, static_cast<char>(type)) : base::Hex(type, 2);
  // For loader.raw the start is 0x7761, so low is 0x61 (a) and high is 0x77 (w), and the note
  // quotes aw.
  uint8_t low = static_cast<uint8_t>(file.entry.start & 0xFF), high = static_cast<uint8_t>(file.entry.start >> 8);
  bool letters = low >= 0x21 && low < 0x7F && high >= 0x21 && high < 0x7F;
  std::string start = letters ? "\"" + std::string{static_cast<char>(low), static_cast<char>(high)} +
                                    "\" in its start field (the extension's other letters)"
                              : "start " + std::to_string(file.entry.start);
  return "trovik: " + platform::TerminalSafe(path) + ": taken as type " + typeText + " with " + start +
         "; --name NAME.C gives another type\n";
}

}  // namespace

int RunAdd(const AddOptions& options) {
  // Refused before any file is opened or the image locked, as one name cannot serve two entries.
  if (options.name && options.files.size() > 1) {
    Complain("trovik: --name names one file, and " + std::to_string(options.files.size()) +
             " are given\nTry 'trovik add --help'.\n");
    return statusUsage;
  }
  image::HostFileOptions taking;
  if (options.name) {
    image::ParsedName parsed = image::ParseEntryName(*options.name);
    if (!parsed.Ok()) {
      Complain("trovik: --name " + platform::TerminalSafe(*options.name) + ": " + platform::TerminalSafe(parsed.why) +
               "\n");
      return statusFailed;
    }
    taking.name = parsed.name;
  }
  taking.start = options.start;
  taking.autoStart = options.autoStart;
  taking.programLength = options.programLength;
  // The same --force is passed on to reading, editing and writing a disk image below, so it
  // loosens those checks too.
  taking.takeDamaged = options.force;
  // A tape leaves here, before the disk image's lock and checks.
  if (IsTapeImage(options.image)) return AddToTape(options, taking);

  // The lock taken here stays with image through the loop, so other writers that use it wait while
  // the files are read.
  std::optional<ImageToChange> image = ReadImageToChange(options.image, options.force);
  if (!image) return statusFailed;
  std::vector<image::NewFile> files;
  for (const std::string& path : options.files) {
    const std::string shown = platform::TerminalSafe(path);
    // Compares file stamps, not the text of the paths, so another path to the image is caught as
    // well.
    if (IsTheImage(*image, path)) {
      Complain("trovik: " + shown + ": not added: it is the image itself\n");
      return statusFailed;
    }
    if (options.basic) {
      std::optional<image::HostFile> text = TakeBasicText(path, taking, options.spectrum128);
      if (!text) return statusFailed;
      files.push_back(std::move(text->file));
      continue;
    }
    platform::WholeFile whole = platform::ReadWholeFile(path.c_str());
    if (!whole.Ok()) {
      Complain("trovik: " + shown + ": " + std::string(whole.operation) + ": " + std::strerror(whole.errnoValue) +
               "\n");
      return statusFailed;
    }
    image::HostFile taken = image::TakeHostFile(path, whole.bytes, taking);
    if (!taken.Ok()) {
      Complain("trovik: " + shown + ": not added: " + platform::TerminalSafe(taken.why) + "\n");
      return statusFailed;
    }
    // Two files given that come to one name would both be added, and TR-DOS finds only the first.
    for (std::size_t k = 0; k < files.size(); ++k) {
      if (!image::SameEntryName(files[k].entry, taken.file.entry)) continue;
      Complain(NotWritten(options.image, options.files[k] + " and " + path + " both come to the name " +
                                             DisplayName(taken.file.entry) +
                                             ": give one of them another name (add --name NAME.T FILE)"));
      return statusFailed;
    }
    // Each pass adds one entry or ends the run, so files[k] belongs to options.files[k]; the
    // messages below index both with the same k.
    files.push_back(std::move(taken.file));
  }
  // The only write: AddFiles gets all the files at once, and a refusal there or in
  // WriteChangedImage returns before any success message.
  int status = WriteChangedImage(*image, image::AddFiles(image->disk, files, options.force), options.force);
  if (status != statusDone) return status;
  // A type TR-DOS gives no meaning to came from the host name: say what was
  // taken, since LOAD and the listings read the type and start.
  for (std::size_t k = 0; k < files.size() && !options.name; ++k) {
    // With --name the user chose the type, so the loop does not run; --quiet does not silence
    // these notes because it is tested after them.
    std::string note = UnusualTypeNote(options.files[k], files[k]);
    if (!note.empty()) Complain(note);
  }
  if (options.quiet) return statusDone;
  Output out(STDOUT_FILENO);
  for (std::size_t k = 0; k < files.size(); ++k) {
    out.Add(platform::TerminalSafe(options.files[k]) + " -> " + platform::TerminalSafe(options.image) + ": " +
            DisplayName(files[k].entry) + "\n");
  }
  // The image is already written here; a failure status means only that the listing could not be
  // printed.
  return ReportOutputError(out) ? statusFailed : statusDone;
}

Run SetUpAdd(CLI::App& command) {
  // The parser stores into these fields after SetUpAdd has returned, so the returned function
  // holds a copy of the pointer to keep them alive. Dropping that function before parsing would
  // leave the command with dangling references.
  auto options = std::make_shared<AddOptions>();
  command.add_option("--name", options->name, "the name in the catalog, NAME.T (one FILE only)")->type_name("NAME.T");
  command.add_option("--start", options->start, "a raw file's start address (default 0)")->type_name("N");
  command.add_option("--autostart", options->autoStart, "a BASIC program's auto-start line, 0 to 9999")
      ->type_name("LINE");
  command
      .add_option("--program-length", options->programLength,
                  "a BASIC file's program without its variables (default: all of it)")
      ->type_name("N");
  command.add_flag("--basic", options->basic, "each FILE is a BASIC text, made into a program (see trovik basic)");
  command.add_flag("--128", options->spectrum128, "with --basic: read SPECTRUM and PLAY as keywords");
  command.add_flag("-f,--force", options->force,
                   "replace a file of the same name; take a damaged Hobeta file or image");
  AddQuietOption(command, options->quiet);
  // Positional arguments fill in the order they are added: the first goes to IMAGE, and FILE, a
  // list, takes the rest.
  command.add_option("IMAGE", options->image, "the image (or TAP tape) to add to")->required()->type_name("");
  command.add_option("FILE", options->files, "Hobeta files, raw files named NAME.T, or BASIC texts (--basic)")
      ->required()
      ->type_name("");
  command.footer(Wrapped(
      std::string(
          "Each FILE goes to the first free sector and a new catalog entry, as TR-DOS's SAVE puts it. "
          "A Hobeta file (.$B, .$C, ... or any file whose header checksum holds) brings its header; any other file takes its name and type from --name or its own name (boot.B, boot____.B, readme.txt). "
          "A BASIC file keeps its whole length in the start field; --autostart puts 0x80 0xAA and the line after it. "
          "With --basic each FILE is a BASIC text, made into a program as trovik basic makes it and named by --name or by the text's own name without its extension (loader.bas gives loader.B). "
          "On a TAP tape the files go at its end, a header and a data block each, a program's autostart line in its header. "
          "All files go in, or none. ") +
      changeHelp));
  return [options] { return RunAdd(*options); };
}

}  // namespace cli
