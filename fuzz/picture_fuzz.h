// What the converters' fuzz entry points share: writing a decoded picture
// as a PNG, as the converters do, to /dev/null.
#pragma once

#include "converters/png_picture.h"

namespace converters::fuzz {

// Writes `picture` unless it is larger than a fuzz run should compress
// (decoding such a picture is fuzzed all the same).
inline void WriteSmallPng(PngPicture picture) {
  constexpr std::uint64_t kMostPixels = 1 << 20;
  if (std::uint64_t{picture.width} * picture.height > kMostPixels) return;
  WritePng("/dev/null", std::move(picture));
}

}  // namespace converters::fuzz
