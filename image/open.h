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
// in any case: .trd, .fdi, .scl, .td0, .udi, .tap, and $ with one more
// character for Hobeta. The extension is cut to four characters, full stop included,
// so GAME.TRDX is a TRD.
std::optional<Format> FormatFromExtension(std::string_view path);

// The format the first bytes announce by a signature ("FDI", "SINCLAIR" with
// a count of at most 128 whose entries lie in the bytes, "TD"/"td" with a
// sound header CRC, "UDI!", a Hobeta header whose checksum holds); none for
// a raw TRD or bytes of no known format.
std::optional<Format> FormatFromContent(std::span<const uint8_t> bytes);

// The format of bytes whose name says none: a TRD by a sound disk
// information sector (0x10 at byte 0xE7 of track 0, sector 8, a disk type
// 0x16..0x19, at most 128 files and 2544 free sectors), else a signature as
// above, else an SCL by "SINCLAIR" alone (its reader says what is wrong),
// else a tape whose first block is whole and sound.
std::optional<Format> FormatByContent(std::span<const uint8_t> bytes);

// The format other than named that the content is of, which refuses the
// name; none when the bytes may be of the format named. Only a signature
// contradicts a name (a raw TRD has none, and its first catalog entry may
// pass for a Hobeta header by chance; an FDI without its signature is read
// behind 19328 bytes), and a TRD named so whose disk information is sound
// is a TRD whatever its first file is called.
std::optional<Format> OtherFormatByContent(Format named, std::span<const uint8_t> bytes);

// The bytes of a TRD that hold its catalog and disk information.
constexpr std::size_t trdSystemTrackBytes = 9 * sectorBytes;

// Reads the bytes of a file named name: as its extension says, or, when it
// names no format, as its content says (FormatByContent).
Opened ReadImage(std::span<const uint8_t> bytes, std::string_view name);

// The catalog reading of bytes fetched from source that a name says are of
// format named: refused, as a whole reading is, when the content is of
// another format.
Opened ReadCatalogNamed(Format named, ByteSource& source);

// What a name that names no format says of bytes whose content is of none.
Opened NoImageError();

// Opens the file at path (as given, never changed), reads it and reads it as
// an image. Regular files and block devices only; never written. A catalog
// reading fetches only the pieces of the file it needs (a TRD's first 2304
// bytes; an SCL's header and entries; an FDI's header, track tables and
// track 0's sectors; a UDI's header and track 0; a TD0 unpacked until its
// track 0 is complete) into buffer, which a batch of images may share. A
// file whose extension names no format is read whole by its content when
// byContent is set, and refused otherwise (the viewer's rule).
Opened OpenImage(const char* path, Reading reading = Reading::Whole, FetchBuffer* buffer = nullptr,
                 bool byContent = false);

}  // namespace image
