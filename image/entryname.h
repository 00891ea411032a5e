// A file's TR-DOS name as a user writes it: "boot.B", "my game.C",
// "readme.txt". Eight name bytes padded with blanks, the type byte, and for
// a three-letter extension the two letters after the type, which TR-DOS
// keeps in the start field. Values only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "image/records.h"

namespace image {

constexpr int entryNameBytes = 8;

struct EntryName {
  uint8_t name[entryNameBytes];
  uint8_t type = 0;
  bool threeLetters = false;  // the extension's second and third letters are in extension
  uint8_t extension[2] = {0, 0};
};

// What a parse gives: the name when why is empty, else one clause saying
// what is wrong with the text: "the name is more than 8 characters".
struct ParsedName {
  EntryName name{};
  std::string why;
  bool Ok() const { return why.empty(); }
};

// "NAME.T" or "name.ext": the part before the last full stop is the name,
// one to eight printable ASCII characters, blanks added; after it one
// character of type (0x20..0x7E), or three lower-case letters, which are a
// three-letter extension.
ParsedName ParseEntryName(std::string_view text);

// The same from a host file's name, as extraction leaves it: the directory
// part dropped, and the underscores that close the name (extraction writes a
// blank as "_") read back as blanks. A longer extension gives its first
// character as the type.
ParsedName EntryNameOfFile(std::string_view path);

// The name put into an entry: name and type, and the start field when the
// extension has three letters.
void PutEntryName(const EntryName& name, CatalogEntry& entry);

// Whether two entries carry one name for TR-DOS: the eight name bytes and
// the type, and for three-letter extensions the letters kept in the start.
bool SameEntryName(const CatalogEntry& a, const CatalogEntry& b);

}  // namespace image
