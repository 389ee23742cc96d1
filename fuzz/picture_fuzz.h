// What the converters' fuzz entry points share: writing a decoded picture
// as a PNG, as the converters do, to /dev/null.
#pragma once

#include "picture/png_picture.h"

namespace converters::fuzz {

// Writes `pic` unless it is larger than a fuzz run should compress
// (decoding such a picture is fuzzed all the same).
inline void WriteSmallPng(picture::PngPicture pic) {
  constexpr std::uint64_t kMostPixels = 1 << 20;
  if (std::uint64_t{pic.width} * pic.height > kMostPixels) return;
  picture::WritePng("/dev/null", std::move(pic));
}

}  // namespace converters::fuzz
