// Test helper: reading a written PNG back with libpng's own high-level
// decoder, apart from the library's reader, with the bit depth as stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/png_picture.h"

namespace picture::testing {

struct DecodedPng {
  std::string error;  // empty when the file decoded
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colortype = -1;
  int bitdepth = 0;  // as stored in the file
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> trns;
  // Top row first: one byte per index (depths below 8 unpacked), or red,
  // green, blue per pixel.
  std::vector<std::uint8_t> pixels;
};

DecodedPng DecodePng(const std::string& path);

}  // namespace picture::testing
