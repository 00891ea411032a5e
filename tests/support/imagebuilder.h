// Disk images for the tests: the builder of tools/ (named builders of
// entries, disk information and size).
#pragma once
#include "tools/diskbuilder.h"
