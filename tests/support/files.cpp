/*
 * Pads text, makes patterned bytes and reads directories for the tests. FilesIn takes its names
 * from NamesIn, so both leave out the same two entries.
 */
#include "files.h"

#include <dirent.h>

#include <algorithm>

#include "tools/diskbuilder.h"

namespace testsupport {

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::vector<uint8_t> CountingBytes(std::size_t size, int seed) {
  std::vector<uint8_t> bytes(size);
  // The cast keeps the low byte, so the pattern repeats every 256 bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<std::size_t>(seed));
  return bytes;
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  // A directory that cannot be opened gives an empty list, just as an empty one does.
  while (dirent* entry = listing != nullptr ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (listing != nullptr) closedir(listing);
  // readdir promises no order; sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& directory) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::string& name : NamesIn(directory)) files[name] = diskbuilder::ReadFileBytes(directory + "/" + name);
  return files;
}

}  // namespace testsupport
