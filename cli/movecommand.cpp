/*
 * Closes the gaps that deleted files leave in a disk image and says what came of it. The image is
 * read, squeezed in memory into a new disk and handed to the writer shared with the other
 * commands; the report follows only a write that went through and takes its counts from the new
 * disk. An SCL image turns off before the squeeze, with a message and the status for done.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/catalog.h"
#include "cli/changeimage.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "image/edit.h"
#include "platform/printable.h"

namespace cli {

int RunMove(const MoveOptions& options) {
  std::optional<ImageToChange> image = ReadImageToChange(options.image, options.force);
  if (!image) return statusFailed;
  Output out(STDOUT_FILENO);
  if (image->disk.format == image::Format::Scl) {
    // An archive keeps its files one after another and no deleted ones.
    if (!options.quiet)
      out.Add(platform::TerminalSafe(options.image) + ": an SCL archive has no gaps to close: nothing written\n");
    return ReportOutputError(out) ? statusFailed : statusDone;
  }
  // The catalog is counted with its deleted entries and without them: 12 entries of which 9 are
  // live give 3 deleted. The squeezed disk could not tell this, as those entries are gone from it.
  int deleted = static_cast<int>(FileNumbers(image->disk, true).size() - FileNumbers(image->disk, false).size());
  image::Edited edited = image::Squeeze(image->disk);
  int status = WriteChangedImage(*image, edited, options.force);
  if (status != statusDone) return status;
  if (options.quiet) return statusDone;
  int files = edited.disk.info.fileCount;
  out.Add(platform::TerminalSafe(options.image) + ": " + std::to_string(files) + (files == 1 ? " file" : " files") +
          " from track 1 sector 0, " + std::to_string(deleted) + " deleted cleared, " +
          std::to_string(edited.disk.info.freeSectors) + " free sectors\n");
  return ReportOutputError(out) ? statusFailed : statusDone;
}

Run SetUpMove(CLI::App& command) {
  // CLI11 keeps references to these fields and fills them when it parses, after this function has
  // returned. The closure returned below shares ownership, so they live until the command runs.
  auto options = std::make_shared<MoveOptions>();
  command.add_flag("-f,--force", options->force, "change an image check finds fault with");
  AddQuietOption(command, options->quiet);
  command.add_option("IMAGE", options->image, "the image")->required()->type_name("");
  command.footer(Wrapped(
      std::string(
          "As TR-DOS's MOVE: the deleted entries leave the catalog and the files close up from track 1 sector 0 in catalog order. "
          "An SCL archive has no gaps: nothing is written. ") +
      changeHelp));
  return [options] { return RunMove(*options); };
}

}  // namespace cli
