#include "cli/listing.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/catalog.h"
#include "cli/entrytext.h"
#include "cli/json.h"
#include "cli/selection.h"
#include "image/hobeta.h"
#include "platform/printable.h"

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

// The columns' headings, each over its column as FileLine lays it out:
// the type, the start, the length in bytes, the sectors, the first track and
// the first sector.
std::string HeadingLine() {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %5s %5s %3s %3s %2s", "Start", "Bytes", "Sec", "Trk", "Sc");
  return "  " + Padded("Name", nameColumnGlyphs) + " T" + numbers + "\n";
}

int DeletedCount(const image::Disk& disk) {
  int count = 0;
  for (int number : FileNumbers(disk, true)) count += image::IsDeleted(Entry(disk, number)) ? 1 : 0;
  return count;
}

// One object's members appended to out, each after a comma but the first.
class JsonMembers {
 public:
  explicit JsonMembers(std::string& out) : out_(out) { out_.push_back('{'); }
  ~JsonMembers() { out_.push_back('}'); }
  JsonMembers(const JsonMembers&) = delete;
  JsonMembers& operator=(const JsonMembers&) = delete;

  // The comma when one is due, and "name": in one piece.
  std::string& Key(std::string_view name) {
    char key[40];
    std::size_t length = 0;
    if (!first_) key[length++] = ',';
    first_ = false;
    key[length++] = '"';
    name.copy(key + length, sizeof key - length - 2);
    length += std::min(name.size(), sizeof key - length - 2);
    key[length++] = '"';
    key[length++] = ':';
    out_.append(key, length);
    return out_;
  }
  void Number(std::string_view name, long long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    Key(name).append(digits, static_cast<std::size_t>(result.ptr - digits));
  }
  void Text(std::string_view name, std::string_view utf8) { AppendJsonText(Key(name), utf8); }
  void Bytes(std::string_view name, std::span<const uint8_t> bytes) { AppendJsonBytes(Key(name), bytes); }
  void Boolean(std::string_view name, bool value) { Key(name).append(value ? "true" : "false"); }

 private:
  std::string& out_;
  bool first_ = true;
};

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* PutNumber(char* at, long long value) { return std::to_chars(at, at + 24, value).ptr; }

// One file's object, made in a buffer of room enough and appended at once:
// a listing of many images writes many of them.
void AppendEntryJson(std::string& out, int number, const image::CatalogEntry& entry) {
  std::string display = DisplayName(entry);
  // The keys and seven numbers take under 200 bytes; a display name is at
  // most 12 glyphs of 3 bytes.
  char buffer[256 + JsonRoom(sizeof entry.name) + JsonRoom(1) + JsonRoom(12 * 3)];
  char* start = buffer;
  char* at = buffer;
  at = PutNumber(Put(at, "{\"number\":"), number);
  at = PutJsonBytes(Put(at, ",\"name\":"), entry.name);
  at = PutJsonText(Put(at, ",\"display\":"), display);
  at = PutJsonBytes(Put(at, ",\"type\":"), std::span<const uint8_t>(&entry.type, 1));
  at = PutNumber(Put(at, ",\"start\":"), entry.start);
  at = PutNumber(Put(at, ",\"length\":"), entry.length);
  at = PutNumber(Put(at, ",\"sectors\":"), entry.sectorCount);
  at = PutNumber(Put(at, ",\"track\":"), entry.firstTrack);
  at = PutNumber(Put(at, ",\"sector\":"), entry.firstSector);
  at = Put(at, image::IsDeleted(entry) ? ",\"deleted\":true}" : ",\"deleted\":false}");
  out.append(start, static_cast<std::size_t>(at - start));
}

// ls -l's ten characters: the kind, then rwx for the owner, group and others.
std::string ModeText(char kind, unsigned permissions) {
  std::string text(1, kind);
  for (int shift = 6; shift >= 0; shift -= 3) {
    text += (permissions >> shift) & 4 ? 'r' : '-';
    text += (permissions >> shift) & 2 ? 'w' : '-';
    text += (permissions >> shift) & 1 ? 'x' : '-';
  }
  return text;
}

// MM-DD-YYYY hh:mm in local time, as mc reads an extfs date. The catalog
// has no dates: without the image's, a fixed one keeps the list the same
// from run to run.
std::string DateText(long long modified) {
  std::time_t when = static_cast<std::time_t>(modified);
  std::tm local{};
  char text[32];
  if (modified < 0 || localtime_r(&when, &local) == nullptr ||
      std::strftime(text, sizeof text, "%m-%d-%Y %H:%M", &local) == 0) {
    return "01-01-1980 00:00";
  }
  return text;
}

}  // namespace

