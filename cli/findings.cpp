/*
 * Compares what a TR-DOS disk's catalog says with the disk information, the sectors the image
 * holds and the entries after the catalog's end, and words each disagreement as a finding.
 * CheckDisk drives it: the container's warnings come first, then five passes append to one vector,
 * so findings stand in order of pass and not of severity. Places are compared as one running
 * sector number, track times sectors per track plus sector, and turned back into track and sector
 * only for the text. The remaining functions format the findings and reduce them to a verdict.
 */
#include "cli/findings.h"

#include <algorithm>
#include <cstdio>

#include "cli/catalog.h"
#include "cli/entrytext.h"
#include "base/hex.h"
#include "platform/printable.h"

namespace cli {

namespace {

// Track 0 takes running sectors 0 to 15, so this is both the size of the system track and the
// number of the first sector a file may use.
constexpr int systemTrackSectors = image::sectorsPerTrack;
constexpr uint8_t trdosIdentification = 0x10;  // sector 8, byte 0xE7
// A BASIC file is followed in its sectors by 0x80 0xAA and its auto-start line.
constexpr int autoStartBytes = 4;

// Undoes the numbering of FirstSector: running sector 35 is track 2 sector 3.
std::string Place(int sector) {
  return "track " + std::to_string(sector / image::sectorsPerTrack) + " sector " +
         std::to_string(sector % image::sectorsPerTrack);
}

// Numbers count catalog entries from 1, as Entry takes them.
std::string FileName(const image::Disk& disk, int number) {
  return "file " + std::to_string(number) + " (" + DisplayName(Entry(disk, number)) + ")";
}

std::string Plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The sector is not range-checked here, so one past 15 carries into the next track: track 1 sector
// 18 gives 34, the same as track 2 sector 2. Callers that care test firstSector themselves.
int FirstSector(const image::CatalogEntry& entry) {
  return entry.firstTrack * image::sectorsPerTrack + entry.firstSector;
}

// Rounds up: with 256-byte sectors, 0 bytes need 0 sectors, 256 need 1 and 257 need 2.
int SectorsFor(int bytes) { return (bytes + image::sectorBytes - 1) / image::sectorBytes; }

// Where TR-DOS would put the next file: after the last entry in use, or
// track 1 sector 0 on an empty disk.
int ExpectedFirstFree(const image::Disk& disk) {
  int inUse = image::EntriesInUse(disk);
  if (inUse == 0) return systemTrackSectors;
  // Only the last entry counts, not the furthest one: starting at track 2 sector 5 with 10
  // sectors, it gives 37 + 10 = 47, track 2 sector 15.
  const image::CatalogEntry& last = Entry(disk, inUse);
  return FirstSector(last) + last.sectorCount;
}

// Works out each count afresh from the catalog and compares it with the stored one. The expected
// first free sector is also the base for the expected free count, so a catalog with a misplaced
// last entry can bring both warnings.
void CheckDiskInformation(const image::Disk& disk, std::vector<Finding>& findings) {
  const image::DiskInfo& info = disk.info;
  int inUse = image::EntriesInUse(disk);
  // The first list includes deleted entries and the second leaves them out, so the difference in
  // size is the number deleted.
  int deleted = static_cast<int>(FileNumbers(disk, true).size() - FileNumbers(disk, false).size());
  if (info.fileCount != inUse) {
    findings.push_back({Severity::Warning, "the disk information counts " + Plural(info.fileCount, "file", "files") +
                                               ", the catalog holds " + std::to_string(inUse)});
  }
  if (info.deletedCount != deleted) {
    findings.push_back({Severity::Warning, "the disk information counts " + std::to_string(info.deletedCount) +
                                               " deleted, the catalog holds " + std::to_string(deleted)});
  }
  int firstFree = info.firstFreeTrack * image::sectorsPerTrack + info.firstFreeSector;
  int expectedFirstFree = ExpectedFirstFree(disk);
  // The sector needs its own test because the running number hides a bad one: track 1 sector 16
  // and track 2 sector 0 both give 32.
  if (info.firstFreeSector >= image::sectorsPerTrack || firstFree != expectedFirstFree) {
    findings.push_back({Severity::Warning, "the disk information's first free sector is track " +
                                               std::to_string(info.firstFreeTrack) + " sector " +
                                               std::to_string(info.firstFreeSector) +
                                               ", the catalog's files end before " + Place(expectedFirstFree)});
  }
  int tracks = TracksOfDiskType(info.diskType);
  if (tracks == 0) {
    findings.push_back({Severity::Note, "the disk type byte is " + base::Hex(info.diskType, 2) +
                                            ", none of TR-DOS's (0x16 to 0x19); the image's " +
                                            std::to_string(disk.logicalTracks) + " tracks are taken"});
    // With an unknown type the image's own track count stands in, so the free sectors can still be
    // compared.
    tracks = disk.logicalTracks;
  }
  // An empty disk of 160 tracks leaves 2560 - 16 = 2544 sectors. The floor of 0 covers a last
  // entry that ends past the disk, where the difference would be negative.
  int expectedFree = std::max(0, tracks * image::sectorsPerTrack - expectedFirstFree);
  if (info.freeSectors != expectedFree) {
    findings.push_back({Severity::Warning, "the disk information counts " + std::to_string(info.freeSectors) +
                                               " free sectors, the catalog leaves " + std::to_string(expectedFree)});
  }
  if (info.unused[0] != trdosIdentification) {
    findings.push_back({Severity::Note, "the TR-DOS identification byte (track 0 sector 8, byte 0xE7) is " +
                                            base::Hex(info.unused[0], 2) + ", not 0x10"});
  }
}

// Holds each live file against two separate limits: the size the disk type names, and the sectors
// the image really contains. A file can break one and keep the other.
void CheckPlaces(const image::Disk& disk, const std::vector<int>& live, std::vector<Finding>& findings) {
  // Stays 0 for an unknown type byte, which switches off the end-of-disk test below.
  int diskSectors = TracksOfDiskType(disk.info.diskType) * image::sectorsPerTrack;
  int imageSectors = static_cast<int>(disk.held.size());
  for (int number : live) {
    const image::CatalogEntry& entry = Entry(disk, number);
    int first = FirstSector(entry);
    int count = entry.sectorCount;
    if (entry.firstSector >= image::sectorsPerTrack) {
      findings.push_back({Severity::Error, FileName(disk, number) + " starts at sector " +
                                               std::to_string(entry.firstSector) + ", beyond the 16 of a track"});
    }
    // A file of no sectors occupies nothing, so the tests of its extent do not apply; its start
    // sector has been tested above all the same.
    if (count == 0) continue;
    if (first < systemTrackSectors) {
      findings.push_back({Severity::Error, FileName(disk, number) + " starts in the system track, at " + Place(first)});
    }
    // The end is exclusive, so a file may finish exactly at diskSectors. On 80 tracks (1280
    // sectors), 10 sectors from 1275 run to 1284, reported as track 80 sector 4.
    if (diskSectors > 0 && first + count > diskSectors) {
      findings.push_back({Severity::Error, FileName(disk, number) + " runs past the end of the disk (" +
                                               Plural(diskSectors / image::sectorsPerTrack, "track", "tracks") +
                                               ") to " + Place(first + count - 1)});
    }
    int missing = 0;
    int lackingBytes = 0;
    int firstMissing = -1;
    for (int sector = first; sector < first + count; ++sector) {
      // Sectors past the end of held count as holding 0 bytes, which also keeps the index in range
      // when a file runs beyond the image.
      int held = sector < imageSectors ? disk.held[static_cast<std::size_t>(sector)] : 0;
      if (held == image::sectorBytes) continue;
      if (firstMissing < 0) firstMissing = sector;
      ++missing;
      // A sector held in part counts as one missing sector but adds only what it lacks: 100 of 256
      // bytes held adds 156.
      lackingBytes += image::sectorBytes - held;
    }
    if (missing > 0) {
      findings.push_back({Severity::Error, FileName(disk, number) + ": " + std::to_string(missing) + " of its " +
                                               Plural(count, "sector is", "sectors are") + " not in the image, " +
                                               std::to_string(lackingBytes) + " bytes, from " + Place(firstMissing)});
    }
  }
}

// Compares each pair of live files once, so three files on the same sector give three findings.
void CheckOverlaps(const image::Disk& disk, const std::vector<int>& live, std::vector<Finding>& findings) {
  for (std::size_t a = 0; a < live.size(); ++a) {
    const image::CatalogEntry& one = Entry(disk, live[a]);
    for (std::size_t b = a + 1; b < live.size(); ++b) {
      const image::CatalogEntry& other = Entry(disk, live[b]);
      // Extents are half-open: 16 up to 20 and 18 up to 25 share sectors 18 and 19. Files that
      // merely touch give from equal to to, and a file of no sectors never leaves a range to
      // report.
      int from = std::max(FirstSector(one), FirstSector(other));
      int to = std::min(FirstSector(one) + one.sectorCount, FirstSector(other) + other.sectorCount);
      if (from >= to) continue;
      findings.push_back({Severity::Error, FileName(disk, live[a]) + " and " + FileName(disk, live[b]) + " share " +
                                               Plural(to - from, "sector", "sectors") + " from " + Place(from)});
    }
  }
}

// Accepts two sector counts for a BASIC file, with and without room for the auto-start bytes; for
// other types the two are equal.
void CheckLengths(const image::Disk& disk, const std::vector<int>& live, std::vector<Finding>& findings) {
  for (int number : live) {
    const image::CatalogEntry& entry = Entry(disk, number);
    int count = entry.sectorCount;
    int bytes = entry.length;
    int needed = SectorsFor(bytes);
    int neededWithAutoStart = needed;
    // A BASIC file's start field counts its program and variables, its
    // length the program alone.
    if (entry.type == 'B') {
      // The start field replaces the length only when it is larger and fits the sectors. With
      // length 500, start 510 and 3 sectors, bytes becomes 510: 2 sectors are needed, 3 with the
      // auto-start bytes (514), and either count passes.
      if (entry.start > entry.length && entry.start <= count * image::sectorBytes) bytes = entry.start;
      needed = SectorsFor(bytes);
      neededWithAutoStart = SectorsFor(bytes + autoStartBytes);
      // The start field of a program counts its program and variables: past
      // its sectors, the view lists what they hold and LOAD reads junk.
      if (entry.start > count * image::sectorBytes) {
        findings.push_back({Severity::Warning, FileName(disk, number) + ": its start field gives " +
                                                   std::to_string(entry.start) +
                                                   " bytes of program and variables, past the " +
                                                   std::to_string(count * image::sectorBytes) + " bytes of its " +
                                                   Plural(count, "sector", "sectors")});
      }
    }
    if (count == needed || count == neededWithAutoStart) continue;
    std::string what = FileName(disk, number) + " has " + Plural(count, "sector", "sectors") + ", its " +
                       std::to_string(bytes) + " bytes need " + std::to_string(needed);
    // Here bytes is still the entry's length, since a start field is taken only when the sectors
    // can hold it. For example, 700 bytes in 2 sectors leave 700 - 512 = 188 outside.
    if (count < needed) {
      findings.push_back({Severity::Warning, what + ": the last " + std::to_string(bytes - count * image::sectorBytes) +
                                                 " bytes of its length are not in its sectors"});
    } else {
      findings.push_back({Severity::Note, what});
    }
  }
}

void CheckAfterEnd(const image::Disk& disk, std::vector<Finding>& findings) {
  int inUse = image::EntriesInUse(disk);
  // Entry inUse + 1 is the end marker itself, so the search begins one later. With a full catalog
  // the loop does not run.
  for (int number = inUse + 2; number <= image::catalogEntries; ++number) {
    const image::CatalogEntry& entry = Entry(disk, number);
    if (image::IsCatalogEnd(entry) || image::IsDeleted(entry)) continue;
    findings.push_back({Severity::Warning, "entry " + std::to_string(number) + " (" + DisplayName(entry) +
                                               ") comes after the end of the catalog at entry " +
                                               std::to_string(inUse + 1) + ": TR-DOS does not see it"});
  }
}

}  // namespace

// Logical tracks count each side separately, so 80 tracks on two sides make 160. Callers take 0 to
// mean an unknown type and must test for it before using it as a size.
int TracksOfDiskType(uint8_t diskType) {
  switch (diskType) {
    case 0x16: return 160;
    case 0x17:
    case 0x18: return 80;
    case 0x19: return 40;
    default: return 0;
  }
}

std::vector<Finding> CheckDisk(const image::Disk& disk) {
  std::vector<Finding> findings;
  for (const image::Warning& warning : disk.warnings) {
    std::string text = "the " + std::string(image::FormatName(disk.format)) + " container: " + warning.text;
    // A negative offset marks a warning that belongs to no particular byte.
    if (warning.offset >= 0) text += " (at byte " + std::to_string(warning.offset) + ")";
    findings.push_back({Severity::Warning, text});
  }
  // Deleted entries are left out, so the three passes that share this list report nothing about
  // their place, overlaps or length.
  std::vector<int> live = FileNumbers(disk, false);
  CheckDiskInformation(disk, findings);
  CheckPlaces(disk, live, findings);
  CheckOverlaps(disk, live, findings);
  CheckLengths(disk, live, findings);
  CheckAfterEnd(disk, findings);
  return findings;
}

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
  }
  return "?";
}

