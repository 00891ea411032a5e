/*
 * Reports where two images part, and lists the shared images by matching extensions against the
 * folder's names. The path, presence and listing functions depend on the shared folder, while the
 * comparison needs only its two byte ranges.
 */
#include "imagecompare.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "sharedimages.h"

namespace testsupport {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

bool HasExtension(const std::string& name, const std::string& extension) {
  // The extra one is for the dot, and the size test comes first so that the index cannot wrap
  // below zero.
  if (name.size() < extension.size() + 1 || name[name.size() - extension.size() - 1] != '.') return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = name[name.size() - extension.size() + i];
    if (extension[i] != '?' && Lower(c) != Lower(extension[i])) return false;
  }
  return true;
}

}  // namespace

std::string FirstDifference(std::span<const uint8_t> got, std::span<const uint8_t> wanted) {
  std::size_t common = std::min(got.size(), wanted.size());
  std::size_t at = 0;
  while (at < common && got[at] == wanted[at]) ++at;
  if (at == common && got.size() == wanted.size()) return "";
  std::string text;
  if (got.size() != wanted.size()) {
    text = std::to_string(got.size()) + " bytes not " + std::to_string(wanted.size()) + "; ";
  }
  if (at < common) {
    char where[128];
    // Tracks count 16 sectors of 256 bytes: byte 5000 is track 1, sector 3, +0x88.
    std::snprintf(where, sizeof where, "byte %zu (track %zu sector %zu +0x%02zX): 0x%02X not 0x%02X", at, at / 4096,
                  at / 256 % 16, at % 256, got[at], wanted[at]);
    text += where;
  }
  return text;
}

std::string SharedImagePath(const std::string& name) { return SharedImagesDir() + "/" + name; }

// The folder counts as present when its EXPECTED.json gives facts that are not null.
bool SharedImagesPresent() { return !SharedFacts("EXPECTED.json").is_null(); }

std::vector<std::string> SharedImagesEndingIn(const std::vector<std::string>& extensions) {
  std::vector<std::string> names;
  DIR* dir = opendir(SharedImagesDir().c_str());
  if (dir == nullptr) return names;
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    for (const std::string& extension : extensions) {
      if (HasExtension(name, extension)) {
        names.push_back(name);
        // One match is enough; going on could list a name twice.
        break;
      }
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
