/*
 * Reads the shared image files and their JSON facts, and puts both sides of a comparison into one
 * form. A catalog entry read from JSON becomes an image::CatalogEntry, and EntryLine turns it into
 * the same text that CatalogLines gives for a disk, so a test can compare whole lists of strings.
 * A missing file is reported by an empty result, which callers check before going on. The
 * functions keep no state between calls.
 */
#include "sharedimages.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace testsupport {

std::string SharedImagesDir() { return TROVIK_SHARED_IMAGES; }

std::optional<std::vector<uint8_t>> ReadSharedFile(const std::string& name) {
  std::ifstream file(SharedImagesDir() + "/" + name, std::ios::binary);
  if (!file) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An absent file gives null, but a file that is there and malformed makes parse throw, so damaged
// facts fail a test instead of looking absent.
nlohmann::json SharedFacts(const std::string& jsonName) {
  std::ifstream file(SharedImagesDir() + "/" + jsonName);
  if (!file) return nullptr;
  return nlohmann::json::parse(file);
}

namespace {

// The code points of UTF-8 text, each taken as one byte.
std::vector<uint8_t> Latin1(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      bytes.push_back(lead);
      i += 1;
    } else if (i + 1 < text.size()) {
      // Code points up to 255 take two bytes: 110000xx 10xxxxxx.
      bytes.push_back(static_cast<uint8_t>(((lead & 0x03) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3F)));
      // Two bytes are used up for one result: C3 A9 gives (3 << 6) | 29h = E9h.
      i += 2;
    } else {
      // A lead byte with nothing after it ends the text and is dropped.
      break;
    }
  }
  return bytes;
}

}  // namespace

image::CatalogEntry EntryFromFacts(const nlohmann::json& entry) {
  image::CatalogEntry result{};
  std::vector<uint8_t> name = Latin1(entry.at("name").get<std::string>());
  // Short names are filled with spaces to the field's eight bytes, and longer ones are cut.
  for (std::size_t k = 0; k < sizeof result.name; ++k) result.name[k] = k < name.size() ? name[k] : ' ';
  // at(0) throws on an empty type, so a broken fact cannot pass as a type of zero.
  result.type = Latin1(entry.at("type").get<std::string>()).at(0);
  result.start = entry.at("start").get<uint16_t>();
  result.length = entry.at("length").get<uint16_t>();
  result.sectorCount = entry.at("sectors").get<uint8_t>();
  // A Hobeta file has no place on a disk: its null sector and track become 0.
  result.firstSector = entry.at("firstSector").is_null() ? 0 : entry.at("firstSector").get<uint8_t>();
  result.firstTrack = entry.at("firstTrack").is_null() ? 0 : entry.at("firstTrack").get<uint8_t>();
  return result;
}

std::string EntryLine(const image::CatalogEntry& entry) {
  std::string line;
  auto put = [&line](uint8_t byte) {
    char text[8];
    // The backslash is escaped too, as \x5C, so a name that contains the characters \x07 cannot
    // read like the byte 7.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      line += static_cast<char>(byte);
    } else {
      std::snprintf(text, sizeof text, "\\x%02X", byte);
      line += text;
    }
  };
  for (uint8_t byte : entry.name) put(byte);
  line += " ";
  put(entry.type);
  line += " " + std::to_string(entry.start) + " " + std::to_string(entry.length) + " " +
          std::to_string(entry.sectorCount) + " " + std::to_string(entry.firstSector) + " " +
          std::to_string(entry.firstTrack);
  return line;
}

std::vector<std::string> CatalogLines(const image::Disk& disk) {
  std::vector<std::string> lines;
  for (const image::CatalogEntry& entry : disk.catalog) {
    // The list stops here for good: entries behind the end entry are not looked at, even if they
    // hold names.
    if (image::IsCatalogEnd(entry)) break;
    lines.push_back(EntryLine(entry));
  }
  return lines;
}

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  // EVP_Digest sets this to 32 for SHA-256, less than the buffer holds, so the loop below gives 64
  // digits.
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int k = 0; k < length; ++k) {
    std::snprintf(pair, sizeof pair, "%02x", digest[k]);
    hex += pair;
  }
  return hex;
}

}  // namespace testsupport