std::string ListingText(std::string_view path, const image::Disk& disk, bool withDeleted, bool forPeople) {
  std::vector<int> files = FileNumbers(disk, withDeleted);
  int deleted = DeletedCount(disk);
  int live = static_cast<int>(FileNumbers(disk, false).size());
  std::string text = platform::TerminalSafe(path);
  text += ": " + std::string(image::FormatName(disk.format)) + ", label \"" + LabelText(disk.info) + "\", " +
          std::to_string(live) + (live == 1 ? " file, " : " files, ");
  if (deleted > 0) text += std::to_string(deleted) + " deleted, ";
  text += std::to_string(disk.info.freeSectors) + " free sectors\n";
  if (forPeople) text += HeadingLine();
  long long bytes = 0, sectors = 0;
  for (int number : files) {
    const image::CatalogEntry& entry = Entry(disk, number);
    text += FileLine(entry);
    bytes += entry.length;
    sectors += entry.sectorCount;
  }
  if (forPeople) {
    std::size_t count = files.size();
    text += "  Total: " + std::to_string(count) + (count == 1 ? " file, " : " files, ") + std::to_string(bytes) +
            " bytes, " + std::to_string(sectors) + " sectors\n";
  }
  return text;
}

std::string ListingJson(std::string_view path, const image::Disk& disk, bool withDeleted) {
  const image::DiskInfo& info = disk.info;
  std::string json;
  json.reserve(1024);
  {
    JsonMembers members(json);
    members.Text("path", path);
    // A path that is not UTF-8 loses bytes as text: its bytes too, as a name's.
    if (!IsUtf8(path)) {
      members.Bytes("pathBytes", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(path.data()), path.size()));
    }
    members.Text("format", image::FormatName(disk.format));
    members.Number("size", disk.fileSize);
    members.Number("cylinders", disk.geometry.cylinders);
    members.Number("heads", disk.geometry.heads);
    members.Bytes("label", info.diskLabel);
    members.Text("labelText", LabelText(info));
    members.Number("diskType", info.diskType);
    members.Number("fileCount", info.fileCount);
    members.Number("deletedCount", info.deletedCount);
    members.Number("freeSectors", info.freeSectors);
    members.Number("firstFreeTrack", info.firstFreeTrack);
    members.Number("firstFreeSector", info.firstFreeSector);
    members.Key("warnings").push_back('[');
    for (std::size_t i = 0; i < disk.warnings.size(); ++i) {
      if (i > 0) json.push_back(',');
      JsonMembers warning(json);
      warning.Text("text", disk.warnings[i].text);
      if (disk.warnings[i].offset >= 0) warning.Number("offset", disk.warnings[i].offset);
    }
    json.push_back(']');
    members.Key("files").push_back('[');
    bool first = true;
    for (int number : FileNumbers(disk, withDeleted)) {
      if (!first) json.push_back(',');
      first = false;
      AppendEntryJson(json, number, Entry(disk, number));
    }
    json.push_back(']');
  }
  json.push_back('\n');
  return json;
}

std::string ExtfsListing(const image::Disk& disk, const ExtfsStamp& stamp) {
  std::string fileLead = ModeText('-', stamp.permissions & 0666) + " 1 0 0 ";
  std::string directoryLead = ModeText('d', (stamp.permissions & 0666) | ((stamp.permissions & 0444) >> 2)) + " 1 0 0 ";
  std::string dateText = " " + DateText(stamp.modified) + " ";
  std::vector<int> files = FileNumbers(disk, false);
  std::string text;
  for (image::FileMode mode : {image::FileMode::Raw, image::FileMode::Hobeta}) {
    bool hobeta = mode == image::FileMode::Hobeta;
    if (hobeta) text += directoryLead + "0" + dateText + "hobeta\n";
    for (const PlannedFile& file : PlanFiles(disk, files, mode)) {
      if (file.Empty()) continue;
      uint32_t size = file.held + (hobeta ? image::hobetaHeaderBytes : 0);
      text += fileLead + std::to_string(size) + dateText + (hobeta ? "hobeta/" : "") + std::string(file.name.View()) + "\n";
    }
  }
  return text;
}

std::string ImageErrorLine(std::string_view path, const image::Error& error) {
  std::string line = "trovik: " + platform::TerminalSafe(path) + ": " + platform::TerminalSafe(error.detail);
  if (error.detail.empty()) line += "cannot be read";
  return line + "\n";
}

}  // namespace cli
