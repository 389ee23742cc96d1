#include "tools/plmplay/window.h"

#include <algorithm>
#include <stdexcept>

namespace plm::play {
namespace {

[[noreturn]] void Throw(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

}  // namespace

Window::Window(const std::string& title, int scale) : scale_(scale) {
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
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) Throw("cannot draw in the window");
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
}

Window::~Window() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A texture of the display's size times the window's scale, drawn at whole
// multiples of that (1 in the window, more in a large full screen).
void Window::Fit(int width, int height) {
  if (width == width_ && height == height_ && texture_) return;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width * scale_, height * scale_);
  if (!texture_) Throw("cannot draw in the window");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_RenderSetLogicalSize(renderer_, width * scale_, height * scale_);
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
    SDL_SetWindowSize(window_, width * scale_, height * scale_);
  width_ = width;
  height_ = height;
  pixels_.assign(size_t(width) * size_t(height) * size_t(scale_) * size_t(scale_), 0);
  whole_ = true;
}

void Window::Draw(const view::Player& player) {
  const view::Screen& screen = player.presented();
  Fit(std::max(screen.width, 1), std::max(screen.height, 1));
  if ((player.display_version() != version_ || whole_) && screen.width > 0 &&
      screen.height > 0) {
    version_ = player.display_version();
    const bool all =
        whole_ || player.colors() != colors_ || indices_.size() != screen.pixels.size();
    whole_ = false;
    colors_ = player.colors();
    uint32_t colors[256];
    for (size_t i = 0; i < 256; ++i) {
      const view::Rgb& c = colors_[i];
      colors[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    const size_t w = size_t(width_), s = size_t(scale_), line = w * s;
    // Each run of rows that changed is converted and sent in one update:
    // an update costs more for its call than for its rows, and more for
    // rows that did not change.
    int run = -1;  // the first row of the run being gathered
    for (int y = 0; y <= height_; ++y) {
      const uint8_t* row = y < height_ ? &screen.pixels[size_t(y) * w] : nullptr;
      const bool changed =
          row && (all || !std::equal(row, row + w, &indices_[size_t(y) * w]));
      if (changed) {
        if (run < 0) run = y;
        uint32_t* out = &pixels_[size_t(y) * s * line];
        for (size_t x = 0; x < w; ++x) std::fill_n(out + x * s, s, colors[row[x]]);
        for (size_t copy = 1; copy < s; ++copy) std::copy_n(out, line, out + copy * line);
      } else if (run >= 0) {
        const SDL_Rect rect{0, run * scale_, width_ * scale_, (y - run) * scale_};
        SDL_UpdateTexture(texture_, &rect, &pixels_[size_t(run) * s * line], int(line * 4));
        run = -1;
      }
    }
    indices_ = screen.pixels;
  }
  // Black bars where the window is larger than the picture.
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  if (out_w != width_ * scale_ || out_h != height_ * scale_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::ToggleFullScreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace plm::play
