#include "platform/keydecoder.h"

#include <cstring>

#include "platform/keycodes.h"

namespace platform {

namespace {

constexpr uint8_t escByte = 0x1B;
constexpr uint8_t csi8Bit = 0x9B;  // CSI as one C1 byte; never a UTF-8 lead
constexpr uint8_t ss38Bit = 0x8F;  // SS3 likewise

// Nothing to deliver: the bytes were swallowed.
constexpr int noEvent = -1;

// Modifier bits as terminals number them: the parameter minus 1. Meta (xterm's
// 8, kitty's 32) is taken as Alt: a PC keyboard has no other key for it.
constexpr int modShift = 1;
constexpr int modAlt = 2 | 8 | 32;
constexpr int modCtrl = 4;

// Keys without a character, with their four BIOS forms.
enum SpecialKey {
  specialUp,
  specialDown,
  specialRight,
  specialLeft,
  specialHome,
  specialEnd,
  specialPageUp,
  specialPageDown,
  specialInsert,
  specialDelete,
  specialF1,
  specialF2,
  specialF3,
  specialF4,
  specialF5,
  specialF6,
  specialF7,
  specialF8,
  specialF9,
  specialF10,
  specialF11,
  specialF12,
  specialNone
};

struct ModifiedCodes {
  uint16_t plain, shift, ctrl, alt;
};

// Shift on a grey cursor key gives the plain key; the Ctrl and Alt forms of
// the arrows, Insert and Delete, and all of F11 and F12, come from the
// enhanced keyboard.
constexpr ModifiedCodes specialCodes[specialNone] = {
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
};

int SpecialCode(int key, int mods) {
  if (key < 0 || key >= specialNone) return noEvent;
  const ModifiedCodes& codes = specialCodes[key];
  if (mods & modAlt) return codes.alt;
  if (mods & modCtrl) return codes.ctrl;
  if (mods & modShift) return codes.shift;
  return codes.plain;
}

// Scan codes of the letters a..z on the US keyboard.
constexpr uint8_t letterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The scan code of the US key that types the printable character c.
int CharScan(int c) {
  if (IsLetter(c)) return letterScan[(c | 0x20) - 'a'];
  if (c >= '1' && c <= '9') return 0x02 + (c - '1');
  switch (c) {
    case '!': return 0x02;
    case '@': return 0x03;
    case '#': return 0x04;
    case '$': return 0x05;
    case '%': return 0x06;
    case '^': return 0x07;
    case '&': return 0x08;
    case '*': return 0x09;
    case '(': return 0x0A;
    case '0':
    case ')': return 0x0B;
    case '-':
    case '_': return 0x0C;
    case '=':
    case '+': return 0x0D;
    case '[':
    case '{': return 0x1A;
    case ']':
    case '}': return 0x1B;
    case ';':
    case ':': return 0x27;
    case '\'':
    case '"': return 0x28;
    case '`':
    case '~': return 0x29;
    case '\\':
    case '|': return 0x2B;
    case ',':
    case '<': return 0x33;
    case '.':
    case '>': return 0x34;
    case '/':
    case '?': return 0x35;
    default: return 0x39;  // the space bar
  }
}

// A printable character typed alone. - + * are the keypad's grey keys: the
// terminal sends the same bytes for the main keyboard's, and only the keypad's
// run commands.
int PlainCharCode(int c) {
  switch (c) {
    case '-': return keyPadMinus;
    case '+': return keyPadPlus;
    case '*': return keyPadAsterisk;
    default: return (CharScan(c) << 8) | c;
  }
}

// A printable character with Alt: the key's scan code and no character. The
// digit row has its own Alt scan codes (Alt+1 0x7800 .. Alt+= 0x8300).
int AltCharCode(int c) {
  switch (c) {
    case '-': return 0x4A00;
    case '+': return 0x4E00;
    case '*': return 0x3700;
    case ' ': return keySpace;
    default: break;
  }
  int scan = CharScan(c);
  if (scan >= 0x02 && scan <= 0x0D) scan += 0x76;
  return scan << 8;
}

// One byte below 0x80 other than Esc, typed alone or after an Esc (alt).
int ByteKey(int b, bool alt) {
  switch (b) {
    case 0x03: return keyEventBreak;    // Ctrl+C, with or without Alt
    case 0x1A: return keyEventSuspend;  // Ctrl+Z likewise
    case 0x0D: return alt ? 0x1C00 : keyEnter;
    case 0x09: return alt ? 0xA500 : keyTab;
    case 0x08:
    case 0x7F: return alt ? 0x0E00 : keyBackspace;
    case 0x00: return alt ? 0x7900 : 0x0300;  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 0x1C: return alt ? 0x2B00 : 0x2B1C;  // Ctrl+Backslash
    case 0x1D: return alt ? 0x1B00 : 0x1B1D;  // Ctrl+]
    case 0x1E: return alt ? 0x7D00 : 0x071E;  // Ctrl+6
    case 0x1F: return alt ? 0x8200 : 0x0C1F;  // Ctrl+-
    default: break;
  }
  if (b == escByte || b > 0x7E) return noEvent;
  if (b < 0x20) {
    // Ctrl+A .. Ctrl+Z; with Alt the BIOS gives the Alt form of the letter.
    int scan = letterScan[b - 1];
    return alt ? scan << 8 : (scan << 8) | b;
  }
  return alt ? AltCharCode(b) : PlainCharCode(b);
}

// A key reported by its character and modifiers (kitty's CSI code;mods u,
// xterm's modifyOtherKeys CSI 27;mods;code ~).
int CharKeyWithMods(int code, int mods) {
  bool alt = (mods & modAlt) != 0;
  bool ctrl = (mods & modCtrl) != 0;
  bool shift = (mods & modShift) != 0;
  switch (code) {
    case 9: return alt ? 0xA500 : ctrl ? 0x9400 : shift ? 0x0F00 : keyTab;
    case 13: return alt ? 0x1C00 : ctrl ? 0x1C0A : keyEnter;
    case 27: return alt ? 0x0100 : keyEsc;
    case 8:
    case 127: return alt ? 0x0E00 : ctrl ? 0x0E7F : keyBackspace;
    default: break;
  }
  if (code < 0x20) return ByteKey(code, alt);
  if (code > 0x7E) return noEvent;
  if (ctrl && IsLetter(code)) return ByteKey(code & 0x1F, alt);
  if (alt) return AltCharCode(code);
  if (ctrl) {
    switch (code) {
      case ' ': return keySpace;
      case '@':
      case '2': return 0x0300;
      case '^':
      case '6': return 0x071E;
      case '_':
      case '-': return 0x0C1F;
      case '[':
      case '{': return 0x1A1B;
      case '\\':
      case '|': return 0x2B1C;
      case ']':
      case '}': return 0x1B1D;
      default: return noEvent;  // no Ctrl form in the BIOS
    }
  }
  if (shift && code >= 'a' && code <= 'z') code -= 0x20;
  return PlainCharCode(code);
}

// The numeric keypad in application mode, by the character the key carries.
// Digits are those of NumLock on; Alt+digit is the BIOS's character entry,
// which delivers nothing by itself.
int KeypadCode(int c, int mods) {
  bool alt = (mods & modAlt) != 0;
  switch (c) {
    case '*': return alt ? 0x3700 : keyPadAsterisk;
    case '+': return alt ? 0x4E00 : keyPadPlus;
    case '-': return alt ? 0x4A00 : keyPadMinus;
    case '/': return alt ? 0xA400 : 0x352F;
    case '\r': return alt ? 0xA600 : keyEnter;
    case '.': return alt ? noEvent : 0x532E;
    case '0': return alt ? noEvent : 0x5230;
    case '1': return alt ? noEvent : 0x4F31;
    case '2': return alt ? noEvent : 0x5032;
    case '3': return alt ? noEvent : 0x5133;
    case '4': return alt ? noEvent : 0x4B34;
    case '5': return alt ? noEvent : 0x4C35;
    case '6': return alt ? noEvent : 0x4D36;
    case '7': return alt ? noEvent : 0x4737;
    case '8': return alt ? noEvent : 0x4838;
    case '9': return alt ? noEvent : 0x4939;
    default: return ByteKey(c, alt);  // , = Tab Space
  }
}

// The key of CSI number ~ (vt220 numbering; 7 and 8 are rxvt's Home and End;
// 25..34 are the shifted F3..F10 of urxvt and the Linux console).
int TildeKey(int number, int& mods) {
  switch (number) {
    case 1:
    case 7: return specialHome;
    case 2: return specialInsert;
    case 3: return specialDelete;
    case 4:
    case 8: return specialEnd;
    case 5: return specialPageUp;
    case 6: return specialPageDown;
    case 11: return specialF1;
    case 12: return specialF2;
    case 13: return specialF3;
    case 14: return specialF4;
    case 15: return specialF5;
    case 17: return specialF6;
    case 18: return specialF7;
    case 19: return specialF8;
    case 20: return specialF9;
    case 21: return specialF10;
    case 23: return specialF11;
    case 24: return specialF12;
    default: break;
  }
  mods |= modShift;
  switch (number) {
    case 25: return specialF3;
    case 26: return specialF4;
    case 28: return specialF5;
    case 29: return specialF6;
    case 31: return specialF7;
    case 32: return specialF8;
    case 33: return specialF9;
    case 34: return specialF10;
    default: return specialNone;
  }
}

int TildeCode(int number, int mods) {
  int key = TildeKey(number, mods);
  return SpecialCode(key, mods);
}

// The key of a CSI or SS3 sequence ending in a letter.
int LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return specialUp;
    case 'B': return specialDown;
    case 'C': return specialRight;
    case 'D': return specialLeft;
    case 'H': return specialHome;
    case 'F': return specialEnd;
    case 'P': return specialF1;
    case 'Q': return specialF2;
    case 'R': return specialF3;
    case 'S': return specialF4;
    default: return specialNone;
  }
}

