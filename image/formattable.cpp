#include "image/formattable.h"

#include <algorithm>
#include <cstring>

#include "image/catalogreading.h"
#include "image/crc.h"
#include "image/disk.h"
#include "image/fdi.h"
#include "image/format.h"
#include "image/freshdisk.h"
#include "image/hobeta.h"
#include "image/scl.h"
#include "image/pzx.h"
#include "image/tap.h"
#include "image/td0.h"
#include "image/trd.h"
#include "image/tzx.h"
#include "image/udi.h"
#include "image/write.h"
#include "base/bytes.h"

namespace image {

namespace {

using base::Word;

bool StartsWith(std::span<const uint8_t> bytes, std::string_view signature) {
  return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// The content tests. Each looks at the leading bytes only, as many as its
// row's contentBytes, and is given fewer when the file is shorter.

Content LikelyIf(bool holds) { return holds ? Content::Likely : Content::No; }
Content SureIf(bool holds) { return holds ? Content::Sure : Content::No; }

// A TRD has no signature; its disk information, track 0 sector 8 (bytes
// 0x800-0x8FF) as TR-DOS writes it, tells one: 0x10 at 0xE7, a disk type
// 0x16..0x19, at most 128 files and 2544 free sectors.
constexpr std::size_t trdInfo = 8 * sectorBytes;
Content IsTrd(std::span<const uint8_t> bytes) {
  if (bytes.size() < trdInfo + sectorBytes) return Content::No;
  const uint8_t* info = bytes.data() + trdInfo;
  return LikelyIf(info[0xE7] == trdosIdByte && info[0xE3] >= 0x16 && info[0xE3] <= 0x19 &&
                  info[0xE4] <= catalogEntries && Word(info + 0xE5) <= 2544);
}

// An SCL by more than its eight letters, which a TRD whose first file is
// named SINCLAIR starts with too: the count is at most 128 and its 14-byte
// entries lie in the bytes. The letters alone make it likely, so that the
// reader names what is wrong.
constexpr std::size_t sclMostHeaderBytes = sclHeadersOffset + std::size_t{catalogEntries} * sclHeaderBytes;
Content IsScl(std::span<const uint8_t> bytes) {
  if (!StartsWith(bytes, "SINCLAIR")) return Content::No;
  if (bytes.size() <= static_cast<std::size_t>(sclCountOffset)) return Content::Likely;
  std::size_t count = bytes[sclCountOffset];
  bool sound = count <= static_cast<std::size_t>(catalogEntries) &&
               bytes.size() >= std::size_t{sclHeadersOffset} + count * std::size_t{sclHeaderBytes};
  return sound ? Content::Sure : Content::Likely;
}

Content IsFdi(std::span<const uint8_t> bytes) { return SureIf(StartsWith(bytes, "FDI")); }

Content IsUdi(std::span<const uint8_t> bytes) { return SureIf(StartsWith(bytes, "UDI!")); }

// "TD" (or "td", advanced compression) and the header's CRC: CRC-16,
// polynomial 0xA097, start 0, over bytes 0..9, stored at 10.
Content IsTd0(std::span<const uint8_t> bytes) {
  return SureIf((StartsWith(bytes, "TD") || StartsWith(bytes, "td")) && bytes.size() >= 12 &&
                Crc16(bytes.first(10), teleDiskCrcPolynomial, 0) == Word(bytes.data() + 10));
}

// A Hobeta header: byte 13 is 0 and the checksum holds.
Content IsHobeta(std::span<const uint8_t> bytes) {
  return LikelyIf(bytes.size() >= static_cast<std::size_t>(hobetaHeaderBytes) && bytes[13] == 0 &&
                  HobetaChecksum(bytes.first(hobetaChecksumOffset)) == Word(bytes.data() + hobetaChecksumOffset));
}

Content IsTap(std::span<const uint8_t> bytes) { return LikelyIf(LooksLikeTape(bytes)); }

// "ZXTape!" and 0x1A; "PZXT".
Content IsTzxTape(std::span<const uint8_t> bytes) { return SureIf(IsTzx(bytes)); }
Content IsPzxTape(std::span<const uint8_t> bytes) { return SureIf(IsPzx(bytes)); }

// A TRD holds nothing a catalog entry cannot reach.
constexpr std::size_t trdReach = static_cast<std::size_t>(maxDataAreaSectors) * sectorBytes;

Opened WholeTrd(std::span<const uint8_t> bytes) { return ReadTrd(bytes.first(std::min(bytes.size(), trdReach))); }
Opened TakenTrd(std::vector<uint8_t>&& bytes) { return ReadTrd(std::move(bytes)); }
Opened WholeScl(std::span<const uint8_t> bytes) { return ReadScl(bytes); }
Opened WholeFdi(std::span<const uint8_t> bytes) { return ReadFdi(bytes); }
Opened WholeTd0(std::span<const uint8_t> bytes) { return ReadTd0(bytes); }
Opened WholeUdi(std::span<const uint8_t> bytes) { return ReadUdi(bytes); }

// A tape of the disk's live files, in catalog order.
Written TapOfDisk(const Disk& disk) {
  std::vector<int> numbers;
  int inUse = EntriesInUse(disk);
  for (int number = 1; number <= inUse; ++number) {
    if (!IsDeleted(disk.catalog[static_cast<std::size_t>(number - 1)])) numbers.push_back(number);
  }
  return TapOfFiles(disk, numbers);
}

// A TZX of the disk's live files: the tape of them as standard speed blocks.
Written TzxOfDisk(const Disk& disk) {
  Written written = TapOfDisk(disk);
  written.bytes = TzxOfTap(written.bytes);
  return written;
}

Written SclInPlace(const Disk& edited, std::span<const uint8_t>) { return SclBytes(edited); }

// A new format is a row here, after the others of its kind; the order is the
// one messages list formats in, and, among formats whose content tests
// pass alike, the one that decides by content. Its reader gives the whole reading; a
// catalog reading that fetches less than every byte goes into
// image/catalogreading.cpp; a content test that is more than a signature
// may live beside its reader (as the tape's does).
const FormatRow formatRows[] = {
    {.format = Format::Trd,
     .name = "TRD",
     .described = "a TRD image",
     .kind = "disk image",
     .extensions = {".trd"},
     .content = IsTrd,
     .contentBytes = trdInfo + sectorBytes,
     .bound = diskImageBound,
     .reach = trdReach,
     .read = WholeTrd,
     .readTaking = TakenTrd,
     .catalog = TrdCatalog,
     .write = TrdBytes,
     .rewrite = RewrittenTrd},
    {.format = Format::Scl,
     .name = "SCL",
     .described = "an SCL archive",
     .kind = "disk image",
     .extensions = {".scl"},
     .content = IsScl,
     .contentBytes = sclMostHeaderBytes,
     .bound = diskImageBound,
     .read = WholeScl,
     .catalog = SclCatalog,
     .write = SclBytes,
     .rewrite = SclInPlace},
    {.format = Format::Fdi,
     .name = "FDI",
     .described = "an FDI image",
     .kind = "disk image",
     .extensions = {".fdi"},
     .content = IsFdi,
     .contentBytes = 3,
     .bound = diskImageBound,
     .read = WholeFdi,
     .catalog = FdiCatalog,
     .write = FdiBytes,
     .rewrite = RewrittenFdi},
    {.format = Format::Td0,
     .name = "TD0",
     .described = "a TD0 image",
     .kind = "disk image",
     .extensions = {".td0"},
     .content = IsTd0,
     .contentBytes = 12,
     .bound = diskImageBound,
     .read = WholeTd0,
     .catalog = Td0Catalog},
    {.format = Format::Udi,
     .name = "UDI",
     .described = "a UDI image",
     .kind = "disk image",
     .extensions = {".udi"},
     .content = IsUdi,
     .contentBytes = 4,
     .bound = diskImageBound,
     .read = WholeUdi,
     .catalog = UdiCatalog},
    // A header block is whole within the first 4 KB, and so is a short data
    // block.
    {.format = Format::Tap,
     .name = "TAP",
     .described = "a TAP tape",
     .kind = tapeKind,
     .extensions = {".tap"},
     .content = IsTap,
     .contentBytes = 4096,
     .bound = tapeBound,
     .read = ReadTap,
     .write = TapOfDisk},
    {.format = Format::Tzx,
     .name = "TZX",
     .described = "a TZX tape",
     .kind = tapeKind,
     .extensions = {".tzx"},
     .content = IsTzxTape,
     .contentBytes = 8,
     .bound = tapeBound,
     .read = ReadTzx,
     .write = TzxOfDisk},
    {.format = Format::Pzx,
     .name = "PZX",
     .described = "a PZX tape",
     .kind = tapeKind,
     .extensions = {".pzx"},
     .content = IsPzxTape,
     .contentBytes = 8,
     .bound = tapeBound,
     .read = ReadPzx},
    {.format = Format::Hobeta,
     .name = "Hobeta",
     .described = "a Hobeta file",
     .kind = "disk image",
     .extensions = {".$?"},
     .extensionsShown = ".$ and a letter",
     .content = IsHobeta,
     .contentBytes = hobetaHeaderBytes,
     .bound = diskImageBound,
     .read = ReadHobeta},
};

bool IsListed(const FormatRow& row, Listed listed) {
  switch (listed) {
    case Listed::Read: return true;
    case Listed::Written: return row.write != nullptr;
    case Listed::WrittenInPlace: return row.rewrite != nullptr;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& items, std::string_view lastSeparator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? std::string(lastSeparator) : std::string(", ");
    text += items[i];
  }
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

bool ExtensionMatches(std::string_view extension, std::string_view pattern) {
  if (pattern.empty() || extension.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && Lower(extension[i]) != pattern[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const FormatRow> FormatTable() { return formatRows; }

const FormatRow& RowOf(Format format) {
  for (const FormatRow& row : formatRows) {
    if (row.format == format) return row;
  }
  return formatRows[0];
}

std::string_view FormatName(Format format) { return RowOf(format).name; }

std::optional<Format> FormatFromExtension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view extension = name.substr(dot, 4);
  for (const FormatRow& row : formatRows) {
    for (std::string_view pattern : row.extensions) {
      if (ExtensionMatches(extension, pattern)) return row.format;
    }
  }
  return std::nullopt;
}

Content ContentOf(Format format, std::span<const uint8_t> leading) {
  const FormatRow& row = RowOf(format);
  if (row.content == nullptr) return Content::No;
  return row.content(leading.first(std::min(leading.size(), row.contentBytes)));
}

bool PassesContentTest(Format format, std::span<const uint8_t> leading) {
  return ContentOf(format, leading) != Content::No;
}

std::vector<Format> FormatsByContent(std::span<const uint8_t> leading) {
  std::vector<Format> passed;
  for (const FormatRow& row : formatRows) {
    if (PassesContentTest(row.format, leading)) passed.push_back(row.format);
  }
  return passed;
}

std::optional<Format> FormatOf(std::optional<Format> named, std::span<const uint8_t> leading) {
  if (named && PassesContentTest(*named, leading)) return named;
  if (!named && PassesContentTest(Format::Trd, leading)) return Format::Trd;
  std::optional<Format> likely;
  for (const FormatRow& row : formatRows) {
    Content content = ContentOf(row.format, leading);
    if (content == Content::Sure) return row.format;
    if (content == Content::Likely && !likely) likely = row.format;
  }
  return named ? named : likely;
}

std::size_t ContentProbeBytes() {
  std::size_t most = 0;
  for (const FormatRow& row : formatRows) most = std::max(most, row.contentBytes);
  return most;
}

std::size_t LargestBound() {
  std::size_t most = 0;
  for (const FormatRow& row : formatRows) most = std::max(most, row.bound);
  return most;
}

std::string ExtensionList(Listed listed, std::string_view lastSeparator) {
  std::vector<std::string> items;
  for (const FormatRow& row : formatRows) {
    if (!IsListed(row, listed)) continue;
    if (!row.extensionsShown.empty()) {
      items.emplace_back(row.extensionsShown);
      continue;
    }
    for (std::string_view extension : row.extensions) {
      if (!extension.empty()) items.emplace_back(extension);
    }
  }
  return Joined(items, lastSeparator);
}

std::string NameList(Listed listed, std::string_view lastSeparator) {
  std::vector<std::string> items;
  for (const FormatRow& row : formatRows) {
    if (IsListed(row, listed)) items.emplace_back(row.name);
  }
  return Joined(items, lastSeparator);
}

bool WrittenInPlace(Format format) { return RowOf(format).rewrite != nullptr; }

}  // namespace image
