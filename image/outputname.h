// The names extracted files are stored under: the catalog name made safe for
// a directory, the extension by mode, and a ~N suffix for names one request
// already took. Values only.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "image/catalogfile.h"
#include "image/records.h"

namespace image {

constexpr int outputNameLength = 12;
constexpr int outputExtensionStart = 9;  // after the 8 name characters and the full stop
// 8 name characters, "~" and up to 3 digits, a full stop, 3 extension
// characters and the closing 0.
constexpr int storedNameCapacity = 18;

// 8 name bytes, a full stop, a 3-byte extension, blanks kept.
struct OutputName {
  char chars[outputNameLength];
  // How many name bytes come before the blanks and zeros that only fill
  // the name; 8 for a name of nothing else.
  uint8_t plainLength = outputExtensionStart - 1;
};

struct StoredName {
  char text[storedNameCapacity];  // ends with 0
  std::string_view View() const { return text; }
};

// "_" for the bytes a file name cannot hold (> < . \ : * ? | " / + = blank
// and 0) and for control bytes (below 0x20, 0x7F, and the C1 controls
// 0x80-0x9F, which also end each C1 control's UTF-8 form), which would act
// on the terminal of whoever lists the directory; every other byte unchanged.
uint8_t SanitizeNameChar(uint8_t byte);

// Raw: the type, or a three-letter extension whole; Hobeta: "$" and the type.
OutputName MakeOutputName(const CatalogEntry& entry, FileMode mode);

// The output name without the blanks that only fill an 8.3 name (and without
// the full stop before an all-blank extension); suffix 2 and up goes before
// the full stop as "~2", "~3", ... plain drops the name's filling blanks as
// well: "run.B" where it would be "run_____.B".
StoredName ComposeStoredName(const OutputName& name, int suffix, bool plain = false);

// The first of name, name~2, name~3, ... that no name taken matches without
// regard to case: a case-insensitive file system would fold two of them
// into one file.
StoredName ChooseStoredName(const OutputName& name, std::span<const StoredName> taken, bool plain = false);

bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace image
