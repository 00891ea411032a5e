// Small helpers the tests share: a text padded to a width, bytes to fill
// files with, and what a directory holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The text with blanks after it up to width characters (a longer one as it is).
std::string Padded(std::string text, std::size_t width);

// size bytes that differ from their neighbours, so that a byte out of place
// shows: byte i is i * 7 + seed.
std::vector<uint8_t> CountingBytes(std::size_t size, int seed = 0);

// The names in the directory but . and .., sorted.
std::vector<std::string> NamesIn(const std::string& directory);

// Every file in the directory, by name, with its bytes.
std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& directory);

}  // namespace testsupport
