// Points and rectangles of the PLM record fields. Members are unsigned
// 16-bit and are written as little-endian words in member order. A
// rectangle includes both corners and may be inverted (x2 < x1).
#pragma once

#include <cstdint>

namespace plm {

struct PPoint {
  uint16_t x = 0;
  uint16_t y = 0;
};

struct PRect {
  uint16_t x1 = 0;
  uint16_t y1 = 0;
  uint16_t x2 = 0;
  uint16_t y2 = 0;
};

}  // namespace plm
