#include "cli/selection.h"

#include <fnmatch.h>
#include <locale.h>

#include "cli/catalog.h"
#include "cli/entrytext.h"

namespace cli {

namespace {

bool Matches(const std::string& pattern, const std::string& display) {
  return fnmatch(pattern.c_str(), display.c_str(), 0) == 0;
}

// Display names are UTF-8, and a ? or a [...] of a pattern stands for one of
// their glyphs, whatever the locale of the process: the matching runs in
// C.UTF-8 (bytes one by one where the system lacks it).
class Utf8Matching {
 public:
  Utf8Matching() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) before_ = uselocale(utf8_);
  }
  ~Utf8Matching() {
    if (utf8_ == static_cast<locale_t>(0)) return;
    uselocale(before_);
    freelocale(utf8_);
  }
  Utf8Matching(const Utf8Matching&) = delete;
  Utf8Matching& operator=(const Utf8Matching&) = delete;

 private:
  locale_t utf8_;
  locale_t before_ = static_cast<locale_t>(0);
};

}  // namespace

namespace {

// As the viewer's list has it: all 8 name bytes, the full stop, and the type
// with two blanks or the three-letter extension.
std::string ListName(const image::CatalogEntry& entry) {
  std::string display = DisplayName(entry);
  std::string type = display.substr(display.rfind('.') + 1);
  if (!image::ThreeLetterExtension(entry)) type += "  ";
  return Glyphs(entry.name) + "." + type;
}

std::string WithoutPadding(std::string pattern) {
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  std::size_t dot = pattern.rfind('.');
  if (dot == std::string::npos) return pattern;
  std::size_t start = dot;
  while (start > 0 && pattern[start - 1] == ' ') --start;
  return pattern.erase(start, dot - start);
}

// "#N": the catalog number N, 1..128; 0 for any other pattern. A display
// name always holds a full stop, so no name is taken for a number.
int CatalogNumber(const std::string& pattern) {
  if (pattern.size() < 2 || pattern.size() > 4 || pattern[0] != '#') return 0;
  int number = 0;
  for (std::size_t i = 1; i < pattern.size(); ++i) {
    if (pattern[i] < '0' || pattern[i] > '9') return 0;
    number = number * 10 + (pattern[i] - '0');
  }
  return number <= image::catalogEntries ? number : 0;
}

struct Pattern {
  std::string text;
  std::string unpadded;
  int number;
};

// The bytes of the first UTF-8 character of text (one byte for a stray one).
std::size_t FirstCharacterBytes(const std::string& text) {
  if (text.empty()) return 0;
  std::size_t length = 1;
  while (length < text.size() && length < 4 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) ++length;
  return length;
}

// A deleted file as it was named: ERASE overwrote its first name byte, so
// the pattern's own first character (when it is one, not a wildcard) takes
// that place.
std::string AsItWasNamed(const std::string& pattern, const std::string& display) {
  if (pattern.empty() || std::string_view("*?[\\").find(pattern[0]) != std::string_view::npos) return display;
  return pattern.substr(0, FirstCharacterBytes(pattern)) + display.substr(FirstCharacterBytes(display));
}

bool Names(const Pattern& pattern, int number, const image::CatalogEntry& entry, const std::string& display) {
  if (pattern.number != 0) return pattern.number == number;
  if (Matches(pattern.text, display) || Matches(pattern.text, ListName(entry)) || Matches(pattern.unpadded, display)) {
    return true;
  }
  if (!image::IsDeleted(entry)) return false;
  return Matches(pattern.text, AsItWasNamed(pattern.text, display)) ||
         Matches(pattern.text, AsItWasNamed(pattern.text, ListName(entry))) ||
         Matches(pattern.unpadded, AsItWasNamed(pattern.unpadded, display));
}

}  // namespace

Selection SelectFiles(const image::Disk& disk, const std::vector<std::string>& patterns, bool withDeleted) {
  Selection selection;
  Utf8Matching utf8;
  std::vector<Pattern> readings;
  for (const std::string& pattern : patterns)
    readings.push_back({pattern, WithoutPadding(pattern), CatalogNumber(pattern)});
  std::vector<bool> matched(patterns.size(), false);
  std::vector<int> deletedMatches(patterns.size(), 0);
  // Per pattern, the files it is the first to name.
  std::vector<std::vector<int>> firstNamedBy(patterns.size());
  for (int number : FileNumbers(disk, true)) {
    const image::CatalogEntry& entry = Entry(disk, number);
    bool usable = withDeleted || !image::IsDeleted(entry);
    bool taken = patterns.empty() && usable;
    std::string display = DisplayName(entry);
    for (std::size_t p = 0; p < readings.size(); ++p) {
      if (!Names(readings[p], number, entry, display)) continue;
      if (usable) {
        matched[p] = true;
        if (!taken) firstNamedBy[p].push_back(number);
        taken = true;
      } else {
        ++deletedMatches[p];
      }
    }
    if (taken) selection.numbers.push_back(number);
  }
  if (patterns.empty()) selection.inPatternOrder = selection.numbers;
  for (const std::vector<int>& named : firstNamedBy) {
    selection.inPatternOrder.insert(selection.inPatternOrder.end(), named.begin(), named.end());
  }
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    if (matched[p]) continue;
    selection.unmatched.push_back(patterns[p]);
    selection.deletedMatches.push_back(deletedMatches[p]);
  }
  return selection;
}

std::vector<PlannedFile> PlanFiles(const image::Disk& disk, const std::vector<int>& numbers, image::FileMode mode,
                                   bool plainNames) {
  std::vector<PlannedFile> plan;
  std::vector<image::StoredName> taken;
  for (int number : numbers) {
    const image::CatalogEntry& entry = Entry(disk, number);
    PlannedFile file;
    file.number = number;
    file.display = DisplayName(entry);
    image::HeldFile held = image::FileBytes(disk, entry, mode);
    file.extent = held.extent;
    file.name = image::ChooseStoredName(image::MakeOutputName(entry, mode), taken, plainNames);
    taken.push_back(file.name);
    file.held = static_cast<uint32_t>(held.bytes.size());
    file.bytes = held.bytes;
    plan.push_back(file);
  }
  return plan;
}

}  // namespace cli
