#include "bmptools/bitmap_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/replacing_file.h"

namespace bmptools {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Reads up to `size` bytes from `offset`; returns how many were there.
std::size_t ReadAt(std::istream& in, std::uint64_t offset, std::uint8_t* out,
                   std::size_t size) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in) return 0;
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(in.gcount());
}

bool KnownBitCount(int bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 ||
         bits == 24 || bits == 32;
}

}  // namespace

BitmapFile::BitmapFile(std::istream& in, bool pixels) { Read(in, pixels); }

BitmapFile::BitmapFile(std::int32_t width, std::int32_t height,
                       std::int32_t bitcount) {
  if (!KnownBitCount(bitcount)) {
    throw BitmapError("Unsupported bit count: " + std::to_string(bitcount) + ".");
  }
  biWidth = width;
  biHeight = height;
  biBitCount = static_cast<std::uint16_t>(bitcount);
  CheckHeaders();
  Allocate(true);
  biClrUsed = static_cast<std::uint32_t>(colors);
}

void BitmapFile::Read(std::istream& in, bool pixels) {
  std::uint8_t h[kHeadersSize];
  in.read(reinterpret_cast<char*>(h), kHeadersSize);
  if (in.gcount() != kHeadersSize) {
    throw BitmapError("Not a BMP file: shorter than its headers.");
  }
  bfType = Get16(h);
  bfSize = Get32(h + 2);
  bfReserved1 = Get16(h + 6);
  bfReserved2 = Get16(h + 8);
  bfOffBits = Get32(h + 10);
  biSize = Get32(h + 14);
  biWidth = static_cast<std::int32_t>(Get32(h + 18));
  biHeight = static_cast<std::int32_t>(Get32(h + 22));
  biPlanes = Get16(h + 26);
  biBitCount = Get16(h + 28);
  biCompression = Get32(h + 30);
  biSizeImage = Get32(h + 34);
  biXPelsPerMeter = static_cast<std::int32_t>(Get32(h + 38));
  biYPelsPerMeter = static_cast<std::int32_t>(Get32(h + 42));
  biClrUsed = Get32(h + 46);
  biClrImportant = Get32(h + 50);
  if (bfType != 0x4D42) throw BitmapError("Not a BMP file: no \"BM\" signature.");
  if (biSize < kInfoHeaderSize) {
    throw BitmapError("Unsupported BMP info header of " +
                      std::to_string(biSize) + " bytes.");
  }
  CheckHeaders();
  Allocate(pixels);
  if (biCompression == kBitFields) {
    std::uint8_t m[12] = {};
    ReadAt(in, kHeadersSize, m, sizeof m);
    masks = {Get32(m), Get32(m + 4), Get32(m + 8)};
  }
  ReadPalette(in);
  if (pixels) ReadImage(in);
}

void BitmapFile::CheckHeaders() const {
  if (!KnownBitCount(biBitCount)) {
    throw BitmapError("Unsupported bit count: " + std::to_string(biBitCount) + ".");
  }
  if (biWidth <= 0) {
    throw BitmapError("Invalid width: " + std::to_string(biWidth) + ".");
  }
  if (biHeight == 0) throw BitmapError("Invalid height: 0.");
  std::int64_t rows = biHeight < 0 ? -std::int64_t{biHeight} : biHeight;
  // Stride and rows are each below 2^34, but their product may not fit.
  if (Stride() > kMaxImageBytes || rows > kMaxImageBytes / Stride()) {
    throw BitmapError("Picture too large: " + std::to_string(biWidth) + "x" +
                      std::to_string(biHeight) + " pixels.");
  }
}

// Sizes the colour table and, for an uncompressed picture whose pixels are
// wanted, the pixel array. A compressed stream is sized as it is read.
void BitmapFile::Allocate(bool pixels) {
  colors = biBitCount <= 8 ? 1 << biBitCount : 0;
  palette.assign(static_cast<std::size_t>(colors) * 4, 0);
  imagesize = static_cast<std::int32_t>(Stride() * Rows());
  image.clear();
  if (pixels && !Compressed()) image.assign(static_cast<std::size_t>(imagesize), 0);
}

