// Runs the program's own start-up inside the test process, with no terminal:
// the screen is platform::videoMemory and keys come from the key queue.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh empty directory for this test, made under the system's temp dir.
std::string MakeTempDir();

// Writes the image into a fresh temp dir as fileName, makes that dir the
// current directory, and starts the program on it as `trovik fileName` does,
// up to the built list. Returns the dir.
std::string StartHeadless(const std::vector<uint8_t>& imageBytes, const std::string& fileName = "test.trd");

// Queues keys (KeyCodes) and runs the command loop until Esc (queued last).
void RunKeys(const std::vector<uint16_t>& keys);

// The characters of a screen row (1-based), columns first..last, as CP437 bytes.
std::string RowText(int row, int first = 1, int last = 80);
uint8_t AttributeAt(int column, int row);
uint8_t CharAt(int column, int row);
// The attributes of a screen row as a string of hex pairs, columns first..last.
std::string RowAttributes(int row, int first = 1, int last = 80);

// The whole buffer as text, one line per row, for failure messages.
std::string ScreenDump();

}  // namespace testsupport
