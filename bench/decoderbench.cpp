#include "bench/decoderbench.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keydecoder.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// One key each, as the terminals named send them.
constexpr std::string_view keyForms[] = {
    // xterm in its normal modes, and the keys the key line names
    "\x1b[A",
    "\x1b[B",
    "\x1b[C",
    "\x1b[D",
    "\x1b[H",
    "\x1b[F",
    "\x1b[5~",
    "\x1b[6~",
    "\x1b[2~",
    "\x1b[3~",
    "\x1bOP",
    "\x1bOS",
    "\x1b[15~",
    "\x1b[20~",
    "\x1b[21~",
    "\x1b[1;3S",
    "\x1b[1;5A",
    "\x1b[1;2B",
    "\x1b[14;3~",
    "\x1bx",
    "\x1b"
    "d",
    "\x1br",
    "\x12",
    " ",
    "+",
    "-",
    "*",
    "\r",
    "\t",
    "\x7f",
    "\x08",
    "a",
    "Z",
    "5",
    "/",
    // application cursor keys (VTE, foot, kitty), and Home and End in SS3 form
    "\x1bOA",
    "\x1bOB",
    "\x1bOC",
    "\x1bOD",
    "\x1bOH",
    "\x1bOF",
    // VT220 editing keys (screen, tmux, urxvt)
    "\x1b[1~",
    "\x1b[4~",
    "\x1b[7~",
    "\x1b[8~",
    // urxvt's F keys and modified keys, its Alt as a second Esc
    "\x1b[11~",
    "\x1b[14~",
    "\x1b[14^",
    "\x1b[14$",
    "\x1b[25~",
    "\x1b\x1b[A",
    "\x1b\x1bOS",
    // the Linux console's F1..F5
    "\x1b[[A",
    "\x1b[[D",
    "\x1b[[E",
    // the keypad in application mode
    "\x1bOk",
    "\x1bOm",
    "\x1bOj",
    "\x1bOM",
    "\x1bOy",
    // kitty's CSI u forms
    "\x1b[100;3u",
    "\x1b[27u",
};

std::string_view Printable(std::string_view form, std::string& out) {
  out.clear();
  for (char c : form) {
    if (c == '\x1b') {
      out += "ESC";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      out += "^" + std::string(1, static_cast<char>(c ^ 0x40));
    } else {
      out += c;
    }
  }
  return out;
}

int KeysOf(const int* events, int count) {
  int keys = 0;
  for (int i = 0; i < count; ++i) keys += events[i] >= 0 && events[i] <= 0xFFFF ? 1 : 0;
  return keys;
}

// Keys given by the form alone, to a fresh decoder, without waiting.
int KeysAlone(std::string_view form) {
  platform::KeyDecoder decoder;
  platform::ResetKeyDecoder(decoder);
  int events[64];
  int count = platform::DecodeKeyBytes(decoder, reinterpret_cast<const uint8_t*>(form.data()),
                                       static_cast<int>(form.size()), events, 64);
  return platform::KeyDecoderWaitMs(decoder) < 0 ? KeysOf(events, count) : -1;
}

std::size_t DecodeAll(const std::vector<uint8_t>& input, int readBytes) {
  static platform::KeyDecoder decoder;
  platform::ResetKeyDecoder(decoder);
  std::vector<int> events(static_cast<std::size_t>(readBytes) + 1);
  std::size_t keys = 0;
  for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(readBytes)) {
    int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(readBytes), input.size() - at));
    int got = platform::DecodeKeyBytes(decoder, input.data() + at, count, events.data(), readBytes + 1);
    keys += static_cast<std::size_t>(KeysOf(events.data(), got));
  }
  return keys;
}

bool FinalByte(uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || byte == '$'; }

// The least any decoder does: find where each key ends. Esc [ runs to its
// final byte (the console's Esc [ [ takes one more), Esc O takes one byte,
// Esc and any other byte is an Alt key, a second Esc before them is urxvt's Alt.
std::size_t SplitKeys(const std::vector<uint8_t>& input) {
  const uint8_t* bytes = input.data();
  std::size_t size = input.size();
  std::size_t keys = 0;
  std::size_t i = 0;
  while (i < size) {
    if (bytes[i++] == 0x1B && i < size) {
      if (bytes[i] == 0x1B) ++i;
      if (i < size && bytes[i] == '[') {
        ++i;
        if (i < size && bytes[i] == '[') {
          i += 2;
        } else {
          while (i < size && !FinalByte(bytes[i])) ++i;
          ++i;
        }
      } else if (i < size && bytes[i] == 'O') {
        i += 2;
      } else {
        ++i;
      }
    }
    ++keys;
  }
  return keys;
}

std::size_t CutsAfterEscEsc(const std::vector<std::size_t>& starts, std::size_t readBytes) {
  std::size_t cuts = 0;
  for (std::size_t start : starts) cuts += (start + 2) % readBytes == 0 ? 1 : 0;
  return cuts;
}

template <typename Work>
double BestKeysPerSecond(std::size_t keys, Work work) {
  double best = 0;
  for (int pass = 0; pass < 5; ++pass) {
    Clock::time_point start = Clock::now();
    std::size_t done = work();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (done != keys || seconds <= 0) return 0;
    best = std::max(best, static_cast<double>(keys) / seconds);
  }
  return best;
}

}  // namespace

DecoderSpeed MeasureDecoder(const std::string& browseKeys) {
  DecoderSpeed speed;
  std::vector<std::string_view> forms;
  std::string printable;
  for (std::string_view form : keyForms) {
    if (KeysAlone(form) == 1) {
      forms.push_back(form);
    } else {
      if (!speed.skippedForms.empty()) speed.skippedForms += " ";
      speed.skippedForms += Printable(form, printable);
    }
  }
  std::vector<uint8_t> input(browseKeys.begin(), browseKeys.end());
  speed.keys = SplitKeys(input);
  // A fixed pseudo-random walk through the forms, so that every run decodes the same input.
  uint32_t state = 12345;
  constexpr std::size_t inputSize = 4 << 20;
  std::vector<std::size_t> escEscStarts;
  while (input.size() < inputSize) {
    state = state * 1103515245u + 12345u;
    std::string_view form = forms[(state >> 16) % forms.size()];
    if (form.size() > 2 && form[0] == '\x1b' && form[1] == '\x1b') escEscStarts.push_back(input.size());
    input.insert(input.end(), form.begin(), form.end());
    ++speed.keys;
  }
  speed.inputBytes = input.size();
  std::size_t largeReads = platform::decoderReadMax;
  speed.keysDecoded = DecodeAll(input, 128);
  speed.keysDecodedLargeReads = DecodeAll(input, static_cast<int>(largeReads));
  speed.escEscCuts = CutsAfterEscEsc(escEscStarts, 128);
  speed.escEscCutsLargeReads = CutsAfterEscEsc(escEscStarts, largeReads);
  if (SplitKeys(input) != speed.keys) return speed;
  speed.keysPerSecond = BestKeysPerSecond(speed.keysDecoded, [&] { return DecodeAll(input, 128); });
  speed.keysPerSecondLargeReads =
      BestKeysPerSecond(speed.keysDecodedLargeReads, [&] { return DecodeAll(input, static_cast<int>(largeReads)); });
  speed.floorKeysPerSecond = BestKeysPerSecond(speed.keys, [&] { return SplitKeys(input); });
  return speed;
}

}  // namespace bench
