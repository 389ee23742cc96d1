// The drawing commands: the mask pattern of later drawings, lines and
// boxes on the active page, and copies of a rectangle from one page to
// another. A drawing on a displayed page is repainted when the time moves
// on (display.cc); rectangles are passed on unchanged, even inverted.
#include "plmc/commands/rect_args.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

using plmc::Args;
using plmc::kColorIndex;
using plmc::kPage;
using plmc::ReadPoint;
using plmc::ReadRect;

// MaskPattern(mask), alias Mask: the 8-bit mask of the drawing and copying
// commands that follow. Stored as soon as it is read, so Mask(3, 4); sets 3
// and then reports the surplus argument.
void Compiler::_MaskPattern(Token* top) {
  Args a(*this, top);
  mask = a.Num(kColorIndex);
  a.End();
}

// Line(x1, y1, x2, y2, color): a line between the two points.
void Compiler::_Line(Token* top) {
  Args a(*this, top);
  plm::PRect r = ReadRect(a);
  int color = a.Num(kColorIndex);
  a.End();
  output->DrawLine(activepage, mask, r, color);
  if (IsDisplayPage(activepage)) Invalidate(r);
}

// BoxFill(x1, y1, x2, y2, color): a filled rectangle.
void Compiler::_BoxFill(Token* top) {
  Args a(*this, top);
  plm::PRect r = ReadRect(a);
  int color = a.Num(kColorIndex);
  a.End();
  output->DrawBoxFill(activepage, mask, r, color);
  if (IsDisplayPage(activepage)) Invalidate(r);
}

// Box(x1, y1, x2, y2, color): the outline of a rectangle, as four lines:
// top, right, left, bottom.
void Compiler::_Box(Token* top) {
  Args a(*this, top);
  plm::PRect r = ReadRect(a);
  int color = a.Num(kColorIndex);
  a.End();
  output->DrawLine(activepage, mask, {r.x1, r.y1, r.x2, r.y1}, color);
  output->DrawLine(activepage, mask, {r.x2, r.y1, r.x2, r.y2}, color);
  output->DrawLine(activepage, mask, {r.x1, r.y1, r.x1, r.y2}, color);
  output->DrawLine(activepage, mask, {r.x1, r.y2, r.x2, r.y2}, color);
  if (IsDisplayPage(activepage)) Invalidate(r);
}

// Move(x1, y1, x2, y2, xd, yd, vs, vd) and MoveTransparent (alias TMove):
// the rectangle of page vs copied to (xd, yd) of page vd; the transparent
// form skips the pixels of the source page's transparent colour.
void Compiler::MoveWith(Token* top, bool transparent) {
  Args a(*this, top);
  plm::PRect r = ReadRect(a);
  plm::PPoint p = ReadPoint(a);
  int vs = a.Num(kPage);
  int vd = a.Num(kPage);
  a.End();
  if (transparent) {
    output->MoveTransparent(vs, vd, mask, r, p);
  } else {
    output->Move(vs, vd, mask, r, p);
  }
  if (IsDisplayPage(vd)) Invalidate(plmc::Placed(r, p));
}

void Compiler::_Move(Token* top) { MoveWith(top, false); }

void Compiler::_MoveTransparent(Token* top) { MoveWith(top, true); }
