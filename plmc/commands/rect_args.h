// Rectangles and points of the drawing commands, read through the argument
// cursor: four coordinates x1, y1, x2, y2 (both corners included, an
// inverted rectangle accepted as it is), or two coordinates x, y.
#pragma once

#include <cstdint>

#include "plmc/parse/args.h"
#include "plm/format/geometry.h"

namespace plmc {

inline plm::PRect ReadRect(Args& a) {
  plm::PRect r;
  r.x1 = static_cast<uint16_t>(a.Num(kCoord));
  r.y1 = static_cast<uint16_t>(a.Num(kCoord));
  r.x2 = static_cast<uint16_t>(a.Num(kCoord));
  r.y2 = static_cast<uint16_t>(a.Num(kCoord));
  return r;
}

inline plm::PPoint ReadPoint(Args& a) {
  plm::PPoint p;
  p.x = static_cast<uint16_t>(a.Num(kCoord));
  p.y = static_cast<uint16_t>(a.Num(kCoord));
  return p;
}

// The rectangle a copy of `src` covers when laid with its top-left corner
// at `p`, its corners modulo 65536 as the record's words hold them.
inline plm::PRect Placed(const plm::PRect& src, plm::PPoint p) {
  return {p.x, p.y, static_cast<uint16_t>(p.x + src.x2 - src.x1),
          static_cast<uint16_t>(p.y + src.y2 - src.y1)};
}

}  // namespace plmc
