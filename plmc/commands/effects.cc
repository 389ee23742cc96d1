// MoveEffect: a rectangle copied from one page to another in timed steps,
// with a transition effect. Each step is written as ordinary copy records
// stamped with the step's own tick, followed by a repaint of the display
// when the destination page is displayed, so the player needs no knowledge
// of the effects. The families:
//   mask    0-6    the whole rectangle through an 8 x 8 mask per step
//   wipe    20-30  a growing part of the picture, in place
//   block   40-42  square blocks, one per step, in random order
//   slide   43-47  the picture enters the rectangle from one side
// The statement time does not move; the writer is set back to it after the
// last step.
//
// Rectangles may be inverted: widths are then negative and the arithmetic
// below is signed, truncating toward zero; every corner written is taken
// modulo 65536.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "plmc/commands/rect_args.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

using plm::PPoint;
using plm::PRect;

namespace {

// One row of masktable: the steps of a mask effect and the pattern of
// each, 8 bytes, one per pattern row from the top, bit 7 the leftmost
// pixel; the pattern is repeated over the rectangle. Across the steps of a
// row every bit of the 8 x 8 cell is set exactly once.
struct MaskEffect {
  int step;
  std::array<uint8_t, 64> mask;  // pattern i at 8 * i; the rest 0
};

// Step i sets one pattern row: row i from the top, or from the bottom.
constexpr MaskEffect Rows(bool from_bottom) {
  MaskEffect m{8, {}};
  for (int i = 0; i < 8; ++i) m.mask[8 * i + (from_bottom ? 7 - i : i)] = 0xFF;
  return m;
}

// Step i sets one pattern column: column i from the left, or from the right.
constexpr MaskEffect Columns(bool from_right) {
  MaskEffect m{8, {}};
  for (int i = 0; i < 8; ++i) {
    for (int row = 0; row < 8; ++row) {
      m.mask[8 * i + row] = static_cast<uint8_t>(from_right ? 0x01 << i : 0x80 >> i);
    }
  }
  return m;
}

constexpr MaskEffect masktable[] = {
    // 0: rings from the centre outwards.
    {4, {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x18, 0x24, 0x24, 0x18, 0x00, 0x00,
         0x00, 0x3C, 0x66, 0x42, 0x42, 0x66, 0x3C, 0x00,
         0xFF, 0xC3, 0x81, 0x81, 0x81, 0x81, 0xC3, 0xFF}},
    Rows(false),     // 1: rows from the top
    Rows(true),      // 2: rows from the bottom
    Columns(false),  // 3: columns from the left
    Columns(true),   // 4: columns from the right
    // 5: row 0, then row 4, then rows 2 and 6, then 1 and 5, then 3 and 7.
    {5, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,
         0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00,
         0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00,
         0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
    // 6: bits scattered over the cell.
    {8, {0x88, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00,
         0x22, 0x00, 0xAA, 0x00, 0x22, 0x00, 0xAA, 0x00,
         0x00, 0x00, 0x00, 0x55, 0x00, 0x00, 0x00, 0x55,
         0x00, 0x55, 0x00, 0x00, 0x00, 0x55, 0x00, 0x00,
         0x55, 0x00, 0x00, 0x00, 0x55, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x55, 0x00, 0x00, 0x00, 0x55, 0x00,
         0x00, 0xAA, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00,
         0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00, 0xAA}},
};

enum class Family { kMask, kWipe, kBlock, kInterlace, kSlide };

// How one axis of the part copied at a step is cut from the source lo..hi
// and where it lands (d: the destination of lo). t is the step's offset, 0
// at the first step and the full width hi - lo at the last; "low" is the
// left or top edge, "high" the right or bottom edge.
enum class Cut {
  kWhole,       // all of it, in place
  kFromLow,     // wipe: the part next to the low edge, in place
  kFromHigh,    // wipe: the part next to the high edge, in place
  kFromMiddle,  // wipe: a middle part growing both ways, in place
  kEnterLow,    // slide: the picture's high end, laid at the low edge
  kEnterHigh,   // slide: the picture's low end, laid at the high edge
};

struct Span {
  int lo, hi, d;
};

Span CutAxis(Cut cut, int lo, int hi, int d, int t) {
  const int rest = hi - lo - t;  // the part not yet shown
  switch (cut) {
    case Cut::kWhole: return {lo, hi, d};
    case Cut::kFromLow: return {lo, lo + t, d};
    case Cut::kFromHigh: return {lo + rest, hi, d + rest};
    case Cut::kFromMiddle: return {lo + rest / 2, hi - rest / 2, d + rest / 2};
    case Cut::kEnterLow: return {lo + rest, hi, d};
    case Cut::kEnterHigh: return {lo, lo + t, d + rest};
  }
  return {lo, hi, d};
}

// The effect numbers. Within a family the effects differ only in the
// direction the picture grows or enters from (x and y), or in the block
// size.
struct EffectKind {
  int number;
  Family family;
  Cut x = Cut::kWhole;
  Cut y = Cut::kWhole;
  int block = 0;  // block family: the block's side in pixels
};

constexpr EffectKind kEffects[] = {
    {0, Family::kMask},  {1, Family::kMask},  {2, Family::kMask},
    {3, Family::kMask},  {4, Family::kMask},  {5, Family::kMask},
    {6, Family::kMask},
    {20, Family::kWipe, Cut::kFromLow, Cut::kFromLow},         // top-left corner
    {21, Family::kWipe, Cut::kFromHigh, Cut::kFromLow},        // top-right corner
    {22, Family::kWipe, Cut::kFromLow, Cut::kFromHigh},        // bottom-left corner
    {23, Family::kWipe, Cut::kFromHigh, Cut::kFromHigh},       // bottom-right corner
    {24, Family::kWipe, Cut::kFromMiddle, Cut::kWhole},        // vertical centre line
    {25, Family::kWipe, Cut::kWhole, Cut::kFromMiddle},        // horizontal centre line
    {26, Family::kWipe, Cut::kFromMiddle, Cut::kFromMiddle},   // centre
    {27, Family::kWipe, Cut::kWhole, Cut::kFromLow},           // top edge
    {28, Family::kWipe, Cut::kWhole, Cut::kFromHigh},          // bottom edge
    {29, Family::kWipe, Cut::kFromHigh, Cut::kWhole},          // right edge
    {30, Family::kWipe, Cut::kFromLow, Cut::kWhole},           // left edge
    {40, Family::kBlock, Cut::kWhole, Cut::kWhole, 8},
    {41, Family::kBlock, Cut::kWhole, Cut::kWhole, 16},
    {42, Family::kBlock, Cut::kWhole, Cut::kWhole, 32},
    {43, Family::kInterlace},  // even rows from the left, odd from the right
    {44, Family::kSlide, Cut::kWhole, Cut::kEnterLow},         // from the top
    {45, Family::kSlide, Cut::kWhole, Cut::kEnterHigh},        // from the bottom
    {46, Family::kSlide, Cut::kEnterLow, Cut::kWhole},         // from the left
    {47, Family::kSlide, Cut::kEnterHigh, Cut::kWhole},        // from the right
};

const EffectKind* FindEffect(int number) {
  for (const EffectKind& k : kEffects) {
    if (k.number == number) return &k;
  }
  return nullptr;
}

// The arguments of a MoveEffect statement after the effect number.
struct EffectArgs {
  int dtime = 0;     // duration in ticks
  int interval = 0;  // ticks per step of the wipe and slide families
  PRect src;
  PPoint dst;
  int vs = 0;
  int vd = 0;
  int trp = 0;  // 1: the mask family copies transparently
  // Signed sizes, negative when the rectangle is inverted.
  int wx() const { return src.x2 - src.x1; }
  int wy() const { return src.y2 - src.y1; }
};

// Blocks of side ms along a side of size w (truncated toward zero): 0 or
// less when the side is inverted.
int BlockCount(int w, int ms) { return (w + ms) / ms; }

// The number of steps of effect k.
int64_t StepCount(const EffectKind& k, const EffectArgs& e) {
  switch (k.family) {
    case Family::kMask:
      return masktable[k.number].step;
    case Family::kBlock: {
      // Two negative counts must not multiply into a positive one.
      int tx = BlockCount(e.wx(), k.block);
      int ty = BlockCount(e.wy(), k.block);
      return tx > 0 && ty > 0 ? int64_t{tx} * ty : 0;
    }
    default:
      return e.dtime / e.interval;
  }
}

// What the n steps of effect k write, in the bytes the bound on the data
// counts; `repaint` is what showing a step costs (0 when the destination
// is not displayed).
uint64_t EffectBytes(const EffectKind& k, const EffectArgs& e, int64_t n, uint64_t repaint) {
  uint64_t step = plm::PBinaryOut::kMoveBytes;
  if (k.family == Family::kMask) step = plm::PBinaryOut::kMoveMask8x8Bytes;
  // A copy for every pixel row of the rectangle.
  if (k.family == Family::kInterlace) step *= static_cast<uint64_t>(std::max(e.wy() + 1, 0));
  return static_cast<uint64_t>(n) * (step + repaint);
}

// The offset of step i of n along a side of size w: 0 at the first step, w
// at the last, truncated toward zero; a single step has the whole side.
int Offset(int w, int64_t i, int64_t n) {
  return n == 1 ? w : static_cast<int>(w * i / (n - 1));
}

PRect Rect16(int x1, int y1, int x2, int y2) {
  return {static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), static_cast<uint16_t>(x2),
          static_cast<uint16_t>(y2)};
}

PPoint Point16(int x, int y) { return {static_cast<uint16_t>(x), static_cast<uint16_t>(y)}; }

// Writes the n steps of one effect.
class EffectWriter {
 public:
  EffectWriter(Compiler& c, const EffectArgs& e, int64_t n) : c_(c), e_(e), n_(n) {}

