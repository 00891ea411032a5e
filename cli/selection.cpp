#include "cli/selection.h"

#include <fnmatch.h>

#include "cli/catalog.h"
#include "cli/entrytext.h"

namespace cli {

namespace {

bool Matches(const std::string& pattern, const std::string& display) {
  return fnmatch(pattern.c_str(), display.c_str(), 0) == 0;
}

}  // namespace

Selection SelectFiles(const image::Disk& disk, const std::vector<std::string>& patterns, bool withDeleted) {
  Selection selection;
  std::vector<int> candidates = FileNumbers(disk, true);
  std::vector<bool> matched(patterns.size(), false);
  std::vector<int> deletedMatches(patterns.size(), 0);
  for (int number : candidates) {
    const image::CatalogEntry& entry = Entry(disk, number);
    bool usable = withDeleted || !image::IsDeleted(entry);
    bool taken = patterns.empty() && usable;
    std::string display = DisplayName(entry);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      if (!Matches(patterns[p], display)) continue;
      if (usable) {
        matched[p] = true;
        taken = true;
      } else {
        ++deletedMatches[p];
      }
    }
    if (taken) selection.numbers.push_back(number);
  }
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    if (matched[p]) continue;
    selection.unmatched.push_back(patterns[p]);
    selection.deletedMatches.push_back(deletedMatches[p]);
  }
  return selection;
}

std::vector<PlannedFile> PlanFiles(const image::Disk& disk, const std::vector<int>& numbers, extract::Mode mode) {
  std::vector<PlannedFile> plan;
  std::vector<extract::StoredName> taken;
  for (int number : numbers) {
    const image::CatalogEntry& entry = Entry(disk, number);
    PlannedFile file;
    file.number = number;
    file.display = DisplayName(entry);
    file.extent = extract::ExtentOf(entry, mode);
    if (!file.Empty()) {
      file.name = extract::ChooseStoredName(extract::MakeOutputName(entry, mode), taken);
      taken.push_back(file.name);
      file.held = extract::HeldBytes(disk, file.extent);
    }
    plan.push_back(file);
  }
  return plan;
}

}  // namespace cli
