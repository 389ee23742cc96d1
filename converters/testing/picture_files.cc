/*
 * Writes GIF fixtures through giflib's encoder: a screen descriptor with the global colour table,
 * an optional graphic control extension carrying a transparent index, then one image with the
 * local table whose rows go out in interlace pass order when asked.
 */
#include "converters/testing/picture_files.h"

#include <gif_lib.h>

namespace converters::testing {

namespace {

ColorMapObject* MakeMap(const std::vector<picture::Rgb>& colours) {
  // An empty table becomes nullptr, so that descriptor is written without a colour table.
  if (colours.empty()) return nullptr;
  std::vector<GifColorType> c;
  for (const picture::Rgb& rgb : colours) c.push_back({rgb[0], rgb[1], rgb[2]});
  return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}

}  // namespace

bool WriteGif(const std::string& path, const GifLayout& layout) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  EGifSetGifVersion(gif, layout.gif89);
  ColorMapObject* global = MakeMap(layout.global);
  ColorMapObject* local = MakeMap(layout.local);
  bool ok = EGifPutScreenDesc(gif, layout.width, layout.height, 8, 0, global) != GIF_ERROR;
  if (ok && layout.transparent) {
    // Flags byte 0x01 sets the transparency bit; the delay bytes stay zero and the last byte is
    // the index.
    GifByteType gce[4] = {0x01, 0, 0, static_cast<GifByteType>(*layout.transparent)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, layout.width, layout.height, layout.interlace,
                              local) != GIF_ERROR;
  std::vector<int> order;
  if (layout.interlace) {
    // Four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1; a
    // height of 5 gives 0, 4, 2, 1, 3.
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
  // The file is closed even after a failed write, and a close error also makes the result false.
  ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return ok;
}

}  // namespace converters::testing