  void Run(const EffectKind& k) {
    switch (k.family) {
      case Family::kMask: Mask(masktable[k.number]); break;
      case Family::kWipe:
      case Family::kSlide: Part(k); break;
      case Family::kBlock: Blocks(k.block); break;
      case Family::kInterlace: Interlace(); break;
    }
  }

 private:
  // Each step copies the whole rectangle through its pattern.
  void Mask(const MaskEffect& m) {
    for (int64_t i = 0; i < n_; ++i) {
      At(i);
      c_.output->MoveMask(e_.vs, e_.vd, c_.mask, e_.trp, e_.src, e_.dst, {8, 8},
                          reinterpret_cast<const char*>(&m.mask[8 * i]));
      Show(plmc::Placed(e_.src, e_.dst));
    }
  }

  // Each step copies one part of the picture, cut along each axis as the
  // effect says. A wipe repaints the part, a slide the whole destination.
  void Part(const EffectKind& k) {
    for (int64_t i = 0; i < n_; ++i) {
      Span x = CutAxis(k.x, e_.src.x1, e_.src.x2, e_.dst.x, Offset(e_.wx(), i, n_));
      Span y = CutAxis(k.y, e_.src.y1, e_.src.y2, e_.dst.y, Offset(e_.wy(), i, n_));
      PRect s = Rect16(x.lo, y.lo, x.hi, y.hi);
      PPoint d = Point16(x.d, y.d);
      At(i);
      c_.output->Move(e_.vs, e_.vd, c_.mask, s, d);
      Show(k.family == Family::kSlide ? plmc::Placed(e_.src, e_.dst) : plmc::Placed(s, d));
    }
  }

