// The subcommands, each run with its options already parsed: each prints
// what it has to say and returns the exit status.
#pragma once
#include <string>
#include <vector>

#include "extract/filedata.h"

namespace cli {

struct ListOptions {
  bool json = false;
  bool deleted = false;
  bool extfs = false;  // Midnight Commander's extfs form of ls -l
  std::vector<std::string> images;
};

struct ExtractOptions {
  extract::Mode mode = extract::Mode::Raw;
  bool deleted = false;
  bool force = false;
  std::string directory = ".";
  std::string image;
  std::vector<std::string> patterns;
};

struct CheckOptions {
  bool map = false;
  std::vector<std::string> images;
};

struct ConvertOptions {
  bool force = false;
  std::string input;
  std::string output;
};

// Exit statuses of every command.
constexpr int statusDone = 0;
constexpr int statusFailed = 1;  // check: findings
constexpr int statusUsage = 2;   // check: an image cannot be read

int RunList(const ListOptions& options);
int RunExtract(const ExtractOptions& options);
int RunCheck(const CheckOptions& options);
int RunConvert(const ConvertOptions& options);

}  // namespace cli
