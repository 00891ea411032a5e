// The floor of a C++ program's memory: one that links libstdc++ (a string,
// an exception's machinery, iostream's static objects left out) and prints
// one line.
#include <cstdio>
#include <string>

int main(int argumentCount, char**) {
  std::string line = "one line from a program that links libstdc++ (" + std::to_string(argumentCount) + ")";
  std::puts(line.c_str());
  return 0;
}
