/*
 * Produces FDI images in two steps: FdiImageOf turns a disk into a list of tracks and sectors, and
 * FdiBytes lays that list out as a file. Between the steps a caller may alter the list, because
 * positions are computed from the actual sector vectors and not from size codes or header counts.
 * TablesEnd and DataOffset fix the layout for the writer, and FdiTableAt and FdiSectorAt repeat
 * its steps to find a table or sector in the result.
 */
#include "tools/fdibuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "image/fdi.h"

namespace diskbuilder {

namespace {

// "FDI", write protection, cylinders, heads, description offset, data
// offset, extra length; a track table is 7 bytes and 7 per sector.
constexpr std::size_t fixedHeaderBytes = 14;
constexpr std::size_t trackHeaderBytes = 7;
constexpr std::size_t sectorEntryBytes = 7;

// Stores the low 16 bits, low byte first; higher bits are dropped. Both bytes must already exist,
// as the indexing is unchecked.
void PutWord(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::size_t TrackDataBytes(const FdiTrack& track) {
  std::size_t total = 0;
  for (const FdiSector& sector : track.sectors) total += sector.bytes.size();
  return total;
}

// A track of 16 sectors needs 7 + 16 * 7 = 119 bytes, so 160 of them without extra data end at 14
// + 19040 = 19054.
std::size_t TablesEnd(const FdiImage& image) {
  std::size_t at = fixedHeaderBytes + image.extra.size();
  for (const FdiTrack& track : image.tracks) at += trackHeaderBytes + track.sectors.size() * sectorEntryBytes;
  return at;
}

std::size_t DataOffset(const FdiImage& image) {
  // The extra 1 is the description's terminating zero. With the default 17-character description,
  // 160 standard tracks give 19054 + 18 = 19072, which fits before the default offset 19091; the
  // gap stays zero.
  std::size_t headerEnd = TablesEnd(image) + image.description.size() + 1;
  if (image.dataOffset == 0) return headerEnd;
  if (headerEnd > image.dataOffset) throw std::runtime_error("FDI header does not fit before its data");
  return image.dataOffset;
}

}  // namespace

FdiImage FdiImageOf(const Disk& disk, const FdiLayout& layout) {
  static const int interleave[16] = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};
  std::vector<uint8_t> area = TrdBytes(disk);
  constexpr std::size_t trackBytes = static_cast<std::size_t>(image::sectorsPerTrack) * image::sectorBytes;
  int logicalTracks = static_cast<int>(area.size() / trackBytes);
  FdiImage fdi;
  fdi.heads = layout.heads;
  // Rounded up so that no logical track is lost: 161 tracks on 2 heads become 81 cylinders, and
  // the 162nd track holds zeros. The division needs at least one head.
  fdi.cylinders = (logicalTracks + layout.heads - 1) / layout.heads;
  fdi.dataOffset = layout.dataOffset;
  fdi.description = layout.description;
  for (int track = 0; track < fdi.cylinders * fdi.heads; ++track) {
    FdiTrack written;
    for (int slot = 0; slot < image::sectorsPerTrack; ++slot) {
      FdiSector sector;
      // Heads change fastest: with 2 heads, track 5 is cylinder 2, head 1.
      sector.cylinder = static_cast<uint8_t>(track / layout.heads);
      sector.head = static_cast<uint8_t>(track % layout.heads);
      sector.number = static_cast<uint8_t>(layout.interleaved ? interleave[slot] : slot + 1);
      sector.bytes.assign(image::sectorBytes, 0);
      if (track < logicalTracks) {
        // The source follows the sector number, not the slot. Interleaved slot 1 carries number 9,
        // so its bytes come from 8 * 256 = 2048 into the track; using the slot would store data
        // under the wrong ID.
        std::size_t from = static_cast<std::size_t>(track) * trackBytes +
                           static_cast<std::size_t>(sector.number - 1) * image::sectorBytes;
        std::memcpy(sector.bytes.data(), area.data() + from, image::sectorBytes);
      }
      written.sectors.push_back(sector);
    }
    fdi.tracks.push_back(written);
  }
  return fdi;
}

std::vector<uint8_t> FdiBytes(const FdiImage& fdi) {
  std::size_t descriptionOffset = TablesEnd(fdi);
  std::size_t dataOffset = DataOffset(fdi);
  std::size_t dataBytes = 0;
  for (const FdiTrack& track : fdi.tracks) dataBytes += TrackDataBytes(track);
  // The size is settled first and everything starts as zero, which supplies the description's
  // terminator, the unset bytes of each track table and any gap before the data.
  std::vector<uint8_t> bytes(dataOffset + dataBytes, 0);
  bytes[0] = 'F';
  bytes[1] = 'D';
  bytes[2] = 'I';
  bytes[3] = fdi.writeProtected ? 1 : 0;
  PutWord(bytes, 4, static_cast<uint32_t>(fdi.cylinders));
  PutWord(bytes, 6, static_cast<uint32_t>(fdi.heads));
  PutWord(bytes, 8, static_cast<uint32_t>(descriptionOffset));
  PutWord(bytes, 10, static_cast<uint32_t>(dataOffset));
  PutWord(bytes, 12, static_cast<uint32_t>(fdi.extra.size()));
  std::copy(fdi.extra.begin(), fdi.extra.end(), bytes.begin() + static_cast<std::ptrdiff_t>(fixedHeaderBytes));
  std::copy(fdi.description.begin(), fdi.description.end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(descriptionOffset));
  std::size_t table = fixedHeaderBytes + fdi.extra.size();
  uint32_t trackOffset = 0;
  for (const FdiTrack& track : fdi.tracks) {
    // The offset counts from the start of the data and is split into two words, low one first.
    // With 4096-byte tracks, track 16 starts at 65536, written as 0 and 1.
    PutWord(bytes, table, trackOffset & 0xFFFF);
    PutWord(bytes, table + 2, trackOffset >> 16);
    // One byte holds the count, so a track must list at most 255 sectors for its table to match.
    bytes[table + 6] = static_cast<uint8_t>(track.sectors.size());
    uint32_t within = 0;
    for (std::size_t slot = 0; slot < track.sectors.size(); ++slot) {
      const FdiSector& sector = track.sectors[slot];
      std::size_t entry = table + trackHeaderBytes + slot * sectorEntryBytes;
      bytes[entry] = sector.cylinder;
      bytes[entry + 1] = sector.head;
      bytes[entry + 2] = sector.number;
      bytes[entry + 3] = sector.sizeCode;
      bytes[entry + 4] = sector.flags;
      // This offset counts from the start of the track and has only 16 bits: the fifth 256-byte
      // sector gets 1024. Sectors must start below 65536 for the entry to agree with where the
      // copy below puts the bytes.
      PutWord(bytes, entry + 5, within);
      std::copy(sector.bytes.begin(), sector.bytes.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(dataOffset + trackOffset + within));
      within += static_cast<uint32_t>(sector.bytes.size());
    }
    trackOffset += within;
    table += trackHeaderBytes + track.sectors.size() * sectorEntryBytes;
  }
  return bytes;
}

std::vector<uint8_t> FdiBytes(const Disk& disk, const FdiLayout& layout) { return FdiBytes(FdiImageOf(disk, layout)); }

// Takes the same steps as the table position in FdiBytes. A track equal to the number of tracks
// gives the end of the tables; beyond that, at() throws.
std::size_t FdiTableAt(const FdiImage& fdi, int track) {
  std::size_t at = fixedHeaderBytes + fdi.extra.size();
  for (int t = 0; t < track; ++t) {
    at += trackHeaderBytes + fdi.tracks.at(static_cast<std::size_t>(t)).sectors.size() * sectorEntryBytes;
  }
  return at;
}

// Sums the real sector sizes, so it also holds for tracks of uneven sectors. Pass the image as it
// was written, since later changes to its sizes move the result. The track must exist, while a
// slot equal to its sector count gives the end of that track's data.
std::size_t FdiSectorAt(const FdiImage& fdi, int track, int slot) {
  std::size_t at = DataOffset(fdi);
  for (int t = 0; t < track; ++t) at += TrackDataBytes(fdi.tracks.at(static_cast<std::size_t>(t)));
  const FdiTrack& listed = fdi.tracks.at(static_cast<std::size_t>(track));
  for (int s = 0; s < slot; ++s) at += listed.sectors.at(static_cast<std::size_t>(s)).bytes.size();
  return at;
}

std::vector<uint8_t> HeaderlessFdiBytes(const Disk& disk, std::size_t size) {
  std::vector<uint8_t> bytes(image::fdiFallbackDataOffset, 0xE5);
  std::vector<uint8_t> area = TrdBytes(disk);
  bytes.insert(bytes.end(), area.begin(), area.end());
  // The size covers the filler as well as the data area, unlike the size given to TrdBytes.
  if (size != 0) bytes.resize(size, 0);
  return bytes;
}

}  // namespace diskbuilder
