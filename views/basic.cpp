/*
 * Cuts a stored BASIC file at the two given lengths and joins the parts into one listing: the
 * program through ListProgram, the variables through ListVariables, the autostart line from the
 * tail. Both lengths are clamped to the bytes present before a span is cut, and mismatches become
 * notes. The program goes first because its lines must be counted before headings and variables
 * are appended.
 */
#include "views/basic.h"

#include <algorithm>

#include "views/basicprogram.h"
#include "views/basicvariables.h"

namespace views {

namespace {

// TR-DOS's tail behind program and variables: the variables' end marker
// 0x80, then 0xAA and the autostart line, little-endian.
constexpr uint8_t endOfVariables = 0x80;
constexpr uint8_t autostartMark = 0xAA;
constexpr std::size_t tailBytes = 4;

std::optional<uint16_t> AutostartAt(std::span<const uint8_t> bytes, std::size_t at, std::vector<std::string>& notes) {
  if (at + 2 > bytes.size() || bytes[at] != endOfVariables || bytes[at + 1] != autostartMark) {
    return std::nullopt;
  }
  if (at + tailBytes > bytes.size()) {
    notes.push_back("the autostart line at offset " + std::to_string(at) + " is cut off");
    return std::nullopt;
  }
  return static_cast<uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8));
}

void Section(Lines& lines, Line heading) {
  if (!lines.empty()) {
    lines.emplace_back();
  }
  lines.push_back(std::move(heading));
}

}  // namespace

BasicListing ListBasic(std::span<const uint8_t> bytes, uint16_t programLength, uint16_t programAndVariablesLength) {
  BasicListing listing;
  std::vector<std::string>& notes = listing.notes;
  std::size_t size = bytes.size();
  if (programLength > size) {
    notes.push_back("the program length " + std::to_string(programLength) + " reaches past the file's " +
                    std::to_string(size) + " bytes");
  }
  ProgramListing program = ListProgram(bytes.first(std::min<std::size_t>(programLength, size)));
  listing.lines = std::move(program.lines);
  listing.programLineCount = listing.lines.size();
  notes.insert(notes.end(), program.notes.begin(), program.notes.end());

  VariablesListing variables;
  if (programAndVariablesLength < programLength) {
    notes.push_back("the length of program and variables (" + std::to_string(programAndVariablesLength) +
                    ") is less than the program length (" + std::to_string(programLength) + "): no variables");
  } else if (programAndVariablesLength > programLength && programLength < size) {
    if (programAndVariablesLength > size) {
      notes.push_back("the variables reach past the file's " + std::to_string(size) + " bytes");
    }
    // With lengths 100 and 180 and a file of 150 bytes, end is 150 and 50 bytes are listed. The
    // branch's condition keeps programLength below end.
    std::size_t end = std::min<std::size_t>(programAndVariablesLength, size);
    variables = ListVariables(bytes.subspan(programLength, end - programLength), programLength);
    notes.insert(notes.end(), variables.notes.begin(), variables.notes.end());
  }

  listing.autostart = AutostartAt(bytes, programAndVariablesLength, notes);
  if (variables.endMarker) {
    // endMarker counts from the start of the variables. With 100 bytes of program, 20 of variables
    // and the tail counted in, the length says 124 but the marker is found at 120.
    std::size_t at = programLength + *variables.endMarker;
    notes.push_back("the variables end (0x80) at offset " + std::to_string(at) + ", before the length of program and " +
                    "variables (" + std::to_string(programAndVariablesLength) + ") says");
    if (!listing.autostart) {
      // Some writers count the tail into the length of program and variables.
      listing.autostart = AutostartAt(bytes, at, notes);
    }
  }
  if (listing.autostart) {
    Section(listing.lines, AsciiLine("Autostart: LINE " + std::to_string(*listing.autostart)));
  }
  if (!variables.lines.empty()) {
    Section(listing.lines, AsciiLine("Variables:"));
    listing.lines.insert(listing.lines.end(), variables.lines.begin(), variables.lines.end());
  }
  return listing;
}

}  // namespace views
