#include "files.h"

#include <dirent.h>

#include <algorithm>

#include "tools/diskbuilder.h"

namespace testsupport {

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  while (dirent* entry = listing != nullptr ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (listing != nullptr) closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& directory) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::string& name : NamesIn(directory)) files[name] = diskbuilder::ReadFileBytes(directory + "/" + name);
  return files;
}

}  // namespace testsupport
