// Which catalog entries the command line works on. Entries are numbered
// 1..128 as the viewer numbers them; TR-DOS reads the catalog up to the
// first entry whose first name byte is 0, and so do list, extract and check.
#pragma once
#include <vector>

#include "image/disk.h"

namespace cli {

// The numbers of the files in use, in catalog order; deleted ones only when
// withDeleted is set.
std::vector<int> FileNumbers(const image::Disk& disk, bool withDeleted);

// Entry number 1..128.
const image::CatalogEntry& Entry(const image::Disk& disk, int number);

}  // namespace cli
