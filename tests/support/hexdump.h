// hexdump -C -v (util-linux, Debian's bsdextrautils) run on bytes: the
// independent writer of the hex view's lines.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace testsupport {

// Whether /usr/bin/hexdump is there to ask.
bool HaveHexdump();

// What hexdump -C -v prints for the bytes; none when it cannot be run.
std::optional<std::string> Hexdump(std::span<const uint8_t> bytes);

}  // namespace testsupport