// rxvt's Shift (CSI a..d) and Ctrl (SS3 a..d) arrows.
int RxvtArrow(uint8_t final) {
  switch (final) {
    case 'a': return specialUp;
    case 'b': return specialDown;
    case 'c': return specialRight;
    case 'd': return specialLeft;
    default: return specialNone;
  }
}

constexpr int csiParamMax = 8;
constexpr int csiNumberMax = 1000000;  // a larger number means nothing here

// The key of a complete CSI sequence: params are the bytes between the
// introducer and the final byte; extraMods are those of an Esc prefix.
int DecodeCsi(const uint8_t* params, int length, uint8_t final, int extraMods) {
  int numbers[csiParamMax] = {};
  bool present[csiParamMax] = {};
  int count = 0;
  bool inSubParam = false;  // kitty's alternate keys after ':' are not used
  for (int i = 0; i < length; ++i) {
    uint8_t c = params[i];
    if (c >= '0' && c <= '9') {
      if (inSubParam) continue;
      if (count == 0) count = 1;
      int& n = numbers[count - 1];
      n = n >= csiNumberMax ? csiNumberMax : n * 10 + (c - '0');
      present[count - 1] = true;
    } else if (c == ';') {
      if (count == 0) count = 1;
      if (count == csiParamMax) return noEvent;
      ++count;
      inSubParam = false;
    } else if (c == ':') {
      inSubParam = true;
    } else {
      return noEvent;  // private markers (replies, SGR mouse) and intermediates
    }
  }
  int first = present[0] ? numbers[0] : 1;
  int mods = (count >= 2 && present[1] && numbers[1] > 1) ? numbers[1] - 1 : 0;
  if (mods >= csiNumberMax - 1) mods = 0;
  mods |= extraMods;
  switch (final) {
    case '~':
      if (first == 27 && count >= 3 && present[2]) return CharKeyWithMods(numbers[2], mods);
      if (!present[0]) return noEvent;
      return TildeCode(first, mods);
    case '^':
    case '@':
    case '$':  // urxvt: Ctrl, Ctrl+Shift, Shift
      if (!present[0] || count > 1) return noEvent;
      mods |= final == '$' ? modShift : final == '^' ? modCtrl : modCtrl | modShift;
      return TildeCode(first, mods);
    case 'u':
      if (!present[0]) return noEvent;
      return CharKeyWithMods(first, mods);
    case 'Z': return (mods & modAlt) ? 0xA500 : 0x0F00;  // Shift+Tab
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      if (count > 0) return noEvent;
      return SpecialCode(RxvtArrow(final), mods | modShift);
    default:
      // CSI 1;m A: the first number is always 1. Anything else here (a cursor
      // position report, say) is not a key.
      if (first != 1) return noEvent;
      return SpecialCode(LetterKey(final), mods);
  }
}

