// A Windows BMP picture held in memory as it lies in the file: the 14-byte
// file header, the 40-byte info header, the colour table and the pixel data.
//
// Numbers in the headers are little-endian. Pixel rows are padded to whole
// 32-bit words and stored bottom row first, unless the height is negative,
// in which case the rows are stored top row first. For RLE4 and RLE8
// pictures (compression 2 and 1) `image` holds the compressed stream as it
// is; pixels.h decodes it.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bmptools {

// An orderly refusal: the picture cannot be read, made or written. The
// message is one line without a line break.
class BitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Values of `biCompression`.
enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
};

// The largest pixel array the tools will hold (stride times rows), and the
// most pixels of a decoded palette picture: 256 MiB.
constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 28;

class BitmapFile {
 public:
  // Reads a picture from a binary stream. Throws BitmapError for a stream
  // shorter than the two headers, a signature other than "BM", an info
  // header shorter than 40 bytes, a bit count other than 1, 2, 4, 8, 16, 24
  // or 32, a width below 1, a height of 0, and pixel arrays above
  // kMaxImageBytes. Palette and pixel bytes that the stream lacks are left
  // 0. Without `pixels` only the headers and the colour table are read and
  // `image` stays empty (`imagesize` still says what it would hold); a
  // caller checks what it can before ReadPixels allocates the pixels.
  explicit BitmapFile(std::istream& in, bool pixels = true);

  // Reads the pixel data of a picture read without it, from the same
  // stream. Of an uncompressed picture only the bytes the file holds are
  // kept (`image` may be shorter than `imagesize`; the rest count as 0).
  void ReadPixels(std::istream& in);

  // A blank uncompressed picture: every palette entry and pixel byte 0,
  // `biClrUsed` the full palette size. A negative height means top-down
  // rows. Throws BitmapError for the sizes and depths that reading refuses.
  BitmapFile(std::int32_t width, std::int32_t height, std::int32_t bitcount);

  // Writes the picture: both headers (the info header as 40 bytes), the
  // `colors` palette entries and the pixel data. Sets `bfType`, `bfSize`,
  // `bfOffBits` and `biSize` to match. Returns false when the stream failed.
  bool Write(std::ostream& out);

  // Writes the picture to a file, which is replaced whole or not at all.
  // Throws BitmapError naming the file when it cannot be written.
  void Write(const std::string& name);

  // Rows of pixels (the height without its sign).
  std::int32_t Rows() const { return biHeight < 0 ? -biHeight : biHeight; }
  bool TopDown() const { return biHeight < 0; }
  bool Compressed() const {
    return biCompression != kRgb && biCompression != kBitFields;
  }
  // Bytes per stored row of an uncompressed picture.
  std::int64_t Stride() const { return StrideOf(biWidth, biBitCount); }

  static std::int64_t StrideOf(std::int64_t width, std::int32_t bitcount) {
    return (bitcount * width + 31) / 32 * 4;
  }

  // File header.
  std::uint16_t bfType = 0;
  std::uint32_t bfSize = 0;
  std::uint16_t bfReserved1 = 0;
  std::uint16_t bfReserved2 = 0;
  std::uint32_t bfOffBits = 0;
  // Info header.
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = kRgb;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;

  // Colour table, 4 bytes per entry: blue, green, red, reserved. It has
  // 2 to the power `biBitCount` entries for pictures of up to 8 bits per
  // pixel and none for deeper ones.
  std::vector<std::uint8_t> palette;
  // Pixel data as stored in the file.
  std::vector<std::uint8_t> image;
  std::int32_t imagesize = 0;
  std::int32_t colors = 0;
  // Red, green and blue masks of a BI_BITFIELDS picture (the 12 bytes that
  // follow the first 40 bytes of the info header); 0 otherwise.
  std::array<std::uint32_t, 3> masks{};
  // False when the file ended before the pixel data of an uncompressed
  // picture did; the missing bytes are 0.
  bool imagecomplete = true;
  // How many bytes of an uncompressed picture's pixel data the file lacked.
  std::int64_t missingbytes = 0;
  // False when the file ended before the colour table did; the missing
  // entries are 0.
  bool palettecomplete = true;

 private:
  void Read(std::istream& in, bool pixels);
  void CheckHeaders() const;
  void ReadPalette(std::istream& in);
  void ReadImage(std::istream& in);
  void Allocate(bool pixels);
};

}  // namespace bmptools
