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

// A texture of the display's size, drawn at whole multiples of it.
void Window::Fit(int width, int height) {
  if (width == width_ && height == height_ && texture_) return;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (!texture_) Throw("cannot draw in the window");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_RenderSetLogicalSize(renderer_, width, height);
  if (width_ != 0 && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
    SDL_SetWindowSize(window_, width * scale_, height * scale_);
  width_ = width;
  height_ = height;
  pixels_.assign(size_t(width) * size_t(height), 0);
  version_ = ~uint64_t{0};
}

void Window::Draw(const view::Player& player) {
  const view::Screen& screen = player.presented();
  Fit(std::max(screen.width, 1), std::max(screen.height, 1));
  if (player.display_version() != version_ && screen.width > 0 && screen.height > 0) {
    version_ = player.display_version();
    uint32_t colors[256];
    for (size_t i = 0; i < 256; ++i) {
      const view::Rgb& c = player.colors()[i];
      colors[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = colors[screen.pixels[i]];
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width_ * 4);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::ToggleFullScreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace plm::play
