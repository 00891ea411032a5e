/*
 * Extracts the marked files of the visible list, or the file under the bar when none is marked,
 * and posts messages about the result. ExtractFiles walks the list and ExtractOne handles each
 * file, answering with an Outcome that the count is based on. They share outputName, storedName
 * and modeWord, which each extraction may overwrite. Taken names are forgotten once per request,
 * before the first file, and recorded after each successful write.
 */
#include "extract/extract.h"

#include <fcntl.h>
#include <span>

#include "browser/loadeddisk.h"
#include "browser/marks.h"
#include "browser/rows.h"
#include "browser/visiblelist.h"
#include "extract/storednames.h"
#include "extract/writefile.h"
#include "image/records.h"
#include "platform/runtime.h"
#include "screen/cells.h"
#include "screen/message.h"

namespace extract {

uint8_t hobetaMode = 0;
// Empty for raw files, " hobeta" otherwise; the leading blank lets it follow the count directly,
// as in "3 hobeta files extracted."
screen::Text modeWord;
OutputName outputName;
StoredName storedName;

namespace {

// Any value other than 1 means raw.
Mode CurrentMode() { return hobetaMode == 1 ? Mode::Hobeta : Mode::Raw; }

// The catalog name of the entry as the list shows it, 12 characters.
std::string_view DisplayName(int entryIndex) {
  // The returned view points into the browser's shared row buffer, so it must be used before
  // another row is formatted.
  browser::FormatRow(entryIndex);
  return std::string_view(browser::displayName, sizeof browser::displayName);
}

// The line of a request made with nothing marked: the catalog name and the
// name it was written to, both 12 characters with their blanks.
void PostSingleFileLine(int entryIndex) {
  screen::Text line;
  screen::SetText(line, "File ");
  screen::AppendText(line, DisplayName(entryIndex));
  screen::AppendText(line, " extracted to ");
  screen::AppendText(line, std::string_view(outputName.chars, sizeof outputName.chars));
  screen::ShowMessage(screen::View(line));
}

void PostInPartLine(int entryIndex, uint32_t missing) {
  screen::Text line;
  screen::SetText(line, "In part: ");
  screen::AppendText(line, DisplayName(entryIndex));
  screen::AppendText(line, " lacks ");
  screen::AppendText(line, screen::View(screen::IntToText(static_cast<int32_t>(missing))));
  screen::AppendText(line, " bytes");
  screen::ShowMessage(screen::View(line));
}

void PostCountLine(int count, std::string_view what) {
  screen::Text line = screen::IntToText(count);
  screen::AppendText(line, what);
  screen::ShowMessage(screen::View(line));
}

}  // namespace

Outcome ExtractOne(int entryIndex) {
  const image::CatalogEntry& entry = browser::catalog[entryIndex];
  Mode mode = CurrentMode();
  FileExtent extent = ExtentOf(entry, mode);
  outputName = MakeOutputName(entry, mode);
  if (mode == Mode::Hobeta) screen::SetText(modeWord, " hobeta");
  if (extent.byteCount == 0) {
    screen::ShowMessage("Incorrect File Length");
    return Outcome::Refused;
  }
  BuildStoredName();
  // This check needs the name BuildStoredName has just made, and must come before the write, which
  // would otherwise replace the open image.
  if (StoredNameIsImage()) {
    screen::ShowMessage("Skipped: would overwrite the disk image");
    return Outcome::Refused;
  }
  const image::Disk& disk = browser::LoadedDisk();
  // The sectors follow one another in the image, track after track; the file
  // ends where the image stops holding them.
  uint32_t held = HeldBytes(disk, extent);
  HobetaHeader header = MakeHobetaHeader(entry);
  // In raw mode the header span has length 0, so the file starts directly with the body.
  std::span<const uint8_t> head(header.bytes, mode == Mode::Hobeta ? hobetaHeaderBytes : 0);
  // With nothing held the offset is 0, because the extent's position may then lie beyond the end
  // of the data.
  std::span<const uint8_t> body(disk.data.data() + (held > 0 ? extent.position : 0), held);
  WriteError error = WriteFileAtomically(AT_FDCWD, storedName.text, head, body, true);
  if (!error.Ok()) {
    // Both texts live in fixed storage, past the report's jump.
    static char operation[16];
    // At most 15 characters are copied, which leaves room for the closing zero that copy does not
    // add.
    std::size_t length = error.operation.copy(operation, sizeof operation - 1);
    operation[length] = 0;
    platform::RunTimeErrorOn(error.errnoValue, operation, storedName.text);
  }
  // Reached only after a successful write, so a refused file does not use up a name.
  TakeStoredName();
  if (held < extent.byteCount) {
    PostInPartLine(entryIndex, extent.byteCount - held);
    return Outcome::InPart;
  }
  return Outcome::Written;
}

void ExtractFiles() {
  screen::SetText(modeWord, "");
  // Starts at the number of marked files and drops by one for each that is not fully written: of 5
  // marked, with one deleted and one in part, 3 are reported. With nothing marked it stays 0.
  int count = browser::markedCount;
  bool allWritten = true;
  int skippedDeleted = 0;
  bool anyMarked = browser::markedCount > 0;
  // Nothing marked: the file under the bar, when the list has one.
  int current = anyMarked ? 0 : browser::CurrentPosition();
  ForgetTakenNames();
  // Positions start at 1, so a current of 0 selects no row.
  for (int position = 1; position <= browser::visibleCount; ++position) {
    if (anyMarked ? !browser::visibleList[position].marked : position != current) continue;
    int entryIndex = browser::visibleList[position].catalogIndex;
    // The range is tested before the index is used on the catalog; a row outside it counts as
    // refused.
    bool usable = entryIndex >= 1 && entryIndex <= image::catalogEntries;
    if (usable && image::IsDeleted(browser::catalog[entryIndex])) {
      ++skippedDeleted;
      usable = false;
    }
    Outcome outcome = usable ? ExtractOne(entryIndex) : Outcome::Refused;
    if (outcome != Outcome::Written) {
      allWritten = false;
      if (count > 0) --count;
    }
  }
  if (count > 0) {
    screen::Text what;
    screen::SetText(what, screen::View(modeWord));
    screen::AppendText(what, " files extracted.");
    // The single-file line below needs allWritten, since a refused or partial file has already had
    // its own message.
    PostCountLine(count, screen::View(what));
  } else if (!anyMarked && current != 0 && allWritten) {
    PostSingleFileLine(browser::visibleList[current].catalogIndex);
  }
  if (skippedDeleted > 0) PostCountLine(skippedDeleted, skippedDeleted == 1 ? " deleted file skipped." : " deleted files skipped.");
  browser::UnmarkAll();
}

}  // namespace extract
