#include "tools/plmview/frame.h"

#include <algorithm>
#include <cmath>

#include "converters/png_picture.h"

namespace plm::view {

Frame TakeFrame(const Player& player, double scale) {
  const Screen& s = player.presented();
  Frame f;
  f.colors = player.colors();
  f.width = std::max(1, int(std::lround(s.width * scale)));
  f.height = std::max(1, int(std::lround(s.height * scale)));
  f.indices.assign(size_t(f.width) * size_t(f.height), 0);
  if (s.width == 0 || s.height == 0) return f;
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

RgbImage ToRgb(const Frame& frame) {
  RgbImage image{frame.width, frame.height, {}};
  image.rgb.reserve(frame.indices.size() * 3);
  for (uint8_t i : frame.indices) {
    const Rgb& c = frame.colors[i];
    image.rgb.insert(image.rgb.end(), c.begin(), c.end());
  }
  return image;
}

RgbImage Shrink(const RgbImage& image, int width, int height) {
  RgbImage out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  for (int y = 0; y < height; ++y) {
    const int y0 = y * image.height / height;
    const int y1 = std::max(y0 + 1, (y + 1) * image.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * image.width / width;
      const int x1 = std::max(x0 + 1, (x + 1) * image.width / width);
      unsigned sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int k = 0; k < 3; ++k)
            sum[k] += image.rgb[(size_t(sy) * size_t(image.width) + size_t(sx)) * 3 + size_t(k)];
      const unsigned n = unsigned((y1 - y0) * (x1 - x0));
      for (int k = 0; k < 3; ++k)
        out.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(k)] =
            static_cast<uint8_t>((sum[k] + n / 2) / n);
    }
  }
  return out;
}

void WriteFramePng(const std::string& name, const Frame& frame) {
  converters::PngPicture pic;
  pic.width = uint32_t(frame.width);
  pic.height = uint32_t(frame.height);
  pic.indexed = true;
  pic.palette.assign(frame.colors.begin(), frame.colors.end());
  pic.pixels = frame.indices;
  converters::WritePng(name, std::move(pic));
}

void WriteRgbPng(const std::string& name, const RgbImage& image) {
  converters::PngPicture pic;
  pic.width = uint32_t(image.width);
  pic.height = uint32_t(image.height);
  pic.indexed = false;
  pic.pixels = image.rgb;
  converters::WritePng(name, std::move(pic));
}

}  // namespace plm::view
