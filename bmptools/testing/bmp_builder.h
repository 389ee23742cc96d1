// Test fixtures: BMP files built byte by byte from a description, so that
// every header field, including broken ones, can be chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bmptools/bitmap_file.h"

namespace bmptools::testing {

struct BmpLayout {
  std::string signature = "BM";
  std::uint16_t bits = 8;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint32_t compression = 0;
  // Colours as 0xRRGGBB, stored blue, green, red, 0; as many as given.
  std::vector<std::uint32_t> palette;
  std::uint32_t clrused = 0;
  // biSize; the info header is padded with zero bytes to this length.
  std::uint32_t infosize = 40;
  std::uint32_t sizeimage = 0;
  // Bytes written right after the info header, before the palette (the
  // masks of a BI_BITFIELDS picture with a 40-byte header).
  std::vector<std::uint8_t> beforepalette;
  // Pixel data as stored: padded rows, or an RLE stream.
  std::vector<std::uint8_t> pixels;
  // bfOffBits; by default the offset right after the palette.
  std::optional<std::uint32_t> offbits;
};

std::vector<std::uint8_t> BuildBmp(const BmpLayout& layout);

// Packs rows of indices (one byte per pixel, given in stored order) into
// padded BMP rows of `bits` per pixel.
std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint8_t>>& rows,
                                   int bits);

// `count` colours that differ in every channel: entry i is
// (i, 255 - i, i * 7 mod 256) as red, green, blue.
std::vector<std::uint32_t> DistinctPalette(int count);

// A 4-bit picture of 3 x 2 pixels with a distinct 16-colour palette; its
// stored rows hold the indices {0, 1, 15} and {7, 8, 9}.
BmpLayout Sixteen();

// Palette entry `i` of a picture as its 4 stored bytes.
std::vector<std::uint8_t> Entry(const BitmapFile& bmp, int i);

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace bmptools::testing
