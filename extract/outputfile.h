// The file being extracted: written under a temporary name in the current
// directory and put in place under its stored name only once it is complete
// and closed, so that a failure never leaves a half-written file behind nor
// destroys the file the new one was to replace.
#pragma once
#include <cstdint>

namespace extract {

// Creates the temporary file, exclusively: never through an existing name or
// a symbolic link. A failure ends the program with the run-time error report.
// SIGTERM, SIGHUP and SIGQUIT wait until the file is renamed or removed.
void CreateOutputFile();

// The Hobeta header: a write that the file system takes only in part is
// error 101.
void WriteOutputHeader(const uint8_t* bytes, int count);

// One data block: a write taken only in part means a full disk (ENOSPC).
void WriteOutputBlock(const uint8_t* bytes, int count);

// Closes the temporary file and renames it over the name; an
// existing file or symbolic link of that name is replaced, a link's target is
// never written.
void CommitOutputFile(const char* storedName);

// Removes the temporary file, if one is open, and ends the program with the
// run-time error report for the error.
[[noreturn]] void AbandonOutputFile(int errorNumber);

}  // namespace extract