std::string FindingLine(std::string_view path, const Finding& finding) {
  return platform::TerminalSafe(path) + ": " + std::string(SeverityName(finding.severity)) + ": " + finding.text + "\n";
}

std::string CheckSummaryLine(std::string_view path, const std::vector<Finding>& findings) {
  if (findings.empty()) return platform::TerminalSafe(path) + ": no findings\n";
  // Indexed by the value of Severity, so this array, names and the loop below must follow the
  // enum's order and size if a severity is added.
  int counts[3] = {0, 0, 0};
  for (const Finding& finding : findings) ++counts[static_cast<int>(finding.severity)];
  const std::string_view names[3][2] = {{"error", "errors"}, {"warning", "warnings"}, {"note", "notes"}};
  std::string line =
      platform::TerminalSafe(path) + ": " + Plural(static_cast<int>(findings.size()), "finding", "findings") + ":";
  bool first = true;
  for (int kind = 0; kind < 3; ++kind) {
    if (counts[kind] == 0) continue;
    line += (first ? " " : ", ") + Plural(counts[kind], names[kind][0], names[kind][1]);
    first = false;
  }
  return line + "\n";
}

// False for an empty list and for one that holds notes alone.
bool Troubled(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.severity != Severity::Note; });
}

}  // namespace cli
