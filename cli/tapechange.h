// add and rm on a TAP tape: add appends a header and a data block for each
// file at the tape's end, rm takes out the blocks of the files it names.
// The same road as the disk commands: the whole tape read, the new tape
// made in memory and read back, then written beside the old and renamed
// over it unless another program changed it meanwhile; a refusal or a
// failure leaves the tape as it was.
#pragma once
#include <string>

#include "cli/commands.h"
#include "image/hostfile.h"

namespace cli {

// Whether the image add or rm is given is a tape: its extension says so,
// or, without one of any format, its content.
bool IsTapeImage(const std::string& path);

// taking: the options as add reads them for every file.
int AddToTape(const AddOptions& options, const image::HostFileOptions& taking);
int RemoveFromTape(const RemoveOptions& options);

}  // namespace cli
