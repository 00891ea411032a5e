// Whether the terminal can show pictures: the question to send, and the
// reading of whatever came back. No I/O here: the caller writes the query,
// reads what the terminal answers (with a time limit: a terminal that knows
// none of it may stay silent) and hands the bytes over.
//
// The query is a kitty graphics query (a=q: draw nothing, only answer) for a
// 1 x 1 RGB image with id 31, then a primary device attributes request (DA1).
// A terminal with kitty graphics answers the first with ESC _ G i=31;OK ESC \;
// every terminal answers DA1, in order, so its reply ends the answer. A DA1
// reply (ESC [ ? Ps ; ... c) with a parameter 4 means sixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace views {

// AAAA: the three zero bytes of the one pixel, in base64.
constexpr std::string_view graphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

struct GraphicsReply {
  bool kitty = false;     // the kitty query was answered OK
  bool sixel = false;     // the DA1 reply lists 4
  bool complete = false;  // the DA1 reply was read to its end: nothing more will come
  std::size_t used = 0;   // bytes up to the end of the DA1 reply (all of them when incomplete);
                          // what follows, such as keys typed meanwhile, is not part of the answer
};

// Reads the terminal's answer so far; anything between the replies (keys,
// other reports) is passed over. Only 7-bit replies are read (ESC [, ESC _,
// ESC backslash), which is how terminals answer unless told otherwise.
GraphicsReply ParseGraphicsReply(std::span<const uint8_t> bytes);

// The bytes of an answer that belong to no reply, in their order: keys typed
// while it came, to be handed back. Taken out are kitty replies (APC strings
// that begin with G) and the DA1 reply, and an escape sequence cut off by the
// end of the bytes, which may be the start of a reply. Copies at most
// capacity bytes to out and returns how many it copied.
std::size_t TypedBytes(std::span<const uint8_t> bytes, uint8_t* out, std::size_t capacity);

}  // namespace views
