#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/catalog.h"
#include "cli/changeimage.h"
#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/leftoff.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/selection.h"
#include "image/edit.h"
#include "image/open.h"

namespace cli {

int RunCopy(const CopyOptions& options) {
  image::Opened source = image::OpenImage(options.source.c_str());
  if (!source.Ok()) {
    Complain(ImageErrorLine(options.source, source.error));
    return statusFailed;
  }
  std::optional<ImageToChange> image = ReadImageToChange(options.destination, options.force);
  if (!image) return statusFailed;
  if (IsTheImage(*image, options.source)) {
    Complain(NotWritten(options.destination, "it is the image copied from (" + options.source + ")"));
    return statusFailed;
  }
  Selection selection = SelectFiles(source.disk, options.patterns, false);
  if (!selection.unmatched.empty()) {
    Complain("trovik: " + options.source + ": no file matches " + selection.unmatched.front() + "\n");
    RefusedForLeftOff(source.disk, options.source, true);
    return statusFailed;
  }
  if (options.patterns.empty() && RefusedForLeftOff(source.disk, options.source, options.lossy)) return statusFailed;
  // Each file as its Hobeta form carries it: the header fields and its sectors.
  std::vector<image::NewFile> files;
  for (int number : selection.numbers) {
    const image::CatalogEntry& entry = Entry(source.disk, number);
    uint32_t at = image::DataAreaPosition(entry);
    uint32_t bytes = static_cast<uint32_t>(entry.sectorCount) * image::sectorBytes;
    uint32_t held = image::HeldRun(source.disk, at, bytes);
    if (held < bytes && !options.force) {
      Complain("trovik: " + options.source + ": " + DisplayName(entry) + " is not whole in the image, " +
               std::to_string(held) + " of its " + std::to_string(bytes) +
               " bytes: nothing copied (--force copies what there is)\n");
      return statusFailed;
    }
    image::NewFile file;
    file.entry = entry;
    file.bytes.assign(source.disk.data.begin() + at, source.disk.data.begin() + at + held);
    files.push_back(std::move(file));
  }
  int status = WriteChangedImage(*image, image::AddFiles(image->disk, files, options.force), options.force);
  if (status != statusDone) return status;
  if (options.quiet) return statusDone;
  Output out(STDOUT_FILENO);
  for (const image::NewFile& file : files) {
    out.Add(options.source + ": " + DisplayName(file.entry) + " -> " + options.destination + "\n");
  }
  return ReportOutputError(out) ? statusFailed : statusDone;
}

Run SetUpCopy(CLI::App& command) {
  auto options = std::make_shared<CopyOptions>();
  command.add_flag("-f,--force", options->force, "replace files of the same name; copy files held in part");
  AddQuietOption(command, options->quiet);
  AddLossyOption(command, options->lossy);
  command.add_option("SRC", options->source, "any image trovik reads")->required()->type_name("");
  command.add_option("DEST", options->destination, "the image to add to")->required()->type_name("");
  command.add_option("PATTERN", options->patterns, "wildcards over SRC's names, or #N (none: all)")->type_name("");
  command.footer(Wrapped(
      std::string(
          "Each file of SRC is added to DEST as add adds its Hobeta form: name, type, start, length and sectors kept. ") +
      changeHelp));
  return [options] { return RunCopy(*options); };
}

}  // namespace cli
