/*
 * Encodes the whole PNG as base64, then cuts that text into escape sequences joined in one string.
 * Cutting after encoding is sound because the chunk size is a multiple of four, so no group of
 * four digits is split.
 */
#include "views/kittyimage.h"

#include <algorithm>

namespace views {

namespace {

constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    // Missing bytes count as zero bits: the single byte 0x4D gives digits 19 and 16, then padding,
    // "TQ==".
    const uint32_t group =
        static_cast<uint32_t>(bytes[at]) << 16 | (left > 1 ? bytes[at + 1] << 8 : 0) | (left > 2 ? bytes[at + 2] : 0);
    text += base64Digits[(group >> 18) & 63];
    text += base64Digits[(group >> 12) & 63];
    text += left > 1 ? base64Digits[(group >> 6) & 63] : '=';
    text += left > 2 ? base64Digits[group & 63] : '=';
  }
  return text;
}

}  // namespace

std::string KittyImage(std::span<const uint8_t> png, int columns, int rows) {
  const std::string payload = Base64(png);
  std::string out;
  out.reserve(payload.size() + payload.size() / kittyChunkBytes * 16 + 64);
  std::size_t at = 0;
  // The body runs at least once, so an empty PNG still gives one sequence, marked m=0. A payload
  // of 5000 digits gives 4096 with m=1, then 904 with m=0.
  do {
    const std::size_t count = std::min(kittyChunkBytes, payload.size() - at);
    const bool last = at + count >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=100,c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, count);
    out += "\x1b\\";
    at += count;
  } while (at < payload.size());
  return out;
}

}  // namespace views
