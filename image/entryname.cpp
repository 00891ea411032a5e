/*
 * Turns typed text or a host file's path into the fixed-width name of a catalog entry, and
 * compares entries by that name. Both parsers only split the text at its last full stop; one
 * shared step then checks the parts and builds the result. Failures come back as a reason in the
 * result, and its name then holds nothing usable.
 */
#include "image/entryname.h"

#include <cstring>

namespace image {

namespace {

// A byte above 0x7F fails whether char is signed (negative, below 0x20) or unsigned (above 0x7E).
bool Printable(char c) { return c >= 0x20 && c <= 0x7E; }
bool LowerCaseLetter(char c) { return c >= 'a' && c <= 'z'; }

std::string Shown(char c) {
  static const char digits[] = "0123456789ABCDEF";
  // Made unsigned first: a negative char would index before the digits.
  uint8_t byte = static_cast<uint8_t>(c);
  return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

ParsedName Refused(std::string why) {
  ParsedName parsed;
  parsed.why = std::move(why);
  return parsed;
}

// The name and the extension once split; underscoreBlanks reads the closing
// underscores of the name as blanks.
ParsedName FromParts(std::string_view name, std::string_view extension, bool underscoreBlanks) {
  // Stripped before the checks below, so "boot____" counts as four characters and a name of
  // underscores alone is refused as empty.
  if (underscoreBlanks) {
    while (!name.empty() && name.back() == '_') name.remove_suffix(1);
  }
  if (name.empty()) return Refused("the name is empty");
  // Keeps the memcpy below inside the eight name bytes.
  if (name.size() > static_cast<std::size_t>(entryNameBytes)) {
    return Refused("the name \"" + std::string(name) + "\" is more than 8 characters");
  }
  for (char c : name) {
    if (!Printable(c)) return Refused("the name holds byte " + Shown(c) + ", not printable ASCII");
  }
  if (extension.empty()) return Refused("no type follows the name (NAME.T)");
  if (!Printable(extension[0])) {
    return Refused("the type byte " + Shown(extension[0]) + " is outside the printable range 0x20 to 0x7E");
  }
  ParsedName parsed;
  std::memset(parsed.name.name, ' ', sizeof parsed.name.name);
  std::memcpy(parsed.name.name, name.data(), name.size());
  parsed.name.type = static_cast<uint8_t>(extension[0]);
  // Any other length or case keeps the first character alone: "TXT" gives type T, "html" type h.
  if (extension.size() == 3 && LowerCaseLetter(extension[0]) && LowerCaseLetter(extension[1]) &&
      LowerCaseLetter(extension[2])) {
    parsed.name.threeLetters = true;
    parsed.name.extension[0] = static_cast<uint8_t>(extension[1]);
    parsed.name.extension[1] = static_cast<uint8_t>(extension[2]);
  }
  return parsed;
}

}  // namespace

ParsedName ParseEntryName(std::string_view text) {
  std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    if (text.empty()) return Refused("the name is empty");
    return Refused("\"" + std::string(text) + "\" has no type: a name is NAME.T");
  }
  std::string_view extension = text.substr(dot + 1);
  if (extension.size() != 1 && extension.size() != 3) {
    return Refused("the type \"" + std::string(extension) + "\" is neither one character nor a three-letter extension");
  }
  if (extension.size() == 3 &&
      !(LowerCaseLetter(extension[0]) && LowerCaseLetter(extension[1]) && LowerCaseLetter(extension[2]))) {
    return Refused("the type \"" + std::string(extension) +
                   "\" is neither one character nor a three-letter extension (lower-case letters)");
  }
  // Underscores the user typed stay part of the name.
  return FromParts(text.substr(0, dot), extension, false);
}

ParsedName EntryNameOfFile(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  // A full stop in a directory's name is not seen here, and a leading one, as in ".profile",
  // starts no extension.
  if (dot == std::string_view::npos || dot == 0) {
    return Refused("the file's name \"" + std::string(base) +
                   "\" has no extension to take a type from (--name NAME.T gives one)");
  }
  return FromParts(base.substr(0, dot), base.substr(dot + 1), true);
}

void PutEntryName(const EntryName& name, CatalogEntry& entry) {
  std::memcpy(entry.name, name.name, sizeof entry.name);
  entry.type = name.type;
  // Second letter in the low byte: "txt" gives type t and start 0x7478. With a one-character type
  // the entry's start is left as it was.
  if (name.threeLetters) entry.start = static_cast<uint16_t>(name.extension[0] | (name.extension[1] << 8));
}

bool SameEntryName(const CatalogEntry& a, const CatalogEntry& b) {
  if (std::memcmp(a.name, b.name, sizeof a.name) != 0 || a.type != b.type) return false;
  bool threeA = ThreeLetterExtension(a);
  bool threeB = ThreeLetterExtension(b);
  if (threeA != threeB) return false;
  // Without three letters the start is no part of the name, so entries differing only there are
  // the same.
  return !threeA || a.start == b.start;
}

}  // namespace image