int DecodeSs3(uint8_t final, int mods) {
  if (final >= 'p' && final <= 'y') return KeypadCode('0' + (final - 'p'), mods);
  switch (final) {
    case 'j': return KeypadCode('*', mods);
    case 'k': return KeypadCode('+', mods);
    case 'l': return KeypadCode(',', mods);
    case 'm': return KeypadCode('-', mods);
    case 'n': return KeypadCode('.', mods);
    case 'o': return KeypadCode('/', mods);
    case 'M': return KeypadCode('\r', mods);
    case 'X': return KeypadCode('=', mods);
    case 'I': return KeypadCode('\t', mods);
    case ' ': return KeypadCode(' ', mods);
    case 'a':
    case 'b':
    case 'c':
    case 'd': return SpecialCode(RxvtArrow(final), mods | modCtrl);
    default: return SpecialCode(LetterKey(final), mods);
  }
}

enum class Parse { complete, incomplete, overlong };

struct Token {
  int length;  // bytes taken
  int event;   // noEvent when they are swallowed
};

bool IsCsiByte(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// CSI from byte start of p (just after the introducer).
Parse ParseCsi(const uint8_t* p, int n, int start, int extraMods, Token& token) {
  int i = start;
  if (i < n && p[i] == '[') {
    // The Linux console's F1..F5: CSI [ A..E.
    if (i + 1 >= n) return Parse::incomplete;
    uint8_t c = p[i + 1];
    if (!IsCsiByte(c)) {
      token = {i + 1, noEvent};
      return Parse::complete;
    }
    token = {i + 2, (c >= 'A' && c <= 'E') ? SpecialCode(specialF1 + (c - 'A'), extraMods) : noEvent};
    return Parse::complete;
  }
  if (i < n && p[i] == 'M') {
    // An X10 mouse report: three raw bytes follow.
    if (n < i + 4) return Parse::incomplete;
    token = {i + 4, noEvent};
    return Parse::complete;
  }
  // urxvt ends a Shift key with '$', an intermediate byte in the standard's
  // terms; only replies, which carry a private marker, use it as one.
  bool privateMarker = i < n && p[i] >= 0x3C && p[i] <= 0x3F;
  while (i < n) {
    uint8_t c = p[i];
    if ((c >= 0x40 && c <= 0x7E) || (c == '$' && !privateMarker)) {
      token = {i + 1, DecodeCsi(p + start, i - start, c, extraMods)};
      return Parse::complete;
    }
    if (!IsCsiByte(c)) {
      // Cut short by a byte that has no place in it: what came before is
      // swallowed and that byte is read anew (a Ctrl+C stays a Ctrl+C).
      token = {i, noEvent};
      return Parse::complete;
    }
    ++i;
    if (i >= decoderSequenceMax) {
      token = {i, noEvent};
      return Parse::overlong;
    }
  }
  return Parse::incomplete;
}

// SS3 from byte start of p: an optional modifier number (old xterm's SS3 5P),
// then one final byte.
Parse ParseSs3(const uint8_t* p, int n, int start, int extraMods, Token& token) {
  int i = start;
  int mods = 0;
  while (i < n && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) {
    mods = p[i] == ';' ? 0 : (mods >= csiNumberMax ? mods : mods * 10 + (p[i] - '0'));
    ++i;
    if (i >= decoderSequenceMax) {
      token = {i, noEvent};
      return Parse::overlong;
    }
  }
  if (i >= n) return Parse::incomplete;
  uint8_t c = p[i];
  if (!IsCsiByte(c)) {
    token = {i, noEvent};
    return Parse::complete;
  }
  mods = mods > 1 && mods < csiNumberMax ? mods - 1 : 0;
  token = {i + 1, DecodeSs3(c, mods | extraMods)};
  return Parse::complete;
}

// A UTF-8 character, or an invalid byte: both are swallowed. An invalid
// continuation ends the character and is read anew.
Parse ParseUtf8(const uint8_t* p, int n, Token& token) {
  uint8_t lead = p[0];
  int need = (lead >= 0xC2 && lead <= 0xDF)   ? 1
             : (lead >= 0xE0 && lead <= 0xEF) ? 2
             : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                              : 0;
  for (int k = 1; k <= need; ++k) {
    if (k >= n) return Parse::incomplete;
    if (p[k] < 0x80 || p[k] > 0xBF) {
      token = {k, noEvent};
      return Parse::complete;
    }
  }
  token = {need + 1, noEvent};
  return Parse::complete;
}

// One key from the front of p, with the Alt modifiers of an Esc prefix
// already taken (altPrefix): CSI, SS3, a UTF-8 character or a single byte.
Parse ParseKey(const uint8_t* p, int n, bool altPrefix, Token& token) {
  int extraMods = altPrefix ? modAlt : 0;
  uint8_t b = p[0];
  if (b == escByte) {
    // Only called with Esc when CSI or SS3 follows.
    if (n >= 2 && p[1] == 'O') return ParseSs3(p, n, 2, extraMods, token);
    return ParseCsi(p, n, 2, extraMods, token);
  }
  if (b == csi8Bit) return ParseCsi(p, n, 1, extraMods, token);
  if (b == ss38Bit) return ParseSs3(p, n, 1, extraMods, token);
  if (b >= 0x80) return ParseUtf8(p, n, token);
  token = {1, ByteKey(b, altPrefix)};
  return Parse::complete;
}

// One token from the front of p[0..n).
Parse ParseToken(const uint8_t* p, int n, Token& token) {
  if (p[0] != escByte) return ParseKey(p, n, false, token);
  if (n < 2) return Parse::incomplete;
  uint8_t next = p[1];
  if (next == '[' || next == 'O') return ParseKey(p, n, false, token);
  if (next == escByte) {
    // urxvt's Alt form of a sequence key, or Esc typed twice. A read may end
    // right after the pair with the rest of urxvt's key still on its way, so
    // the pair waits like a lone Esc.
    if (n < 3) return Parse::incomplete;
    if (p[2] == '[' || p[2] == 'O') {
      Parse result = ParseKey(p + 1, n - 1, true, token);
      token.length += 1;
      return result;
    }
    token = {1, keyEsc};
    return Parse::complete;
  }
  // Esc before any other key: its Alt form.
  Parse result = ParseKey(p + 1, n - 1, true, token);
  if (result == Parse::incomplete) return result;
  token.length += 1;
  return result;
}

// What incomplete bytes are once the wait has passed: a lone Esc is the Esc
// key; Esc O and Esc [ alone are Alt+O and Alt+[ typed by a person, since no
// terminal stops after the introducer; everything else is swallowed. An Esc
// before such bytes was typed first and stays the Esc key.
Token GiveUp(const uint8_t* p, int n) {
  if (p[0] != escByte) return {n, noEvent};
  if (n == 1) return {1, keyEsc};
  if (p[1] == escByte) return {1, keyEsc};
  if (n == 2 && (p[1] == 'O' || p[1] == '[')) return {2, AltCharCode(p[1])};
  return {n, noEvent};
}

// Bytes of an overlong sequence that are swallowed without a look: parameter
// and intermediate bytes. The final byte that ends it is swallowed too.
bool IsDiscardedByte(uint8_t c) { return c >= 0x20 && c <= 0x3F; }

bool HasDecodableBytes(const KeyDecoder& decoder) {
  if (decoder.pendingCount == 0) return false;
  // Every byte ends an overlong sequence or is swallowed by it.
  if (decoder.discarding) return true;
  Token token;
  return ParseToken(decoder.pending, decoder.pendingCount, token) != Parse::incomplete;
}

// Decodes the pending bytes from the front until they run out, end in an
// incomplete key, or eventCapacity events are written. With giveUp, an
// incomplete key is resolved: a lone Esc is the Esc key, the rest swallowed.
int DecodePending(KeyDecoder& decoder, bool giveUp, int* events, int eventCapacity) {
  int emitted = 0;
  int start = 0;
  while (start < decoder.pendingCount && emitted < eventCapacity) {
    const uint8_t* p = decoder.pending + start;
    int n = decoder.pendingCount - start;
    if (decoder.discarding) {
      if (IsDiscardedByte(p[0])) {
        ++start;
        continue;
      }
      decoder.discarding = false;
      if (p[0] >= 0x40 && p[0] <= 0x7E) ++start;
      continue;
    }
    Token token;
    Parse result = ParseToken(p, n, token);
    if (result == Parse::incomplete) {
      if (!giveUp) break;
      token = GiveUp(p, n);
    } else if (result == Parse::overlong) {
      decoder.discarding = true;
    }
    start += token.length;
    if (token.event != noEvent) events[emitted++] = token.event;
  }
  if (start > 0) {
    decoder.pendingCount -= start;
    std::memmove(decoder.pending, decoder.pending + start, static_cast<size_t>(decoder.pendingCount));
  }
  if (giveUp && decoder.pendingCount == 0) decoder.discarding = false;
  if (decoder.pendingCount == 0 && !decoder.discarding) decoder.waitedMs = 0;
  return emitted;
}

}  // namespace

