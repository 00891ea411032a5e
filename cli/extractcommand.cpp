/*
 * Writes chosen files of an image to one of three targets: standard output, a single tape file or
 * a directory of host files. RunExtract opens the image, settles the checks common to all three
 * and hands over to ExtractToStandardOutput or ExtractToTape, or does the directory itself. Each
 * route selects files, complains of patterns that matched nothing and still goes on with the rest,
 * remembering the failure for the exit status. SetUpExtract ties the options to the command line
 * and returns the call that runs it all.
 */
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/leftoff.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/sources.h"
#include "cli/selection.h"
#include "image/hobeta.h"
#include "image/imagefile.h"
#include "image/open.h"
#include "image/tap.h"
#include "image/tapeconvert.h"
#include "image/tzx.h"
#include "platform/filewriter.h"
#include "platform/printable.h"

namespace cli {

namespace {

// Takes the errno value as an argument so that a caller can save it before another call, such as
// close, overwrites it.
std::string Reason(int errnoValue) { return std::strerror(errnoValue); }

// The name as the user will find it: under the directory given, as given.
std::string PathIn(const std::string& directory, std::string_view name) {
  // The current directory is left out, so "." and "run.B" give "run.B", while "out" and "out/"
  // both give "out/run.B". The directory must not be empty, as back() reads its last character.
  if (directory == ".") return std::string(name);
  return directory + (directory.back() == '/' ? "" : "/") + std::string(name);
}

// A pattern matched nothing: the files the image could not take may be why.
void NoteLeftOff(const image::Disk& disk, const std::string& shownImage, const Selection& selection) {
  // Called for what it prints; its result is dropped because extraction goes on with the files
  // that did match.
  if (!selection.unmatched.empty()) RefusedForLeftOff(disk, shownImage, true);
}

std::string UnmatchedLine(const std::string& image, const std::string& pattern, int deletedMatches) {
  std::string line = "trovik: " + image + ": no file matches '" + platform::TerminalSafe(pattern) + "'";
  // Tells the user when the pattern would have found something among deleted files: a count of 2
  // adds "(2 deleted files do; --deleted takes them)".
  if (deletedMatches > 0) {
    line += " (" + std::to_string(deletedMatches) + (deletedMatches == 1 ? " deleted file does" : " deleted files do") +
            "; --deleted takes them)";
  }
  return line + "\n";
}

// extract -O: the chosen files one after another on standard output.
int ExtractToStandardOutput(const ExtractOptions& options, const image::Disk& disk, const std::string& shownImage) {
  bool failed = false;
  Selection selection = SelectFiles(disk, options.patterns, options.deleted);
  // The vectors unmatched and deletedMatches run in parallel, so one index serves both.
  for (std::size_t i = 0; i < selection.unmatched.size(); ++i) {
    Complain(UnmatchedLine(shownImage, selection.unmatched[i], selection.deletedMatches[i]));
    failed = true;
  }
  NoteLeftOff(disk, shownImage, selection);
  Output out(STDOUT_FILENO);
  // The bytes follow the order of the patterns, as they do on a tape; the directory route uses
  // selection.numbers instead.
  for (const PlannedFile& file : PlanFiles(disk, selection.inPatternOrder, options.mode, options.plainNames)) {
    // Catalog numbers start at 1, so file 1 is catalog[0].
    const image::CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(file.number - 1)];
    if (options.mode == image::FileMode::Hobeta) {
      image::HobetaHeader header = image::MakeHobetaHeader(entry);
      out.Add(std::string_view(reinterpret_cast<const char*>(header.bytes), image::hobetaHeaderBytes));
    }
    out.Add(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    // The bytes that exist have been added by now. Flushing first puts them ahead of the message,
    // and the run carries on with the next file but will end as failed.
    if (file.held < file.extent.byteCount) {
      out.Flush();
      Complain("trovik: " + shownImage + ": " + file.display + ": written in part: the image lacks " +
               std::to_string(file.extent.byteCount - file.held) + " of its " + std::to_string(file.extent.byteCount) +
               " bytes\n");
      failed = true;
    }
  }
  if (ReportOutputError(out)) return statusFailed;
  return failed ? statusFailed : statusDone;
}

// The chosen files as a TZX: a tape's files with their blocks as the tape
// has them, a disk's as standard speed blocks of the TAP they make.
image::Written TzxOfFiles(const image::Disk& disk, std::span<const int> numbers) {
  image::Written written;
  if (image::IsTape(disk)) {
    image::TapeConversion tape = image::TzxOfTapeFiles(disk, numbers);
    written.bytes = std::move(tape.bytes);
    // Losses become warnings, which lets ExtractToTape treat both kinds of source alike: the tape
    // is still written, the losses are printed and the exit status is a failure.
    for (const std::string& loss : tape.losses) written.warnings.push_back(image::Warning{loss, -1});
    return written;
  }
  written = image::TapOfFiles(disk, numbers);
  // Only the bytes are replaced, so warnings from making the TAP stay with the result.
  written.bytes = image::TzxOfTap(written.bytes);
  return written;
}

// extract --tap OUT or --tzx OUT: the chosen files as one tape, written whole or not at all.
int ExtractToTape(const ExtractOptions& options, const image::Disk& disk, const std::string& shownImage) {
  Selection selection = SelectFiles(disk, options.patterns, options.deleted);
  bool failed = false;
  for (std::size_t i = 0; i < selection.unmatched.size(); ++i) {
    Complain(UnmatchedLine(shownImage, selection.unmatched[i], selection.deletedMatches[i]));
    failed = true;
  }
  NoteLeftOff(disk, shownImage, selection);
  // The caller makes sure that exactly one of the two paths is set, so an empty tap means that tzx
  // holds the path.
  const std::string& path = options.tap.empty() ? options.tzx : options.tap;
  const std::string shownTape = platform::TerminalSafe(path);
  // Stops before anything is opened for writing, so a selection that comes out empty neither
  // creates a tape nor replaces an old one.
  if (selection.numbers.empty()) {
    Complain("trovik: " + shownTape + ": not written: no file to put on it\n");
    return statusFailed;
  }
  // A tape loads in its order: the files go on it in the order the patterns name them.
  image::Written tape = options.tap.empty() ? TzxOfFiles(disk, selection.inPatternOrder)
                                            : image::TapOfFiles(disk, selection.inPatternOrder);
  // Splits the path for an open directory plus a name in it: "out/a.tap" gives "out" and "a.tap",
  // "/a.tap" gives "/" and "a.tap", and a bare "a.tap" goes into ".".
  std::size_t slash = path.rfind('/');
  std::string directoryPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  int directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    Complain("trovik: " + platform::TerminalSafe(directoryPath) + ": " + Reason(errno) + "\n");
    return statusFailed;
  }
  // Comes before the write and does not look at --force, which is meant for replacing other files
  // and not the source. The check and the write share one directory descriptor, so both resolve
  // the name in the same place.
  if (image::NamesImageFile(disk, directory, name.c_str())) {
    close(directory);
    Complain("trovik: " + shownTape + ": not written: it is the image itself\n");
    return statusFailed;
  }
  platform::WriteOutcome error =
      platform::WriteImage(directory, name.c_str(), tape.bytes, platform::OnExisting(options.force));
  close(directory);
  if (!error.Ok()) {
    Complain(OutputFailureLine(shownTape, error));
    return statusFailed;
  }
  Output out(STDOUT_FILENO);
  // The lines are printed once the tape is in place, since a failed write leaves none of these
  // files extracted.
  for (int number : selection.inPatternOrder) {
    out.Add(DisplayName(disk.catalog[static_cast<std::size_t>(number - 1)]) + " -> " + shownTape + "\n");
  }
  if (ReportOutputError(out)) return statusFailed;
  for (const image::Warning& warning : tape.warnings) Complain("trovik: " + shownTape + ": " + warning.text + "\n");
  // A tape with warnings exists on disk, yet the status is a failure so that scripts notice what
  // is not whole.
  return failed || !tape.warnings.empty() ? statusFailed : statusDone;
}

}  // namespace

