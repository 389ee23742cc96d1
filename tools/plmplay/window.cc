#include "tools/plmplay/window.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace plm::play {
namespace {

[[noreturn]] void Throw(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

}  // namespace

Window::Window(const std::string& title, int scale) : scale_(scale) {
  // The window's pixels in memory (shared memory under X11), not an OpenGL
  // texture: drawing a frame costs a copy of its changed rows, and opening
  // the window does not load and probe an OpenGL driver.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Throw("cannot open a window");
  if (scale_ == 0) {
    SDL_Rect usable{};
    scale_ = SDL_GetDisplayUsableBounds(0, &usable) == 0
                 ? std::max(1, std::min(usable.w / view::kDefaultWidth,
                                        usable.h / view::kDefaultHeight))
                 : 1;
  }
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             view::kDefaultWidth * scale_, view::kDefaultHeight * scale_,
                             SDL_WINDOW_RESIZABLE);
  if (!window_) Throw("cannot open a window");
}

Window::~Window() {
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Fit(int width, int height) {
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
      SDL_SetWindowSize(window_, width * scale_, height * scale_);
    whole_ = true;
  }
  // SDL makes a new surface when the window's size changed.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) Throw("cannot draw in the window");
  if (surface == surface_ && !whole_) return;
  surface_ = surface;
  whole_ = true;
  factor_ = std::max(1, std::min(surface->w / width_, surface->h / height_));
  left_ = (surface->w - width_ * factor_) / 2;
  top_ = (surface->h - height_ * factor_) / 2;
  direct_ = surface->format->BytesPerPixel == 4;
  line_.assign(size_t(width_) * size_t(factor_), 0);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
}

void Window::DrawRow(int y, const uint8_t* row) {
  const size_t f = size_t(factor_);
  for (size_t x = 0; x < size_t(width_); ++x) std::fill_n(&line_[x * f], f, table_[row[x]]);
  // The part of the row inside the surface (all of it unless the window is
  // smaller than the display).
  const int from = std::max(0, -left_);
  const int to = std::min(int(line_.size()), surface_->w - left_);
  if (from >= to) return;
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  const int bytes = surface_->format->BytesPerPixel;
  for (int copy = 0; copy < factor_; ++copy) {
    const int line = top_ + y * factor_ + copy;
    if (line < 0 || line >= surface_->h) continue;
    uint8_t* out = pixels + size_t(line) * size_t(surface_->pitch) + size_t(left_ + from) * bytes;
    if (direct_) {
      std::memcpy(out, &line_[size_t(from)], size_t(to - from) * 4);
    } else {
      SDL_ConvertPixels(to - from, 1, SDL_PIXELFORMAT_ARGB8888, &line_[size_t(from)],
                        (to - from) * 4, surface_->format->format, out, surface_->pitch);
    }
  }
}

void Window::Draw(const view::Player& player) {
  const view::Screen& screen = player.presented();
  Fit(std::max(screen.width, 1), std::max(screen.height, 1));
  if (screen.width <= 0 || screen.height <= 0) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  const bool all = whole_ || player.colors() != colors_ || indices_.size() != screen.pixels.size();
  if (!all && player.display_version() == version_) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (all) {
    colors_ = player.colors();
    for (size_t i = 0; i < 256; ++i) {
      const view::Rgb& c = colors_[i];
      table_[i] = direct_ ? SDL_MapRGB(surface_->format, c[0], c[1], c[2])
                          : 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
  }
  version_ = player.display_version();
  whole_ = false;
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) Throw("cannot draw in the window");
  // Each run of rows that changed is one rectangle sent to the screen.
  const size_t w = size_t(width_);
  std::vector<SDL_Rect> rects;
  int run = -1;  // the first row of the run being gathered
  for (int y = 0; y <= height_; ++y) {
    const uint8_t* row = y < height_ ? &screen.pixels[size_t(y) * w] : nullptr;
    const bool changed = row && (all || !std::equal(row, row + w, &indices_[size_t(y) * w]));
    if (changed) {
      if (run < 0) run = y;
      DrawRow(y, row);
    } else if (run >= 0) {
      rects.push_back({left_, top_ + run * factor_, width_ * factor_, (y - run) * factor_});
      run = -1;
    }
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  indices_ = screen.pixels;
  if (all) {
    SDL_UpdateWindowSurface(window_);  // the bars too
    return;
  }
  // Within the surface: SDL refuses rectangles that reach outside it.
  const SDL_Rect inside{0, 0, surface_->w, surface_->h};
  std::vector<SDL_Rect> clipped;
  for (const SDL_Rect& r : rects) {
    SDL_Rect c{};
    if (SDL_IntersectRect(&r, &inside, &c)) clipped.push_back(c);
  }
  // Sent even when no row changed: no rectangle costs nothing, and every
  // frame presented is one update of the window (SDL's offscreen driver
  // can save each update for the tests).
  SDL_UpdateWindowSurfaceRects(window_, clipped.data(), int(clipped.size()));
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::ToggleFullScreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  whole_ = true;
}

}  // namespace plm::play
