#include "picture/png_picture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "common/replacing_file.h"
#include "common/unique_file.h"
#include "picture/png_failure.h"

namespace picture {

namespace {

// Pictures of more pixels than this are deflated with run-length matching
// only (16 Mi: 4096 x 4096; a show's pictures are far smaller).
constexpr std::uint64_t kFastDeflatePixels = std::uint64_t{1} << 24;

// Everything the libpng calls need, prepared beforehand: between setjmp and
// a longjmp out of libpng no object with a destructor may come to life.
struct PngPlan {
  const PngPicture* picture;
  int depth;
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  std::size_t rowbytes;  // rows are written one at a time, from the pixels
};

bool WriteStream(std::FILE* file, const PngPlan& plan, PngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure,
                                            OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(failure.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const PngPicture& pic = *plan.picture;
  png_init_io(png, file);
  png_set_IHDR(png, info, pic.width, pic.height, plan.depth,
               pic.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (pic.indexed) {
    png_set_PLTE(png, info, plan.plte.data(), static_cast<int>(plan.plte.size()));
    if (!plan.trns.empty()) {
      png_set_tRNS(png, info, plan.trns.data(), static_cast<int>(plan.trns.size()),
                   nullptr);
    }
  }
  // Deflate's default search costs seconds on a picture of hundreds of
  // millions of pixels; run-length matching is several times faster and
  // does well on what such a picture holds in a small file: runs.
  if (std::uint64_t{pic.width} * pic.height > kFastDeflatePixels) {
    png_set_compression_strategy(png, Z_RLE);
  }
  png_write_info(png, info);
  if (plan.depth < 8) png_set_packing(png);
  png_bytep row = const_cast<png_bytep>(pic.pixels.data());
  for (std::uint32_t y = 0; y < pic.height; ++y, row += plan.rowbytes) png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

int DepthFor(std::size_t entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

// The highest index of a picture, 0 for none. Blocks of a fixed length
// let the compiler compare many bytes at once: this runs over every pixel
// of pictures of hundreds of millions.
std::uint8_t HighestIndex(const std::vector<std::uint8_t>& pixels) {
  constexpr std::size_t kBlock = 64;
  std::uint8_t top = 0;
  std::size_t i = 0;
  for (; i + kBlock <= pixels.size(); i += kBlock) {
    std::uint8_t block = 0;
    for (std::size_t j = 0; j < kBlock; ++j) block = std::max(block, pixels[i + j]);
    top = std::max(top, block);
  }
  for (; i < pixels.size(); ++i) top = std::max(top, pixels[i]);
  return top;
}

PngPlan Plan(PngPicture& pic) {
  if (pic.width == 0 || pic.height == 0) throw PictureError("Empty picture.");
  if (pic.width > kMaxPngSide || pic.height > kMaxPngSide) {
    throw PictureError("Picture too large for PNG.");
  }
  PngPlan plan;
  plan.picture = &pic;
  plan.depth = 8;
  if (pic.indexed) {
    std::size_t needed = pic.palette.size();
    // A full colour table holds every index; a shorter one is checked
    // against the highest index of the picture.
    if (needed < 256) needed = std::max<std::size_t>(needed, HighestIndex(pic.pixels) + 1u);
    if (pic.transparent) needed = std::max<std::size_t>(needed, *pic.transparent + 1u);
    pic.palette.resize(std::max<std::size_t>(needed, 1), Rgb{0, 0, 0});
    for (const Rgb& c : pic.palette) plan.plte.push_back({c[0], c[1], c[2]});
    if (pic.transparent) {
      plan.trns.assign(*pic.transparent + 1u, 255);
      plan.trns[*pic.transparent] = 0;
    }
    plan.depth = DepthFor(pic.palette.size());
  }
  plan.rowbytes = std::size_t{pic.width} * (pic.indexed ? 1 : 3);
  return plan;
}

}  // namespace

void WritePng(const std::string& name, PngPicture picture) {
  PngPlan plan = Plan(picture);
  try {
    files::ReplacingFile target(name);
    files::UniqueFile file(std::fopen(target.path().c_str(), "wb"));
    if (!file) throw PictureError("Cannot write " + name + ": " + std::strerror(errno) + ".");
    PngFailure failure;
    bool written = WriteStream(file.get(), plan, failure);
    errno = 0;
    bool closed = std::fclose(file.release()) == 0;
    if (!written) throw PictureError("Cannot write " + name + ": " + failure.message + ".");
    if (!closed) throw PictureError("Cannot write " + name + ": " + std::strerror(errno) + ".");
    target.Commit();
  } catch (const files::ReplaceError& e) {
    throw PictureError(e.what());
  }
}

std::string PngName(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return name + ".png";
  return name.substr(0, dot) + ".png";
}

}  // namespace picture
