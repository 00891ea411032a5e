// The names of one request's files in the current directory.
#pragma once

namespace browser {

// A new request: no name is taken yet.
void ForgetTakenNames();

// storedName from outputName: when an earlier file of the request already
// took that name, in any case, ~2, ~3, ... goes before the full stop, so that
// no file of the request replaces another on any file system.
void BuildStoredName();

// storedName now holds a file of this request.
void TakeStoredName();

// true when storedName in the current directory is the open image itself
// (under this name or as another hard link to it).
bool StoredNameIsImage();

}  // namespace browser
