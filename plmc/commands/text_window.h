// The text window: where text lines and lyrics are drawn, the size of one
// character cell, the mask and page the text goes to, the cursor and the
// colours.
#pragma once

struct TextWindow {
  // The window, in pixels, both corners included.
  int left = 0;
  int top = 0;
  int right = 639;
  int bottom = 479;
  // One character cell.
  int width = 8;
  int height = 16;
  int mask = 255;
  int page = -1;  // -1: the text is not drawn on a page of its own yet
  // The cursor, in cells from the window's top-left corner.
  int x = 0;
  int y = 0;
  int color = 7;
  int bcolor = 0;
};
