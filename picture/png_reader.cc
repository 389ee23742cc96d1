/*
 * Reads a PNG file into a PngPicture. A palette picture keeps its indices, unpacked to one byte
 * per pixel, together with its colour table and the first fully transparent index; every other
 * colour type is turned into 8-bit RGB. ReadPng opens the file and owns the picture and the row
 * pointers in its own frame. ReadStream drives libpng, whose errors longjmp back to its setjmp;
 * ReadPng then throws a PictureError carrying the message kept in PngFailure.
 */
#include "picture/png_reader.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "common/unique_file.h"
#include "picture/png_failure.h"

namespace picture {
namespace {

// Pictures wider or higher than this are refused before their rows are
// allocated.
constexpr png_uint_32 kMaxSide = 16384;

// Fills `pic` from `file`. Between setjmp and a longjmp out of libpng no
// object with a destructor comes to life here: the picture lives in the
// caller's frame.
bool ReadStream(std::FILE* file, PngPicture* pic, std::vector<png_bytep>* rows,
                PngFailure& failure) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError,
                                           OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A nonzero return means libpng failed later and jumped back here; both that path and a missing
  // info struct free the read struct.
  if (info == nullptr || setjmp(failure.jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  // A side above 16384 makes png_read_info fail through OnPngError before any row is allocated.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  pic->width = png_get_image_width(png, info);
  pic->height = png_get_image_height(png, info);
  pic->indexed = type == PNG_COLOR_TYPE_PALETTE;
  if (pic->indexed) {
    png_colorp plte = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &plte, &entries);
    for (int i = 0; i < entries; ++i)
      pic->palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    png_bytep trns = nullptr;
    int count = 0;
    if (png_get_tRNS(png, info, &trns, &count, nullptr)) {
      // Only the first index with alpha 0 is kept; partial alpha values are dropped.
      for (int i = 0; i < count && !pic->transparent; ++i)
        if (trns[i] == 0) pic->transparent = static_cast<std::uint8_t>(i);
    }
    png_set_packing(png);
  } else {
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  // Interlaced files are combined by libpng, so each row arrives complete.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Read after png_read_update_info, so it counts the transformed row: width bytes for indexed, 3
  // x width for RGB.
  const std::size_t rowbytes = png_get_rowbytes(png, info);
  pic->pixels.resize(rowbytes * pic->height);
  rows->resize(pic->height);
  // The pointers aim into pixels, which was sized beforehand and does not grow afterwards.
  for (std::uint32_t y = 0; y < pic->height; ++y) (*rows)[y] = &pic->pixels[y * rowbytes];
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PngPicture ReadPng(const std::string& name) {
  files::UniqueFile file(std::fopen(name.c_str(), "rb"));
  if (!file) throw PictureError("Cannot read " + name + ": " + std::strerror(errno) + ".");
  PngPicture pic;
  std::vector<png_bytep> rows;
  PngFailure failure;
  if (!ReadStream(file.get(), &pic, &rows, failure))
    throw PictureError("Cannot read " + name + ": " + failure.message + ".");
  return pic;
}

}  // namespace picture
