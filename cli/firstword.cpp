#include "cli/firstword.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/printable.h"

namespace cli {

namespace {

// A word that could only be meant as a command: a letter, then letters,
// digits, - or _. No image name is one, for every image name has a full stop
// before its extension; "?" and "/?" stay the viewer's usage.
bool IsBareWord(std::string_view word) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (word.empty() || !letter(word[0])) return false;
  return std::all_of(word.begin(), word.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; });
}

bool Exists(const char* path) {
  struct stat facts {};
  return stat(path, &facts) == 0;
}

// Edits (a letter changed, left out, added, or two neighbours swapped) that
// turn one word into the other.
std::size_t EditDistance(std::string_view from, std::string_view to) {
  std::vector<std::vector<std::size_t>> cost(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
  for (std::size_t i = 0; i <= from.size(); ++i) cost[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) cost[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      std::size_t changed = from[i - 1] == to[j - 1] ? 0 : 1;
      cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1, cost[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        cost[i][j] = std::min(cost[i][j], cost[i - 2][j - 2] + 1);
      }
    }
  }
  return cost[from.size()][to.size()];
}

}  // namespace

FirstWord ClassifyFirstWord(int argumentCount, char** arguments, std::span<const std::string_view> commands) {
  if (argumentCount < 2) return FirstWord::Viewer;
  std::string_view first = arguments[1];
  if (first == "--help" || first == "-h" || first == "help") return FirstWord::Help;
  if (first == "--version") return FirstWord::Version;
  if (std::find(commands.begin(), commands.end(), first) != commands.end()) return FirstWord::Command;
  if (first.size() > 1 && first[0] == '-' && first != "--") return FirstWord::UnknownOption;
  if (argumentCount > 2 && IsBareWord(first) && !Exists(arguments[1])) return FirstWord::NotACommand;
  return FirstWord::Viewer;
}

std::string_view NearestWord(std::string_view word, std::span<const std::string_view> words) {
  // One slip in a short word, two in a longer one.
  std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::string_view nearest;
  std::size_t best = allowed + 1;
  for (std::string_view candidate : words) {
    std::size_t distance = EditDistance(word, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

std::string UnknownOptionText(std::string_view command, std::string_view word,
                              std::span<const std::string_view> longOptions) {
  word = word.substr(0, word.find('='));
  std::string text = std::string(command) + ": unknown option '" + platform::TerminalSafe(word) + "'; see '" +
                     std::string(command) + " --help'\n";
  // Only a long option is told as a slip: "-x" is as near "-h" as any.
  if (!word.starts_with("--")) return text;
  std::vector<std::string_view> names;
  for (std::string_view option : longOptions) names.push_back(option.substr(2));
  std::string_view nearest = NearestWord(word.substr(2), names);
  if (!nearest.empty()) text += "Did you mean '--" + std::string(nearest) + "'?\n";
  return text;
}

std::string NotACommandText(std::string_view word, std::span<const std::string_view> commands) {
  std::string text = "trovik: '" + platform::TerminalSafe(word) + "' is not a command; see 'trovik --help'\n";
  std::string_view nearest = NearestWord(word, commands);
  if (!nearest.empty()) text += "Did you mean 'trovik " + std::string(nearest) + "'?\n";
  return text;
}

}  // namespace cli
