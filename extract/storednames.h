// The names under which extracted files are stored in the current directory.
#pragma once

namespace extract {

// 8 name characters, "~" and up to 3 digits, a full stop, 3 extension
// characters and the closing 0.
constexpr int storedNameCapacity = 18;

// The name of the file being written, as the directory gets it.
extern char storedName[storedNameCapacity];

// A new request: no name is taken yet.
void ForgetTakenNames();

// storedName from outputName: the blanks ending the extension are only the
// fill of an 8.3 name and are dropped, with the full stop before an
// all-blank extension. When an earlier file of the request already took that
// name, ~2, ~3, ... goes before the full stop, so that no file of the request
// replaces another.
void BuildStoredName();

// storedName now holds a file of this request.
void TakeStoredName();

// true when storedName in the current directory is the open image itself
// (under this name or as another hard link to it).
bool StoredNameIsImage();

}  // namespace extract
