// A frame's pictures in a video's colours: 8-bit Y'CbCr 4:2:0 by BT.601 in
// the limited range (what decoders assume of standard-definition video
// without other word, and what the streams are marked with): luma 16 to
// 235 a pixel, chroma 16 to 240 around 128 for each square of four.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/plmview/frame.h"

namespace plm::view {

// Chroma with 8 bits of fraction, so that four pixels' values average
// exactly.
struct YuvColor {
  uint8_t y = 16;
  int cb = 128 << 8;
  int cr = 128 << 8;
};

// Of the luma and chroma values around the exact ones (each rounded down
// or up), those a decoder turns back into `c` most nearly: 8 bits of
// Y'CbCr cannot hold every RGB colour, and rounding each value to the
// nearest can add up to more error than needed.
YuvColor ToYuv(const Rgb& c);

// The colour a decoder shows for luma `y` and chroma `cb`, `cr` (whole
// values), each channel rounded to 8 bits.
Rgb Shown(int y, int cb, int cr);

struct YuvPlanes {
  uint8_t* data[3];  // Y, Cb, Cr
  int linesize[3];
  int width;   // even
  int height;  // even
};

class YuvConverter {
 public:
  // Draws `frame` into `out` as a video of pictures `width` x `height`
  // shows it: at the top left; where the video's sides were rounded up to
  // even, the last column or row doubled (for a picture of that size);
  // black where a picture of another size leaves the video.
  void Draw(const Frame& frame, int width, int height, const YuvPlanes& out);

 private:
  std::array<YuvColor, 257> colors_;  // 256: black, outside the picture
  Colors converted_{};                // the colours colors_ holds
  bool ready_ = false;
  std::vector<int> columns_, rows_;  // the picture's for each of the video's, -1 outside
};

}  // namespace plm::view
