// trovik basic beside zmakebas -r: 9,999 lines tokenised by each, in
// alternating runs; the medians and their ratio. zmakebas 1.2 refuses a
// program past about 48 KB ("program too big!"), so the lines come in two
// texts, lines 1-5000 and 5001-9999, and a run is both. Nothing is asserted.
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

// Lines first..last: most a keyword alone (six bytes each), every tenth a
// string or a number with its hidden five bytes.
std::string Program(int first, int last) {
  static const char* const statements[] = {"CLS",  "STOP", "COPY",  "RETURN", "CONTINUE",
                                           "BEEP", "RUN",  "CLEAR", "LLIST",  "NEW"};
  std::string text;
  for (int line = first; line <= last; ++line) {
    const char* statement = statements[line % 10];
    if (line % 20 == 0) statement = "PRINT a$";
    if (line % 20 == 10) statement = "GO TO 1";
    text += std::to_string(line) + " " + statement + "\n";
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
  const std::string sources[2] = {dir + "/first.bas", dir + "/second.bas"};
  std::size_t bytes = 0;
  for (int part = 0; part < 2; ++part) {
    std::string text = part == 0 ? Program(1, 5000) : Program(5001, 9999);
    bytes += text.size();
    FILE* file = std::fopen(sources[part].c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) return 1;
    std::fclose(file);
  }
  std::vector<double> ours, theirs;
  for (int run = 0; run < runs; ++run) {
    double a = 0;
    double b = 0;
    for (const std::string& source : sources) {
      a += Timed({TROVIK_BINARY, "basic", source, "-o", dir + "/ours.B", "--force"});
      b += Timed({"zmakebas", "-r", "-o", dir + "/theirs.B", source});
    }
    ours.push_back(a);
    theirs.push_back(b);
  }
  double a = bench::Median(ours);
  double b = bench::Median(theirs);
  std::printf("Tokenising 9,999 BASIC lines (two texts, %zu bytes), median of %d runs:\n", bytes, runs);
  std::printf("  trovik basic %8.2f ms   zmakebas -r %8.2f ms   ratio %5.2fx\n", a, b, a / b);
  for (const std::string& name : {sources[0], sources[1], dir + "/ours.B", dir + "/theirs.B"}) unlink(name.c_str());
  rmdir(dir.c_str());
  return 0;
}
