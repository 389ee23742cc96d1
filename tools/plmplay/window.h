// The window the show is drawn in: the display of plmview's player, each
// pixel an integer number of pixels wide and high (nearest, no blur), with
// black bars around it when the window's shape differs (full screen).
//
// The picture is drawn by the processor straight into the window's own
// pixels (its surface), not through OpenGL: a frame converts only the rows
// of palette indices that changed, through a table of the 256 colours in
// the window's pixel format, and sends only those rows to the screen.
#pragma once

#include <SDL.h>

#include <array>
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

  // Shows the player's display: the largest whole multiple of its size
  // that fits the window (the window's scale unless it was resized or made
  // full screen), centred, black around it.
  void Draw(const view::Player& player);
  // The window was uncovered, resized or changed: the next Draw draws it
  // all again.
  void Refresh() { whole_ = true; }
  void SetTitle(const std::string& title);
  void ToggleFullScreen();
  int scale() const { return scale_; }

 private:
  // The display `width` by `height`: the window's size follows in a
  // window; the picture is placed in the window's surface.
  void Fit(int width, int height);
  // Draws display row `y` (`row`, width_ indices) at its place in the
  // surface.
  void DrawRow(int y, const uint8_t* row);

  SDL_Window* window_ = nullptr;
  int scale_;
  int width_ = 0;   // of the display
  int height_ = 0;
  uint64_t version_ = ~uint64_t{0};
  bool whole_ = true;             // every row to draw and send
  std::vector<uint8_t> indices_;  // of the last frame drawn
  view::Colors colors_{};         // and its colours
  // Where the picture lies in the window's surface.
  SDL_Surface* surface_ = nullptr;  // the window's, owned by SDL
  int factor_ = 1;
  int left_ = 0;
  int top_ = 0;
  bool direct_ = true;               // 4 bytes a pixel: the table is in its format
  std::array<uint32_t, 256> table_{};  // a colour index's pixel
  std::vector<uint32_t> line_;         // a row widened by factor_
};

}  // namespace plm::play
