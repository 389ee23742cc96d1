// Writes demo.bmp, the picture of the example show: 160 x 120 pixels of 8
// bits, a sun over hills under a sky of horizontal bands, in a palette of
// 16 colours (entries 16 to 255 black).
//
//   make_demo_bmp examples/demo/demo.bmp
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bmptools/testing/bmp_builder.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Colours 0xRRGGBB: 0-7 the sky from deep blue to pale, 8-9 the sun,
// 10-12 the hills, 13-15 unused greys.
constexpr uint32_t kColors[16] = {
    0x101848, 0x182868, 0x203888, 0x3050A0, 0x4870B8, 0x6890D0, 0x90B0E0, 0xC0D8F0,
    0xFFE060, 0xFFA030, 0x206020, 0x308830, 0x50B040, 0x404040, 0x808080, 0xC0C0C0};

uint8_t PixelAt(int x, int y) {
  int dx = x - 110, dy = y - 40;
  if (dx * dx + dy * dy <= 18 * 18) return dx * dx + dy * dy <= 12 * 12 ? 8 : 9;
  // Two hills, the far one lighter.
  int far = 80 + (x - 40) * (x - 40) / 80;
  int near = 95 + (x - 130) * (x - 130) / 120;
  if (y >= near) return 10;
  if (y >= far) return 11;
  if (y >= 100) return 12;
  return static_cast<uint8_t>(y * 8 / 100);  // the sky, darker at the top
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_bmp OUTPUT.bmp\n");
    return 2;
  }
  bmptools::testing::BmpLayout bmp;
  bmp.bits = 8;
  bmp.width = kWidth;
  bmp.height = kHeight;
  bmp.palette.assign(256, 0);
  for (int i = 0; i < 16; ++i) bmp.palette[i] = kColors[i];
  std::vector<std::vector<uint8_t>> rows;
  for (int y = kHeight - 1; y >= 0; --y) {  // stored bottom row first
    std::vector<uint8_t> row;
    for (int x = 0; x < kWidth; ++x) row.push_back(PixelAt(x, y));
    rows.push_back(row);
  }
  bmp.pixels = bmptools::testing::PackRows(rows, 8);
  bmptools::testing::WriteBytes(argv[1], bmptools::testing::BuildBmp(bmp));
  return 0;
}
