// Test helpers: reading a written PNG back with libpng, and writing GIF
// fixtures with giflib's encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converters/png_picture.h"

namespace converters::testing {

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

DecodedPng ReadPng(const std::string& path);

struct GifLayout {
  bool gif89 = true;
  int width = 1;
  int height = 1;
  std::vector<Rgb> global;  // size 0 or a power of two
  std::vector<Rgb> local;   // size 0 or a power of two
  bool interlace = false;
  std::optional<int> transparent;  // written as a graphic control extension
  std::vector<std::uint8_t> pixels;  // rows top first
};

// Writes the GIF; returns false when giflib refused.
bool WriteGif(const std::string& path, const GifLayout& layout);

}  // namespace converters::testing
