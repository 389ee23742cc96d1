// The page commands: allocate and free pages, choose the pages the player
// shows and the page drawing commands draw on.
#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

using plmc::Args;
using plmc::kCoord;
using plmc::kColorIndex;
using plmc::kPage;

// AllocatePage(number, width?, height?, transparent?): a page of 640 x 480
// unless a size is given; the height must follow a width.
void Compiler::_AllocatePage(Token* top) {
  Args a(*this, top);
  int number = a.Num(kPage, 0);
  int width = 640;
  int height = 480;
  if (a.More()) {
    width = a.Opt(kCoord, 640);
    height = a.Num(kCoord, 480);
  }
  int transparent = a.Opt(kColorIndex, 0);
  a.End();
  output->AllocateScreen(plm::PBinaryOut::VScreenDescription(
      static_cast<uint16_t>(number),
      {static_cast<uint16_t>(width), static_cast<uint16_t>(height)},
      static_cast<uint8_t>(transparent)));
}

// FreePage(page, page...): each page is freed as it is read, so a bad
// argument leaves the pages before it freed.
void Compiler::_FreePage(Token* top) {
  Args a(*this, top);
  do {
    output->FreeScreen(a.Num(kPage));
  } while (a.More());
}

// DisplayPage(page, page?, page?, page?): the pages shown, bottom first.
// Each is stored as it is read; the slots after the last given are
// emptied. Nothing is written now: the next repaint lays the new pages
// into the display screen.
void Compiler::_DisplayPage(Token* top) {
  Args a(*this, top);
  std::size_t slot = 0;
  do {
    displaypage[slot++] = a.Num(kPage);
  } while (slot < displaypage.size() && a.More());
  for (std::size_t i = slot; i < displaypage.size(); ++i) displaypage[i] = -1;
  a.End();
  Invalidate({0, 0, 639, 479});
}

// ActivePage(page): the page drawing commands draw on.
void Compiler::_ActivePage(Token* top) {
  Args a(*this, top);
  activepage = a.Num(kPage);
  a.End();
}
