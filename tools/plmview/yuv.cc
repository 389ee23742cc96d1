/*
 * Turns paletted frames into 8-bit Y'CbCr 4:2:0 planes. ToYuv converts one palette colour by
 * trying every rounding of its exact values and keeping the one Shown maps back closest.
 * YuvConverter::Draw caches the converted palette until the frame's colours change. Map builds
 * per-row and per-column look-ups from video pixels to picture pixels. Draw writes luma for each
 * pixel, then chroma as the rounded average of each 2x2 square.
 */
#include "tools/plmview/yuv.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace plm::view {
namespace {

int RoundTripError(const Rgb& c, int y, int cb, int cr) {
  const Rgb shown = Shown(y, cb, cr);
  int error = 0;
  // Error is the sum of absolute channel differences, so 0 means an exact round trip.
  for (size_t k = 0; k < 3; ++k) error += std::abs(int(shown[k]) - int(c[k]));
  return error;
}

// The picture's pixel for each of `sides` pixels of the video along one
// side: the pixel itself, the last doubled where the video's side
// (`given`, rounded up) is one more, or -1 where the picture (`side`) is
// smaller.
void Map(std::vector<int>& to, int sides, int given, int side) {
  to.resize(size_t(sides));
  // Example: a 639-wide picture in a video of 639 padded to 640 gives to[639] = 638; a 320-wide
  // picture in 640 gives -1 for 320 to 639.
  for (int i = 0; i < sides; ++i)
    to[size_t(i)] = i < side ? i : (side == given && i == given ? given - 1 : -1);
}

}  // namespace

Rgb Shown(int y, int cb, int cr) {
  // Stretches limited-range luma 16..235 to full 0..255.
  const double l = 255.0 / 219 * (y - 16);
  const double u = cb - 128, v = cr - 128;
  const double rgb[3] = {l + 1.596027 * v, l - 0.391762 * u - 0.812968 * v, l + 2.017232 * u};
  Rgb out;
  for (size_t k = 0; k < 3; ++k) out[k] = uint8_t(std::clamp(std::lround(rgb[k]), 0L, 255L));
  return out;
}

YuvColor ToYuv(const Rgb& c) {
  const double r = c[0], g = c[1], b = c[2];
  const double exact[3] = {16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255,
                           128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255,
                           128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255};
  int best[3] = {}, best_error = INT_MAX;
  for (int pick = 0; pick < 8; ++pick) {
    int v[3];
    // Bit k of `pick` rounds channel k up instead of down, so the 8 picks cover every combination.
    for (int k = 0; k < 3; ++k) v[k] = int(std::floor(exact[k])) + ((pick >> k) & 1);
    const int error = RoundTripError(c, v[0], v[1], v[2]);
    if (error < best_error) {
      best_error = error;
      std::copy_n(v, 3, best);
    }
  }
  // Chroma gains 8 fraction bits here, so Draw can average four values without losing precision.
  return {uint8_t(std::clamp(best[0], 16, 235)), std::clamp(best[1], 16, 240) << 8,
          std::clamp(best[2], 16, 240) << 8};
}

void YuvConverter::Draw(const Frame& frame, int width, int height, const YuvPlanes& out) {
  // The palette is converted again only on the first call or when the frame's colours differ from
  // the cached ones.
  if (!ready_ || frame.colors != converted_) {
    for (size_t i = 0; i < 256; ++i) colors_[i] = ToYuv(frame.colors[i]);
    // Slot 256 holds black; `index` returns it for video pixels outside the picture.
    colors_[256] = ToYuv({0, 0, 0});
    converted_ = frame.colors;
    ready_ = true;
  }
  const int w = out.width, h = out.height;
  Map(columns_, w, width, frame.width);
  Map(rows_, h, height, frame.height);
  auto index = [&](int x, int y) -> size_t {
    const int sx = columns_[size_t(x)], sy = rows_[size_t(y)];
    if (sx < 0 || sy < 0) return 256;
    return frame.indices[size_t(sy) * size_t(frame.width) + size_t(sx)];
  };
  for (int y = 0; y < h; ++y) {
    uint8_t* luma = out.data[0] + ptrdiff_t(y) * out.linesize[0];
    const int sy = rows_[size_t(y)];
    // A picture at least as wide as the output maps every column to itself, so the row is read
    // directly.
    if (sy >= 0 && frame.width >= w) {
      // A whole row of the picture: no look-up of where each pixel is.
      const uint8_t* in = &frame.indices[size_t(sy) * size_t(frame.width)];
      for (int x = 0; x < w; ++x) luma[x] = colors_[in[x]].y;
    } else {
      for (int x = 0; x < w; ++x) luma[x] = colors_[index(x, y)].y;
    }
  }
  // When true, rows 2y and 2y+1 exist in the picture for every chroma row.
  const bool covers = frame.width >= w && frame.height >= h;
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* cb = out.data[1] + ptrdiff_t(y) * out.linesize[1];
    uint8_t* cr = out.data[2] + ptrdiff_t(y) * out.linesize[2];
    if (covers) {
      // Two whole rows of the picture.
      const uint8_t* top = &frame.indices[size_t(2 * y) * size_t(frame.width)];
      const uint8_t* bottom = top + frame.width;
      for (int x = 0; x < w / 2; ++x) {
        const YuvColor& a = colors_[top[2 * x]];
        const YuvColor& b = colors_[top[2 * x + 1]];
        const YuvColor& c = colors_[bottom[2 * x]];
        const YuvColor& d = colors_[bottom[2 * x + 1]];
        // Adding 512 before shifting by 10 rounds the mean of four 8.8 values. Example: 100, 101,
        // 101, 101 gives 103680 >> 10 = 101.
        cb[x] = uint8_t((a.cb + b.cb + c.cb + d.cb + 512) >> 10);
        cr[x] = uint8_t((a.cr + b.cr + c.cr + d.cr + 512) >> 10);
      }
      continue;
    }
    for (int x = 0; x < w / 2; ++x) {
      const YuvColor& a = colors_[index(2 * x, 2 * y)];
      const YuvColor& b = colors_[index(2 * x + 1, 2 * y)];
      const YuvColor& c = colors_[index(2 * x, 2 * y + 1)];
      const YuvColor& d = colors_[index(2 * x + 1, 2 * y + 1)];
      cb[x] = uint8_t((a.cb + b.cb + c.cb + d.cb + 512) >> 10);
      cr[x] = uint8_t((a.cr + b.cr + c.cr + d.cr + 512) >> 10);
    }
  }
}

}  // namespace plm::view
