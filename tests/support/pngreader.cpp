/*
 * Decodes a PNG by writing it to a temporary file, running pngtopnm on that file and parsing the
 * PPM it prints. Each step that fails leaves its reason in error, and the file is removed on every
 * path after its creation. Check error before using the picture, as width and height may be set
 * even when parsing failed.
 */
#include "pngreader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

// The header of a binary PPM: P6, width, height, largest value, each after
// blanks or comments, then one blank before the pixels.
bool ReadPpm(const std::string& file, DecodedPng& picture) {
  std::size_t at = 0;
  // Skips blanks and comments, then returns the text up to the next blank and leaves the position
  // on that blank.
  auto word = [&]() {
    while (at < file.size()) {
      if (file[at] == '#') {
        while (at < file.size() && file[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(file[at]))) {
        ++at;
      } else {
        break;
      }
    }
    std::size_t start = at;
    while (at < file.size() && !std::isspace(static_cast<unsigned char>(file[at]))) ++at;
    return file.substr(start, at - start);
  };
  if (word() != "P6") return false;
  picture.width = std::atoi(word().c_str());
  picture.height = std::atoi(word().c_str());
  if (word() != "255" || at >= file.size()) return false;
  // Just one blank is stepped over: a pixel byte may itself have the value of a blank.
  ++at;
  const std::size_t size = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
  // Text that is no number became 0 and is refused here. A 2 x 1 picture must have exactly 6 bytes
  // left.
  if (picture.width <= 0 || picture.height <= 0 || file.size() - at != size) return false;
  picture.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return true;
}

}  // namespace

bool HavePngToPnm() { return std::system("command -v pngtopnm >/dev/null 2>&1") == 0; }

DecodedPng DecodePng(const std::vector<uint8_t>& png) {
  DecodedPng picture;
  std::string path = testing::TempDir() + "trovik-png-XXXXXX";
  // Replaces the X's in path itself, so the command and unlink below use the real name.
  int file = mkstemp(path.data());
  if (file < 0) {
    picture.error = "mkstemp failed";
    return picture;
  }
  const bool written = write(file, png.data(), png.size()) == static_cast<ssize_t>(png.size());
  close(file);
  std::string output;
  if (written) {
    FILE* reader = popen(("pngtopnm '" + path + "' 2>/dev/null").c_str(), "r");
    if (reader != nullptr) {
      char buffer[65536];
      std::size_t count;
      while ((count = fread(buffer, 1, sizeof buffer, reader)) > 0) output.append(buffer, count);
      const int status = pclose(reader);
      if (status != 0) picture.error = "pngtopnm failed with status " + std::to_string(status);
    } else {
      picture.error = "popen failed";
    }
  } else {
    picture.error = "could not write " + path;
  }
  unlink(path.c_str());
  if (picture.error.empty() && !ReadPpm(output, picture)) picture.error = "pngtopnm gave no P6 picture";
  return picture;
}

}  // namespace testsupport
