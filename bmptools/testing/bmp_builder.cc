/*
 * Builds the bytes of a BMP file from a BmpLayout and gives the tests small file helpers. BuildBmp
 * writes every header field the layout gives as it stands, whether or not it agrees with the rest,
 * so tests can make damaged pictures. PackRows and DistinctPalette make the pixel rows and
 * palette, and Sixteen combines them into the 3x2 4-bit picture most tests start from. Entry reads
 * a palette entry back from a parsed BitmapFile.
 */
#include "bmptools/testing/bmp_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bmptools::testing {

namespace {

// Little-endian, as BMP stores every field; Put32 writes the low half first.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> BuildBmp(const BmpLayout& layout) {
  std::uint32_t infosize = std::max<std::uint32_t>(layout.infosize, 40);
  // Default offset is right after the palette; for Sixteen, 14 + 40 + 0 + 4 * 16 = 118.
  std::uint32_t offbits = layout.offbits.value_or(
      static_cast<std::uint32_t>(14 + infosize + layout.beforepalette.size() +
                                 4 * layout.palette.size()));
  std::vector<std::uint8_t> b;
  b.insert(b.end(), layout.signature.begin(), layout.signature.end());
  // The signature is cut or zero-padded to exactly two bytes.
  b.resize(2, 0);
  Put32(b, 0);  // bfSize, patched below
  Put32(b, 0);  // reserved
  Put32(b, offbits);
  Put32(b, layout.infosize);
  Put32(b, static_cast<std::uint32_t>(layout.width));
  Put32(b, static_cast<std::uint32_t>(layout.height));
  Put16(b, 1);
  Put16(b, layout.bits);
  Put32(b, layout.compression);
  Put32(b, layout.sizeimage);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, layout.clrused);
  Put32(b, 0);
  // Zero-fills the info header up to infosize; with 124, 84 zero bytes follow the 40 written.
  b.resize(14 + infosize, 0);
  b.insert(b.end(), layout.beforepalette.begin(), layout.beforepalette.end());
  for (std::uint32_t c : layout.palette) {
    b.push_back(c & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back((c >> 16) & 0xFF);
    b.push_back(0);
  }
  // A given offbits adds no padding, so an offset far past the end, such as 0xFFFFFFF0, costs
  // nothing and the pixels follow the palette directly.
  if (!layout.offbits) b.resize(offbits, 0);
  b.insert(b.end(), layout.pixels.begin(), layout.pixels.end());
  std::uint32_t size = static_cast<std::uint32_t>(b.size());
  // Writes the real length into bfSize, low byte first.
  for (int i = 0; i < 4; ++i) b[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return b;
}

std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint8_t>>& rows,
                                   int bits) {
  std::vector<std::uint8_t> out;
  for (const auto& row : rows) {
    // Each row is rounded up to 32 bits: 3 pixels at 4 bits take (12 + 31) / 32 * 4 = 4 bytes.
    std::size_t stride = (bits * row.size() + 31) / 32 * 4;
    std::vector<std::uint8_t> packed(stride, 0);
    for (std::size_t x = 0; x < row.size(); ++x) {
      std::size_t bit = x * bits;
      // The leftmost pixel goes to the high bits; at 4 bits, x = 1 shifts by 8 - 4 - 4 = 0 into
      // the low nibble of byte 0.
      packed[bit / 8] |= static_cast<std::uint8_t>(row[x] << (8 - bits - bit % 8));
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

std::vector<std::uint32_t> DistinctPalette(int count) {
  std::vector<std::uint32_t> p;
  for (int i = 0; i < count; ++i) {
    // Red is i, green 255 - i, blue 7i mod 256; entry 15 is stored as 105, 240, 15, 0. Red alone
    // keeps up to 256 entries distinct.
    p.push_back(std::uint32_t(i) << 16 | std::uint32_t(255 - i) << 8 | (i * 7) % 256);
  }
  return p;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

BmpLayout Sixteen() {
  BmpLayout layout;
  layout.bits = 4;
  layout.width = 3;
  layout.height = 2;
  layout.palette = DistinctPalette(16);
  layout.pixels = PackRows({{0, 1, 15}, {7, 8, 9}}, 4);
  return layout;
}

std::vector<std::uint8_t> Entry(const BitmapFile& bmp, int i) {
  // Entry i as its four stored bytes, blue first.
  return {bmp.palette.begin() + 4 * i, bmp.palette.begin() + 4 * i + 4};
}

}  // namespace bmptools::testing
