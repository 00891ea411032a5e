#include "image/outputname.h"

#include <algorithm>
#include <cstdio>

namespace image {

namespace {

constexpr int nameLength = 8;
constexpr int extensionLength = 3;

bool C1Control(uint8_t byte) { return byte >= 0x80 && byte <= 0x9F; }

// Extension bytes are kept as they are, blanks included, apart from those
// that would lead out of the directory, cut the name short or act on a
// terminal.
uint8_t ExtensionChar(uint8_t byte) {
  bool control = byte < 0x20 || byte == 0x7F || C1Control(byte);
  return byte == '/' || byte == '\\' || byte == ':' || control ? static_cast<uint8_t>('_') : byte;
}

// The lead byte of a C1 control's UTF-8 form (C2 80 to C2 9F) goes with it.
void DropC1Leads(const uint8_t* raw, char* made, int count) {
  for (int i = 0; i + 1 < count; ++i) {
    if (raw[i] == 0xC2 && C1Control(raw[i + 1])) made[i] = '_';
  }
}

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

}  // namespace

uint8_t SanitizeNameChar(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return '_';
  // C1 controls (CSI, OSC, ST...) for an 8-bit terminal, and the second
  // byte of each in UTF-8 (C2 80 to C2 9F) for the others.
  if (C1Control(byte)) return '_';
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
    case ' ': return '_';
    default: return byte;
  }
}

OutputName MakeOutputName(const CatalogEntry& entry, FileMode mode) {
  OutputName name;
  for (int i = 0; i < nameLength; ++i) name.chars[i] = static_cast<char>(SanitizeNameChar(entry.name[i]));
  DropC1Leads(entry.name, name.chars, nameLength);
  int used = nameLength;
  while (used > 0 && (entry.name[used - 1] == ' ' || entry.name[used - 1] == 0)) --used;
  name.plainLength = static_cast<uint8_t>(used > 0 ? used : nameLength);
  name.chars[nameLength] = '.';
  uint8_t extension[extensionLength] = {entry.type, ' ', ' '};
  if (mode == FileMode::Hobeta) {
    extension[0] = '$';
    extension[1] = entry.type;
  } else if (ThreeLetterExtension(entry)) {
    extension[1] = static_cast<uint8_t>(entry.start & 0xFF);
    extension[2] = static_cast<uint8_t>(entry.start >> 8);
  }
  for (int i = 0; i < extensionLength; ++i) {
    name.chars[outputExtensionStart + i] = static_cast<char>(ExtensionChar(extension[i]));
  }
  return name;
}

StoredName ComposeStoredName(const OutputName& name, int suffix, bool plain) {
  StoredName stored{};
  int extensionUsed = extensionLength;
  while (extensionUsed > 0 && name.chars[outputExtensionStart + extensionUsed - 1] == ' ') --extensionUsed;
  int nameUsed = plain ? std::clamp<int>(name.plainLength, 1, nameLength) : nameLength;
  int at = 0;
  for (int i = 0; i < nameUsed; ++i) stored.text[at++] = name.chars[i];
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

StoredName ChooseStoredName(const OutputName& name, std::span<const StoredName> taken, bool plain) {
  // A request writes at most one file per catalog entry, so among 129
  // candidates one is free.
  StoredName stored = ComposeStoredName(name, 1, plain);
  for (int suffix = 2; suffix <= catalogEntries + 1; ++suffix) {
    bool clash = false;
    for (const StoredName& other : taken) clash = clash || SameNameIgnoringCase(other.View(), stored.View());
    if (!clash) break;
    stored = ComposeStoredName(name, suffix, plain);
  }
  return stored;
}

}  // namespace image
