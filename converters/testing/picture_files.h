// Test helper: writing GIF fixtures with giflib's encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/png_picture.h"

namespace converters::testing {

struct GifLayout {
  bool gif89 = true;
  int width = 1;
  int height = 1;
  std::vector<picture::Rgb> global;  // size 0 or a power of two
  std::vector<picture::Rgb> local;   // size 0 or a power of two
  bool interlace = false;
  std::optional<int> transparent;  // written as a graphic control extension
  std::vector<std::uint8_t> pixels;  // rows top first
};

// Writes the GIF; returns false when giflib refused.
bool WriteGif(const std::string& path, const GifLayout& layout);

}  // namespace converters::testing
