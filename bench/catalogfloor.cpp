/* The floor of `trovik list x.trd` as one process: a plain C program that
 * opens the image, reads its first 2304 bytes (the catalog in sectors 0..7
 * and the disk information in sector 8) and prints one line per file in use
 * up to the end marker: name, type, start, length, sectors. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  unsigned char track[2304];
  if (argc != 2) return 2;
  int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  ssize_t got = read(file, track, sizeof track);
  close(file);
  if (got != (ssize_t)sizeof track) return 1;
  const unsigned char* info = track + 8 * 256;
  printf("%s: TRD, label \"%.8s\", %u files, %u free sectors\n", argv[1], (const char*)info + 0xF5, info[0xE4],
         info[0xE5] | info[0xE6] << 8);
  for (int entry = 0; entry < 128; ++entry) {
    const unsigned char* e = track + entry * 16;
    if (e[0] == 0) break;
    printf("  %.8s %c %5u %5u %3u %3u %2u\n", (const char*)e, e[8], e[9] | e[10] << 8, e[11] | e[12] << 8, e[13], e[15],
           e[14]);
  }
  return 0;
}
