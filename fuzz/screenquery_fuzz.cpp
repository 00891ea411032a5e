// Arbitrary terminal answers through the graphics reply reader, and arbitrary
// bytes as a screen. The reader must stop at the end of a DA1 reply and read
// the bytes up to there as it read the whole; a screen is always 256 x 192
// pixels of Fuse's levels, however many bytes it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "views/screenpixels.h"
#include "views/screenquery.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckReply(std::span<const uint8_t> bytes) {
  // The typed bytes are some of the answer's, never more.
  uint8_t typed[256];
  Check(views::TypedBytes(bytes, typed, sizeof typed) <= std::min<std::size_t>(bytes.size(), sizeof typed));
  const views::GraphicsReply reply = views::ParseGraphicsReply(bytes);
  Check(reply.used <= bytes.size());
  if (!reply.complete) {
    Check(reply.used == bytes.size());
    Check(!reply.sixel);
    return;
  }
  Check(reply.used >= 4 && bytes[reply.used - 1] == 'c');
  const views::GraphicsReply again = views::ParseGraphicsReply(bytes.first(reply.used));
  Check(again.complete && again.used == reply.used && again.kitty == reply.kitty && again.sixel == reply.sixel);
  // One byte short of its end, the reply is not complete yet.
  const views::GraphicsReply cut = views::ParseGraphicsReply(bytes.first(reply.used - 1));
  Check(!cut.complete);
}

void CheckScreen(std::span<const uint8_t> bytes, bool flashPhase) {
  const views::ScreenPicture shown = views::ScreenPixels(bytes, flashPhase);
  Check(shown.picture.width == views::screenWidth && shown.picture.height == views::screenHeight);
  Check(shown.picture.rgb.size() == static_cast<std::size_t>(views::screenWidth) * views::screenHeight * 3);
  Check(shown.missingBytes == (bytes.size() < views::screenBytes ? views::screenBytes - bytes.size() : 0));
  for (uint8_t channel : shown.picture.rgb) {
    Check(channel == 0 || channel == views::normalLevel || channel == views::brightLevel);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CheckReply(bytes);
  CheckScreen(bytes, size > 0 && (data[0] & 1) != 0);
  return 0;
}
