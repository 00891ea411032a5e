/*
 * Writes files from the loaded disk image out to the host and reports the result in messages.
 * ExtractFiles walks the visible list, picks the marked rows or else the one under the bar, and
 * passes each usable catalog index to ExtractOne, whose Outcome decides the final count. The two
 * share modeWord and outputName: ExtractOne fills them, and the closing message reads them.
 */
#include "browser/extract.h"

#include <fcntl.h>
#include <span>

#include "browser/loadeddisk.h"
#include "browser/marks.h"
#include "browser/rows.h"
#include "browser/visiblelist.h"
#include "browser/storednames.h"
#include "image/catalogfile.h"
#include "image/hobeta.h"
#include "image/records.h"
#include "platform/filewriter.h"
#include "platform/runtime.h"
#include "screen/cells.h"
#include "screen/message.h"

namespace browser {

uint8_t hobetaMode = 0;
screen::Text modeWord;
image::OutputName outputName;
image::StoredName storedName;

namespace {

image::FileMode CurrentMode() { return hobetaMode == 1 ? image::FileMode::Hobeta : image::FileMode::Raw; }

// The line of a request made with nothing marked: the catalog name and the
// name it was written to, both 12 characters with their blanks.
void PostSingleFileLine(int entryIndex) {
  screen::Text line;
  screen::SetText(line, "File ");
  screen::AppendText(line, image::ShownNameOf(catalog[entryIndex]).View());
  screen::AppendText(line, " extracted to ");
  screen::AppendText(line, std::string_view(outputName.chars, sizeof outputName.chars));
  screen::ShowMessage(screen::View(line));
}

void PostInPartLine(int entryIndex, uint32_t missing) {
  screen::Text line;
  screen::SetText(line, "In part: ");
  screen::AppendText(line, image::ShownNameOf(catalog[entryIndex]).View());
  screen::AppendText(line, " lacks ");
  screen::AppendText(line, screen::View(screen::IntToText(static_cast<int32_t>(missing))));
  screen::AppendText(line, " bytes");
  screen::ShowMessage(screen::View(line));
}

// `what` brings its own leading blank: 3 and " files extracted." make "3 files extracted."
void PostCountLine(int count, std::string_view what) {
  screen::Text line = screen::IntToText(count);
  screen::AppendText(line, what);
  screen::ShowMessage(screen::View(line));
}

}  // namespace

// entryIndex must be a valid catalog index; ExtractFiles checks that before the call.
Outcome ExtractOne(int entryIndex) {
  const image::CatalogEntry& entry = catalog[entryIndex];
  image::FileMode mode = CurrentMode();
  const image::Disk& disk = LoadedDisk();
  image::HeldFile file = image::FileBytes(disk, entry, mode);
  outputName = image::MakeOutputName(entry, mode);
  if (mode == image::FileMode::Hobeta) screen::SetText(modeWord, " hobeta");
  if (file.extent.byteCount == 0) {
    screen::ShowMessage("Incorrect File Length");
    return Outcome::Refused;
  }
  BuildStoredName();
  // Has to come before the write, which replaces a file that already exists.
  if (StoredNameIsImage()) {
    screen::ShowMessage("Skipped: would overwrite the disk image");
    return Outcome::Refused;
  }
  // The sectors follow one another in the image, track after track; the file
  // ends where the image stops holding them.
  image::HobetaHeader header = image::MakeHobetaHeader(entry);
  // In Raw mode the header part has length 0, so only the file's own bytes are written.
  std::span<const uint8_t> head(header.bytes, mode == image::FileMode::Hobeta ? image::hobetaHeaderBytes : 0);
  platform::WriteOutcome error =
      platform::WriteHostFile(AT_FDCWD, storedName.text, head, file.bytes, platform::Existing::Replace);
  if (!error.Ok()) {
    // Both texts live in fixed storage, past the report's jump.
    static char operation[16];
    // copy() adds no terminator, so at most 15 characters are taken and the next line ends the
    // string.
    std::size_t length = error.operation.copy(operation, sizeof operation - 1);
    operation[length] = 0;
    platform::RunTimeErrorOn(error.errnoValue, operation, storedName.text);
  }
  TakeStoredName();
  // The shortened file is already on the host at this point; InPart keeps it out of the count of
  // files extracted.
  if (file.Missing() > 0) {
    PostInPartLine(entryIndex, file.Missing());
    return Outcome::InPart;
  }
  return Outcome::Written;
}

void ExtractFiles() {
  screen::SetText(modeWord, "");
  // Starts at the number marked and loses one per file not fully written: 5 marked, with one
  // deleted and one in part, leave 3. With nothing marked it stays 0, which leads to the
  // single-file line.
  int count = markedCount;
  bool allWritten = true;
  int skippedDeleted = 0;
  bool anyMarked = markedCount > 0;
  // Nothing marked: the file under the bar, when the list has one.
  int current = anyMarked ? 0 : CurrentPosition();
  ForgetTakenNames();
  for (int position = 1; position <= visibleCount; ++position) {
    if (anyMarked ? !visibleList[position].marked : position != current) continue;
    int entryIndex = visibleList[position].catalogIndex;
    // A row whose index lies outside the catalog is refused without a message of its own.
    bool usable = entryIndex >= 1 && entryIndex <= image::catalogEntries;
    if (usable && image::IsDeleted(catalog[entryIndex])) {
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
    PostCountLine(count, screen::View(what));
  } else if (!anyMarked && current != 0 && allWritten) {
    // outputName still holds the name from the one ExtractOne call made.
    PostSingleFileLine(visibleList[current].catalogIndex);
  }
  if (skippedDeleted > 0)
    PostCountLine(skippedDeleted, skippedDeleted == 1 ? " deleted file skipped." : " deleted files skipped.");
  UnmarkAll();
}

}  // namespace browser
