// Which files an extract request takes, and what each of them becomes:
// its stored name in the directory and the bytes of its body; and which file
// a view request names. Values only; the commands write them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/catalogfile.h"
#include "image/outputname.h"
#include "image/disk.h"

namespace cli {

struct Selection {
  std::vector<int> numbers;            // catalog numbers, in catalog order, each once
  std::vector<int> inPatternOrder;     // the same in the patterns' order: each pattern's matches in catalog
                                       // order, each file once, at the first pattern that names it
  std::vector<std::string> unmatched;  // the patterns no file matched
  std::vector<int> deletedMatches;     // per unmatched pattern: deleted files it would match
};

// The files the patterns name, for every command alike. A pattern "#N" is
// the file of catalog number N (two files of one name told apart); any
// other is shell wildcards (fnmatch) matched against the display name
// ("boot.B"), against the name as the viewer's list has it (all 8 name
// bytes, the full stop, three more: "boot    .B  "), and, with the blanks
// before its last full stop and at its end dropped, against the display
// name ("boot    .B"). A deleted file matches by the name it had too: ERASE
// overwrote its first byte, so any first character matches there ("junk.B"
// names the deleted "\x01unk.B", as "?unk.B" does). No pattern: every file.
// Deleted files only with withDeleted.
Selection SelectFiles(const image::Disk& disk, const std::vector<std::string>& patterns, bool withDeleted);

struct PlannedFile {
  int number = 0;
  std::string display;             // as list shows it
  image::StoredName name{};        // where it is written
  image::FileExtent extent{};      // the bytes of the body
  uint32_t held = 0;               // how many of them the image holds
  std::span<const uint8_t> bytes;  // those bytes, inside the disk's data
  bool Empty() const { return extent.byteCount == 0; }
};

// The files in order, named as one request names them: a name taken by an
// earlier file of the request, in any case, gets ~2, ~3, ... A file of no
// bytes is named as any other: it is written as an empty file. plainNames:
// without the blanks that fill the name ("run.B").
std::vector<PlannedFile> PlanFiles(const image::Disk& disk, const std::vector<int>& numbers, image::FileMode mode,
                                   bool plainNames = false);

}  // namespace cli
