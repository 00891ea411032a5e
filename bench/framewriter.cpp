// The least a full-screen program can do: take the terminal raw, write the
// bytes of its first screen in one write, wait for a key, write the bytes of
// its exit and put the terminal back. The bench times it beside the program.
//
//   framewriter FIRST-FRAME-BYTES EXIT-BYTES
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

void WriteAll(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (argumentCount != 3) return 2;
  termios found{};
  if (tcgetattr(STDIN_FILENO, &found) != 0) return 1;
  termios raw = found;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  WriteAll(arguments[1], std::strlen(arguments[1]));
  char key[64];
  if (read(STDIN_FILENO, key, sizeof key) < 0) return 1;
  WriteAll(arguments[2], std::strlen(arguments[2]));
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &found);
  return 0;
}
