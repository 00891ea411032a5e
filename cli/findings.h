// What check finds on a disk: the catalog held against the disk
// information, files that overlap one another or the system track, files
// the image holds only in part, live entries after the end marker, sector
// counts that disagree with lengths, and what the container's own reader
// warned of.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "image/disk.h"

namespace cli {

enum class Severity {
  Error,    // data is lost or would be: files that overlap, run past the image, start in track 0
  Warning,  // TR-DOS is misled: the disk information disagrees, entries it cannot see, the container's checks
  Note,     // worth knowing, harmless: more sectors than the length needs, an unusual type byte
};

struct Finding {
  Severity severity;
  std::string text;  // one clause, no path
};

std::vector<Finding> CheckDisk(const image::Disk& disk);

// "error", "warning", "note".
std::string_view SeverityName(Severity severity);

// "PATH: warning: text" and a line feed.
std::string FindingLine(std::string_view path, const Finding& finding);

// "PATH: no findings", or "PATH: 3 findings: 1 error, 2 notes", and a line feed.
std::string CheckSummaryLine(std::string_view path, const std::vector<Finding>& findings);

// Whether the findings make the disk one check reports as not clean: any
// error or warning.
bool Troubled(const std::vector<Finding>& findings);

// Logical tracks of the disk its type byte names (0x16..0x19); 0 for another byte.
int TracksOfDiskType(uint8_t diskType);

}  // namespace cli
