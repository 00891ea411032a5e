/*
 * Builds TZX blocks in memory, each function returning the bytes of one piece of a tape with its
 * ID byte first. Numbers are written low byte first through the Put helpers. Where a block states
 * its own total length and holds parts of varying size, the body is built apart and measured
 * before it is appended. Nothing is shared between calls: a tape is TzxHeader followed by the
 * blocks in order, as TzxOfTapBlocks does for a whole TAP.
 */
#include "tools/tzxbuilder.h"

namespace diskbuilder {

namespace {

void Put16(TzxBytes& to, uint32_t value) {
  to.push_back(static_cast<uint8_t>(value & 0xFF));
  to.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

// Writes the low three bytes and drops bits 24 and up, so a length given here must stay below
// 0x1000000.
void Put24(TzxBytes& to, uint32_t value) {
  Put16(to, value & 0xFFFF);
  to.push_back(static_cast<uint8_t>(value >> 16 & 0xFF));
}

void Put32(TzxBytes& to, uint32_t value) {
  Put16(to, value & 0xFFFF);
  Put16(to, value >> 16);
}

void Append(TzxBytes& to, const TzxBytes& more) { to.insert(to.end(), more.begin(), more.end()); }

void AppendText(TzxBytes& to, const std::string& text) { to.insert(to.end(), text.begin(), text.end()); }

}  // namespace

TzxBytes TzxHeader(uint8_t major, uint8_t minor) {
  TzxBytes bytes = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};
  bytes.push_back(major);
  bytes.push_back(minor);
  return bytes;
}

TzxBytes TzxRaw(uint8_t id, const TzxBytes& body) {
  TzxBytes bytes{id};
  Append(bytes, body);
  return bytes;
}

TzxBytes TzxStandard(const TzxBytes& content, uint16_t pause) {
  TzxBytes bytes{0x10};
  Put16(bytes, pause);
  // The length field is one word, so the content may have at most 65535 bytes; the turbo and pure
  // data blocks have three bytes for it.
  Put16(bytes, static_cast<uint32_t>(content.size()));
  Append(bytes, content);
  return bytes;
}

TzxBytes TzxTurbo(const TzxBytes& content, const TzxTiming& timing, uint16_t pause) {
  TzxBytes bytes{0x11};
  // The order of this list is the order in the file: the pilot's pulse count comes last, after the
  // bit timings, and not beside the pilot's pulse length.
  for (uint16_t value : {timing.pilot, timing.sync1, timing.sync2, timing.zero, timing.one, timing.pilotPulses}) {
    Put16(bytes, value);
  }
  // This counts the bits used in the last byte of the content; 8 means the whole byte.
  bytes.push_back(timing.usedBits);
  Put16(bytes, pause);
  Put24(bytes, static_cast<uint32_t>(content.size()));
  Append(bytes, content);
  return bytes;
}

TzxBytes TzxPureData(const TzxBytes& content, uint16_t zero, uint16_t one, uint8_t usedBits, uint16_t pause) {
  TzxBytes bytes{0x14};
  Put16(bytes, zero);
  Put16(bytes, one);
  bytes.push_back(usedBits);
  Put16(bytes, pause);
  Put24(bytes, static_cast<uint32_t>(content.size()));
  Append(bytes, content);
  return bytes;
}

TzxBytes TzxPureTone(uint16_t pulse, uint16_t count) {
  TzxBytes bytes{0x12};
  Put16(bytes, pulse);
  Put16(bytes, count);
  return bytes;
}

TzxBytes TzxPulses(const std::vector<uint16_t>& pulses) {
  // The count is a single byte, so one block holds at most 255 pulses.
  TzxBytes bytes{0x13, static_cast<uint8_t>(pulses.size())};
  for (uint16_t pulse : pulses) Put16(bytes, pulse);
  return bytes;
}

TzxBytes TzxDirect(uint16_t tstatesPerSample, uint16_t pause, uint8_t usedBits, const TzxBytes& samples) {
  TzxBytes bytes{0x15};
  Put16(bytes, tstatesPerSample);
  Put16(bytes, pause);
  bytes.push_back(usedBits);
  Put24(bytes, static_cast<uint32_t>(samples.size()));
  Append(bytes, samples);
  return bytes;
}

TzxBytes TzxCsw(uint16_t pause, uint32_t sampleRate, uint8_t compression, uint32_t pulses, const TzxBytes& data) {
  TzxBytes bytes{0x18};
  // The length covers what follows it: 2 bytes of pause, 3 of rate, 1 of compression and 4 of
  // pulse count make the 10, then the data.
  Put32(bytes, static_cast<uint32_t>(10 + data.size()));
  Put16(bytes, pause);
  Put24(bytes, sampleRate);
  bytes.push_back(compression);
  Put32(bytes, pulses);
  Append(bytes, data);
  return bytes;
}

TzxBytes TzxGeneralized(uint16_t pause, uint16_t pilotPulse, uint32_t pilotCount,
                        const std::vector<std::vector<uint16_t>>& dataSymbols, uint32_t totd, const TzxBytes& stream) {
  TzxBytes body;
  Put16(body, pause);
  // Without a pilot this is 0 and the pilot tables below are left out, but the two pilot size
  // bytes are still written because the fixed part has a constant layout.
  Put32(body, pilotCount > 0 ? 1 : 0);  // one pilot run of one symbol
  body.push_back(1);                    // pulses of a pilot symbol
  body.push_back(1);                    // pilot symbols
  Put32(body, totd);
  std::size_t pulses = 0;
  // Rows of the symbol table all have the same width, so the longest symbol sets it.
  for (const std::vector<uint16_t>& symbol : dataSymbols) pulses = std::max(pulses, symbol.size());
  body.push_back(static_cast<uint8_t>(pulses));
  body.push_back(static_cast<uint8_t>(dataSymbols.size()));  // 256 is stored as 0
  if (pilotCount > 0) {
    body.push_back(0);  // the symbol's polarity: the level changes
    Put16(body, pilotPulse);
    body.push_back(0);        // the pilot stream: symbol 0 ...
    Put16(body, pilotCount);  // ... repeated
  }
  if (totd > 0) {
    for (const std::vector<uint16_t>& symbol : dataSymbols) {
      body.push_back(0);
      // Shorter symbols are filled up with 0 pulses. With {855, 855} and {1710} the width is 2,
      // and the second row holds 1710, 0 after its polarity byte.
      for (std::size_t p = 0; p < pulses; ++p) Put16(body, p < symbol.size() ? symbol[p] : 0);
    }
  }
  // The stream is taken as packed by the caller; it is not checked against totd or the number of
  // symbols.
  Append(body, stream);
  TzxBytes bytes{0x19};
  Put32(bytes, static_cast<uint32_t>(body.size()));
  Append(bytes, body);
  return bytes;
}

TzxBytes TzxPause(uint16_t ms) {
  TzxBytes bytes{0x20};
  Put16(bytes, ms);
  return bytes;
}

TzxBytes TzxGroupStart(const std::string& name) {
  TzxBytes bytes{0x21, static_cast<uint8_t>(name.size())};
  AppendText(bytes, name);
  return bytes;
}

TzxBytes TzxGroupEnd() { return {0x22}; }

TzxBytes TzxJump(int16_t relative) {
  TzxBytes bytes{0x23};
  // The cast keeps the two's complement bits, so a jump of -2 is written as FE FF.
  Put16(bytes, static_cast<uint16_t>(relative));
  return bytes;
}

TzxBytes TzxLoopStart(uint16_t repetitions) {
  TzxBytes bytes{0x24};
  Put16(bytes, repetitions);
  return bytes;
}

TzxBytes TzxLoopEnd() { return {0x25}; }

TzxBytes TzxCall(const std::vector<int16_t>& relatives) {
  TzxBytes bytes{0x26};
  // This word counts the calls, not bytes; the offsets follow as signed words, as in TzxJump.
  Put16(bytes, static_cast<uint32_t>(relatives.size()));
  for (int16_t relative : relatives) Put16(bytes, static_cast<uint16_t>(relative));
  return bytes;
}

TzxBytes TzxReturn() { return {0x27}; }

TzxBytes TzxSelect(const std::vector<std::pair<int16_t, std::string>>& choices) {
  TzxBytes body{static_cast<uint8_t>(choices.size())};
  for (const auto& [relative, text] : choices) {
    Put16(body, static_cast<uint16_t>(relative));
    // One byte holds the text's length, so a choice can have at most 255 characters.
    body.push_back(static_cast<uint8_t>(text.size()));
    AppendText(body, text);
  }
  TzxBytes bytes{0x28};
  // The length includes the count byte: one choice with the text "Go" gives 1 + 2 + 1 + 2 = 6.
  Put16(bytes, static_cast<uint32_t>(body.size()));
  Append(bytes, body);
  return bytes;
}

// The four zeros are a 32-bit length: the block has no body.
TzxBytes TzxStopIf48K() { return {0x2A, 0, 0, 0, 0}; }

// The 1, 0, 0, 0 is the 32-bit body length, covering just the level byte.
TzxBytes TzxSetLevel(uint8_t level) { return {0x2B, 1, 0, 0, 0, level}; }

TzxBytes TzxText(const std::string& text) {
  TzxBytes bytes{0x30, static_cast<uint8_t>(text.size())};
  AppendText(bytes, text);
  return bytes;
}

TzxBytes TzxMessage(uint8_t seconds, const std::string& text) {
  TzxBytes bytes{0x31, seconds, static_cast<uint8_t>(text.size())};
  AppendText(bytes, text);
  return bytes;
}

TzxBytes TzxArchiveInfo(const std::vector<std::pair<uint8_t, std::string>>& texts) {
  TzxBytes body{static_cast<uint8_t>(texts.size())};
  for (const auto& [id, text] : texts) {
    body.push_back(id);
    body.push_back(static_cast<uint8_t>(text.size()));
    AppendText(body, text);
  }
  TzxBytes bytes{0x32};
  // As in TzxSelect, the length covers the count byte and the entries, each two bytes longer than
  // its text.
  Put16(bytes, static_cast<uint32_t>(body.size()));
  Append(bytes, body);
  return bytes;
}

TzxBytes TzxHardware(const std::vector<std::vector<uint8_t>>& entries) {
  TzxBytes bytes{0x33, static_cast<uint8_t>(entries.size())};
  for (const std::vector<uint8_t>& entry : entries) {
    // Three bytes are written whatever the entry's size: missing ones become 0 and extra ones are
    // dropped, so the count above stays in step with the bytes.
    for (std::size_t i = 0; i < 3; ++i) bytes.push_back(i < entry.size() ? entry[i] : 0);
  }
  return bytes;
}

TzxBytes TzxCustom(const std::string& id, const TzxBytes& data) {
  TzxBytes bytes{0x35};
  std::string padded = id;
  // Fixes the field at 16 bytes: a shorter id gets blanks, a longer one is cut.
  padded.resize(16, ' ');
  AppendText(bytes, padded);
  Put32(bytes, static_cast<uint32_t>(data.size()));
  Append(bytes, data);
  return bytes;
}

TzxBytes TzxGlue() {
  // 0x5A is the letter Z, so these ten bytes equal the default TzxHeader. A second tape appended
  // to a first can thus have its header read as a block.
  TzxBytes bytes{0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  return bytes;
}

TzxBytes TzxOfTapBlocks(const TzxBytes& tap) {
  TzxBytes bytes = TzxHeader();
  std::size_t at = 0;
  // A block needs its two length bytes; a single byte left at the end is ignored.
  while (at + 2 <= tap.size()) {
    std::size_t length = static_cast<std::size_t>(tap[at] | tap[at + 1] << 8);
    // A block that runs past the end stops the conversion and is left out whole; the blocks before
    // it are kept.
    if (at + 2 + length > tap.size()) break;
    Append(bytes, TzxStandard(TzxBytes(tap.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                       tap.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))));
    // The step includes the length word, so even a block of length 0 moves on by two and the loop
    // ends.
    at += 2 + length;
  }
  return bytes;
}

}  // namespace diskbuilder
