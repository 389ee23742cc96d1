// Palette indices of a picture of 1, 2, 4 or 8 bits per pixel, one byte per
// pixel, unpacked from the rows as stored or decoded from RLE4 and RLE8.
#pragma once

#include <cstdint>
#include <vector>

#include "bmptools/bitmap_file.h"

namespace bmptools {

struct IndexImage {
  std::int32_t width = 0;
  std::int32_t rows = 0;
  // width × rows indices, rows in the order the file stores them (bottom
  // row first unless the picture is top-down), no padding.
  std::vector<std::uint8_t> indices;
  // False when the file lacked pixel data, or the RLE stream ended early or
  // pointed outside the picture; the pixels not given are 0.
  bool complete = true;
};

// Throws BitmapError for a depth above 8 bits, for compressions other than
// none, RLE8 at 8 bits and RLE4 at 4 bits, and for more than 1 GiB of
// indices.
IndexImage DecodeIndices(const BitmapFile& bmp);

}  // namespace bmptools
