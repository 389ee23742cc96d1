// The text window commands: the window, cursor, colours, mask, page and
// mode of text lines, clearing text and the text pattern.
//
// Positions are cells of the screen's grid (columns 0 to 79, rows 0 to 29);
// the text window `tw` keeps them in pixels. Each value is stored as soon
// as it is read, so an argument that fails leaves the ones before it set.
#include "plm/format/plm_format.h"
#include "plmc/commands/text_cells.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

using plmc::Args;
using plmc::ColumnsFrom;
using plmc::kColorIndex;
using plmc::kColumn;
using plmc::kCoord;
using plmc::kPage;
using plmc::kRow;
using plmc::PixelPoint;
using plmc::PixelRect;
using plmc::RowsFrom;

namespace {

constexpr plmc::Range kTextMode{0, 3};

// The pattern strip holds 40 tiles of 16 x 16 pixels side by side.
constexpr int kPatternTiles = 40;
constexpr int kTile = 16;

}  // namespace

// TextWindow(x1, y1, x2, y2): the window from cell (x1, y1) to cell
// (x2, y2), both included; empty places give the grid's edges. The cursor
// stays where it is.
void Compiler::_TextWindow(Token* top) {
  Args a(*this, top);
  int x1 = a.Num(kColumn, 0);
  tw.left = x1 * tw.width;
  int y1 = a.Num(kRow, 0);
  tw.top = y1 * tw.height;
  tw.right = a.Num(ColumnsFrom(x1), 79) * tw.width + tw.width - 1;
  tw.bottom = a.Num(RowsFrom(y1), 29) * tw.height + tw.height - 1;
  a.End();
}

// TextLocate(x, y, color?, bcolor?): the cursor to column x, row y of the
// screen (not of the window); an empty place keeps the cursor's column or
// row. Colours left off or empty stay as they are.
void Compiler::_TextLocate(Token* top) {
  Args a(*this, top);
  tw.x = a.Num(kColumn, tw.x / tw.width) * tw.width;
  tw.y = a.Num(kRow, tw.y / tw.height) * tw.height;
  tw.color = a.Opt(kColorIndex, tw.color);
  tw.bcolor = a.Opt(kColorIndex, tw.bcolor);
  a.End();
}

// TextColor(color, bcolor?): text and background colour; empty keeps one.
void Compiler::_TextColor(Token* top) {
  Args a(*this, top);
  tw.color = a.Num(kColorIndex, tw.color);
  tw.bcolor = a.Opt(kColorIndex, tw.bcolor);
  a.End();
}

// TextMask(mask): the mask of the text's records.
void Compiler::_TextMask(Token* top) {
  Args a(*this, top);
  tw.mask = a.Num(kColorIndex);
  a.End();
}

// TextPage(page): the page text lines go on. Empty keeps the page, which
// is an error while none is chosen. Leaving the private text screen frees
// it.
void Compiler::_TextPage(Token* top) {
  Args a(*this, top);
  int previous = tw.page;
  tw.page = a.Num(kPage, previous);  // -1 (none chosen): empty is missing
  a.End();
  if (tw.page != previous && previous == plm::kTextScreen) {
    output->FreeScreen(plm::kTextScreen);
  }
}

// TextMode(mode): 0 to 3, how text lines are timed.
void Compiler::_TextMode(Token* top) {
  Args a(*this, top);
  ton = a.Num(kTextMode);
  a.End();
}

// TextHome(): the cursor to the window's top-left cell.
void Compiler::_TextHome(Token* top) {
  Args(*this, top).End();
  tw.x = tw.left;
  tw.y = tw.top;
}

// TextClear(x1?, y1?, x2?, y2?): fills the cells from (x1, y1) to
// (x2, y2), the whole grid without arguments, with the background colour
// on the text page as it stands: before the first text output that is -1,
// the display screen.
void Compiler::_TextClear(Token* top) {
  Args a(*this, top);
  int x1 = 0, y1 = 0, x2 = 79, y2 = 29;
  if (a.More()) {
    x1 = a.Num(kColumn, 0);
    y1 = a.Num(kRow, 0);
    x2 = a.Num(ColumnsFrom(x1), 79);
    y2 = a.Num(RowsFrom(y1), 29);
  }
  a.End();
  const plm::PRect r = PixelRect(x1 * 8, y1 * 16, x2 * 8 + 7, y2 * 16 + 15);
  output->DrawBoxFill(tw.page, tw.mask, r, tw.bcolor);
  if (IsDisplayPage(tw.page)) Invalidate(r);
}

// TextPattern(pat, x, y): from now on text is drawn with the 16 x 16 tile
// at (x, y) of page pat, laid 40 times into the pattern strip.
void Compiler::_TextPattern(Token* top) {
  Args a(*this, top);
  pat = a.Num(kPage);
  int x = a.Num(kCoord);
  int y = a.Num(kCoord);
  a.End();
  const plm::PRect tile = PixelRect(x, y, x + kTile - 1, y + kTile - 1);
  for (int i = 0; i < kPatternTiles; ++i) {
    output->Move(pat, plm::kPatternScreen, 255, tile, PixelPoint(i * kTile, 0));
  }
}

// TextPatternOFF(): text is drawn in its colours again.
void Compiler::_TextPatternOFF(Token* top) {
  Args(*this, top).End();
  pat = -1;
}
