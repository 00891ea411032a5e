// The subcommands, each run with its options already parsed: each prints
// what it has to say and returns the exit status.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "image/catalogfile.h"
#include "views/choose.h"

namespace cli {

struct ListOptions {
  bool json = false;
  bool deleted = false;
  bool extfs = false;  // Midnight Commander's extfs form of ls -l
  bool verify = false;  // read every byte and check the container's own sums, as check does
  std::vector<std::string> images;
};

struct ExtractOptions {
  image::FileMode mode = image::FileMode::Raw;
  bool deleted = false;
  bool force = false;
  bool plainNames = false;  // run.B rather than run_____.B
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

struct ViewOptions {
  std::optional<views::ViewKind> as;  // --as; none: the view the file's type and bytes call for
  std::string png;                    // --png OUT: the SCREEN$ as a 256 x 192 PNG file
  bool force = false;                 // OUT may replace a file
  int waitMs = 200;                   // how long the terminal may take to answer the graphics query
  std::string image;
  std::string name;  // names one file, as SelectFiles (cli/selection.h) reads a pattern
};

// Exit statuses of every command.
constexpr int statusDone = 0;
constexpr int statusFailed = 1;  // check: findings
constexpr int statusUsage = 2;   // check: an image cannot be read

int RunList(const ListOptions& options);
int RunExtract(const ExtractOptions& options);
int RunCheck(const CheckOptions& options);
int RunConvert(const ConvertOptions& options);
int RunView(const ViewOptions& options);

}  // namespace cli
