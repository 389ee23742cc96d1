// The picture commands: load a picture file into a page, or draw a part of
// one onto the active page. Pictures are referred to by PNG names; BMP and
// GIF files are converted first (ConvertPicture).
#include <cstdint>

#include "plm/format/plm_format.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

using plmc::Args;
using plmc::kCoord;
using plmc::kPage;
using plmc::kPalette;

std::string Compiler::PictureName(const char* fname, int at) {
  std::string name = ConvertPicture(fname, at);
  if (name.empty()) Raise("対応していないフォーマットです。", -1);
  return name;
}

// LoadPicture(number, pal, fname): a new page holding the picture, whose
// colours go into palette pal.
void Compiler::_LoadPicture(Token* top) {
  Args a(*this, top);
  int number = a.Num(kPage);
  int pal = a.Num(kPalette);
  const int at = a.Where();
  const char* fname = a.Str();
  a.End();
  output->AllocateScreenWithLoad(number, pal, PictureName(fname, at).c_str());
}

// DrawPicture(fname, gx1, gy1, gx2, gy2, xx, yy, pal?) and its transparent
// form: the rectangle (gx1, gy1)-(gx2, gy2) of the picture, copied to (xx,
// yy) of the active page through a screen that holds the picture for this
// command only. Without pal the picture's colours go into no palette.
void Compiler::DrawPictureWith(Token* top, bool transparent) {
  Args a(*this, top);
  const int at = a.Where();
  const char* fname = a.Str();
  plm::PRect r;
  r.x1 = static_cast<uint16_t>(a.Num(kCoord));
  r.y1 = static_cast<uint16_t>(a.Num(kCoord));
  r.x2 = static_cast<uint16_t>(a.Num(kCoord));
  r.y2 = static_cast<uint16_t>(a.Num(kCoord));
  plm::PPoint p;
  p.x = static_cast<uint16_t>(a.Num(kCoord));
  p.y = static_cast<uint16_t>(a.Num(kCoord));
  int pal = a.Opt(kPalette, plm::kNoPalette);
  a.End();
  std::string name = PictureName(fname, at);

  output->AllocateScreenWithLoad(plm::kPictureScreen, pal, name.c_str());
  if (transparent) {
    output->MoveTransparent(plm::kPictureScreen, activepage, mask, r, p);
  } else {
    output->Move(plm::kPictureScreen, activepage, mask, r, p);
  }
  output->FreeScreen(plm::kPictureScreen);
  if (IsDisplayPage(activepage)) {
    // Corners modulo 65536, as the record's words hold them.
    Invalidate({p.x, p.y, static_cast<uint16_t>(p.x + r.x2 - r.x1),
                static_cast<uint16_t>(p.y + r.y2 - r.y1)});
  }
}

void Compiler::_DrawPicture(Token* top) { DrawPictureWith(top, false); }

void Compiler::_DrawPictureTransparent(Token* top) {
  DrawPictureWith(top, true);
}
