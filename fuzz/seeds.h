// The seed images of a fuzz target: written by the target itself, from the
// builders, when TROVIK_FUZZ_SEEDS names the directory to put them in; the
// target then ends without fuzzing.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace fuzzseeds {

inline void WriteWhenAsked(void (*write)(const std::string& directory)) {
  const char* directory = std::getenv("TROVIK_FUZZ_SEEDS");
  if (directory == nullptr || *directory == 0) return;
  mkdir(directory, 0755);
  write(directory);
  std::exit(0);
}

}  // namespace fuzzseeds