// The colour table lies right after the info header, whatever its length.
// When `biClrUsed` names fewer entries than the depth allows, only those are
// read; the bytes after them belong to something else.
void BitmapFile::ReadPalette(std::istream& in) {
  if (colors == 0) return;
  std::uint32_t entries = static_cast<std::uint32_t>(colors);
  if (biClrUsed >= 1 && biClrUsed < entries) entries = biClrUsed;
  std::size_t got = ReadAt(in, std::uint64_t{kFileHeaderSize} + biSize, palette.data(),
                           entries * 4);
  palettecomplete = got == entries * 4;
}

void BitmapFile::ReadPixels(std::istream& in) {
  image.clear();
  if (!Compressed()) {
    // Only the bytes the file holds are kept, so that a header claiming a
    // large picture costs nothing for the bytes the file lacks. A stream
    // whose length is unknown (a pipe) gets room for the whole picture.
    in.clear();
    in.seekg(0, std::ios::end);
    const std::int64_t size = in ? static_cast<std::int64_t>(in.tellg()) : -1;
    const std::int64_t have =
        size < 0 ? imagesize : std::clamp<std::int64_t>(size - bfOffBits, 0, imagesize);
    image.assign(static_cast<std::size_t>(have), 0);
  }
  ReadImage(in);
}

void BitmapFile::ReadImage(std::istream& in) {
  if (!Compressed()) {
    std::size_t got = ReadAt(in, bfOffBits, image.data(), image.size());
    missingbytes = imagesize - static_cast<std::int64_t>(got);
    imagecomplete = missingbytes == 0;
    return;
  }
  // A compressed stream runs for `biSizeImage` bytes, or to the end of the
  // file when that is 0; it is read in pieces so that a size claimed by a
  // damaged header is never allocated before the bytes are there.
  std::uint64_t limit = biSizeImage != 0 ? biSizeImage : kMaxImageBytes;
  limit = std::min<std::uint64_t>(limit, kMaxImageBytes);
  in.clear();
  in.seekg(static_cast<std::streamoff>(bfOffBits));
  std::uint8_t chunk[65536];
  while (in && image.size() < limit) {
    std::size_t want = std::min<std::uint64_t>(sizeof chunk, limit - image.size());
    in.read(reinterpret_cast<char*>(chunk), static_cast<std::streamsize>(want));
    image.insert(image.end(), chunk, chunk + in.gcount());
  }
  imagesize = static_cast<std::int32_t>(image.size());
  imagecomplete = biSizeImage == 0 || image.size() == biSizeImage;
}

bool BitmapFile::Write(std::ostream& out) {
  bfType = 0x4D42;
  biSize = kInfoHeaderSize;
  bfOffBits = static_cast<std::uint32_t>(kHeadersSize + palette.size());
  bfSize = static_cast<std::uint32_t>(bfOffBits + image.size());
  std::uint8_t h[kHeadersSize];
  Put16(h, bfType);
  Put32(h + 2, bfSize);
  Put16(h + 6, bfReserved1);
  Put16(h + 8, bfReserved2);
  Put32(h + 10, bfOffBits);
  Put32(h + 14, biSize);
  Put32(h + 18, static_cast<std::uint32_t>(biWidth));
  Put32(h + 22, static_cast<std::uint32_t>(biHeight));
  Put16(h + 26, biPlanes);
  Put16(h + 28, biBitCount);
  Put32(h + 30, biCompression);
  Put32(h + 34, biSizeImage);
  Put32(h + 38, static_cast<std::uint32_t>(biXPelsPerMeter));
  Put32(h + 42, static_cast<std::uint32_t>(biYPelsPerMeter));
  Put32(h + 46, biClrUsed);
  Put32(h + 50, biClrImportant);
  out.write(reinterpret_cast<const char*>(h), kHeadersSize);
  out.write(reinterpret_cast<const char*>(palette.data()),
            static_cast<std::streamsize>(palette.size()));
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  out.flush();
  return static_cast<bool>(out);
}

void BitmapFile::Write(const std::string& name) try {
  files::ReplacingFile file(name);
  errno = 0;
  std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
  bool ok = out && Write(out);
  out.close();
  if (!ok || out.fail()) {
    int err = errno;
    throw BitmapError("Cannot write " + name +
                      (err != 0 ? ": " + std::string(std::strerror(err)) : "") +
                      ".");
  }
  file.Commit();
} catch (const files::ReplaceError& e) {
  throw BitmapError(e.what());
}

}  // namespace bmptools
