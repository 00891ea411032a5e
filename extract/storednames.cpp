/*
 * Remembers the names a request has used, so that a later file whose name would clash gets
 * another. ForgetTakenNames starts the request; for a file, BuildStoredName must come before
 * TakeStoredName, which records whatever storedName holds.
 */
#include "extract/storednames.h"

#include <span>
#include <sys/stat.h>

#include "browser/loadeddisk.h"
#include "extract/extract.h"
#include "image/records.h"

namespace extract {

namespace {

// A request writes at most one file per catalog entry.
StoredName takenNames[image::catalogEntries];
int takenCount = 0;

}  // namespace

void ForgetTakenNames() { takenCount = 0; }

void BuildStoredName() {
  storedName = ChooseStoredName(outputName, std::span<const StoredName>(takenNames, static_cast<std::size_t>(takenCount)));
}

void TakeStoredName() {
  if (takenCount < image::catalogEntries) takenNames[takenCount++] = storedName;
}

bool StoredNameIsImage() {
  const image::Disk& disk = browser::LoadedDisk();
  struct stat nameStatus;
  // lstat judges a symbolic link itself, not its target, as the rename in CommitOutputFile
  // replaces only the link; a name not there yet is no match.
  if (disk.fileInode == 0 || lstat(storedName.text, &nameStatus) != 0) return false;
  return static_cast<uint64_t>(nameStatus.st_dev) == disk.fileDevice &&
         static_cast<uint64_t>(nameStatus.st_ino) == disk.fileInode;
}

}  // namespace extract
