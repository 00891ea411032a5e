// A PNG file as the escape sequences of the kitty graphics protocol: sent
// once (a=T: transmit and show), as PNG (f=100), over columns x rows cells,
// which the terminal scales the picture to. The base64 of the file goes in
// chunks of at most 4096 bytes, each but the last marked m=1; the keys ride
// on the first chunk only. Nothing is written anywhere.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace views {

constexpr std::size_t kittyChunkBytes = 4096;

std::string KittyImage(std::span<const uint8_t> png, int columns, int rows);

}  // namespace views
