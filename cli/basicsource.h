// A BASIC text read and tokenised for the commands that take one (basic,
// add --basic): its warnings and its error printed as compilers print them,
// FILE:LINE:COLUMN: warning: ..., on standard error.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "image/hostfile.h"
#include "views/basictokeniser.h"

namespace cli {

// The program, or none after the complaint (unreadable, or an error in the
// text: nothing is to be written then).
std::optional<views::TokenisedBasic> TokeniseBasicFile(const std::string& path, bool spectrum128,
                                                       std::size_t largestProgram);

// What add --basic puts on a disk for a text: its program as a BASIC file
// named by options.name (which must be of type B) or by the text's own name
// without its extension ("loader.bas" gives loader.B), its autostart line
// from options or else from the text's "Autostart: LINE n". None after the
// complaint.
std::optional<image::HostFile> TakeBasicText(const std::string& path, const image::HostFileOptions& options,
                                             bool spectrum128);

}  // namespace cli
