// Opening an image of any format: the format is known by the file's
// extension and its content together.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/bytesource.h"
#include "image/disk.h"
#include "image/formattable.h"

namespace image {

// The format of bytes whose name says none, by the table's content tests
// (image/formattable.h): FormatOf without a name.
std::optional<Format> FormatByContent(std::span<const uint8_t> bytes);

// The bytes of a TRD that hold its catalog and disk information.
constexpr std::size_t trdSystemTrackBytes = 9 * sectorBytes;

// Reads the bytes of a file named name as the table's rule (FormatOf) says:
// as its extension says, unless a sure content test of another format
// passes and its own does not (refused as ContentMismatch), or, when the
// name names no format, as its content says (refused when of none).
Opened ReadImage(std::span<const uint8_t> bytes, std::string_view name);

// The catalog reading of the source's bytes of a file named name, decided
// as ReadImage decides from the leading bytes fetched.
Opened ReadImageCatalog(ByteSource& source, std::string_view name);

// What a name that names no format says of bytes whose content is of none.
Opened NoImageError();

// Opens the file at path (as given, never changed), reads it and reads it as
// an image. Regular files and block devices only; never written. A catalog
// reading fetches only the pieces of the file it needs (a TRD's first 2304
// bytes; an SCL's header and entries; an FDI's header, track tables and
// track 0's sectors; a UDI's header and track 0; a TD0 unpacked until its
// track 0 is complete) into buffer, which a batch of images may share. A
// file whose extension names no format is read by its content when
// byContent is set, and refused otherwise (the viewer's rule). A file
// larger than the largest bound of any format is refused, unless its format
// reads only so far (a TRD is read as far as a catalog entry reaches).
Opened OpenImage(const char* path, Reading reading = Reading::Whole, FetchBuffer* buffer = nullptr,
                 bool byContent = false);

}  // namespace image
