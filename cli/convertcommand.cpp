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

#include "cli/catalog.h"
#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/leftoff.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/sources.h"
#include "image/imagefile.h"
#include "image/open.h"
#include "image/tap.h"
#include "image/tapeconvert.h"
#include "image/tzx.h"
#include "image/write.h"
#include "platform/filewriter.h"
#include "platform/printable.h"

namespace cli {

namespace {

// The formats convert writes (those the table gives a writer), by the
// extension of OUT.
std::optional<image::Format> OutputFormat(const std::string& path) {
  std::optional<image::Format> format = image::FormatFromExtension(path);
  if (format && image::RowOf(*format).write != nullptr) return format;
  return std::nullopt;
}

// What the disk has that an image of the format has no room for, one clause
// each: an SCL archive carries the live files and nothing else.
std::vector<std::string> NotCarried(const image::Disk& disk, image::Format format) {
  std::vector<std::string> lost;
  if (format != image::Format::Scl) return lost;
  std::string label = LabelText(disk.info);
  if (!label.empty()) lost.push_back("an SCL archive holds no disk label: \"" + label + "\" is not kept");
  int deleted = 0;
  // Deleted entries are asked for here so that they can be counted; the live ones add 0.
  for (int number : FileNumbers(disk, true)) deleted += image::IsDeleted(Entry(disk, number)) ? 1 : 0;
  if (deleted > 0) {
    lost.push_back("an SCL archive holds no deleted files: " + std::to_string(deleted) +
                   (deleted == 1 ? " deleted file is" : " deleted files are") + " not kept");
  }
  return lost;
}

// A loss as said once written with --lossy: without its "--lossy ..." remedy.
std::string WithoutRemedy(const std::string& loss) {
  std::size_t at = loss.find("; --lossy");
  if (at == std::string::npos) at = loss.find(": --lossy");
  return at == std::string::npos ? loss : loss.substr(0, at);
}

// OUT split into the directory it goes into and its name there.
std::pair<std::string, std::string> Place(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // "out/a.trd" gives "out" and "a.trd". For "/a.trd" the part before the slash is empty, so the
  // root is named outright.
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
  // The paths as a terminal may be shown them.
  const std::string output = platform::TerminalSafe(options.output);
  const std::string input = platform::TerminalSafe(options.input);
  std::optional<image::Format> format = OutputFormat(options.output);
  if (!format) {
    Complain("trovik: " + output + ": the name ends in no extension of a format convert writes (" +
             image::ExtensionList(image::Listed::Written) + ")\n");
    return statusUsage;
  }
  std::optional<image::Disk> opened = OpenImageToRead(options.input);
  if (!opened) return statusFailed;
  // A tape to a tape keeps every block it can hold, the ones a disk could not too.
  bool tapeToTape = image::IsTape(*opened) && (*format == image::Format::Tap || *format == image::Format::Tzx);
  if (!tapeToTape && RefusedForLeftOff(*opened, input, options.lossy)) return statusFailed;
  struct stat status;
  if (stat(options.output.c_str(), &status) == 0) {
    if (image::IsImageFile(*opened, status)) {
      Complain("trovik: " + output + ": not written: it is the image read (" + input + ")\n");
      return statusFailed;
    }
    std::string taken = TakenOutputLine(output, options.output.c_str(), options.force);
    if (!taken.empty()) {
      Complain(taken);
      return statusFailed;
    }
  }
  // A tape to a tape goes block by block; what the target cannot keep of a
  // block a loader needs refuses the conversion unless --lossy asks for the rest.
  std::vector<std::string> notes;
  image::Written made;
  if (tapeToTape) {
    image::TapeConversion tape = *format == image::Format::Tap ? image::TapOfTape(*opened) : image::TzxOfTape(*opened);
    if (!tape.losses.empty() && !options.lossy) {
      constexpr std::size_t named = 5;
      for (std::size_t i = 0; i < tape.losses.size() && i < named; ++i) {
        Complain("trovik: " + output + ": not written: " + tape.losses[i] + "\n");
      }
      if (tape.losses.size() > named) {
        std::size_t more = tape.losses.size() - named;
        Complain("trovik: " + output + ": not written: and " + std::to_string(more) +
                 (more == 1 ? " more block like them\n" : " more blocks like them\n"));
      }
      return statusFailed;
    }
    for (const std::string& loss : tape.losses) notes.push_back("not kept: " + WithoutRemedy(loss));
    if (tape.droppedWithoutBytes > 0) {
      notes.push_back(image::DroppedNote(tape.droppedWithoutBytes, *format == image::Format::Tap ? "a TAP" : "a TZX"));
    }
    made.bytes = std::move(tape.bytes);
  } else {
    made = image::RowOf(*format).write(*opened);
    notes = image::LeftOnDisk(*opened);
  }
  if (!made.Ok()) {
    Complain("trovik: " + output + ": not written: " + made.error.detail + "\n");
    return statusFailed;
  }
  auto [directoryPath, name] = Place(options.output);
  int directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    Complain("trovik: " + platform::TerminalSafe(directoryPath) + ": " + std::strerror(errno) + "\n");
    return statusFailed;
  }
  platform::WriteOutcome error =
      platform::WriteImage(directory, name.c_str(), made.bytes, platform::OnExisting(options.force));
  close(directory);
  if (!error.Ok()) {
    Complain(OutputFailureLine(output, error));
    return statusFailed;
  }
  Output out(STDOUT_FILENO);
  out.Add(input + " -> " + output + "\n");
  if (ReportOutputError(out)) return statusFailed;
  // What the format cannot hold is left out as it must be: said, and the
  // image is still the one asked for.
  for (const std::string& clause : NotCarried(*opened, *format)) Complain("trovik: " + output + ": " + clause + "\n");
  for (const std::string& note : notes) Complain("trovik: " + output + ": " + platform::TerminalSafe(note) + "\n");
  // What the writer had to make up: the image is written, but not whole.
  for (const image::Warning& warning : made.warnings) {
    Complain("trovik: " + output + ": written in part: " + warning.text + "\n");
  }
  return made.warnings.empty() ? statusDone : statusFailed;
}

Run SetUpConvert(CLI::App& command) {
  auto options = std::make_shared<ConvertOptions>();
  command.add_flag("-f,--force", options->force, "replace OUT when it exists");
  AddLossyOption(command, options->lossy);
  command.add_option("IN", options->input, "the image to read")->required()->type_name("");
  command
      .add_option("OUT", options->output, "the image to write, " + image::ExtensionList(image::Listed::Written, " or "))
      ->required()
      ->type_name("");
  command.footer(Wrapped(
      "IN is never written; OUT is written under a temporary name and renamed into place when whole. "
      "A tape converted to a tape (.tap, .tzx) goes block by block: what the target cannot keep of a block a loader needs (a turbo or pure data block's timing, tones, pulses, recordings) is refused unless --lossy writes the rest, naming what it left out. "
      "Exit status: 0 written, 1 failed, 2 a usage error."));
  return [options] { return RunConvert(*options); };
}

}  // namespace cli
