// The cell grid of text and the pixel coordinates of text records.
//
// Text is laid out in cells 8 pixels wide and 16 high, one byte of text a
// cell; the 640 x 480 screen holds 80 columns and 30 rows of them. The text
// window commands name cells, the records name pixels.
#pragma once

#include <cstdint>

#include "plmc/parse/args.h"
#include "plm/format/geometry.h"

namespace plmc {

inline constexpr Range kColumn{0, 79};
inline constexpr Range kRow{0, 29};

// The columns from `first` to the last, the rows from `first` to the last:
// the second corner of a cell rectangle lies at or after the first.
inline Range ColumnsFrom(int first) { return {static_cast<double>(first), kColumn.hi}; }
inline Range RowsFrom(int first) { return {static_cast<double>(first), kRow.hi}; }

// Pixel rectangles and points of records, each coordinate taken modulo
// 65536 as the record's 16-bit words hold it.
inline plm::PRect PixelRect(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return {static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
          static_cast<uint16_t>(x2), static_cast<uint16_t>(y2)};
}

inline plm::PPoint PixelPoint(int64_t x, int64_t y) {
  return {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
}

}  // namespace plmc
