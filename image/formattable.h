// The container formats Trovik reads, one row each: its name as messages
// show it, its extensions, the test of its leading bytes, how much of it is
// read from an archive or standard input, its readings and its writers.
// Every place that asks "which format" reads this table: opening by
// extension and by content, the messages that list the formats, list,
// check, convert, new and the writing commands, archive members, the
// viewer. A format is added as its reader files and its row (and its value
// in Format below); image/formattable.cpp says how.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace image {

// One value per row of the table.
enum class Format : uint8_t { Trd, Fdi, Scl, Hobeta, Td0, Udi, Tap, Tzx, Pzx };

struct Disk;
struct Opened;
struct Written;
class ByteSource;

constexpr std::size_t megaByte = std::size_t{1} << 20;
// The most a disk image can need: 128 files of 255 sectors in an SCL come
// to under 8 MB, an uncompressed UDI of 86 two-sided cylinders to under 2 MB.
constexpr std::size_t diskImageBound = 8 * megaByte;
// A tape holds what the loader loads, block after block, with no room of a
// disk to bound it; real collections hold none near this.
constexpr std::size_t tapeBound = 64 * megaByte;
// The kind of a row that is a tape.
constexpr std::string_view tapeKind = "tape";

// What a content test says of the leading bytes.
enum class Content : uint8_t {
  No,
  // They may be of the format: a TRD's disk information, a Hobeta header's
  // checksum or a tape's first block, which a file of another format may
  // hold by chance; "SINCLAIR" before a count or entries that do not hold.
  Likely,
  // A signature, sure enough to refuse a name of another format whose own
  // test fails: "FDI", "UDI!", "TD" with its CRC, "SINCLAIR" with a count of
  // at most 128 whose entries lie in the bytes.
  Sure,
};

struct FormatRow {
  Format format = Format::Trd;
  std::string_view name;       // as messages show it: "TRD", "Hobeta"
  std::string_view described;  // "a TRD image", "an SCL archive", "a TAP tape"
  std::string_view kind;       // "disk image" or "tape": "more than any disk image"
  // Lower case, full stop first; '?' stands for any one character. A name's
  // extension is cut to four characters, full stop included, before it is
  // compared (GAME.TRDX is a TRD).
  std::array<std::string_view, 3> extensions{};
  // How the messages that list extensions name them, when not as they are.
  std::string_view extensionsShown{};
  // What the leading bytes (as many as there are, up to contentBytes) say of
  // this format; null for a format known by its name alone.
  Content (*content)(std::span<const uint8_t> leading) = nullptr;
  std::size_t contentBytes = 0;
  // The most read of it as an archive member or from standard input.
  std::size_t bound = diskImageBound;
  // Bytes of a file past which the reading looks at nothing (0: every byte):
  // a longer file is read that far. A plain file of a format without a reach
  // is refused past the largest bound.
  std::size_t reach = 0;
  // The whole reading: every byte, every sum checked.
  Opened (*read)(std::span<const uint8_t> bytes) = nullptr;
  // The same, taking the bytes over (a TRD's become its data area); null:
  // read as above.
  Opened (*readTaking)(std::vector<uint8_t>&& bytes) = nullptr;
  // The catalog-only reading: the pieces it needs fetched from the source;
  // null: every byte fetched and read whole.
  Opened (*catalog)(ByteSource& source) = nullptr;
  // A fresh image of the disk in this format (convert, new); null: none.
  Written (*write)(const Disk& disk) = nullptr;
  // The image after an edit, from the bytes it held before; null: the
  // format is not written in place (the writing commands refuse it).
  Written (*rewrite)(const Disk& edited, std::span<const uint8_t> original) = nullptr;
};

// Every row, in the order messages list them.
std::span<const FormatRow> FormatTable();
const FormatRow& RowOf(Format format);

// "TRD", "SCL", "FDI", "TD0", "UDI", "TAP", "TZX", "PZX", "Hobeta".
std::string_view FormatName(Format format);

// The format the extension after the last full stop of the file name names,
// in any case; none for a name of no format's extension.
std::optional<Format> FormatFromExtension(std::string_view path);

// What the format's content test says of the leading bytes (No for a format
// that has none), and whether it passes (Likely or Sure).
Content ContentOf(Format format, std::span<const uint8_t> leading);
bool PassesContentTest(Format format, std::span<const uint8_t> leading);

// The formats whose content test the leading bytes pass, in table order.
std::vector<Format> FormatsByContent(std::span<const uint8_t> leading);

// The format of bytes of a file named as a format named (none: the name
// names no format), by the rule every opener keeps: when the content test of
// the named format passes, or no other format's is sure, the name wins (a
// TRD whose first file is named SINCLAIR is a TRD); a sure test of another
// format makes it that format (the caller refuses the name). Without a name:
// TRD when its test passes, else the first row whose test is sure, else the
// first whose test finds the bytes likely; none when no test passes.
std::optional<Format> FormatOf(std::optional<Format> named, std::span<const uint8_t> leading);

// The most leading bytes any content test needs.
std::size_t ContentProbeBytes();
// The largest bound of any format.
std::size_t LargestBound();

// Which rows a message lists.
enum class Listed : uint8_t { Read, Written, WrittenInPlace };

// The extensions of the rows listed, ", " between and lastSeparator before
// the last: ".trd, .scl, .fdi or .tap".
std::string ExtensionList(Listed listed, std::string_view lastSeparator = ", ");
// The names of the rows listed likewise: "TRD, SCL or FDI".
std::string NameList(Listed listed, std::string_view lastSeparator = ", ");

// Whether images of the format are written in place.
bool WrittenInPlace(Format format);

}  // namespace image
