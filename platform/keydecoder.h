// Turns the bytes a terminal sends into keyboard BIOS KeyCodes. Pure: it does
// no I/O and reads no clock; it is fed the bytes received and the time waited,
// so it can be tested from tables of byte strings.
//
// What it understands, as xterm, VTE, kitty (without its keyboard protocol, and
// the protocol's CSI u forms too), foot, urxvt, tmux, screen and the Linux
// console send it:
// - printable ASCII as the US keyboard's KeyCodes; Enter, Tab, Backspace (DEL
//   or ^H), Ctrl+letters; the characters - + * count as the numeric keypad's
//   grey keys (0x4A2D, 0x4E2B, 0x372A), because most terminals send the same
//   bytes for both and only the keypad's are bound to commands.
// - cursor and editing keys in CSI and SS3 forms (Home as CSI H, SS3 H, CSI 1~,
//   CSI 7~; End as CSI F, SS3 F, CSI 4~, CSI 8~), F1-F12 (SS3 P..S, CSI 11~..
//   CSI 24~, the console's CSI [A..[E), the keypad in application mode
//   (SS3 j..y, SS3 M), Shift+Tab (CSI Z).
// - modifiers as xterm numbers them (CSI 1;3S, CSI 14;3~, CSI 1;5A), urxvt's
//   CSI 14^ / CSI 14$ / CSI 14@ and its shifted F keys CSI 25~..34~.
// - Alt as an Esc prefix before any key (Esc d, Esc CSI 14~). A modified key
//   gets the BIOS code of its Alt, Ctrl or Shift form, in that order of
//   precedence as the keyboard BIOS checks them; the enhanced keyboard's codes
//   are used where the old table has none (Ctrl+Up 0x8D00, F11 0x8500). Where
//   no BIOS code exists a Shift is dropped and other combinations give nothing.
//
// Deliberately not understood:
// - 8-bit Alt (a byte 0x80|c). xterm in a UTF-8 locale sends it as the UTF-8
//   form of a Latin-1 letter, which cannot be told from a typed accented
//   letter (ä would become Alt+D); the terminal is asked for the Esc prefix
//   instead. UTF-8 characters are read whole and give no KeyCode: the BIOS of
//   a US keyboard has none for them.
// - Bracketed paste: the start and end markers are swallowed like any unknown
//   sequence and the text between them is decoded as typed keys, as an
//   unbracketed paste is.
// - Mouse reports (X10 CSI M b x y, SGR CSI < ... M/m, urxvt CSI ... M) and
//   focus reports are swallowed.
//
// Timing. Bytes that may still grow into a longer key (an Esc, a sequence cut
// between two reads, the first bytes of a UTF-8 character) stay pending; every
// arriving byte starts the wait afresh. Once escapeWaitMs has passed, a lone
// Esc is the Esc key, Esc O and Esc [ alone are Alt+O and Alt+[, and anything
// else pending is given up and swallowed, never leaked as letters. An Esc
// followed by a complete key is the Alt form of that key. Esc Esc followed by
// CSI or SS3 is urxvt's Alt form of that key, however many reads and waits of
// less than escapeWaitMs it comes in: Esc Esc at the end of the input waits
// like a lone Esc, and only once the wait has passed are they two Esc keys.
// Esc Esc followed by anything else gives the Esc key at once; the second Esc
// then stands on its own, as the start of a new key.
//
// Nothing is lost: each call emits at most eventCapacity events and keeps the
// bytes it did not reach. A call gives at most count + 1 events when the
// decoder was drained before it, so a caller whose eventCapacity is at least
// count + 1 never needs to drain, and may pass reads of any size. Otherwise,
// after a call that returned eventCapacity events, the caller drains the rest
// with DecodeKeyTimeout(decoder, 0, ...) (or DecodeKeyBytes with no bytes)
// until a call returns fewer; KeyDecoderWaitMs is 0 while decodable bytes
// wait. Such a caller passes at most decoderReadMax bytes a call: bytes beyond
// what the pending buffer holds could not be kept.
#pragma once
#include <cstdint>

namespace platform {

// How long an Esc may stand alone before it counts as the Esc key: long enough
// for a person to type Esc and then F4 as the Alt form of F4.
constexpr int escapeWaitMs = 500;

// Events beyond the 16-bit KeyCodes.
constexpr int keyEventBreak = 0x10000;    // Ctrl+C: plays Ctrl+Break
constexpr int keyEventSuspend = 0x10001;  // Ctrl+Z: suspend the program

// A sequence still without its final byte after this many bytes is not one
// any terminal sends for a key: it is swallowed up to its final byte.
constexpr int decoderSequenceMax = 64;
// The most bytes one DecodeKeyBytes call may pass.
constexpr int decoderReadMax = 1024;
constexpr int decoderPendingMax = decoderSequenceMax + decoderReadMax;

struct KeyDecoder {
  uint8_t pending[decoderPendingMax];  // bytes received and not yet decoded
  int pendingCount;
  int waitedMs;     // time waited since the last byte while bytes are pending
  bool discarding;  // inside an overlong sequence, swallowed up to its final byte
};

void ResetKeyDecoder(KeyDecoder& decoder);

// Feeds received bytes; writes the completed events (KeyCodes 0..0xFFFF or the
// keyEvent values) to events and returns how many, at most eventCapacity.
// Unknown and malformed sequences are swallowed whole.
int DecodeKeyBytes(KeyDecoder& decoder, const uint8_t* bytes, int count, int* events, int eventCapacity);

// Tells the decoder that elapsedMs passed without input; may complete pending
// bytes (a lone Esc becomes the Esc key once escapeWaitMs has passed), and
// gives the events still waiting from an earlier call.
int DecodeKeyTimeout(KeyDecoder& decoder, int elapsedMs, int* events, int eventCapacity);

// How long the caller may wait for more input before calling DecodeKeyTimeout:
// -1 when nothing is pending (wait for ever), 0 when events are waiting to be
// taken.
int KeyDecoderWaitMs(const KeyDecoder& decoder);

}  // namespace platform
