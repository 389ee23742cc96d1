// A picture ready to be written as PNG: palette indices with their colour
// table (colour type 3), or RGB triples (colour type 2).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace picture {

// An orderly failure of reading or writing a picture; the message is one
// line.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Rgb = std::array<std::uint8_t, 3>;

struct PngPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool indexed = true;
  // The colour table of an indexed picture, at most 256 entries.
  std::vector<Rgb> palette;
  // The index drawn fully transparent, written as a tRNS chunk.
  std::optional<std::uint8_t> transparent;
  // Rows top first, no padding: one index byte per pixel, or red, green,
  // blue per pixel.
  std::vector<std::uint8_t> pixels;
};

// The widest and tallest picture written: libpng's own limit on a side.
constexpr std::uint32_t kMaxPngSide = 1000000;

// Writes `picture` to the PNG file `name`, which is replaced whole or not at
// all. An indexed picture keeps its indices exactly; its colour table is
// lengthened with black entries when an index (or the transparent index)
// lies beyond it, and the bit depth is the smallest of 1, 2, 4 and 8 that
// holds every entry. A picture of more than 16 Mi pixels is deflated with
// run-length matching only, which is fast on the largest pictures. Throws
// PictureError, also for a side longer than kMaxPngSide.
void WritePng(const std::string& name, PngPicture picture);

// The name of the PNG file made from the picture `name`: the extension of
// the last part of the name (after its last ".") replaced by "png", or
// ".png" appended when that part has no ".".
std::string PngName(const std::string& name);

}  // namespace picture
