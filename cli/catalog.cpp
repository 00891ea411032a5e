/*
 * Entry numbers start at 1 and catalog slots at 0, so Entry(disk, 1) is catalog[0]; callers keep
 * numbers within 1..128, as no range is tested.
 */
#include "cli/catalog.h"

namespace cli {

std::vector<int> FileNumbers(const image::Disk& disk, bool withDeleted) {
  std::vector<int> numbers;
  int inUse = image::EntriesInUse(disk);
  for (int number = 1; number <= inUse; ++number) {
    if (withDeleted || !image::IsDeleted(Entry(disk, number))) numbers.push_back(number);
  }
  return numbers;
}

const image::CatalogEntry& Entry(const image::Disk& disk, int number) {
  return disk.catalog[static_cast<std::size_t>(number - 1)];
}

}  // namespace cli
