// The seed images of a fuzz target: written by the target itself, from the
// builders, when TROVIK_FUZZ_SEEDS names the directory to put them in; the
// target then ends without fuzzing.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/diskbuilder.h"

namespace fuzzseeds {

inline void WriteWhenAsked(void (*write)(const std::string& directory)) {
  const char* directory = std::getenv("TROVIK_FUZZ_SEEDS");
  if (directory == nullptr || *directory == 0) return;
  mkdir(directory, 0755);
  write(directory);
  std::exit(0);
}

// A seed of a target whose first byte chooses the name the rest goes by.
inline void WriteNamedSeed(const std::string& directory, int nameIndex, const std::string& file,
                           const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> input(1, static_cast<uint8_t>(nameIndex));
  input.insert(input.end(), bytes.begin(), bytes.end());
  diskbuilder::WriteFileBytes(directory + "/" + file, input);
}

}  // namespace fuzzseeds
