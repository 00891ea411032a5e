/*
 * Finds the shared images and their JSON facts, and turns those facts into entries that a decoded
 * catalog can be compared with. SharedJson loads a file, ExpectedEntriesOf converts a list of
 * entries from it, and EntryDifference names the fields that disagree. Beside these stand a digest
 * and a byte comparison for whole images. The comparing functions return an empty text for a
 * match, so a test can print the result as its failure message.
 */
#include "shareddata.h"

#include <dirent.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace testsupport {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

bool EndsIn(const std::string& name, const std::string& ending) {
  // Room for the dot is part of the size test, which also keeps the index below from wrapping.
  if (name.size() < ending.size() + 1 || name[name.size() - ending.size() - 1] != '.') return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    // A '?' matches any character, so "$?" accepts "x.$b".
    if (ending[i] != '?' && Lower(c) != Lower(ending[i])) return false;
  }
  return true;
}

// The name of EXPECTED.json: each character one byte.
void PutName(uint8_t* name, const std::string& text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t point = c;
    // The UTF-8 lead byte tells how many bytes follow, and the mask below keeps its value bits. C2
    // A9 starts as 2 and becomes 2 * 64 + 0x29 = 0xA9, one name byte.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more > 0) point = c & (0x3F >> more);
    // The size test stops a sequence that is cut off at the end of the text.
    for (int k = 1; k <= more && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    i += static_cast<std::size_t>(more) + 1;
    points.push_back(point);
  }
  // Short names are filled up with blanks, longer ones are cut to eight, and only the low byte of
  // a code point is kept.
  for (std::size_t i = 0; i < 8; ++i) name[i] = i < points.size() ? static_cast<uint8_t>(points[i]) : ' ';
}

}  // namespace

std::string SharedImagePath(const std::string& name) { return std::string(TROVIK_SHARED_IMAGES) + "/" + name; }

bool SharedImagesPresent() {
  struct stat status;
  return stat(SharedImagePath("EXPECTED.json").c_str(), &status) == 0;
}

nlohmann::json SharedJson(const std::string& name) {
  std::ifstream file(SharedImagePath(name));
  // A missing file gives an empty object. Text that is not valid JSON gives a discarded value
  // instead of an exception, so callers can tell the two apart.
  if (!file) return nlohmann::json::object();
  return nlohmann::json::parse(file, nullptr, false);
}

std::vector<std::string> SharedImagesEndingIn(const std::vector<std::string>& endings) {
  std::vector<std::string> names;
  DIR* dir = opendir(TROVIK_SHARED_IMAGES);
  if (dir == nullptr) return names;
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    for (const std::string& ending : endings) {
      if (EndsIn(name, ending)) {
        names.push_back(name);
        break;
      }
    }
  }
  closedir(dir);
  // readdir promises no order, so sorting keeps the list the same between runs.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  char pair[3];
  // Two digits for each byte: SHA-256 has 32 bytes and gives 64 lower-case characters.
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

std::vector<ExpectedEntry> ExpectedEntriesOf(const nlohmann::json& entries) {
  std::vector<ExpectedEntry> list;
  for (const nlohmann::json& item : entries) {
    ExpectedEntry entry{};
    // at throws when a key is missing, so an incomplete entry stops the conversion instead of
    // passing as zeros.
    PutName(entry.name, item.at("name").get<std::string>());
    uint8_t type[8];
    PutName(type, item.at("type").get<std::string>());
    // The type goes through the same conversion as a name, but only its first byte counts; an
    // empty text becomes a blank.
    entry.type = type[0];
    entry.start = item.at("start").get<uint16_t>();
    entry.length = item.at("length").get<uint16_t>();
    entry.sectorCount = item.at("sectors").get<uint8_t>();
    // A null place leaves the field unset, and EntryDifference then does not compare it.
    if (!item.at("firstSector").is_null()) entry.firstSector = item.at("firstSector").get<uint8_t>();
    if (!item.at("firstTrack").is_null()) entry.firstTrack = item.at("firstTrack").get<uint8_t>();
    list.push_back(entry);
  }
  return list;
}

std::string EntryDifference(const image::CatalogEntry& entry, const ExpectedEntry& expected) {
  std::string text;
  // Taking long makes byte fields print as numbers. Each mismatch is appended, so one text can
  // report several fields.
  auto field = [&text](const char* name, long got, long wanted) {
    if (got != wanted) text += std::string(name) + " " + std::to_string(got) + " not " + std::to_string(wanted) + "; ";
  };
  // All eight bytes are compared, the padding blanks included.
  if (!std::equal(entry.name, entry.name + 8, expected.name)) {
    text += "name \"" + std::string(entry.name, entry.name + 8) + "\" not \"" +
            std::string(expected.name, expected.name + 8) + "\"; ";
  }
  field("type", entry.type, expected.type);
  field("start", entry.start, expected.start);
  field("length", entry.length, expected.length);
  field("sectors", entry.sectorCount, expected.sectorCount);
  if (expected.firstSector) field("first sector", entry.firstSector, *expected.firstSector);
  if (expected.firstTrack) field("first track", entry.firstTrack, *expected.firstTrack);
  return text;
}

std::string FirstDifference(std::span<const uint8_t> got, std::span<const uint8_t> wanted) {
  std::size_t common = std::min(got.size(), wanted.size());
  std::size_t at = 0;
  while (at < common && got[at] == wanted[at]) ++at;
  // When one range is the start of the other, only the sizes are reported, since no common byte
  // differs.
  if (at == common && got.size() == wanted.size()) return "";
  std::string text;
  if (got.size() != wanted.size())
    text = std::to_string(got.size()) + " bytes not " + std::to_string(wanted.size()) + "; ";
  if (at < common) {
    char where[128];
    // Byte 70000 is reported as track 17, sector 1, +0x70, counting 16 sectors of 256 bytes a
    // track.
    std::snprintf(where, sizeof where, "byte %zu (track %zu sector %zu +0x%02zX): 0x%02X not 0x%02X", at, at / 4096,
                  at / 256 % 16, at % 256, got[at], wanted[at]);
    text += where;
  }
  return text;
}

}  // namespace testsupport
