/*
 * Turns the player's presented screen into Frames of palette indices and writes them as PNGs
 * through picture::WritePng. A frame can be scaled by nearest sample, or averaged by area into an
 * RGB thumbnail. The colours travel with each frame, so a frame stays right after the palette
 * changes.
 */
#include "tools/plmview/frame.h"

#include <algorithm>
#include <cmath>

#include "picture/png_picture.h"

namespace plm::view {

Frame TakeFrame(const Player& player, double scale) {
  const Screen& s = player.presented();
  Frame f;
  f.colors = player.colors();
  // Sizes round to nearest and never drop below 1: scale 0.5 on 640 x 480 gives 320 x 240, and
  // scale 0.001 still gives 1 x 1.
  f.width = std::max(1, int(std::lround(s.width * scale)));
  f.height = std::max(1, int(std::lround(s.height * scale)));
  f.indices.assign(size_t(f.width) * size_t(f.height), 0);
  if (s.width == 0 || s.height == 0) return f;
  if (f.width == s.width && f.height == s.height) {
    // At its own size: the pixels as they are.
    std::copy_n(s.pixels.begin(), f.indices.size(), f.indices.begin());
    return f;
  }
  std::vector<int> columns(size_t(f.width));
  for (int x = 0; x < f.width; ++x)
    columns[size_t(x)] = std::min(s.width - 1, int(x * double(s.width) / f.width));
  for (int y = 0; y < f.height; ++y) {
    const int sy = std::min(s.height - 1, int(y * double(s.height) / f.height));
    const uint8_t* row = &s.pixels[size_t(sy) * size_t(s.width)];
    uint8_t* out = &f.indices[size_t(y) * size_t(f.width)];
    for (int x = 0; x < f.width; ++x) out[x] = row[columns[size_t(x)]];
  }
  return f;
}

RgbImage Shrink(const Frame& frame, int width, int height) {
  RgbImage out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  std::vector<int> xs(size_t(width) + 1);
  for (int x = 0; x <= width; ++x) xs[size_t(x)] = x * frame.width / width;
  uint8_t* to = out.rgb.data();
  for (int y = 0; y < height; ++y) {
    const int y0 = y * frame.height / height;
    // Each output pixel covers source rows y0 to y1 and columns x0 to x1, at least one of each.
    // Shrinking 480 rows to 100, row 0 averages source rows 0 to 3, since 1 * 480 / 100 is 4.
    const int y1 = std::max(y0 + 1, (y + 1) * frame.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = xs[size_t(x)];
      const int x1 = std::max(x0 + 1, xs[size_t(x) + 1]);
      unsigned sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = &frame.indices[size_t(sy) * size_t(frame.width)];
        for (int sx = x0; sx < x1; ++sx) {
          const Rgb& c = frame.colors[row[sx]];
          sum[0] += c[0];
          sum[1] += c[1];
          sum[2] += c[2];
        }
      }
      const unsigned n = unsigned((y1 - y0) * (x1 - x0));
      for (unsigned k : sum) *to++ = static_cast<uint8_t>((k + n / 2) / n);
    }
  }
  return out;
}

void WriteFramePng(const std::string& name, const Frame& frame) {
  picture::PngPicture pic;
  pic.width = uint32_t(frame.width);
  pic.height = uint32_t(frame.height);
  pic.indexed = true;
  pic.palette.assign(frame.colors.begin(), frame.colors.end());
  pic.pixels = frame.indices;
  picture::WritePng(name, std::move(pic));
}

void WriteRgbPng(const std::string& name, RgbImage image) {
  picture::PngPicture pic;
  pic.width = uint32_t(image.width);
  pic.height = uint32_t(image.height);
  pic.indexed = false;
  pic.pixels = std::move(image.rgb);
  picture::WritePng(name, std::move(pic));
}

}  // namespace plm::view
