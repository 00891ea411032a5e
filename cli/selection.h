// Which files an extract request takes, and what each of them becomes:
// its stored name in the directory and the bytes of its body; and which file
// a view request names. Values only; the commands write them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "extract/filedata.h"
#include "extract/naming.h"
#include "image/disk.h"

namespace cli {

struct Selection {
  std::vector<int> numbers;             // catalog numbers, in catalog order, each once
  std::vector<std::string> unmatched;   // the patterns no file matched
  std::vector<int> deletedMatches;      // per unmatched pattern: deleted files it would match
};

// Shell wildcards (fnmatch) over the display names; no pattern: every file.
// Deleted files only with withDeleted.
Selection SelectFiles(const image::Disk& disk, const std::vector<std::string>& patterns, bool withDeleted);

// The files, not deleted, that one name given to view may mean: the pattern
// matched against the display name ("boot.B") and against the name as the
// viewer's list has it (all 8 name bytes, the full stop, three more:
// "boot    .B  "), and the pattern with the blanks before its last full stop
// and at its end dropped against the display name. In catalog order.
std::vector<int> FilesNamed(const image::Disk& disk, const std::string& pattern);

struct PlannedFile {
  int number = 0;
  std::string display;           // as list shows it
  extract::StoredName name{};    // empty for a file with no bytes to write
  extract::FileExtent extent{};  // the bytes of the body
  uint32_t held = 0;             // how many of them the image holds
  bool Empty() const { return extent.byteCount == 0; }
};

// The files in order, named as one request names them: a name taken by an
// earlier file of the request, in any case, gets ~2, ~3, ... A file with no
// bytes takes no name.
std::vector<PlannedFile> PlanFiles(const image::Disk& disk, const std::vector<int>& numbers, extract::Mode mode);

}  // namespace cli
