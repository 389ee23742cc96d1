/*
 * Implements the drawing operations on 8-bit index screens: rectangle normalising, looking up a
 * tiled pattern, block copy, box fill and lines. Copy clips the rectangle against both screens,
 * copies the source block into a buffer, then writes it to the destination, skipping transparent
 * pixels and pattern gaps and applying the plane mask. FillBox and DrawLine write each pixel
 * through Screen::Plot, which drops pixels off the screen and applies the mask.
 */
#include "tools/plmview/screen.h"

#include <algorithm>
#include <cstdlib>

#include "plm/format/plm_format.h"

namespace plm::view {

PRect Normalised(PRect r) {
  if (r.x2 < r.x1) std::swap(r.x1, r.x2);
  if (r.y2 < r.y1) std::swap(r.y1, r.y2);
  return r;
}

// Wraps with %, so x and y must not be negative, as Copy's offsets never are; e.g. an 8 × 2
// pattern at (9, 3) reads bit 1 of row 1.
bool Pattern::Set(int x, int y) const {
  if (width <= 0 || height <= 0) return false;
  const size_t row = MaskRowBytes(unsigned(width));
  const int px = x % width;
  const int py = y % height;
  return MaskBit(bits.data() + size_t(py) * row, size_t(px));
}

void Copy(const Screen& src, Screen& dst, PRect srcr, PPoint destp, const CopyOptions& o) {
  const PRect r = Normalised(srcr);
  // Offsets (i, j) from the rectangle's corner that lie on both screens.
  const int i0 = std::max(0, -int(destp.x));
  const int j0 = std::max(0, -int(destp.y));
  const int i1 = std::min({int(r.x2) - int(r.x1), src.width - 1 - int(r.x1),
                           dst.width - 1 - int(destp.x)});
  const int j1 = std::min({int(r.y2) - int(r.y1), src.height - 1 - int(r.y1),
                           dst.height - 1 - int(destp.y)});
  if (i1 < i0 || j1 < j0) return;
  const int w = i1 - i0 + 1;
  // The source block, taken whole before anything is written.
  std::vector<uint8_t> block(size_t(w) * size_t(j1 - j0 + 1));
  for (int j = j0; j <= j1; ++j) {
    const uint8_t* row = &src.pixels[size_t(r.y1 + j) * size_t(src.width) + size_t(r.x1 + i0)];
    std::copy(row, row + w, &block[size_t(j - j0) * size_t(w)]);
  }
  for (int j = j0; j <= j1; ++j) {
    const uint8_t* from = &block[size_t(j - j0) * size_t(w)];
    uint8_t* to = &dst.pixels[size_t(destp.y + j) * size_t(dst.width) + size_t(destp.x + i0)];
    for (int i = i0; i <= i1; ++i, ++from, ++to) {
      if (o.transparent && *from == src.transparent) continue;
      // i and j count from the rectangle's corner, so the pattern tiles from the destination
      // rectangle's top-left.
      if (o.pattern && !o.pattern->Set(i, j)) continue;
      *to = static_cast<uint8_t>((*to & ~o.mask) | (*from & o.mask));
    }
  }
}

void FillBox(Screen& s, PRect r, uint8_t mask, uint8_t color) {
  r = Normalised(r);
  // Only the far edges are clipped here; negative x1 or y1 reach Plot, which skips them.
  const int x2 = std::min(int(r.x2), s.width - 1);
  const int y2 = std::min(int(r.y2), s.height - 1);
  for (int y = r.y1; y <= y2; ++y)
    for (int x = r.x1; x <= x2; ++x) s.Plot(x, y, color, mask);
}

void DrawLine(Screen& s, PRect line, uint8_t mask, uint8_t color) {
  // Bresenham's line, every step one pixel along the longer axis.
  int x = line.x1, y = line.y1;
  const int dx = std::abs(int(line.x2) - x), sx = x < line.x2 ? 1 : -1;
  const int dy = -std::abs(int(line.y2) - y), sy = y < line.y2 ? 1 : -1;
  // Each step doubles err and compares it with dy and dx to move in x, y or both: (0,0) to (3,1)
  // plots (0,0), (1,0), (2,1), (3,1).
  int err = dx + dy;
  for (;;) {
    s.Plot(x, y, color, mask);
    if (x == line.x2 && y == line.y2) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace plm::view
