// trovik basic beside zmakebas -r: one text of 9,999 lines (keywords,
// strings, whole and decimal numbers, an escape) tokenised by each, in
// alternating runs; the medians and their ratio. Nothing is asserted.
//
//   basicbench [--runs N]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace {

// One run of the program, its output thrown away; the bench stops when it fails.
double Timed(const std::vector<std::string>& argv) {
  bench::Timed run = bench::TimeProgram(argv);
  if (!run.Ok()) {
    std::fprintf(stderr, "basicbench: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return run.ms;
}

std::string Program() {
  static const char* const statements[] = {
      "PRINT AT 10,5;\"SCORE: \";s;\" LIVES \";l",
      "LET x=x+1.5: IF x>255 THEN LET x=0",
      "FOR i=1 TO 100 STEP 2: POKE 23296+i,PEEK (32768+i): NEXT i",
      "IF INKEY$=\"q\" THEN GO SUB 9000",
      "DATA 3.14159,2.71828,1E10,0.001,65535,BIN 10101010",
      "REM the main loop of the game: keep it short",
      "DEF FN d(a,b)=SQR (a*a+b*b)",
      "PRINT \"\\a\\b\\c\";INK 2;PAPER 7;CHR$ 144",
  };
  std::string text;
  for (int line = 1; line <= 9999; ++line) {
    text += std::to_string(line) + " " + statements[line % 8] + "\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (std::system("command -v zmakebas >/dev/null 2>&1") != 0) {
    std::printf("basicbench: zmakebas is not installed: nothing to compare\n");
    return 0;
  }
  char dirTemplate[] = "/tmp/trovik-basicbench-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) return 1;
  std::string dir = dirTemplate;
  std::string source = dir + "/program.bas";
  std::string text = Program();
  FILE* file = std::fopen(source.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) return 1;
  std::fclose(file);
  std::vector<double> ours, theirs;
  for (int run = 0; run < runs; ++run) {
    ours.push_back(Timed({TROVIK_BINARY, "basic", source, "-o", dir + "/ours.B", "--force"}));
    theirs.push_back(Timed({"zmakebas", "-r", "-o", dir + "/theirs.B", source}));
  }
  double a = bench::Median(ours);
  double b = bench::Median(theirs);
  std::printf("Tokenising a 9,999-line BASIC text (%zu bytes), median of %d runs:\n", text.size(), runs);
  std::printf("  trovik basic %8.2f ms   zmakebas -r %8.2f ms   ratio %5.2fx\n", a, b, a / b);
  unlink((dir + "/ours.B").c_str());
  unlink((dir + "/theirs.B").c_str());
  unlink(source.c_str());
  rmdir(dir.c_str());
  return 0;
}
