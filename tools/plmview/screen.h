// The player's screens: 8-bit index buffers with a transparent index, and
// the drawing operations of the WRD records on them. Every operation is
// clipped to the screens it touches; rectangles include both corners and
// are normalised (corners swapped where x2 < x1 or y2 < y1) before use.
//
// The plane mask m of every operation keeps the destination's other bits:
// dst = (dst & ~m) | (src & m).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "plm/format/geometry.h"

namespace plm::view {

struct Screen {
  int width = 0;
  int height = 0;
  uint8_t transparent = 0;
  std::vector<uint8_t> pixels;  // rows top first, `width` bytes a row

  Screen() = default;
  Screen(int w, int h, uint8_t t)
      : width(w), height(h), transparent(t), pixels(size_t(w) * size_t(h), 0) {}

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // Writes `color` through the plane mask; outside the screen nothing.
  void Plot(int x, int y, uint8_t color, uint8_t mask) {
    if (!Contains(x, y)) return;
    uint8_t& d = pixels[size_t(y) * size_t(width) + size_t(x)];
    d = static_cast<uint8_t>((d & ~mask) | (color & mask));
  }
};

PRect Normalised(PRect r);

// A 1-bit pattern of `width` x `height` bits, MaskRowBytes(width) bytes a row,
// bit 7 of a byte the leftmost pixel.
struct Pattern {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> bits;
  // The bit for (x, y) of the pattern tiled from (0, 0); a pattern without
  // bits (width or height 0) has none set.
  bool Set(int x, int y) const;
};

struct CopyOptions {
  uint8_t mask = 0xFF;
  // Skip source pixels equal to the source screen's transparent index.
  bool transparent = false;
  // When given, copy only where the pattern, tiled from the top-left corner
  // of the destination rectangle, has its bit set.
  const Pattern* pattern = nullptr;
};

// Copies `srcr` of `src` to `dst` with its top-left corner at `destp`.
// `src` and `dst` may be the same screen: the copy behaves as if made
// through a temporary.
void Copy(const Screen& src, Screen& dst, PRect srcr, PPoint destp, const CopyOptions& o);

// The rectangle `r` (both corners included) in `color`.
void FillBox(Screen& s, PRect r, uint8_t mask, uint8_t color);

// The line from (x1, y1) to (x2, y2), both ends included.
void DrawLine(Screen& s, PRect line, uint8_t mask, uint8_t color);

}  // namespace plm::view
