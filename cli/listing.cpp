#include "cli/listing.h"

#include <cstdio>

#include "cli/catalog.h"
#include "cli/entrytext.h"
#include "cli/json.h"
#include "cli/selection.h"

namespace cli {

namespace {

constexpr std::size_t nameColumnGlyphs = 12;  // 8 name bytes, a full stop, 3 extension bytes

std::string Padded(std::string text, std::size_t glyphs) {
  std::size_t count = GlyphCount(text);
  if (count < glyphs) text.append(glyphs - count, ' ');
  return text;
}

std::string FileLine(const image::CatalogEntry& entry) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %5s %5u %3u %3u %2u", StartText(entry).c_str(), entry.length,
                entry.sectorCount, entry.firstTrack, entry.firstSector);
  std::string line = "  " + Padded(DisplayName(entry), nameColumnGlyphs) + " " + TypeText(entry) + numbers;
  if (image::IsDeleted(entry)) line += "  deleted";
  return line + "\n";
}

int DeletedCount(const image::Disk& disk) {
  int count = 0;
  for (int number : FileNumbers(disk, true)) count += image::IsDeleted(Entry(disk, number)) ? 1 : 0;
  return count;
}

std::string Field(std::string_view name, const std::string& value) { return "\"" + std::string(name) + "\":" + value; }
std::string Field(std::string_view name, long long value) { return Field(name, std::to_string(value)); }

std::string EntryJson(int number, const image::CatalogEntry& entry) {
  std::string json = "{" + Field("number", number);
  json += "," + Field("name", JsonBytes(entry.name));
  json += "," + Field("display", JsonText(DisplayName(entry)));
  json += "," + Field("type", JsonBytes(std::span<const uint8_t>(&entry.type, 1)));
  json += "," + Field("start", entry.start);
  json += "," + Field("length", entry.length);
  json += "," + Field("sectors", entry.sectorCount);
  json += "," + Field("track", entry.firstTrack);
  json += "," + Field("sector", entry.firstSector);
  json += "," + Field("deleted", image::IsDeleted(entry) ? "true" : "false");
  return json + "}";
}

}  // namespace

std::string ListingText(std::string_view path, const image::Disk& disk, bool withDeleted) {
  std::vector<int> files = FileNumbers(disk, withDeleted);
  int deleted = DeletedCount(disk);
  int live = static_cast<int>(FileNumbers(disk, false).size());
  std::string text(path);
  text += ": " + std::string(image::FormatName(disk.format)) + ", label \"" + LabelText(disk.info) + "\", " +
          std::to_string(live) + (live == 1 ? " file, " : " files, ");
  if (deleted > 0) text += std::to_string(deleted) + " deleted, ";
  text += std::to_string(disk.info.freeSectors) + " free sectors\n";
  for (int number : files) text += FileLine(Entry(disk, number));
  return text;
}

std::string ListingJson(std::string_view path, const image::Disk& disk, bool withDeleted) {
  const image::DiskInfo& info = disk.info;
  std::string json = "{" + Field("path", JsonText(path));
  json += "," + Field("format", JsonText(image::FormatName(disk.format)));
  json += "," + Field("size", disk.fileSize);
  json += "," + Field("cylinders", disk.geometry.cylinders);
  json += "," + Field("heads", disk.geometry.heads);
  json += "," + Field("label", JsonBytes(info.diskLabel));
  json += "," + Field("labelText", JsonText(LabelText(info)));
  json += "," + Field("diskType", info.diskType);
  json += "," + Field("fileCount", info.fileCount);
  json += "," + Field("deletedCount", info.deletedCount);
  json += "," + Field("freeSectors", info.freeSectors);
  json += "," + Field("firstFreeTrack", info.firstFreeTrack);
  json += "," + Field("firstFreeSector", info.firstFreeSector);
  json += ",\"warnings\":[";
  for (std::size_t i = 0; i < disk.warnings.size(); ++i) {
    const image::Warning& warning = disk.warnings[i];
    json += (i == 0 ? "{" : ",{") + Field("text", JsonText(warning.text));
    if (warning.offset >= 0) json += "," + Field("offset", warning.offset);
    json += "}";
  }
  json += "],\"files\":[";
  bool first = true;
  for (int number : FileNumbers(disk, withDeleted)) {
    json += (first ? "" : ",") + EntryJson(number, Entry(disk, number));
    first = false;
  }
  return json + "]}\n";
}

std::string ExtfsListing(const image::Disk& disk) {
  // The date is the catalog's, which has none: a fixed one keeps the
  // listing the same from run to run.
  constexpr const char* fileLead = "-r--r--r-- 1 0 0 ";
  constexpr const char* dateText = " 01-01-1980 00:00 ";
  std::vector<int> files = FileNumbers(disk, false);
  std::string text;
  for (extract::Mode mode : {extract::Mode::Raw, extract::Mode::Hobeta}) {
    bool hobeta = mode == extract::Mode::Hobeta;
    if (hobeta) text += std::string("dr-xr-xr-x 1 0 0 0") + dateText + "hobeta\n";
    for (const PlannedFile& file : PlanFiles(disk, files, mode)) {
      if (file.Empty()) continue;
      uint32_t size = file.held + (hobeta ? extract::hobetaHeaderBytes : 0);
      text += fileLead + std::to_string(size) + dateText + (hobeta ? "hobeta/" : "") + std::string(file.name.View()) + "\n";
    }
  }
  return text;
}

std::string ImageErrorLine(std::string_view path, const image::Error& error) {
  std::string line = "trovik: " + std::string(path) + ": " + error.detail;
  if (error.detail.empty()) line += "cannot be read";
  return line + "\n";
}

}  // namespace cli
