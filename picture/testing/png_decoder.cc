/*
 * Decodes a PNG with libpng's high-level reader and returns its size, colour type, palette, tRNS
 * alphas and pixel bytes in a DecodedPng. libpng reports errors through OnError. OnError copies
 * the message into a Failure and longjmps back to the setjmp in Decode, so Decode returns false
 * instead of the process stopping. DecodePng turns that failure into the error text and then
 * rereads the stored bit depth straight from the file's bytes.
 */
#include "picture/testing/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>

#include "common/unique_file.h"

namespace picture::testing {

namespace {

// The jump target set in Decode, and the text of the last libpng error, which DecodePng copies
// into DecodedPng::error.
struct Failure {
  std::jmp_buf jump;
  char message[200] = "";
};

// Copies libpng's message, cut to fit the 200-byte buffer, and then jumps to the setjmp in Decode;
// it never returns to libpng.
void OnError(png_structp png, png_const_charp message) {
  auto* f = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(f->message, sizeof f->message, "%s", message);
  std::longjmp(f->jump, 1);
}
// Warnings are dropped, so only errors end a decode.
void OnWarning(png_structp, png_const_charp) {}

// Decodes into `out`, whose vectors are only filled after libpng is done
// with its jumps.
bool Decode(std::FILE* file, DecodedPng& out, Failure& failure) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError,
                                           OnWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(failure.jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  // PNG_TRANSFORM_PACKING widens depths below 8 to one byte a pixel, so a row of 5 pixels at 1 bit
  // comes back as 5 bytes.
  png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colortype = png_get_color_type(png, info);
  png_colorp plte = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &plte, &entries) != 0) {
    for (int i = 0; i < entries; ++i) out.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
  }
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) != 0 && alpha != nullptr) {
    out.trns.assign(alpha, alpha + alphas);
  }
  png_bytepp rows = png_get_rows(png, info);
  std::size_t rowbytes = png_get_rowbytes(png, info);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    // Rows are appended top first, each rowbytes long.
    out.pixels.insert(out.pixels.end(), rows[y], rows[y] + rowbytes);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

DecodedPng DecodePng(const std::string& path) {
  DecodedPng out;
  files::UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    out.error = "cannot open " + path;
    return out;
  }
  Failure failure;
  if (!Decode(file.get(), out, failure)) out.error = failure.message;
  // Closes the file before it is opened again as a stream to read the depth byte.
  file.reset();
  // The depth as stored: 8 signature bytes, the IHDR length and type, width
  // and height come first. Decoding unpacked it to 8.
  std::ifstream raw(path, std::ios::binary);
  raw.seekg(24);
  out.bitdepth = raw.get();
  return out;
}

}  // namespace picture::testing
