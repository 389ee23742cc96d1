// Writing an animated GIF (giflib) from frames of indices and colours:
// each frame carries its own colour table (the shown palette, so no
// colour is ever approximated), and only the rectangle that changed since
// the frame before is stored when the colours stayed the same. The
// animation loops.
#pragma once

#include <string>

#include "tools/plmview/frame.h"

struct GifFileType;

namespace plm::view {

class GifWriter {
 public:
  // Throws picture::PictureError when the file cannot be created.
  GifWriter(const std::string& name, int width, int height);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Adds `frame` (of the size given at construction), shown for
  // `centiseconds`. Throws picture::PictureError on a write failure.
  void Add(const Frame& frame, int centiseconds);
  // Completes the file. Throws picture::PictureError.
  void Close();

 private:
  void Check(int status);

  std::string name_;
  GifFileType* gif_ = nullptr;
  Frame canvas_;
  bool first_ = true;
};

}  // namespace plm::view
