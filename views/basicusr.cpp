/*
 * Walks a BASIC program line by line, by the length in each line's header, and collects the
 * constant operands of its USR tokens. The scan of a line tracks quotes, stops at REM or ENTER and
 * steps over hidden numbers, handing each USR it meets to ReadOperand. What that reads goes
 * through Keep, which does the range check and drops repeats, so addresses stay in the order first
 * met.
 */
#include "views/basicusr.h"

#include <algorithm>
#include <cmath>

#include "views/number.h"

namespace views {

namespace {

constexpr uint8_t numberMark = 0x0E;  // five bytes of a number follow
constexpr uint8_t enterCode = 0x0D;
constexpr uint8_t usrToken = 0xC0;
constexpr uint8_t valToken = 0xB0;
constexpr uint8_t remToken = 0xEA;
constexpr std::size_t lineHeaderBytes = 4;  // number (big-endian), length (little-endian)

bool IsNumberText(uint8_t c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == ' '; }

void Keep(std::vector<uint16_t>& addresses, double value) {
  // Must come before the cast, which is undefined for a double out of range; NaN fails the floor
  // comparison and is dropped too.
  if (value < 0 || value > 65535 || value != std::floor(value)) return;
  uint16_t address = static_cast<uint16_t>(value);
  if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
}

// After USR at body[at]: the hidden number of a literal, or the digits of
// VAL "n".
void ReadOperand(std::span<const uint8_t> body, std::size_t at, std::vector<uint16_t>& addresses) {
  while (at < body.size() && body[at] == ' ') ++at;
  if (at < body.size() && body[at] == valToken) {
    ++at;
    while (at < body.size() && body[at] == ' ') ++at;
    if (at >= body.size() || body[at] != '"') return;
    double value = 0;
    std::size_t digits = 0;
    // Summed as a double, so a long run of digits cannot wrap round into a valid address; Keep
    // refuses it as too large.
    for (++at; at < body.size() && body[at] >= '0' && body[at] <= '9'; ++at, ++digits) {
      value = value * 10 + (body[at] - '0');
    }
    if (digits > 0 && at < body.size() && body[at] == '"') Keep(addresses, value);
    return;
  }
  if (at >= body.size() || !((body[at] >= '0' && body[at] <= '9') || body[at] == '.')) return;
  while (at < body.size() && IsNumberText(body[at])) ++at;
  // The mark and its five bytes must fit: with the mark at 6, body needs 12 bytes.
  if (at + 1 + numberBytes > body.size() || body[at] != numberMark) return;
  Keep(addresses, NumberValue(std::span<const uint8_t, numberBytes>(body.data() + at + 1, numberBytes)));
}

}  // namespace

std::vector<uint16_t> UsrAddresses(std::span<const uint8_t> program) {
  std::vector<uint16_t> addresses;
  std::size_t at = 0;
  while (at + lineHeaderBytes <= program.size()) {
    if (program[at] >= 0x40) break;  // past line 16383: the program ends
    std::size_t length = program[at + 2] | (program[at + 3] << 8);
    // Clipped when the last line is cut short; at still moves on by at least the header, so the
    // loop ends even on zero lengths.
    std::size_t end = std::min(program.size(), at + lineHeaderBytes + length);
    std::span<const uint8_t> body = program.subspan(at + lineHeaderBytes, end - at - lineHeaderBytes);
    bool quoted = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
      uint8_t c = body[i];
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == remToken || c == enterCode) break;
      // The five bytes can hold any value, 0xC0 or a quote among them, and must not be read as
      // tokens.
      if (c == numberMark) {
        i += numberBytes;
      } else if (c == usrToken) {
        ReadOperand(body, i + 1, addresses);
      }
    }
    at = end;
  }
  return addresses;
}

std::vector<uint16_t> UsrAddresses(std::span<const std::span<const uint8_t>> programs) {
  std::vector<uint16_t> addresses;
  for (std::span<const uint8_t> program : programs) {
    for (uint16_t address : UsrAddresses(program)) {
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
  }
  return addresses;
}

}  // namespace views
