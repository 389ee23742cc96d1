// Display tracking. The player shows only the display screen 65535; what a
// command draws on a displayed page becomes visible when the displayed
// pages are laid into it again and the changed area is presented. Drawings
// of one statement time are collected into one invalid rectangle and
// repainted once, when the time moves on (or a run or the file is closed).
#include <algorithm>

#include "plm/format/plm_format.h"
#include "plmc/driver/compile.h"

using plm::kDisplayScreen;
using plm::kTextScreen;

// Whole int values are compared, so an empty slot (-1) matches page -1.
bool Compiler::IsDisplayPage(int page) const {
  if (page == kTextScreen) return true;
  return std::find(displaypage.begin(), displaypage.end(), page) !=
         displaypage.end();
}

// The first rectangle is kept as it is, even inverted; later ones grow it
// to the bounding box of unsigned corners.
void Compiler::Invalidate(const plm::PRect& r) {
  if (!irecte) {
    irecte = true;
    irect = r;
    return;
  }
  irect.x1 = std::min(irect.x1, r.x1);
  irect.y1 = std::min(irect.y1, r.y1);
  irect.x2 = std::max(irect.x2, r.x2);
  irect.y2 = std::max(irect.y2, r.y2);
}

// Copies the invalid area from the displayed pages, bottom first (the
// first opaquely, the others with their transparent colour), then from
// the text screen when it is in use, and presents it. Repaint copies use
// the full mask whatever the script's mask pattern.
void Compiler::PaintVram() {
  if (!irecte) return;
  irecte = false;
  const plm::PPoint p{irect.x1, irect.y1};
  bool first = true;
  for (int page : displaypage) {
    if (page < 0) continue;
    if (first) {
      output->Move(page, kDisplayScreen, 255, irect, p);
      first = false;
    } else {
      output->MoveTransparent(page, kDisplayScreen, 255, irect, p);
    }
  }
  if (tw.page == kTextScreen) {
    output->MoveTransparent(kTextScreen, kDisplayScreen, 255, irect, p);
  }
  // The size is taken modulo 65536, as the record's word fields hold it.
  const plm::PPoint size{static_cast<uint16_t>(irect.x2 - irect.x1 + 1),
                         static_cast<uint16_t>(irect.y2 - irect.y1 + 1)};
  output->StoreVRAM(kDisplayScreen, p, p, size);
}

// One copy for each displayed page and for the text screen in use, and the
// present record, as PaintVram writes them.
uint64_t Compiler::RepaintBytes() const {
  auto copies = std::count_if(displaypage.begin(), displaypage.end(),
                              [](int page) { return page >= 0; });
  if (tw.page == kTextScreen) ++copies;
  return static_cast<uint64_t>(copies) * plm::PBinaryOut::kMoveBytes +
         plm::PBinaryOut::kStoreVRAMAreaBytes;
}