void ResetKeyDecoder(KeyDecoder& decoder) {
  decoder.pendingCount = 0;
  decoder.waitedMs = 0;
  decoder.discarding = false;
}

int DecodeKeyBytes(KeyDecoder& decoder, const uint8_t* bytes, int count, int* events, int eventCapacity) {
  if (eventCapacity < 0) eventCapacity = 0;
  if (count < 0 || bytes == nullptr) count = 0;
  if (count > 0) decoder.waitedMs = 0;
  int emitted = 0;
  int taken = 0;
  for (;;) {
    int room = decoderPendingMax - decoder.pendingCount;
    int take = count - taken < room ? count - taken : room;
    if (take > 0) {
      std::memcpy(decoder.pending + decoder.pendingCount, bytes + taken, static_cast<size_t>(take));
      decoder.pendingCount += take;
      taken += take;
    }
    emitted += DecodePending(decoder, false, events + emitted, eventCapacity - emitted);
    // Once the events are full the bytes wait; room for the rest of a read of
    // at most decoderReadMax bytes is kept for a caller that drains.
    if (taken >= count || emitted >= eventCapacity) break;
  }
  return emitted;
}

int DecodeKeyTimeout(KeyDecoder& decoder, int elapsedMs, int* events, int eventCapacity) {
  if (eventCapacity < 0) eventCapacity = 0;
  if (elapsedMs > 0 && (decoder.pendingCount > 0 || decoder.discarding)) {
    decoder.waitedMs = elapsedMs >= escapeWaitMs - decoder.waitedMs ? escapeWaitMs : decoder.waitedMs + elapsedMs;
  }
  return DecodePending(decoder, decoder.waitedMs >= escapeWaitMs, events, eventCapacity);
}

int KeyDecoderWaitMs(const KeyDecoder& decoder) {
  if (decoder.pendingCount == 0 && !decoder.discarding) return -1;
  if (HasDecodableBytes(decoder)) return 0;
  int left = escapeWaitMs - decoder.waitedMs;
  return left > 0 ? left : 0;
}

}  // namespace platform
