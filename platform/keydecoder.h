// Turns the bytes a terminal sends into keyboard BIOS KeyCodes. Pure: it does
// no I/O and reads no clock; it is fed the bytes received and the time waited,
// so it can be tested from tables of byte strings.
#pragma once
#include <cstdint>

namespace platform {

// How long an Esc may stand alone before it counts as the Esc key: long enough
// for a person to type Esc and then F4 as the Alt form of F4.
constexpr int escapeWaitMs = 500;

// Events beyond the 16-bit KeyCodes.
constexpr int keyEventBreak = 0x10000;    // Ctrl+C: plays Ctrl+Break
constexpr int keyEventSuspend = 0x10001;  // Ctrl+Z: suspend the program

constexpr int decoderPendingMax = 64;

struct KeyDecoder {
  uint8_t pending[decoderPendingMax];  // bytes of a sequence not yet complete
  int pendingCount;
  int waitedMs;  // time waited since the last byte while bytes are pending
};

void ResetKeyDecoder(KeyDecoder& decoder);

// Feeds received bytes; writes the completed events (KeyCodes 0..0xFFFF or the
// keyEvent values) to events and returns how many, at most eventCapacity.
// Unknown and malformed sequences are swallowed whole.
int DecodeKeyBytes(KeyDecoder& decoder, const uint8_t* bytes, int count, int* events, int eventCapacity);

// Tells the decoder that elapsedMs passed without input; may complete pending
// bytes (a lone Esc becomes the Esc key once escapeWaitMs has passed).
int DecodeKeyTimeout(KeyDecoder& decoder, int elapsedMs, int* events, int eventCapacity);

// How long the caller may wait for more input before calling DecodeKeyTimeout:
// -1 when nothing is pending (wait for ever).
int KeyDecoderWaitMs(const KeyDecoder& decoder);

}  // namespace platform
