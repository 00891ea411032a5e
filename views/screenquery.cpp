/*
 * Splits a terminal's answer into escape sequences and plain bytes. ParseGraphicsReply reads the
 * replies with KittyOk and ListsSixels and stops at the first DA1 reply, while TypedBytes goes on
 * through the whole input and copies out what is no reply. Neither keeps state between calls, so
 * an answer that arrives in pieces has to be passed again from its beginning. Both loops must cut
 * sequences at the same places, or bytes taken as a reply by one could be handed back as keys by
 * the other.
 */
#include "views/screenquery.h"

namespace views {

namespace {

constexpr uint8_t escape = 0x1B;

bool Digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The body of an APC string (between ESC _ and ESC \): a kitty reply is
// G, keys=values joined by commas, a semicolon, the message.
bool KittyOk(std::span<const uint8_t> body) {
  if (body.empty() || body[0] != 'G') return false;
  std::size_t at = 1;
  bool ours = false;
  while (at < body.size() && body[at] != ';') {
    std::size_t end = at;
    while (end < body.size() && body[end] != ',' && body[end] != ';') ++end;
    const std::string_view key(reinterpret_cast<const char*>(body.data() + at), end - at);
    // The whole key=value piece is compared, so i=310 does not match.
    if (key == "i=31") ours = true;
    // Steps over a comma but stays on a semicolon, which ends the loop. In Gi=31;OK the position
    // goes from 1 to 5, and the message starts at 6.
    at = end < body.size() && body[end] == ',' ? end + 1 : end;
  }
  if (!ours || at >= body.size()) return false;
  const std::string_view message(reinterpret_cast<const char*>(body.data() + at + 1), body.size() - at - 1);
  return message == "OK";
}

// The parameters of a DA1 reply, after its "?": numbers joined by ';' (or
// ':' for sub-parameters). A 4 on its own means sixels.
bool ListsSixels(std::span<const uint8_t> parameters) {
  std::size_t at = 0;
  while (at <= parameters.size()) {
    std::size_t end = at;
    long value = 0;
    bool number = false;
    while (end < parameters.size() && Digit(parameters[end])) {
      // Digits stop counting once the value reaches 100000, so a long run of them cannot overflow
      // and cannot come round to 4 again.
      if (value < 100000) value = value * 10 + (parameters[end] - '0');
      number = true;
      ++end;
    }
    if (number && value == 4 && (end == parameters.size() || parameters[end] == ';' || parameters[end] == ':')) {
      return true;
    }
    while (end < parameters.size() && parameters[end] != ';' && parameters[end] != ':') ++end;
    at = end + 1;
  }
  return false;
}

}  // namespace

GraphicsReply ParseGraphicsReply(std::span<const uint8_t> bytes) {
  GraphicsReply reply;
  // Every early return below means an unfinished answer, for which all bytes count as used; only
  // the DA1 branch sets a smaller number.
  reply.used = bytes.size();
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != escape) {
      ++at;
      continue;
    }
    if (at + 1 >= bytes.size()) return reply;
    const uint8_t kind = bytes[at + 1];
    if (kind == '_') {
      // An APC string ends at ESC \; an ESC followed by anything else cuts it
      // short, and that ESC starts the next sequence.
      std::size_t end = at + 2;
      while (end < bytes.size() && bytes[end] != escape) ++end;
      // True both when no ESC was found and when the ESC is the last byte, as its backslash may
      // still be on the way.
      if (end + 1 >= bytes.size()) return reply;
      if (bytes[end + 1] == '\\') {
        if (KittyOk(bytes.subspan(at + 2, end - at - 2))) reply.kitty = true;
        at = end + 2;
      } else {
        at = end;
      }
    } else if (kind == '[') {
      // CSI: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, a final
      // byte 0x40-0x7E; any other byte breaks the sequence off there.
      std::size_t end = at + 2;
      while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
      const std::size_t parametersEnd = end;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
      if (end >= bytes.size()) return reply;
      const uint8_t final = bytes[end];
      if (final < 0x40 || final > 0x7E) {
        // The byte that broke the sequence is not consumed: it may be an ESC that starts the next
        // one. The loop still advances, because end is at least at + 2.
        at = end;
        continue;
      }
      // The question mark must come straight after the bracket and no intermediate byte may follow
      // the parameters, so other sequences ending in c are passed over.
      if (final == 'c' && parametersEnd == end && parametersEnd > at + 2 && bytes[at + 2] == '?') {
        reply.sixel = ListsSixels(bytes.subspan(at + 3, parametersEnd - at - 3));
        reply.complete = true;
        reply.used = end + 1;
        return reply;
      }
      at = end + 1;
    } else {
      // Only the ESC is skipped, so in ESC ESC [ the second ESC can still open a sequence.
      ++at;
    }
  }
  return reply;
}

std::size_t TypedBytes(std::span<const uint8_t> bytes, uint8_t* out, std::size_t capacity) {
  std::size_t count = 0;
  // Once out is full, further bytes are dropped and the scan merely runs to its end.
  auto keep = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && count < capacity; ++k) out[count++] = bytes[k];
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != escape) {
      keep(at, at + 1);
      ++at;
      continue;
    }
    if (at + 1 >= bytes.size()) break;
    const uint8_t kind = bytes[at + 1];
    if (kind == '_') {
      std::size_t end = at + 2;
      while (end < bytes.size() && bytes[end] != escape) ++end;
      if (end + 1 >= bytes.size()) break;
      // Unlike KittyOk this asks for neither the id nor OK, so an error answer is taken out as
      // well and does not turn up as typed keys.
      const bool kittyReply = end > at + 2 && bytes[at + 2] == 'G' && bytes[end + 1] == '\\';
      if (!kittyReply) keep(at, bytes[end + 1] == '\\' ? end + 2 : end);
      at = bytes[end + 1] == '\\' ? end + 2 : end;
    } else if (kind == '[') {
      std::size_t end = at + 2;
      while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
      const std::size_t parametersEnd = end;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
      if (end >= bytes.size()) break;
      const uint8_t final = bytes[end];
      if (final < 0x40 || final > 0x7E) {
        keep(at, end);
        at = end;
        continue;
      }
      const bool deviceAttributes =
          final == 'c' && parametersEnd == end && parametersEnd > at + 2 && bytes[at + 2] == '?';
      if (!deviceAttributes) keep(at, end + 1);
      at = end + 1;
    } else {
      // An ESC before any other byte is kept, and the next round looks at that byte by itself, so
      // ESC x comes back as both bytes.
      keep(at, at + 1);
      ++at;
    }
  }
  return count;
}

}  // namespace views
