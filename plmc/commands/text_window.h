// The text window: where text lines and lyrics are drawn, the size of one
// character cell, the mask and page the text goes to, the cursor and the
// colours.
#pragma once

struct TextWindow {
  // The window, in pixels, both corners included.
  int left = 0;
  int top = 0;
  int right = 65535;
  int bottom = 65535;
  // One character cell: a line is `height` pixels high, a byte of text
  // `width` pixels wide.
  int height = 16;
  int width = 8;
  int mask = 255;
  int page = 0;  // the page the text goes on
  // The cursor, in pixels: the top-left corner of the next cell.
  int x = 0;
  int y = 0;
  int color = 0;
  int bcolor = 0;
};

// The text window of text lines at the start of a compilation: the whole
// 640 x 480 screen, no page chosen yet (-1: the first text output takes
// the private text screen), white text on black.
inline constexpr TextWindow kTextWindowAtStart = [] {
  TextWindow w;
  w.right = 639;
  w.bottom = 479;
  w.page = -1;
  w.color = 7;
  return w;
}();
