#include "bmptools/pixels.h"

#include <algorithm>
#include <string>

namespace bmptools {

namespace {

// Unpacks stored rows: at 1, 2 and 4 bits the leftmost pixel sits in the
// byte's most significant bits. Padding bits and bytes are not read.
// Where decoded indices go: `rows` rows of `width` indices, `stride`
// bytes apart.
struct Target {
  std::uint8_t* dst;
  std::ptrdiff_t stride;
  std::int64_t width;
  std::int64_t rows;
  bool complete = true;
};

void Unpack(const BitmapFile& bmp, Target& out) {
  const int bits = bmp.biBitCount;
  const int perbyte = 8 / bits;
  const std::uint8_t mask = static_cast<std::uint8_t>((1 << bits) - 1);
  const std::size_t stride = static_cast<std::size_t>(bmp.Stride());
  // The image may hold fewer bytes than the rows need (a file cut short):
  // the pixels of the missing bytes stay 0.
  const std::size_t have = bmp.image.size();
  for (std::int64_t r = 0; r < out.rows && r * stride < have; ++r) {
    const std::uint8_t* row = bmp.image.data() + r * stride;
    const std::size_t rowbytes = std::min(stride, have - r * stride);
    std::uint8_t* dst = out.dst + r * out.stride;
    for (std::int64_t x = 0; x < out.width && std::size_t(x / perbyte) < rowbytes; ++x) {
      int shift = 8 - bits * (x % perbyte + 1);
      dst[x] = (row[x / perbyte] >> shift) & mask;
    }
  }
  out.complete = bmp.imagecomplete;
}

// Decodes an RLE8 or RLE4 stream. Commands:
//   n>0, c     a run of n pixels: c (RLE8), or the two halves of c in turn
//   0, 0       end of line
//   0, 1       end of picture
//   0, 2, dx, dy  move right by dx and on by dy rows
//   0, n>2     n literal pixels follow, padded to an even number of bytes
// Pixels that fall outside the picture are dropped; they, and moves that
// leave it, mark the picture incomplete.
class RleDecoder {
 public:
  RleDecoder(const BitmapFile& bmp, Target& out)
      : in_(bmp.image), out_(out), four_(bmp.biCompression == kRle4) {}

  void Run() {
    while (pos_ + 2 <= in_.size()) {
      std::uint8_t n = in_[pos_++];
      std::uint8_t c = in_[pos_++];
      if (n > 0) {
        for (int i = 0; i < n; ++i) Put(four_ ? (i % 2 ? c & 15 : c >> 4) : c);
      } else if (c == 0) {
        x_ = 0;
        ++y_;
      } else if (c == 1) {
        return;
      } else if (c == 2) {
        if (pos_ + 2 > in_.size()) break;
        x_ += in_[pos_++];
        y_ += in_[pos_++];
        if (x_ > out_.width || y_ >= out_.rows) out_.complete = false;
      } else if (!Literal(c)) {
        break;
      }
    }
    // The stream ended without its end-of-picture mark: complete only if
    // every row was reached.
    if (y_ < out_.rows - 1 || (y_ == out_.rows - 1 && x_ < out_.width)) {
      out_.complete = false;
    }
  }

 private:
  bool Literal(int count) {
    std::size_t bytes = four_ ? (count + 1) / 2 : count;
    if (pos_ + bytes > in_.size()) return false;
    for (int i = 0; i < count; ++i) {
      std::uint8_t b = in_[pos_ + (four_ ? i / 2 : i)];
      Put(four_ ? (i % 2 ? b & 15 : b >> 4) : b);
    }
    pos_ += bytes + (bytes & 1);
    return true;
  }

  void Put(std::uint8_t index) {
    if (x_ < out_.width && y_ < out_.rows) {
      out_.dst[y_ * out_.stride + x_] = index;
    } else {
      out_.complete = false;
    }
    ++x_;
  }

  const std::vector<std::uint8_t>& in_;
  Target& out_;
  const bool four_;
  std::size_t pos_ = 0;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
};

}  // namespace

void CheckDecodable(const BitmapFile& bmp) {
  const int bits = bmp.biBitCount;
  if (bits > 8) {
    throw BitmapError("Not a palette picture: " + std::to_string(bits) +
                      " bits per pixel.");
  }
  const bool rle = (bmp.biCompression == kRle8 && bits == 8) ||
                   (bmp.biCompression == kRle4 && bits == 4);
  if (bmp.biCompression != kRgb && !rle) {
    throw BitmapError("Unsupported compression " +
                      std::to_string(bmp.biCompression) + " at " +
                      std::to_string(bits) + " bits per pixel.");
  }
  if (std::int64_t{bmp.biWidth} * bmp.Rows() > kMaxImageBytes) {
    throw BitmapError("Picture too large: " + std::to_string(bmp.biWidth) +
                      "x" + std::to_string(bmp.biHeight) + " pixels.");
  }
}

bool DecodeIndicesInto(const BitmapFile& bmp, std::uint8_t* row0, std::ptrdiff_t stride) {
  CheckDecodable(bmp);
  Target out{row0, stride, bmp.biWidth, bmp.Rows()};
  if (bmp.Compressed()) {
    RleDecoder(bmp, out).Run();
  } else {
    Unpack(bmp, out);
  }
  return out.complete;
}

IndexImage DecodeIndices(const BitmapFile& bmp) {
  CheckDecodable(bmp);
  IndexImage out;
  out.width = bmp.biWidth;
  out.rows = bmp.Rows();
  out.indices.assign(std::size_t(out.width) * out.rows, 0);
  out.complete = DecodeIndicesInto(bmp, out.indices.data(), out.width);
  return out;
}

}  // namespace bmptools
