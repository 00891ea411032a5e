// The header of an FDI image: where each TR-DOS sector of the disk lies in
// the file. Writers put the track data wherever their header ends and often
// store a track's sectors interleaved, so the header's own tables are the
// only reliable guide.
#pragma once
#include <cstdint>

#include "image/records.h"

namespace image {

// Logical tracks held in the sector map: every sector that extraction can
// reach. An entry's data starts at most at track 255, sector 255 (sectors are
// not limited to 0..15) and runs for at most 65535 bytes, 256 sectors.
constexpr int fdiMapTracks = (255 * sectorsPerTrack + 255 + 256) / sectorsPerTrack + 1;
constexpr uint32_t fdiMapSectors = fdiMapTracks * sectorsPerTrack;

// Reads the header of the image open as file, fileSize bytes long. When it
// begins with "FDI" and holds together (every track header, the data offset
// and every listed sector lie inside the file), fills the sector map, sets
// headerDataOffset and returns true. Otherwise returns false and the map lists
// no sector. A failing read of the file ends the program with the run-time
// error report.
bool ReadFdiHeader(int file, int64_t fileSize, uint16_t& headerDataOffset);

// The file offset of data-area sector number dataAreaSector (logical track
// dataAreaSector / 16, sector dataAreaSector % 16), or -1 when the header
// lists no 256-byte sector for it.
int64_t FdiSectorOffset(uint32_t dataAreaSector);

}  // namespace image