int RunExtract(const ExtractOptions& options) {
  // Checked before the image is opened, because raw file bytes would garble a terminal. A pipe or
  // a redirected file passes.
  if (options.toStandardOutput && isatty(STDOUT_FILENO) == 1) {
    Complain("trovik: standard output is a terminal: extract -O writes the files' bytes into a pipe or a file\n");
    return statusUsage;
  }
  std::string name;
  std::optional<image::Disk> opened = OpenImageToRead(options.image, &name);
  if (!opened) return statusFailed;
  // A reference into the optional, so opened has to stay alive and unchanged until the function
  // returns.
  const image::Disk& disk = *opened;
  const std::string& directoryPath = options.directory;
  // The paths as a terminal may be shown them.
  const std::string shownDirectory = platform::TerminalSafe(directoryPath);
  const std::string shownImage = platform::TerminalSafe(name);
  // Every file is asked for, and some the image holds cannot be written.
  if (options.patterns.empty() && RefusedForLeftOff(disk, shownImage, options.lossy)) return statusFailed;
  if (options.toStandardOutput) return ExtractToStandardOutput(options, disk, shownImage);
  // The option setup does not exclude this pair, so it is turned down here, before ExtractToTape
  // has to choose a path.
  if (!options.tap.empty() && !options.tzx.empty()) {
    Complain("trovik: extract: --tap and --tzx each write one tape: give one of them\n");
    return statusUsage;
  }
  if (!options.tap.empty() || !options.tzx.empty()) return ExtractToTape(options, disk, shownImage);
  int directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    Complain("trovik: " + shownDirectory + ": " + Reason(errno) + "\n");
    return statusFailed;
  }
  // Creating files needs both write and search permission, tested here for the effective user.
  // Asking once gives one message for the directory instead of a failure for each file.
  if (faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    // Saved first because close may change errno before the message is built.
    int error = errno;
    close(directory);
    Complain("trovik: " + shownDirectory + ": cannot write into it: " + Reason(error) + "\n");
    return statusFailed;
  }

  Output out(STDOUT_FILENO);
  // What was written stays before the message that follows it.
  auto complain = [&out](const std::string& line) {
    out.Flush();
    Complain(line);
  };
  bool failed = false;
  Selection selection = SelectFiles(disk, options.patterns, options.deleted);
  for (std::size_t i = 0; i < selection.unmatched.size(); ++i) {
    complain(UnmatchedLine(shownImage, selection.unmatched[i], selection.deletedMatches[i]));
    failed = true;
  }
  NoteLeftOff(disk, shownImage, selection);
  for (const PlannedFile& file : PlanFiles(disk, selection.numbers, options.mode, options.plainNames)) {
    const image::CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(file.number - 1)];
    std::string path = platform::TerminalSafe(PathIn(directoryPath, file.name.View()));
    // Skips just this file: an image lying in the target directory may share its name with a file
    // it holds, and the others can still be written.
    if (image::NamesImageFile(disk, directory, file.name.text)) {
      complain("trovik: " + path + ": not written: it is the image itself\n");
      failed = true;
      continue;
    }
    image::HobetaHeader header = image::MakeHobetaHeader(entry);
    // In raw mode the header span has length 0, so one call serves both modes. The span points
    // into header, which must outlive the write.
    std::span<const uint8_t> head(header.bytes, options.mode == image::FileMode::Hobeta ? image::hobetaHeaderBytes : 0);
    platform::WriteOutcome error =
        platform::WriteHostFile(directory, file.name.text, head, file.bytes, platform::OnExisting(options.force));
    if (!error.Ok()) {
      complain(OutputFailureLine(path, error));
      failed = true;
      // One file that cannot be written does not stop the others; the failure shows in the exit
      // status.
      continue;
    }
    out.Add(file.display + " -> " + path + "\n");
    // A file held in part is written and listed like the others, then reported with its shortfall:
    // 600 bytes held of 1024 are named as lacking 424.
    if (file.held < file.extent.byteCount) {
      complain("trovik: " + shownImage + ": " + file.display + ": written in part to " + path + ": the image lacks " +
               std::to_string(file.extent.byteCount - file.held) + " of its " + std::to_string(file.extent.byteCount) +
               " bytes\n");
      failed = true;
    }
  }
  close(directory);
  if (ReportOutputError(out)) return statusFailed;
  return failed ? statusFailed : statusDone;
}

