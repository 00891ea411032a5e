/*
 * Deletes the chosen files from a disk image, or takes them out of an SCL archive, and names each
 * one. Tapes go to a routine of their own before the image is read here. The choice comes either
 * from wildcards or from the names Midnight Commander passes, and both give catalog numbers, which
 * the erasing step turns into a changed disk for the shared writer. The choice has to be complete
 * before anything is written.
 */
#include <unistd.h>

#include <algorithm>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/catalog.h"
#include "cli/changeimage.h"
#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/output.h"
#include "cli/selection.h"
#include "cli/tapechange.h"
#include "image/edit.h"
#include "platform/printable.h"

namespace cli {

namespace {

// The files of the names Midnight Commander hands over: each as list
// --extfs names it, raw or under hobeta/ (the names extract gives, ~2 and
// all).
Selection ExtfsSelection(const image::Disk& disk, const std::vector<std::string>& names) {
  Selection selection;
  std::vector<int> live = FileNumbers(disk, false);
  for (const std::string& given : names) {
    bool hobeta = given.rfind("hobeta/", 0) == 0;
    std::string name = hobeta ? given.substr(7) : given;
    int found = 0;
    // The plan covers all live files, not just the one sought, because a stored name depends on
    // the names taken before it: the ~2 of a second file appears only when the first is planned
    // too. Raw and Hobeta names are planned apart, as each mode makes its own.
    for (const PlannedFile& file : PlanFiles(disk, live, hobeta ? image::FileMode::Hobeta : image::FileMode::Raw)) {
      if (file.name.View() == name) found = file.number;
    }
    // Catalog numbers start at 1, so 0 can stand for a name that was not found.
    if (found == 0) {
      selection.unmatched.push_back(given);
    } else if (std::find(selection.numbers.begin(), selection.numbers.end(), found) == selection.numbers.end()) {
      selection.numbers.push_back(found);
    }
  }
  std::sort(selection.numbers.begin(), selection.numbers.end());
  return selection;
}

}  // namespace

int RunRemove(const RemoveOptions& options) {
  if (IsTapeImage(options.image)) return RemoveFromTape(options);
  std::optional<ImageToChange> image = ReadImageToChange(options.image, options.force);
  if (!image) return statusFailed;
  Selection selection =
      options.extfs ? ExtfsSelection(image->disk, options.patterns) : SelectFiles(image->disk, options.patterns, false);
  // A single pattern without a match stops the whole command, even if the others matched, and only
  // the first such pattern is named.
  if (!selection.unmatched.empty()) {
    Complain(NotWritten(options.image, "no file matches " + selection.unmatched.front()));
    return statusFailed;
  }
  int status = WriteChangedImage(*image, image::EraseFiles(image->disk, selection.numbers), options.force);
  if (status != statusDone) return status;
  if (options.quiet) return statusDone;
  Output out(STDOUT_FILENO);
  bool archive = image->disk.format == image::Format::Scl;
  for (int number : selection.numbers) {
    out.Add(platform::TerminalSafe(options.image) + ": " + (archive ? "removed " : "deleted ") +
            DisplayName(Entry(image->disk, number)) + "\n");
  }
  return ReportOutputError(out) ? statusFailed : statusDone;
}

Run SetUpRemove(CLI::App& command) {
  auto options = std::make_shared<RemoveOptions>();
  command.add_flag("-f,--force", options->force, "change an image check finds fault with");
  AddQuietOption(command, options->quiet);
  // For Midnight Commander only: hidden from --help and from the completion.
  command.add_flag("--extfs", options->extfs, "PATTERN is a name as list --extfs gives it (Midnight Commander)")
      ->group("");
  command.add_option("IMAGE", options->image, "the image")->required()->type_name("");
  // A pattern has to be required here: SelectFiles takes an empty list to mean every live file, so
  // a bare "remove IMAGE" would otherwise erase them all.
  command.add_option("PATTERN", options->patterns, "wildcards over the names list shows, or #N")
      ->required()
      ->type_name("");
  command.footer(Wrapped(
      std::string(
          "As TR-DOS's ERASE: the first name byte becomes 0x01 and the deleted count grows; the sectors stay until move, so that rename --deleted brings the file back. "
          "From an SCL archive the entry is removed. "
          "From a TAP tape the file's header and data blocks are taken out. ") +
      changeHelp));
  return [options] { return RunRemove(*options); };
}

}  // namespace cli
