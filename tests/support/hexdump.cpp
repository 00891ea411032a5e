/*
 * Writes the bytes to a file in a fresh temp directory and collects what the tool prints about it
 * through a pipe.
 */
#include "hexdump.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "tools/diskbuilder.h"
#include "headless.h"

namespace testsupport {

namespace {
constexpr const char* hexdumpPath = "/usr/bin/hexdump";
}

bool HaveHexdump() { return access(hexdumpPath, X_OK) == 0; }

std::optional<std::string> Hexdump(std::span<const uint8_t> bytes) {
  if (!HaveHexdump()) return std::nullopt;
  std::string path = MakeTempDir() + "/bytes";
  diskbuilder::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // Without -v, repeated lines would be folded into a single asterisk.
  FILE* pipe = popen((std::string(hexdumpPath) + " -C -v '" + path + "'").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
  // A failing exit status discards even the output already read.
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace testsupport
