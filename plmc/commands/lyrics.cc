// Drawn text and lyrics: a text drawn at a pixel position of the active
// page, at once ("DrawText") or timed as a text line in the current text
// mode ("DrawLyrics"), and a lyric drawn in a run of colours
// ("DrawLyricsRainbow"). They use the active page and the compilation's
// mask, not the text window, and move no cursor.
#include <cstdint>
#include <cstdlib>

#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

using plmc::Args;
using plmc::kColorIndex;
using plmc::kCoord;
using plmc::kPositive;

// The lyric is laid out in a window of the whole 16-bit plane, so it stays
// on one line. It starts at `tm` and the time goes on from there with the
// steps of modes 2 and 3; the writer is left at that time, where the
// records of the following statements belong.
void Compiler::DrawLyrics(int page, int tm, int tx, int ty, int mk, int col,
                          const char* text, int at) {
  TextWindow t;
  t.page = page;
  t.mask = mk;
  t.color = col;
  t.bcolor = 0;
  t.x = tx;
  t.y = ty;
  output->SetTime(static_cast<unsigned long>(tm));
  time = tm;
  TextLyricsOut(text, t, at);
  output->SetTime(static_cast<unsigned long>(time));
}

// DrawText(x, y, tcolor, text): the text at once, background colour 0.
void Compiler::_DrawText(Token* top) {
  Args a(*this, top);
  int x = a.Num(kCoord);
  int y = a.Num(kCoord);
  int tcolor = a.Num(kColorIndex);
  const char* text = a.Str();
  a.End();
  DrawTextA(activepage, x, y, mask, tcolor, 0, text);
}

// DrawLyrics(tx, ty, tcolor, text): the text timed as a text line from
// the statement time.
void Compiler::_DrawLyrics(Token* top) {
  Args a(*this, top);
  int tx = a.Num(kCoord);
  int ty = a.Num(kCoord);
  int tcolor = a.Num(kColorIndex);
  int at = a.Where();
  const char* text = a.Str();
  a.End();
  DrawLyrics(activepage, time, tx, ty, mask, tcolor, text, at);
}

// DrawLyricsRainbow(tx, ty, tcolor, tc2, step, text): the lyric drawn once
// in each colour from tcolor to tc2 (empty: tcolor alone), the drawings
// spread evenly over `step` ticks (empty: 12) from the statement time. A
// spread that would pass the greatest tick of the file is refused before
// anything is drawn.
void Compiler::_DrawLyricsRainbow(Token* top) {
  Args a(*this, top);
  int tx = a.Num(kCoord);
  int ty = a.Num(kCoord);
  int tcolor = a.Num(kColorIndex);
  int tc2 = a.Num(kColorIndex, tcolor);
  int stepat = a.Where();
  int step = a.Num(kPositive, 12);
  int at = a.Where();
  const char* text = a.Str();
  a.End();
  const int64_t tm = time;
  const int k = std::abs(tc2 - tcolor) + 1;
  CheckedTime(tm + int64_t{step} * (k - 1) / k, stepat);
  for (int j = 0; j < k; ++j) {
    int color = tcolor < tc2 ? tcolor + j : tcolor - j;
    int tick = static_cast<int>(tm + int64_t{step} * j / k);
    DrawLyrics(activepage, tick, tx, ty, mask, color, text, at);
  }
}
