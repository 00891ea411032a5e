// Names for what a Spectrum program's machine code refers to: the 48K ROM's
// routines, TR-DOS's entry points, the system variables, the calculator's
// operations and the error reports. The disassembler (views/z80disassembly.h)
// writes them in place of bare numbers.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace views {

// The name of a routine of the 48K ROM or of an entry point of TR-DOS that
// starts at address; empty when there is none. The names are this program's
// own, one word in UpperCamelCase that an assembler takes for a label.
std::string_view RoutineName(uint16_t address);

// The system variable that holds address (0x5C00..0x5CB5): its name, as the
// Spectrum's manual spells it with _ for its blank, and how far into it
// address lies (FRAMES+1, KSTATE+3).
struct SystemVariablePlace {
  std::string_view name;
  uint16_t start = 0;
  uint16_t offset = 0;
};
std::optional<SystemVariablePlace> SystemVariableAt(uint16_t address);

// The calculator's operation of a byte after RST 0x28: "stk-one",
// "end-calc", "series-08"; "st-mem-3" and "get-mem-3" for 0xC3 and 0xE3.
// Empty for a byte that names no operation.
std::string_view CalculatorOperation(uint8_t code);

// The report RST 0x08 gives for the byte after it, as the ROM prints it:
// "0 OK" for 0xFF, "1 NEXT without FOR" for 0x00, up to
// "R Tape loading error" for 0x1A. Empty for any other byte.
std::string_view ReportText(uint8_t code);

}  // namespace views
