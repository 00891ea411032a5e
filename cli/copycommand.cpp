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
#include "cli/sources.h"
#include "image/edit.h"
#include "image/entryname.h"
#include "image/open.h"
#include "image/tap.h"
#include "platform/printable.h"

namespace cli {

namespace {

// "#3 and #5", "#3, #5 and #7".
std::string NumbersText(const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) text += k + 1 == numbers.size() ? " and " : ", ";
    text += "#" + std::to_string(numbers[k]);
  }
  return text;
}

// The files of the selection that share a name with another of it, one line
// per name: a real disk may hold two files of one name, and tape names cut
// to 8 bytes may meet. Each is copied, as the source holds them.
std::vector<std::string> SameNameNotes(const image::Disk& disk, const std::vector<int>& numbers) {
  std::vector<std::string> notes;
  std::vector<bool> told(numbers.size(), false);
  for (std::size_t a = 0; a < numbers.size(); ++a) {
    if (told[a]) continue;
    std::vector<int> same = {numbers[a]};
    for (std::size_t b = a + 1; b < numbers.size(); ++b) {
      if (told[b] || !image::SameEntryName(Entry(disk, numbers[a]), Entry(disk, numbers[b]))) continue;
      told[b] = true;
      same.push_back(numbers[b]);
    }
    if (same.size() < 2) continue;
    notes.push_back(NumbersText(same) + (same.size() == 2 ? " are both named " : " are all named ") +
                    DisplayName(Entry(disk, numbers[a])) + ": each is copied, as the source holds them");
  }
  return notes;
}

}  // namespace

int RunCopy(const CopyOptions& options) {
  // The paths as a terminal may be shown them.
  // Read as every command that reads takes it: a plain file, an archive of
  // one image, ARCHIVE//MEMBER, or - for standard input.
  std::string sourceName;
  std::optional<image::Disk> read = OpenImageToRead(options.source, &sourceName);
  if (!read) return statusFailed;
  const std::string shownSource = platform::TerminalSafe(sourceName);
  image::Opened source;
  source.disk = std::move(*read);
  const std::string shownDestination = platform::TerminalSafe(options.destination);
  std::optional<ImageToChange> image = ReadImageToChange(options.destination, options.force);
  if (!image) return statusFailed;
  if (IsTheImage(*image, options.source)) {
    Complain(NotWritten(options.destination, "it is the image copied from (" + shownSource + ")"));
    return statusFailed;
  }
  Selection selection = SelectFiles(source.disk, options.patterns, false);
  if (!selection.unmatched.empty()) {
    Complain("trovik: " + shownSource + ": no file matches " + platform::TerminalSafe(selection.unmatched.front()) +
             "\n");
    RefusedForLeftOff(source.disk, shownSource, true);
    return statusFailed;
  }
  if (options.patterns.empty() && RefusedForLeftOff(source.disk, shownSource, options.lossy)) return statusFailed;
  // Each file as its Hobeta form carries it: the header fields and its sectors.
  std::vector<image::NewFile> files;
  for (int number : selection.numbers) {
    const image::CatalogEntry& entry = Entry(source.disk, number);
    uint32_t at = image::DataAreaPosition(entry);
    uint32_t bytes = static_cast<uint32_t>(entry.sectorCount) * image::sectorBytes;
    uint32_t held = image::HeldRun(source.disk, at, bytes);
    if (held < bytes && !options.force) {
      Complain("trovik: " + shownSource + ": " + DisplayName(entry) + " is not whole in the image, " +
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
  for (const std::string& note : SameNameNotes(source.disk, selection.numbers)) {
    Complain("trovik: " + shownSource + ": " + note + "\n");
  }
  // A disk keeps files, not a tape's timings, flags and blocks without bytes: said.
  for (const std::string& note : image::LeftOnDisk(
           source.disk, options.patterns.empty() ? std::span<const int>() : std::span<const int>(selection.numbers))) {
    Complain("trovik: " + shownSource + ": " + platform::TerminalSafe(note) + "\n");
  }
  if (options.quiet) return status;
  Output out(STDOUT_FILENO);
  for (const image::NewFile& file : files) {
    out.Add(shownSource + ": " + DisplayName(file.entry) + " -> " + shownDestination + "\n");
  }
  return ReportOutputError(out) ? statusFailed : status;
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
