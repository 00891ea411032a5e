/*
 * Remembers the names one request has used, so that a new one can be chosen to differ;
 * ForgetTakenNames comes first, then BuildStoredName and TakeStoredName for a file, in that order.
 */
#include "browser/storednames.h"

#include <fcntl.h>
#include <span>

#include "browser/extract.h"
#include "browser/loadeddisk.h"
#include "image/imagefile.h"
#include "image/records.h"

namespace browser {

namespace {

// A request writes at most one file per catalog entry.
image::StoredName takenNames[image::catalogEntries];
int takenCount = 0;

}  // namespace

void ForgetTakenNames() { takenCount = 0; }

void BuildStoredName() {
  storedName = image::ChooseStoredName(
      outputName, std::span<const image::StoredName>(takenNames, static_cast<std::size_t>(takenCount)));
}

void TakeStoredName() {
  // Names past the table's end are dropped rather than written out of bounds.
  if (takenCount < image::catalogEntries) takenNames[takenCount++] = storedName;
}

bool StoredNameIsImage() { return image::NamesImageFile(LoadedDisk(), AT_FDCWD, storedName.text); }

}  // namespace browser
