/*
 * Builds PZX blocks in memory as plain byte vectors. The block functions fill a body first and
 * pass it to PzxBlock, which puts the tag and length in front. PzxRomBlock joins several blocks
 * into one ROM-style recording. No state is kept between calls, so the caller joins the results in
 * tape order.
 */
#include "tools/pzxbuilder.h"

namespace diskbuilder {

namespace {

void Put16(PzxBytes& to, uint32_t value) {
  to.push_back(static_cast<uint8_t>(value & 0xFF));
  to.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

void Put32(PzxBytes& to, uint32_t value) {
  // The low word goes first, so 0x12345678 becomes 78 56 34 12.
  Put16(to, value & 0xFFFF);
  Put16(to, value >> 16);
}

}  // namespace

PzxBytes PzxBlock(const std::string& tag, const PzxBytes& body) {
  PzxBytes bytes(tag.begin(), tag.end());
  bytes.resize(4, ' ');
  // The length counts the body alone, not the eight bytes of tag and length.
  Put32(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

PzxBytes PzxHeader(const std::string& title, const std::vector<std::pair<std::string, std::string>>& info) {
  PzxBytes body{1, 0};
  body.insert(body.end(), title.begin(), title.end());
  body.push_back(0);
  for (const auto& [key, value] : info) {
    body.insert(body.end(), key.begin(), key.end());
    body.push_back(0);
    body.insert(body.end(), value.begin(), value.end());
    body.push_back(0);
  }
  return PzxBlock("PZXT", body);
}

PzxBytes PzxPulses(const std::vector<std::pair<uint16_t, uint32_t>>& runs) {
  PzxBytes body;
  for (const auto& [count, duration] : runs) {
    // The top bit marks a count word, which leaves 15 bits for the count: 8063 is written as
    // 0x9F7F. A single pulse has no count word.
    if (count > 1) Put16(body, 0x8000u | count);
    // A duration that needs bit 15 takes two words, high one first: 40000 gives 0x8000, 0x9C40.
    if (duration >= 0x8000) {
      Put16(body, 0x8000u | duration >> 16);
      Put16(body, duration & 0xFFFF);
    } else {
      Put16(body, duration);
    }
  }
  return PzxBlock("PULS", body);
}

PzxBytes PzxData(const PzxBytes& bytes, uint32_t bits, const std::vector<uint16_t>& zero,
                 const std::vector<uint16_t>& one, uint16_t tail) {
  PzxBytes body;
  Put32(body, 0x80000000u | bits);  // the first pulse high
  Put16(body, tail);
  // The sequence lengths are single bytes, so a sequence has at most 255 pulses.
  body.push_back(static_cast<uint8_t>(zero.size()));
  body.push_back(static_cast<uint8_t>(one.size()));
  for (uint16_t pulse : zero) Put16(body, pulse);
  for (uint16_t pulse : one) Put16(body, pulse);
  body.insert(body.end(), bytes.begin(), bytes.end());
  return PzxBlock("DATA", body);
}

PzxBytes PzxRomBlock(const PzxBytes& content, uint32_t pauseMs) {
  // The flag byte picks the pilot; empty content gets the shorter one.
  uint16_t pilots = !content.empty() && content[0] < 0x80 ? 8063 : 3223;
  PzxBytes bytes = PzxPulses({{pilots, 2168}, {1, 667}, {1, 735}});
  PzxBytes data = PzxData(content, static_cast<uint32_t>(content.size() * 8), {855, 855}, {1710, 1710});
  bytes.insert(bytes.end(), data.begin(), data.end());
  if (pauseMs > 0) {
    // 3500 T-states make a millisecond, so 1000 ms gives 3500000.
    PzxBytes pause = PzxPause(pauseMs * 3500);
    bytes.insert(bytes.end(), pause.begin(), pause.end());
  }
  return bytes;
}

PzxBytes PzxPause(uint32_t tstates) {
  PzxBytes body;
  Put32(body, tstates);
  return PzxBlock("PAUS", body);
}

PzxBytes PzxBrowse(const std::string& text) { return PzxBlock("BRWS", PzxBytes(text.begin(), text.end())); }

PzxBytes PzxStop(uint16_t flags) {
  PzxBytes body;
  Put16(body, flags);
  return PzxBlock("STOP", body);
}

}  // namespace diskbuilder
