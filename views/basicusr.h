// Where a BASIC program starts machine code: the addresses it gives to USR.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace views {

// program: the program's bytes (lines, without variables). Every USR
// followed by a number (RANDOMIZE USR 32768, PRINT USR 23296, LET x=USR
// 40000) gives the number as the ROM stores it, the five bytes after 0x0E
// behind its text, whatever the text says; USR VAL "n" gives n. Only whole
// numbers 0..65535 count, each once, in the order met. Strings and REM
// lines are passed over; nothing is read outside program.
std::vector<uint16_t> UsrAddresses(std::span<const uint8_t> program);
// Of several programs (a disk's), one after another, each address once.
std::vector<uint16_t> UsrAddresses(std::span<const std::span<const uint8_t>> programs);

}  // namespace views
