#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "bmptools/bitmap_file.h"
#include "bmptools/pixels.h"
#include "converters/sources.h"

namespace converters {

namespace {

using bmptools::BitmapFile;

// Stored row index of display row y (top row first).
std::size_t StoredRow(const BitmapFile& bmp, std::uint32_t y) {
  return bmp.TopDown() ? y : bmp.Rows() - 1 - y;
}

PngPicture Indexed(const BitmapFile& bmp) {
  bmptools::IndexImage image = bmptools::DecodeIndices(bmp);
  if (!image.complete) throw ConvertError("Truncated or damaged pixel data.");
  PngPicture pic;
  pic.width = static_cast<std::uint32_t>(image.width);
  pic.height = static_cast<std::uint32_t>(image.rows);
  for (int i = 0; i < bmp.colors; ++i) {
    const std::uint8_t* e = &bmp.palette[i * 4];
    pic.palette.push_back({e[2], e[1], e[0]});
  }
  pic.pixels.resize(image.indices.size());
  for (std::uint32_t y = 0; y < pic.height; ++y) {
    std::copy_n(image.indices.begin() + StoredRow(bmp, y) * pic.width, pic.width,
                pic.pixels.begin() + y * pic.width);
  }
  return pic;
}

// 24-bit rows hold blue, green, red; 32-bit rows blue, green, red and a
// fourth byte, which is dropped.
PngPicture Truecolour(const BitmapFile& bmp) {
  const int bits = bmp.biBitCount;
  const bool standardmasks =
      bmp.masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
  if (!(bmp.biCompression == bmptools::kRgb ||
        (bits == 32 && bmp.biCompression == bmptools::kBitFields && standardmasks))) {
    throw ConvertError("Unsupported compression " + std::to_string(bmp.biCompression) +
                       " at " + std::to_string(bits) + " bits per pixel.");
  }
  if (!bmp.imagecomplete) throw ConvertError("Truncated pixel data.");
  PngPicture pic;
  pic.indexed = false;
  pic.width = static_cast<std::uint32_t>(bmp.biWidth);
  pic.height = static_cast<std::uint32_t>(bmp.Rows());
  pic.pixels.resize(std::size_t{pic.width} * pic.height * 3);
  const std::size_t stride = static_cast<std::size_t>(bmp.Stride());
  const int step = bits / 8;
  std::uint8_t* out = pic.pixels.data();
  for (std::uint32_t y = 0; y < pic.height; ++y) {
    const std::uint8_t* in = bmp.image.data() + StoredRow(bmp, y) * stride;
    for (std::uint32_t x = 0; x < pic.width; ++x, in += step) {
      *out++ = in[2];
      *out++ = in[1];
      *out++ = in[0];
    }
  }
  return pic;
}

}  // namespace

PngPicture PictureFromBmp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw ConvertError(std::string("Cannot read the file: ") + std::strerror(errno) + ".");
  try {
    BitmapFile bmp(in);
    // Pixels said to start inside the headers would be header bytes taken
    // for a picture.
    if (bmp.bfOffBits < 14 + std::uint64_t{bmp.biSize}) {
      throw ConvertError("Damaged header: the pixel data at offset " +
                         std::to_string(bmp.bfOffBits) + " lies inside the headers.");
    }
    if (!bmp.palettecomplete) throw ConvertError("Truncated colour table.");
    if (bmp.biBitCount <= 8) return Indexed(bmp);
    if (bmp.biBitCount == 24 || bmp.biBitCount == 32) return Truecolour(bmp);
    throw ConvertError(std::to_string(bmp.biBitCount) +
                       "-bit BMP pictures are not supported.");
  } catch (const bmptools::BitmapError& e) {
    throw ConvertError(e.what());
  }
}

}  // namespace converters
