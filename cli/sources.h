// The images the arguments of list and check name: images of their own,
// the images inside archives, standard input ("-", once).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/sources.h"
#include "cli/progress.h"

namespace cli {

// true when "-" stands at most once among the images; otherwise the usage
// message is on standard error.
bool StandardInputOnce(const std::vector<std::string>& images);

// What one argument comes to: work's text for each image it names, the line
// "trovik: NAME: reason" for each that cannot be read (counted in failed),
// and a note of the archive's members that are neither images nor tapes.
// A plain image's catalog is fetched into buffer when one is given, which
// the images of a batch share. With direct given, work's text goes there as
// each image is read, so that an archive of thousands of images is listed
// in the memory of one.
ImageReport ReportSources(const std::string& argument, image::Reading reading, bool hash, int& failed,
                          const std::function<std::string(const archives::Source&)>& work,
                          image::FetchBuffer* buffer = nullptr, Output* direct = nullptr);

// The one image a command that reads one (extract, convert, view) opens,
// or none after its error line on standard error: a file of its own, read
// by its extension or its content, the one image of an archive or
// ARCHIVE//MEMBER, or "-" for standard input. name, when given, gets the
// name every message gives it.
std::optional<image::Disk> OpenImageToRead(const std::string& path, std::string* name = nullptr);

}  // namespace cli
