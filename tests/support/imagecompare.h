// Comparing whole images without printing them, and finding the shared
// images of a format by their names.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

// "" when the byte strings are equal, else their sizes when they differ and
// where they first differ, as data-area track, sector and byte.
std::string FirstDifference(std::span<const uint8_t> got, std::span<const uint8_t> wanted);

// The path of a shared image, and whether the shared images are there.
std::string SharedImagePath(const std::string& name);
bool SharedImagesPresent();

// The names of the shared images whose extension is one of these, in any
// case, '?' standing for any character ("scl", "$?"); sorted. None when the
// folder is absent.
std::vector<std::string> SharedImagesEndingIn(const std::vector<std::string>& extensions);

}  // namespace testsupport
