// What trovik-counting writes when it ends: one "name value" pair a line
// (allocations, bytes, system calls), read back as a map.
#pragma once
#include <fstream>
#include <map>
#include <string>

namespace bench {

using Report = std::map<std::string, unsigned long>;

inline Report ReadReport(const std::string& path) {
  Report report;
  std::ifstream file(path);
  std::string name;
  unsigned long value = 0;
  while (file >> name >> value) report[name] = value;
  return report;
}

}  // namespace bench
