/*
 * Gives one file of an image a new name, which can also bring a deleted file back. The new name is
 * parsed before the image is read, then the old one is resolved to catalog numbers, and the
 * command goes on only with exactly one. The rename yields a second disk beside the one read; the
 * report uses both, so it can show the old name, the new name and whether the file had been
 * deleted.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/catalog.h"
#include "cli/changeimage.h"
#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/output.h"
#include "cli/selection.h"
#include "image/edit.h"
#include "image/entryname.h"
#include "platform/printable.h"

namespace cli {

namespace {

// The deleted files to choose from, as list --deleted numbers them.
std::string DeletedFilesText(const image::Disk& disk) {
  // An empty text doubles as the sign that no deleted file was found. The first hit brings the
  // heading and later ones a comma, as in "; the deleted files: #3 ..., #7 ...", ready to follow
  // the reason in the message.
  std::string text;
  for (int number : FileNumbers(disk, true)) {
    const image::CatalogEntry& entry = Entry(disk, number);
    if (!image::IsDeleted(entry)) continue;
    text += (text.empty() ? "; the deleted files: #" : ", #") + std::to_string(number) + " " + DisplayName(entry);
  }
  return text.empty() ? " (the disk holds no deleted file)" : text;
}

}  // namespace

int RunRename(const RenameOptions& options) {
  image::ParsedName parsed = image::ParseEntryName(options.newName);
  if (!parsed.Ok()) {
    Complain(NotWritten(options.image, parsed.why));
    return statusFailed;
  }
  std::optional<ImageToChange> image = ReadImageToChange(options.image, options.force);
  if (!image) return statusFailed;
  // With --deleted the live files stay in the choice, and the deleted ones join them. A live
  // game.B and a deleted file that was once game.B therefore both match "game.B", and the command
  // refuses below until #N picks one.
  Selection selection = SelectFiles(image->disk, {options.oldName}, options.deleted);
  if (selection.numbers.empty()) {
    std::string why = "no file matches " + options.oldName;
    // One pattern was passed, so when it matches nothing usable, deletedMatches holds one count,
    // that of the deleted files it would have named. Above 0, the message can point to --deleted.
    if (!options.deleted && !selection.deletedMatches.empty() && selection.deletedMatches.front() > 0) {
      why += " (a deleted one does: --deleted renames it)";
    } else if (options.deleted) {
      why += DeletedFilesText(image->disk);
    }
    Complain(NotWritten(options.image, why));
    return statusFailed;
  }
  // Two files cannot share the one new name, so a wildcard is accepted only while it fits a single
  // file.
  if (selection.numbers.size() > 1) {
    Complain(NotWritten(options.image, options.oldName + " matches " + std::to_string(selection.numbers.size()) +
                                           " files: name one (#N names catalog entry N)"));
    return statusFailed;
  }
  int number = selection.numbers.front();
  std::string before = DisplayName(Entry(image->disk, number));
  image::Edited edited = image::RenameFile(image->disk, number, parsed.name);
  int status = WriteChangedImage(*image, edited, options.force);
  if (status != statusDone) return status;
  if (options.quiet) return statusDone;
  Output out(STDOUT_FILENO);
  out.Add(platform::TerminalSafe(options.image) + ": " + before + " -> " + DisplayName(Entry(edited.disk, number)) +
          (image::IsDeleted(Entry(image->disk, number)) ? " (undeleted)" : "") + "\n");
  return ReportOutputError(out) ? statusFailed : statusDone;
}

Run SetUpRename(CLI::App& command) {
  auto options = std::make_shared<RenameOptions>();
  command.add_flag("--deleted", options->deleted, "OLD may name a deleted file, which comes back");
  command.add_flag("-f,--force", options->force, "change an image check finds fault with");
  AddQuietOption(command, options->quiet);
  command.add_option("IMAGE", options->image, "the image")->required()->type_name("");
  command.add_option("OLD", options->oldName, "the file, as list shows it, or #N")->required()->type_name("");
  command.add_option("NEW", options->newName, "its new name, NAME.T")->required()->type_name("");
  command.footer(Wrapped(std::string("A name a live file has is refused. ") + changeHelp));
  return [options] { return RunRename(*options); };
}

}  // namespace cli
