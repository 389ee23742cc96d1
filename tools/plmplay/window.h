// The window the show is drawn in: the display of plmview's player, each
// pixel an integer number of pixels wide and high (nearest, no blur), with
// black bars around it when the window's shape differs (full screen).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/plmview/player.h"

namespace plm::play {

class Window {
 public:
  // `scale` 0: the largest whole factor at which the default display fits
  // the screen. Throws std::runtime_error with SDL's reason.
  Window(const std::string& title, int scale);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the player's display. The picture is kept at the window's scale
  // in a texture that is only copied to the window: only the rows that
  // changed since the last frame are converted again (all when the colours
  // changed).
  void Draw(const view::Player& player);
  void SetTitle(const std::string& title);
  void ToggleFullScreen();
  int scale() const { return scale_; }

 private:
  void Fit(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_;
  int width_ = 0;
  int height_ = 0;
  uint64_t version_ = ~uint64_t{0};
  bool whole_ = true;              // every row to convert, as after Fit
  std::vector<uint8_t> indices_;   // of the last frame converted
  view::Colors colors_{};          // and its colours
  std::vector<uint32_t> pixels_;   // of the texture
};

}  // namespace plm::play
