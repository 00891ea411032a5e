#include "cli/catalog.h"

namespace cli {

int EntriesInUse(const image::Disk& disk) {
  int count = 0;
  while (count < image::catalogEntries && !image::IsCatalogEnd(disk.catalog[static_cast<std::size_t>(count)])) ++count;
  return count;
}

std::vector<int> FileNumbers(const image::Disk& disk, bool withDeleted) {
  std::vector<int> numbers;
  int inUse = EntriesInUse(disk);
  for (int number = 1; number <= inUse; ++number) {
    if (withDeleted || !image::IsDeleted(Entry(disk, number))) numbers.push_back(number);
  }
  return numbers;
}

const image::CatalogEntry& Entry(const image::Disk& disk, int number) {
  return disk.catalog[static_cast<std::size_t>(number - 1)];
}

}  // namespace cli
