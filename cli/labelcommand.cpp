/*
 * Gives a disk image a new label: the image is read, relabelled in memory, written back and,
 * unless quiet, named on standard output with the label it now has. SetUpLabel declares the
 * arguments and returns the closure that hands them to RunLabel.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/changeimage.h"
#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/output.h"
#include "image/edit.h"
#include "platform/printable.h"

namespace cli {

int RunLabel(const LabelOptions& options) {
  std::optional<ImageToChange> image = ReadImageToChange(options.image, options.force);
  if (!image) return statusFailed;
  if (image->disk.format == image::Format::Scl) {
    Complain(NotWritten(options.image, "an SCL archive holds no disk label"));
    return statusFailed;
  }
  image::Edited edited = image::Relabel(image->disk, options.label);
  int status = WriteChangedImage(*image, edited, options.force);
  // Nothing is printed before the write has succeeded, so a label shown is one that was written.
  if (status != statusDone) return status;
  if (options.quiet) return statusDone;
  Output out(STDOUT_FILENO);
  out.Add(platform::TerminalSafe(options.image) + ": label \"" + LabelText(edited.disk.info) + "\"\n");
  return ReportOutputError(out) ? statusFailed : statusDone;
}

Run SetUpLabel(CLI::App& command) {
  // CLI11 keeps references to these fields and fills them after this function has returned; the
  // closure's copy of the pointer keeps them alive.
  auto options = std::make_shared<LabelOptions>();
  command.add_flag("-f,--force", options->force, "change an image check finds fault with");
  AddQuietOption(command, options->quiet);
  command.add_option("IMAGE", options->image, "the image")->required()->type_name("");
  command.add_option("TEXT", options->label, "at most 8 characters, padded with blanks")->required()->type_name("");
  command.footer(Wrapped(std::string("An SCL archive holds no label and is refused. ") + changeHelp));
  return [options] { return RunLabel(*options); };
}

}  // namespace cli
