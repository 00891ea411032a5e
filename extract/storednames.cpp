#include "extract/storednames.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "extract/extract.h"
#include "browser/loadeddisk.h"
#include "image/records.h"

namespace extract {

char storedName[storedNameCapacity];

namespace {

// A request writes at most one file per catalog entry.
char takenNames[image::catalogEntries][storedNameCapacity];
int takenCount = 0;

constexpr int nameLength = 8;
constexpr int extensionLength = 3;

bool Taken(const char* name) {
  for (int i = 0; i < takenCount; ++i) {
    if (std::strcmp(takenNames[i], name) == 0) return true;
  }
  return false;
}

// suffix 0 or 1: none; otherwise "~" and its digits after the name part.
void Compose(int suffix) {
  int extensionUsed = extensionLength;
  while (extensionUsed > 0 && outputName[outputExtensionStart + extensionUsed - 1] == ' ') --extensionUsed;
  int at = 0;
  for (int i = 0; i < nameLength; ++i) storedName[at++] = outputName[i];
  if (suffix > 1) {
    at += std::snprintf(storedName + at, static_cast<std::size_t>(storedNameCapacity - at), "~%d", suffix);
  }
  if (extensionUsed > 0) {
    storedName[at++] = '.';
    for (int i = 0; i < extensionUsed; ++i) storedName[at++] = outputName[outputExtensionStart + i];
  }
  storedName[at] = 0;
}

}  // namespace

void ForgetTakenNames() { takenCount = 0; }

void BuildStoredName() {
  Compose(1);
  // At most 127 other files of the request can hold names, so a free suffix
  // is found by 128.
  for (int suffix = 2; Taken(storedName) && suffix <= image::catalogEntries; ++suffix) Compose(suffix);
}

void TakeStoredName() {
  if (takenCount < image::catalogEntries) std::memcpy(takenNames[takenCount++], storedName, storedNameCapacity);
}

bool StoredNameIsImage() {
  const image::Disk& disk = browser::LoadedDisk();
  struct stat nameStatus;
  if (disk.fileInode == 0 || lstat(storedName, &nameStatus) != 0) return false;
  return static_cast<uint64_t>(nameStatus.st_dev) == disk.fileDevice &&
         static_cast<uint64_t>(nameStatus.st_ino) == disk.fileInode;
}

}  // namespace extract
