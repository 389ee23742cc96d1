// Palette indices of a picture of 1, 2, 4 or 8 bits per pixel, one byte per
// pixel, unpacked from the rows as stored or decoded from RLE4 and RLE8.
#pragma once

#include <cstddef>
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
// none, RLE8 at 8 bits and RLE4 at 4 bits, and for more indices than
// kMaxImageBytes. Needs the headers only, so that a picture that cannot be
// decoded is refused before its pixels are read.
void CheckDecodable(const BitmapFile& bmp);

// Decodes the indices into rows of at least the width, all 0: row r of
// the file's stored order goes to row0 + r * stride (a negative stride
// turns the rows over). Returns false when the file lacked pixel data or
// the RLE stream ended early or pointed outside the picture. Throws like
// CheckDecodable. The callers decode straight into what they build, so
// that no second copy of a large picture is held.
bool DecodeIndicesInto(const BitmapFile& bmp, std::uint8_t* row0, std::ptrdiff_t stride);

// The indices as one array (see DecodeIndicesInto).
IndexImage DecodeIndices(const BitmapFile& bmp);

}  // namespace bmptools
