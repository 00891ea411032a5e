/*
 * Sorts the sectors of a disk by what claims them, then prints the result as a text grid with a
 * key. MapDisk sizes the grid and fills it in passes whose order matters: the system track, then
 * deleted files, then live ones, each pass deciding by what the cell already holds. MapText turns
 * the finished cells into symbols and needs the same disk again, because the map keeps catalog
 * numbers and not names. A file's place in DiskMap::files ties its cells to its symbol, colour and
 * key line.
 */
#include "cli/diskmap.h"

#include <algorithm>
#include <cstdio>

#include "cli/catalog.h"
#include "cli/entrytext.h"
#include "cli/findings.h"

namespace cli {

namespace {

constexpr std::string_view oneLetterSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view twoLetterFirst = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Counts sectors from the start of the disk, the index used for both the map's cells and
// disk.held. With 16 sectors to a track, track 2 sector 5 gives 37.
int FirstSector(const image::CatalogEntry& entry) {
  return entry.firstTrack * image::sectorsPerTrack + entry.firstSector;
}

// The symbol of file place index, width characters.
std::string FileSymbol(std::size_t index, int width) {
  if (width == 1) return std::string(1, oneLetterSymbols[index % oneLetterSymbols.size()]);
  std::string symbol;
  // Counts in base 26: index 27 gives "BB", since 27 / 26 and 27 % 26 are both 1. Symbols repeat
  // from index 676 on.
  symbol.push_back(twoLetterFirst[index / twoLetterFirst.size() % twoLetterFirst.size()]);
  symbol.push_back(twoLetterFirst[index % twoLetterFirst.size()]);
  return symbol;
}

// The sign is repeated to the width of a file symbol so that columns line up. MapText sends File
// cells to FileSymbol, which leaves '?' to mean Missing.
std::string HolderSymbol(Holder holder, int width) {
  char sign = holder == Holder::Free          ? '.'
              : holder == Holder::SystemTrack ? '#'
              : holder == Holder::Twice       ? '!'
              : holder == Holder::Deleted     ? 'x'
                                              : '?';
  return std::string(static_cast<std::size_t>(width), sign);
}

// SGR colours: six foregrounds in turn for files, the holders their own.
std::string ColourOf(const MapCell& cell) {
  // The colour follows the file's place and not its number: place 12 comes round to the colour of
  // place 0.
  static constexpr const char* fileColours[] = {"31", "32", "33", "34", "35", "36", "91", "92", "93", "94", "95", "96"};
  switch (cell.holder) {
    case Holder::File: return fileColours[static_cast<std::size_t>(cell.file) % std::size(fileColours)];
    case Holder::SystemTrack: return "97;44";
    case Holder::Twice: return "97;41";
    case Holder::Missing: return "30;43";
    case Holder::Deleted:
    case Holder::Free: return "90";
  }
  return "0";
}

std::string Painted(const std::string& text, const MapCell& cell, bool colour) {
  if (!colour) return text;
  // The closing reset keeps a cell's colour from running into the text after it.
  return "\x1b[" + ColourOf(cell) + "m" + text + "\x1b[0m";
}

}  // namespace

DiskMap MapDisk(const image::Disk& disk) {
  DiskMap map;
  map.files = FileNumbers(disk, false);
  int tracks = std::max(TracksOfDiskType(disk.info.diskType), disk.logicalTracks);
  for (int number : FileNumbers(disk, true)) {
    const image::CatalogEntry& entry = Entry(disk, number);
    // Deleted files and files without sectors do not stretch the map, wherever their entries
    // point.
    if (image::IsDeleted(entry) || entry.sectorCount == 0) continue;
    int end = FirstSector(entry) + entry.sectorCount;
    // Rounds up to whole tracks: a file ending before sector 33 needs (33 + 15) / 16 = 3 tracks,
    // one ending before 32 needs 2.
    tracks = std::max(tracks, (end + image::sectorsPerTrack - 1) / image::sectorsPerTrack);
  }
  map.tracks = tracks;
  map.cells.assign(static_cast<std::size_t>(tracks) * image::sectorsPerTrack, MapCell{});
  for (int sector = 0; sector < image::sectorsPerTrack && sector < static_cast<int>(map.cells.size()); ++sector) {
    map.cells[static_cast<std::size_t>(sector)].holder = Holder::SystemTrack;
  }
  // Deleted files first: a live file laid over one takes its sectors.
  for (int number : FileNumbers(disk, true)) {
    const image::CatalogEntry& entry = Entry(disk, number);
    if (!image::IsDeleted(entry)) continue;
    // The track count ignored deleted files, so one may reach past the last cell and has to be cut
    // there.
    int end = std::min(FirstSector(entry) + entry.sectorCount, static_cast<int>(map.cells.size()));
    for (int sector = FirstSector(entry); sector < end; ++sector) {
      MapCell& cell = map.cells[static_cast<std::size_t>(sector)];
      // Only free cells are taken, which leaves the system track as it is.
      if (cell.holder == Holder::Free) cell.holder = Holder::Deleted;
    }
  }
  for (std::size_t place = 0; place < map.files.size(); ++place) {
    const image::CatalogEntry& entry = Entry(disk, map.files[place]);
    int end = std::min(FirstSector(entry) + entry.sectorCount, static_cast<int>(map.cells.size()));
    for (int sector = FirstSector(entry); sector < end; ++sector) {
      MapCell& cell = map.cells[static_cast<std::size_t>(sector)];
      // A sector counts as held only with all its bytes: one held in part, or past the end of
      // disk.held, becomes Missing.
      bool held = static_cast<std::size_t>(sector) < disk.held.size() &&
                  disk.held[static_cast<std::size_t>(sector)] == image::sectorBytes;
      // A second live claim turns File into Twice, and so does a first claim on the system track.
      // Free and Deleted cells go to the file instead, in the last branch.
      if (cell.holder == Holder::File || cell.holder == Holder::Twice || cell.holder == Holder::SystemTrack) {
        cell.holder = Holder::Twice;
      } else if (cell.holder == Holder::Missing) {
        // An absent sector stays Missing under later claims and keeps the first claimant's place.
        continue;
      } else {
        cell = MapCell{held ? Holder::File : Holder::Missing, static_cast<int>(place)};
      }
    }
  }
  return map;
}

std::string MapText(const DiskMap& map, const image::Disk& disk, bool colour) {
  // One letter serves up to 62 files; the 63rd switches the whole map to two, so that no two files
  // share a symbol.
  int width = map.files.size() <= oneLetterSymbols.size() ? 1 : 2;
  std::string text;
  for (int track = 0; track < map.tracks; ++track) {
    char label[16];
    std::snprintf(label, sizeof label, "%4d ", track);
    text += label;
    for (int sector = 0; sector < image::sectorsPerTrack; ++sector) {
      const MapCell& cell = map.cells[static_cast<std::size_t>(track * image::sectorsPerTrack + sector)];
      std::string symbol = cell.holder == Holder::File ? FileSymbol(static_cast<std::size_t>(cell.file), width)
                                                       : HolderSymbol(cell.holder, width);
      if (width > 1 && sector > 0) text += " ";
      text += Painted(symbol, cell, colour);
    }
    text += "\n";
  }
  text += "\n";
  for (std::size_t place = 0; place < map.files.size(); ++place) {
    // A cell made up with the file's place gives the key the same colour as the map.
    MapCell cell{Holder::File, static_cast<int>(place)};
    text += "  " + Painted(FileSymbol(place, width), cell, colour) + "  file " + std::to_string(map.files[place]) +
            " " + DisplayName(Entry(disk, map.files[place])) + "\n";
  }
  const std::pair<Holder, const char*> signs[] = {
      {Holder::SystemTrack, "the system track: catalog and disk information"},
      {Holder::Free, "free: no file claims it"},
      {Holder::Deleted, "a deleted file's"},
      {Holder::Twice, "claimed by two files or more"},
      {Holder::Missing, "a file's, not in the image"},
  };
  for (const auto& [holder, meaning] : signs) {
    text += "  " + Painted(HolderSymbol(holder, width), MapCell{holder, 0}, colour) + "  " + meaning + "\n";
  }
  return text;
}

}  // namespace cli