  // Each step copies every pixel row of the picture's part: the even rows
  // enter from the left, the odd rows from the right.
  void Interlace() {
    for (int64_t i = 0; i < n_; ++i) {
      int xt = Offset(e_.wx(), i, n_);
      At(i);
      Rows(0, CutAxis(Cut::kEnterLow, e_.src.x1, e_.src.x2, e_.dst.x, xt));
      Rows(1, CutAxis(Cut::kEnterHigh, e_.src.x1, e_.src.x2, e_.dst.x, xt));
      Show(plmc::Placed(e_.src, e_.dst));
    }
  }

  // One copy of the part x for each row first, first + 2, ... of the source.
  void Rows(int first, Span x) {
    for (int y = first; y <= e_.wy(); y += 2) {
      c_.output->Move(e_.vs, e_.vd, c_.mask, Rect16(x.lo, e_.src.y1 + y, x.hi, e_.src.y1 + y),
                      Point16(x.d, e_.dst.y + y));
    }
  }

  // Each step copies one block of side ms, in the generator's order; the
  // blocks of the right and bottom edges are cut to the rectangle.
  void Blocks(int ms) {
    const int tx = BlockCount(e_.wx(), ms);
    std::vector<bool> taken(static_cast<std::size_t>(n_));
    for (int64_t i = 0; i < n_; ++i) {
      uint32_t r;
      do {
        r = c_.random(static_cast<uint32_t>(n_));
      } while (taken[r]);
      taken[r] = true;
      const int cx = static_cast<int>(r % tx) * ms;
      const int cy = static_cast<int>(r / tx) * ms;
      const int x1 = e_.src.x1 + cx;
      const int y1 = e_.src.y1 + cy;
      PRect s = Rect16(x1, y1, std::min<int>(x1 + ms - 1, e_.src.x2),
                       std::min<int>(y1 + ms - 1, e_.src.y2));
      PPoint d = Point16(e_.dst.x + cx, e_.dst.y + cy);
      At(i);
      c_.output->Move(e_.vs, e_.vd, c_.mask, s, d);
      Show(plmc::Placed(s, d));
    }
  }

