/*
 * Turns a catalog entry into the file name it is extracted under. MakeOutputName lays the name and
 * extension out at fixed width, blanks kept; ComposeStoredName trims that and puts in a ~number
 * when asked; ChooseStoredName goes on with rising numbers until the result matches none of the
 * names already taken. Nothing is kept between calls.
 */
#include "extract/naming.h"

#include <cstdio>

namespace extract {

namespace {

constexpr int nameLength = 8;
constexpr int extensionLength = 3;

// Extension bytes are kept as they are, blanks included, apart from those
// that would lead out of the directory, cut the name short or act on a
// terminal.
uint8_t ExtensionChar(uint8_t byte) {
  bool control = byte < 0x20 || byte == 0x7F;
  return byte == '/' || byte == '\\' || byte == ':' || control ? static_cast<uint8_t>('_') : byte;
}

// Only ASCII letters fold; other bytes must match exactly.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

}  // namespace

// With the full stop replaced too, a stored name cannot begin with one, so it is never hidden, "."
// or "..".
uint8_t SanitizeNameChar(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return '_';
  switch (byte) {
    case '>':
    case '<':
    case '.':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '|':
    case '"':
    case '/':
    case '+':
    case '=':
    case ' ':
      return '_';
    default:
      return byte;
  }
}

OutputName MakeOutputName(const image::CatalogEntry& entry, Mode mode) {
  OutputName name;
  for (int i = 0; i < nameLength; ++i) name.chars[i] = static_cast<char>(SanitizeNameChar(entry.name[i]));
  name.chars[nameLength] = '.';
  uint8_t extension[extensionLength] = {entry.type, ' ', ' '};
  if (mode == Mode::Hobeta) {
    extension[0] = '$';
    extension[1] = entry.type;
  } else if (image::ThreeLetterExtension(entry)) {
    // Type 't' with start 0x7478 gives "txt": the low byte 0x78 is the second letter, the high
    // byte 0x74 the third.
    extension[1] = static_cast<uint8_t>(entry.start & 0xFF);
    extension[2] = static_cast<uint8_t>(entry.start >> 8);
  }
  for (int i = 0; i < extensionLength; ++i) {
    name.chars[outputExtensionStart + i] = static_cast<char>(ExtensionChar(extension[i]));
  }
  return name;
}

StoredName ComposeStoredName(const OutputName& name, int suffix) {
  StoredName stored{};
  int extensionUsed = extensionLength;
  while (extensionUsed > 0 && name.chars[outputExtensionStart + extensionUsed - 1] == ' ') --extensionUsed;
  int at = 0;
  for (int i = 0; i < nameLength; ++i) stored.text[at++] = name.chars[i];
  if (suffix > 1) {
    at += std::snprintf(stored.text + at, static_cast<std::size_t>(storedNameCapacity - at), "~%d", suffix);
  }
  if (extensionUsed > 0) {
    stored.text[at++] = '.';
    for (int i = 0; i < extensionUsed; ++i) stored.text[at++] = name.chars[outputExtensionStart + i];
  }
  stored.text[at] = 0;
  return stored;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

StoredName ChooseStoredName(const OutputName& name, std::span<const StoredName> taken) {
  // A request writes at most one file per catalog entry, so among 129
  // candidates one is free.
  StoredName stored = ComposeStoredName(name, 1);
  // Each pass tests the name composed before it: with "boot____.C" taken, "BOOT____.C" clashes and
  // becomes "BOOT____~2.C". Candidate 129 is returned untested, since 128 taken names can at most
  // block the 128 before it.
  for (int suffix = 2; suffix <= image::catalogEntries + 1; ++suffix) {
    bool clash = false;
    for (const StoredName& other : taken) clash = clash || SameNameIgnoringCase(other.View(), stored.View());
    if (!clash) break;
    stored = ComposeStoredName(name, suffix);
  }
  return stored;
}

}  // namespace extract
