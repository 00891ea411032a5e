// Opening an image of any format: the format is known by the file's
// extension and its content together.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/bytesource.h"
#include "image/disk.h"

namespace image {

// The format the extension after the last full stop of the file name names,
// in any case: .trd, .fdi, .scl, .td0, .udi, and $ with one more character
// for Hobeta. The extension is cut to four characters, full stop included,
// so GAME.TRDX is a TRD.
std::optional<Format> FormatFromExtension(std::string_view path);

// The format the first bytes announce by a signature ("FDI", "SINCLAIR",
// "TD"/"td" with a sound header CRC, "UDI!", a Hobeta header whose checksum
// holds); none for a raw TRD or bytes of no known format.
std::optional<Format> FormatFromContent(std::span<const uint8_t> bytes);

// Reads the bytes of a file named name (only its extension is used).
Opened ReadImage(std::span<const uint8_t> bytes, std::string_view name);

// Opens the file at path (as given, never changed), reads it and reads it as
// an image. Regular files and block devices only; never written. A catalog
// reading fetches only the pieces of the file it needs (a TRD's first 2304
// bytes; an SCL's header and entries; an FDI's header, track tables and
// track 0's sectors; a UDI's header and track 0; a TD0 unpacked until its
// track 0 is complete) into buffer, which a batch of images may share.
Opened OpenImage(const char* path, Reading reading = Reading::Whole, FetchBuffer* buffer = nullptr);

}  // namespace image
