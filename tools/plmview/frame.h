// A picture of what the viewer sees: the presented indices and the shown
// colours, at a scale; thumbnails of it in RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/plmview/player.h"

namespace plm::view {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // rows top first
  Colors colors{};

  bool operator==(const Frame&) const = default;
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue a pixel, rows top first
};

// The view of `player`, scaled by `scale` (nearest pixel; at least 1 x 1).
Frame TakeFrame(const Player& player, double scale);

// `frame` in RGB made `width` x `height`, each pixel the mean colour of the
// area it covers.
RgbImage Shrink(const Frame& frame, int width, int height);

// Writes `frame` as an indexed PNG (its indices exactly, the shown colours
// as its colour table). Throws picture::PictureError.
void WriteFramePng(const std::string& name, const Frame& frame);

void WriteRgbPng(const std::string& name, RgbImage image);

}  // namespace plm::view