Run SetUpExtract(CLI::App& command) {
  // The parser fills these fields after this function has returned, so the options live on the
  // heap, and the returned callable shares ownership to keep them alive until the command runs.
  auto options = std::make_shared<ExtractOptions>();
  CLI::Option* hobeta = command.add_flag_callback(
      "--hobeta", [options] { options->mode = image::FileMode::Hobeta; },
      "Hobeta files: a 17-byte header, whole sectors");
  CLI::Option* raw = command.add_flag_callback(
      "--raw", [options] { options->mode = image::FileMode::Raw; }, "the files' own bytes (the default)");
  // Both flags set the same field, so giving the two together would leave the result to their
  // order.
  hobeta->excludes(raw);
  command.add_flag("--deleted", options->deleted, "take deleted files too");
  command.add_option("-C,--directory", options->directory, "write into DIR (default: the current directory)")
      ->type_name("DIR")
      ->check(NamesSomething("a directory"));
  command.add_flag("-f,--force", options->force, "replace files that exist");
  AddLossyOption(command, options->lossy);
  command.add_flag("--plain-names", options->plainNames,
                   "run.B, not run_____.B: leave out the blanks that fill a name");
  CLI::Option* toOutput = command.add_flag("-O,--to-stdout", options->toStandardOutput,
                                           "write the files' bytes one after another to standard output");
  CLI::Option* tape =
      command.add_option("--tap", options->tap, "write the files as one TAP tape, OUT")->type_name("OUT");
  command.add_option("--tzx", options->tzx, "write the files as one TZX tape, OUT")->type_name("OUT");
  // These pairs would leave one option without effect: ExtractToStandardOutput uses no directory
  // or tape path, and ExtractToTape does not look at the mode that --hobeta sets. The exclusion by
  // name needs -C to be registered already.
  toOutput->excludes(tape);
  tape->excludes(hobeta);
  toOutput->excludes("-C");
  // Positionals are filled in the order they are added, so IMAGE has to come before PATTERN, which
  // takes the remaining words.
  command.add_option("IMAGE", options->image, "the disk image")->required()->type_name("");
  command
      .add_option("PATTERN", options->patterns, "wildcards over the names list shows, '*.B'; '#3': file 3 (none: all)")
      ->type_name("");
  command.footer(Wrapped(
      "One line per file written, \"NAME -> PATH\". "
      "An existing file is kept unless --force is given; a failure names the file and the reason and leaves no partial file; a file the image holds only in part is written with what there is and named with the bytes it lacks. "
      "Exit status: 0 every file written whole, 1 otherwise, 2 a usage error. "
      "IMAGE may be a tape, an archive that holds one image, ARCHIVE//MEMBER or '-' (standard input); -O writes to standard output, --tap OUT one TAP file, --tzx OUT one TZX file (of a TZX, each file's blocks as they are, with the blocks without bytes before it)."));
  return [options] { return RunExtract(*options); };
}

}  // namespace cli
