/*
 * Writes an animated GIF through giflib. The constructor opens the file and writes the screen
 * descriptor and a looping extension; each Add writes a graphics control block, a local 256-colour
 * table and the rectangle that differs from the frame before; Close finishes the file. canvas_
 * keeps the last frame added for Changed to compare with, and DISPOSE_DO_NOT leaves earlier pixels
 * showing outside each rectangle.
 */
#include "tools/plmview/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>

#include "picture/png_picture.h"

namespace plm::view {
namespace {

struct Box {
  int x0, y0, x1, y1;  // x1, y1 past the end
};

// The rectangle of the pixels that differ; the whole frame when the
// colours differ.
Box Changed(const Frame& before, const Frame& after) {
  Box all{0, 0, after.width, after.height};
  if (before.colors != after.colors || before.indices.size() != after.indices.size()) return all;
  // The box starts inverted, past every pixel, so the first difference sets all four edges.
  Box b{after.width, after.height, 0, 0};
  for (int y = 0; y < after.height; ++y) {
    const size_t row = size_t(y) * size_t(after.width);
    for (int x = 0; x < after.width; ++x) {
      if (before.indices[row + size_t(x)] == after.indices[row + size_t(x)]) continue;
      b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
    }
  }
  // x1 stays 0 only when no pixel differs. A GIF image needs at least one pixel, and rewriting
  // pixel 0, 0 with its own index changes nothing shown.
  if (b.x1 == 0) return {0, 0, 1, 1};  // nothing changed: one pixel keeps the frame
  return b;
}

}  // namespace

GifWriter::GifWriter(const std::string& name, int width, int height) : name_(name) {
  // Opened here rather than by giflib, which creates the file readable by
  // its owner alone: a new file gets the usual mode, 0666 less the umask.
  int error = E_GIF_ERR_OPEN_FAILED;
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    gif_ = EGifOpenFileHandle(fd, &error);
    if (!gif_) close(fd);
  }
  if (!gif_)
    throw picture::PictureError("Cannot write " + name + ": " + GifErrorString(error) + ".");
  EGifSetGifVersion(gif_, true);
  // No global colour table is written: every frame brings its own.
  Check(EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr));
  // The NETSCAPE2.0 application extension: loop for ever.
  static const GifByteType kLoop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
  Check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"));
  Check(EGifPutExtensionBlock(gif_, 3, kLoop));
  Check(EGifPutExtensionTrailer(gif_));
}

GifWriter::~GifWriter() {
  if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifWriter::Check(int status) {
  if (status == GIF_OK) return;
  const char* why = GifErrorString(gif_ ? gif_->Error : 0);
  throw picture::PictureError("Cannot write " + name_ + ": " + (why ? why : "giflib failed") +
                                 ".");
}

void GifWriter::Add(const Frame& frame, int centiseconds) {
  const Box b = first_ ? Box{0, 0, frame.width, frame.height} : Changed(canvas_, frame);
  first_ = false;
  // GIF delays are 16-bit, hence the clamp to 0 to 65535 centiseconds.
  GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, std::clamp(centiseconds, 0, 65535),
                           NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  EGifGCBToExtension(&gcb, extension);
  Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension));
  GifColorType colors[256];
  for (size_t i = 0; i < 256; ++i)
    colors[i] = {frame.colors[i][0], frame.colors[i][1], frame.colors[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, colors);
  if (!map) throw picture::PictureError("Cannot write " + name_ + ": out of memory.");
  // The map is freed before the status is checked, so a failed descriptor does not leak it.
  const int put = EGifPutImageDesc(gif_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, false, map);
  GifFreeMapObject(map);
  Check(put);
  for (int y = b.y0; y < b.y1; ++y) {
    GifPixelType* row = const_cast<GifPixelType*>(
        &frame.indices[size_t(y) * size_t(frame.width) + size_t(b.x0)]);
    Check(EGifPutLine(gif_, row, b.x1 - b.x0));
  }
  canvas_ = frame;
}

// gif_ is cleared first, so the destructor does not close the handle a second time, even when
// closing fails.
void GifWriter::Close() {
  int error = 0;
  GifFileType* gif = gif_;
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) != GIF_OK)
    throw picture::PictureError("Cannot write " + name_ + ": " + GifErrorString(error) + ".");
}

}  // namespace plm::view