  // The writer's time: the tick of step i, time + dtime * i / n.
  void At(int64_t i) {
    c_.output->SetTime(static_cast<unsigned long>(c_.time + e_.dtime * i / n_));
  }

  // Shows a step at its own tick when the destination is displayed.
  void Show(const PRect& r) {
    if (!c_.IsDisplayPage(e_.vd)) return;
    c_.Invalidate(r);
    c_.PaintVram();
  }

  Compiler& c_;
  const EffectArgs& e_;
  const int64_t n_;
};

// trp: 1 for a transparent copy.
constexpr plmc::Range kTransparent{0, 1};

}  // namespace

// MoveEffect(ef, dtime, interval, x1, y1, x2, y2, xd, yd, vs, vd, trp): the
// rectangle of page vs copied to (xd, yd) of page vd with effect ef over
// dtime ticks, a step every interval ticks where the family counts steps
// so. All twelve places must be given; ef, dtime, interval and trp may be
// empty (0, 192, 4, 0). The effect number is checked after the arguments;
// a step that would fall past the greatest tick of the file, and steps that
// would pass the bound on the data, are refused before anything is written.
void Compiler::_MoveEffect(Token* top) {
  plmc::Args a(*this, top);
  const int ef = a.Num(plmc::kNonNegative, 0);
  EffectArgs e;
  const int at = a.Where();
  e.dtime = a.Num(plmc::kNonNegative, 192);
  e.interval = a.Num(plmc::kPositive, 4);
  e.src = plmc::ReadRect(a);
  e.dst = plmc::ReadPoint(a);
  e.vs = a.Num(plmc::kPage);
  e.vd = a.Num(plmc::kPage);
  e.trp = a.Num(kTransparent, 0);
  a.End();
  const EffectKind* kind = FindEffect(ef);
  if (kind == nullptr) Raise("無効な特殊効果番号です。", -1);
  const int64_t n = StepCount(*kind, e);
  if (n > 0) CheckedTime(time + int64_t{e.dtime} * (n - 1) / n, at);
  CheckDataRoom(EffectBytes(*kind, e, n, IsDisplayPage(e.vd) ? RepaintBytes() : 0));
  EffectWriter(*this, e, n).Run(*kind);
  output->SetTime(static_cast<unsigned long>(time));
}
