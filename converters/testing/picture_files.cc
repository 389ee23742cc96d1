#include "converters/testing/picture_files.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>

namespace converters::testing {

namespace {

struct Failure {
  std::jmp_buf jump;
  char message[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* f = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(f->message, sizeof f->message, "%s", message);
  std::longjmp(f->jump, 1);
}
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
    out.pixels.insert(out.pixels.end(), rows[y], rows[y] + rowbytes);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

ColorMapObject* MakeMap(const std::vector<Rgb>& colours) {
  if (colours.empty()) return nullptr;
  std::vector<GifColorType> c;
  for (const Rgb& rgb : colours) c.push_back({rgb[0], rgb[1], rgb[2]});
  return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}

}  // namespace

DecodedPng ReadPng(const std::string& path) {
  DecodedPng out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    out.error = "cannot open " + path;
    return out;
  }
  Failure failure;
  if (!Decode(file, out, failure)) out.error = failure.message;
  std::fclose(file);
  // The depth as stored: 8 signature bytes, the IHDR length and type, width
  // and height come first. Decoding unpacked it to 8.
  std::ifstream raw(path, std::ios::binary);
  raw.seekg(24);
  out.bitdepth = raw.get();
  return out;
}

bool WriteGif(const std::string& path, const GifLayout& layout) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  EGifSetGifVersion(gif, layout.gif89);
  ColorMapObject* global = MakeMap(layout.global);
  ColorMapObject* local = MakeMap(layout.local);
  bool ok = EGifPutScreenDesc(gif, layout.width, layout.height, 8, 0, global) != GIF_ERROR;
  if (ok && layout.transparent) {
    GifByteType gce[4] = {0x01, 0, 0, static_cast<GifByteType>(*layout.transparent)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, layout.width, layout.height, layout.interlace,
                              local) != GIF_ERROR;
  std::vector<int> order;
  if (layout.interlace) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = start[pass]; y < layout.height; y += step[pass]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < layout.height; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> row(layout.width);
  for (int y : order) {
    if (!ok) break;
    for (int x = 0; x < layout.width; ++x) row[x] = layout.pixels[y * layout.width + x];
    ok = EGifPutLine(gif, row.data(), layout.width) != GIF_ERROR;
  }
  ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return ok;
}

}  // namespace converters::testing
