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

// The indices are decoded straight into the picture's pixels, top row
// first: a bottom-up picture's stored rows are laid from the last row up.
picture::PngPicture Indexed(const BitmapFile& bmp) {
  picture::PngPicture pic;
  pic.width = static_cast<std::uint32_t>(bmp.biWidth);
  pic.height = static_cast<std::uint32_t>(bmp.Rows());
  for (int i = 0; i < bmp.colors; ++i) {
    const std::uint8_t* e = &bmp.palette[i * 4];
    pic.palette.push_back({e[2], e[1], e[0]});
  }
  pic.pixels.resize(std::size_t{pic.width} * pic.height);
  const auto width = static_cast<std::ptrdiff_t>(pic.width);
  std::uint8_t* row0 = pic.pixels.data();
  if (!bmp.TopDown()) row0 += (static_cast<std::ptrdiff_t>(pic.height) - 1) * width;
  if (!bmptools::DecodeIndicesInto(bmp, row0, bmp.TopDown() ? width : -width)) {
    throw picture::PictureError("Truncated or damaged pixel data.");
  }
  return pic;
}

// Refuses, before any pixel is read, what is sure to fail: a picture that
// cannot be decoded or written as PNG, or an uncompressed one whose file is shorter than its
// pixel data (so that a header claiming a huge picture costs nothing).
void CheckBeforeReading(const BitmapFile& bmp, std::istream& in) {
  if (bmp.biBitCount <= 8) bmptools::CheckDecodable(bmp);
  if (std::uint32_t(bmp.biWidth) > picture::kMaxPngSide || std::uint32_t(bmp.Rows()) > picture::kMaxPngSide) {
    throw picture::PictureError("Picture too large for PNG.");
  }
  if (bmp.Compressed()) return;
  in.clear();
  in.seekg(0, std::ios::end);
  const std::int64_t size = in ? static_cast<std::int64_t>(in.tellg()) : 0;
  if (size < std::int64_t{bmp.bfOffBits} + bmp.imagesize) {
    throw picture::PictureError(bmp.biBitCount <= 8 ? "Truncated or damaged pixel data."
                                           : "Truncated pixel data.");
  }
}

// 24-bit rows hold blue, green, red; 32-bit rows blue, green, red and a
// fourth byte, which is dropped.
void CheckTruecolour(const BitmapFile& bmp) {
  const int bits = bmp.biBitCount;
  const bool standardmasks =
      bmp.masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
  if (!(bmp.biCompression == bmptools::kRgb ||
        (bits == 32 && bmp.biCompression == bmptools::kBitFields && standardmasks))) {
    throw picture::PictureError("Unsupported compression " + std::to_string(bmp.biCompression) +
                       " at " + std::to_string(bits) + " bits per pixel.");
  }
}

picture::PngPicture Truecolour(const BitmapFile& bmp) {
  const int bits = bmp.biBitCount;
  if (!bmp.imagecomplete) throw picture::PictureError("Truncated pixel data.");
  picture::PngPicture pic;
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

picture::PngPicture PictureFromBmp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    throw picture::PictureError(std::string("Cannot read the file: ") + std::strerror(errno) +
                                ".");
  }
  return PictureFromBmp(in);
}

picture::PngPicture PictureFromBmp(std::istream& in) {
  try {
    BitmapFile bmp(in, false);
    // Pixels said to start inside the headers would be header bytes taken
    // for a picture.
    if (bmp.bfOffBits < 14 + std::uint64_t{bmp.biSize}) {
      throw picture::PictureError("Damaged header: the pixel data at offset " +
                         std::to_string(bmp.bfOffBits) + " lies inside the headers.");
    }
    if (!bmp.palettecomplete) throw picture::PictureError("Truncated colour table.");
    const int bits = bmp.biBitCount;
    if (bits > 8 && bits != 24 && bits != 32) {
      throw picture::PictureError(std::to_string(bits) + "-bit BMP pictures are not supported.");
    }
    if (bits > 8) CheckTruecolour(bmp);
    CheckBeforeReading(bmp, in);
    bmp.ReadPixels(in);
    return bits <= 8 ? Indexed(bmp) : Truecolour(bmp);
  } catch (const bmptools::BitmapError& e) {
    throw picture::PictureError(e.what());
  }
}

}  // namespace converters
