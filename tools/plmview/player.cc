/*
 * Carries out data records on numbered screens and palettes that are kept in maps, and keeps a
 * separate copy of what the viewer sees. Apply sends each data record to the Do overload for its
 * field type, and records of any other type fall to the empty template. A record that names a
 * screen or palette that does not exist counts as skipped and changes nothing. Changed copies a
 * palette into the view when that palette is the shown one, and StoreVRAM copies a whole screen,
 * so later drawing shows only at the next present. Place keeps the total size of all screens
 * within the limit.
 */
#include "tools/plmview/player.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include "plm/format/plm_format.h"

namespace plm::view {
namespace {

std::string TextOf(file::Text t) { return std::string(t.begin(), t.end()); }

// The index of the colour of `colors` nearest to `c` (squared distance;
// the lowest index among equals).
uint8_t Nearest(const Colors& colors, const picture::Rgb& c) {
  // bestd of -1 means no entry has been tried yet, and the strict < keeps the lowest index among
  // ties. With entry 1 red (255,0,0), the colour (250,10,0) lies 25 + 100 = 125 from red, far
  // nearer than black, so it maps to 1.
  int best = 0;
  long bestd = -1;
  for (int i = 0; i < 256; ++i) {
    long d = 0;
    for (int k = 0; k < 3; ++k) {
      long diff = long(colors[size_t(i)][size_t(k)]) - long(c[size_t(k)]);
      d += diff * diff;
    }
    if (bestd < 0 || d < bestd) {
      best = i;
      bestd = d;
    }
  }
  return static_cast<uint8_t>(best);
}

// A number of bytes in GiB, or in MiB when it is no whole number of GiB.
std::string Size(size_t bytes) {
  // The default limit of 1 << 30 gives "1 GiB", while 3 << 29 gives "1536 MiB".
  if (bytes % (size_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  return std::to_string(bytes >> 20) + " MiB";
}

// The outline one pixel inside a cell, drawn where a glyph is missing.
bool BoxBit(int x, int y, int width) {
  // With width 8 the outline runs along x 1 and 6 and along y 1 and 14, so row 1 of a cell reads
  // 01111110 and row 2 reads 01000010.
  bool inside = x >= 1 && x <= width - 2 && y >= 1 && y <= 14;
  return inside && (x == 1 || x == width - 2 || y == 1 || y == 14);
}

}  // namespace

void Player::Apply(const file::Record& r) {
  if (r.block != file::Block::Data) return;
  // The overload is chosen by the alternative the record holds, and any type without its own Do
  // lands on the empty template.
  std::visit([this](const auto& fields) { Do(fields); }, r.fields);
}

const Screen* Player::screen(uint16_t n) const {
  // A pointer into a std::map stays valid until that entry is erased.
  auto it = screens_.find(n);
  return it == screens_.end() ? nullptr : &it->second;
}

const Colors* Player::palette(uint16_t n) const {
  auto it = palettes_.find(n);
  return it == palettes_.end() ? nullptr : &it->second;
}

Screen* Player::FindScreen(uint16_t n) {
  auto it = screens_.find(n);
  return it == screens_.end() ? nullptr : &it->second;
}

Colors* Player::FindPalette(uint16_t n) {
  auto it = palettes_.find(n);
  return it == palettes_.end() ? nullptr : &it->second;
}

void Player::Changed(uint16_t n) {
  // shown_ is empty until the first StorePalette, so no change is followed before then. The copy
  // into shown_colors_ is why a freed shown palette keeps its last colours on view.
  if (shown_ != n) return;
  shown_colors_ = palettes_[n];
  ++version_;
}

bool Player::Place(uint16_t n, Screen s) {
  auto it = screens_.find(n);
  // The size of any screen that is being replaced is subtracted first. Five screens of 16384 x
  // 16384 bytes each take 1 GiB / 4, so four of them fit exactly, the fifth goes past the limit,
  // and replacing one of the four with one as large stays at exactly 1 GiB, which is not more than
  // the limit.
  const size_t old = it == screens_.end() ? 0 : it->second.pixels.size();
  if (screen_bytes_ - old + s.pixels.size() > limits_.bytes) {
    log_.Warn("screen " + std::to_string(n) + " of " + std::to_string(s.width) + "x" +
              std::to_string(s.height) + " refused: the screens would take more than " +
              Size(limits_.bytes));
    return false;
  }
  screen_bytes_ = screen_bytes_ - old + s.pixels.size();
  screens_[n] = std::move(s);
  return true;
}

void Player::Do(const file::AllocateScreen& r) {
  for (const file::ScreenDescription& d : r.screens) {
    // The sides are checked before any Screen is built, so a refused size never allocates its
    // pixels.
    if (d.width > limits_.side || d.height > limits_.side) {
      const std::string side = std::to_string(limits_.side);
      log_.Warn("screen " + std::to_string(d.number) + " of " + std::to_string(d.width) + "x" +
                std::to_string(d.height) + " refused: larger than " + side + " x " + side);
      continue;
    }
    if (!Place(d.number, Screen(d.width, d.height, d.transparent))) continue;
    // Until something is presented, allocating the display screen gives the view a blank screen of
    // that size. After the first present, the view keeps its own copy.
    if (d.number == kDisplayScreen && !presented_once_)
      presented_ = Screen(d.width, d.height, d.transparent);
  }
}

void Player::Do(const file::FreeScreen& r) {
  bool missing = false;
  for (uint16_t n : r.scr) {
    // Several missing numbers in one record count as one skip, and a freed screen's bytes go back
    // to the budget.
    auto it = screens_.find(n);
    if (it == screens_.end()) {
      missing = true;
      continue;
    }
    screen_bytes_ -= it->second.pixels.size();
    screens_.erase(it);
  }
  if (missing) Skip();
}

void Player::Do(const file::AllocatePalette& r) {
  for (uint16_t n : r.pal) {
    // Allocating a number that already exists resets it to black, and the view follows if it is
    // the shown palette.
    palettes_[n] = Colors{};
    Changed(n);
  }
}

void Player::Do(const file::FreePalette& r) {
  bool missing = false;
  // erase returns 0 for a number that is not allocated. Freeing the shown palette leaves shown_
  // set, so a later allocation of that number is followed again.
  for (uint16_t n : r.pal) missing |= palettes_.erase(n) == 0;
  if (missing) Skip();
}

void Player::Do(const file::AllocateScreenWithLoad& r) {
  const std::string name = TextOf(r.file);
  const picture::PngPicture& pic = pictures_.Get(name);
  if (r.pal != kNoPalette) {
    // operator[] creates the palette when it is not yet allocated. Only an indexed picture writes
    // entries, and only as many as it has, so entries beyond them keep their colours.
    Colors& colors = palettes_[r.pal];
    if (pic.indexed)
      for (size_t i = 0; i < pic.palette.size() && i < 256; ++i) colors[i] = pic.palette[i];
    Changed(r.pal);
  }
  // A picture without a transparent index gets index 0.
  Screen s(int(pic.width), int(pic.height), pic.transparent.value_or(0));
  // Without a palette, truecolour pixels are mapped to the colours now on view.
  LoadPixels(s, pic, name, r.pal != kNoPalette ? palettes_[r.pal] : shown_colors_);
  Place(r.scr, std::move(s));
}

void Player::LoadPixels(Screen& s, const picture::PngPicture& pic, const std::string& name,
                        const Colors& colors) {
  if (pic.indexed) {
    s.pixels = pic.pixels;
    return;
  }
  // insert reports a new name only the first time, so each picture warns once however often it is
  // loaded.
  if (warned_truecolour_.insert(name).second)
    log_.Warn("picture '" + name +
              "' is truecolour: its colours are mapped to the nearest of its palette");
  std::unordered_map<uint32_t, uint8_t> known;
  // Truecolour pixels are three bytes each. The 24-bit key, for example 0xFA0A00 for (250,10,0),
  // caches the result so that each distinct colour is searched only once among the 256 entries.
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    const picture::Rgb c = {pic.pixels[3 * i], pic.pixels[3 * i + 1], pic.pixels[3 * i + 2]};
    const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    auto it = known.find(key);
    if (it == known.end()) it = known.emplace(key, Nearest(colors, c)).first;
    s.pixels[i] = it->second;
  }
}

void Player::Do(const file::StorePalette& r) {
  const Colors* colors = FindPalette(r.pal);
  if (!colors) return Skip();
  shown_ = r.pal;
  // The colours are taken at once, and Changed keeps them up to date afterwards.
  shown_colors_ = *colors;
  ++version_;
}

void Player::Do(const file::StoreVRAM& r) {
  const Screen* s = FindScreen(r.scr);
  if (!s) return Skip();
  // The whole named screen is copied, so drawing on it after this does not reach the view.
  presented_ = *s;
  presented_once_ = true;
  ++version_;
}

void Player::Do(const file::SetPalette& r) {
  Colors* colors = FindPalette(r.palnum);
  if (!colors) return Skip();
  for (const file::PaletteEntry& e : r.colors) (*colors)[e.number] = {e.red, e.green, e.blue};
  Changed(r.palnum);
}

// Each channel of every entry: (a * per1 + b * per2) / 100, truncated, at
// most 255.
void Player::Do(const file::MergePalette& r) {
  const Colors* a = FindPalette(r.pal1);
  const Colors* b = FindPalette(r.pal2);
  Colors* out = FindPalette(r.palout);
  // All three palettes must exist before anything is written. The result is built in `mixed`
  // before it is stored, so palout may be pal1 or pal2. For example, 200 * 30 + 100 * 70 = 13000
  // gives 130, and 7 * 30 + 255 * 70 = 18060 gives 180.
  if (!a || !b || !out) return Skip();
  Colors mixed;
  for (size_t i = 0; i < 256; ++i)
    for (size_t k = 0; k < 3; ++k)
      mixed[i][k] = static_cast<uint8_t>(
          std::min(255, ((*a)[i][k] * r.per1 + (*b)[i][k] * r.per2) / 100));
  *out = mixed;
  Changed(r.palout);
}

void Player::Do(const file::CopyPalette& r) {
  const Colors* src = FindPalette(r.src);
  Colors* dest = FindPalette(r.dest);
  if (!src || !dest) return Skip();
  *dest = *src;
  Changed(r.dest);
}

// Entry i is copied when bit i of the 256-bit mask is set, bit 7 of the
// first byte for entry 0.
void Player::Do(const file::CopyMaskPalette& r) {
  const Colors* src = FindPalette(r.src);
  Colors* dest = FindPalette(r.dest);
  if (!src || !dest) return Skip();
  for (size_t i = 0; i < 256; ++i)
    if (MaskBit(r.mask.data(), i)) (*dest)[i] = (*src)[i];
  Changed(r.dest);
}

void Player::Do(const file::DrawBoxFill& r) {
  Screen* s = FindScreen(r.scr);
  if (!s) return Skip();
  FillBox(*s, r.rect, r.mask, r.color);
}

void Player::Do(const file::DrawLine& r) {
  Screen* s = FindScreen(r.scr);
  if (!s) return Skip();
  DrawLine(*s, r.line, r.mask, r.color);
}

void Player::Do(const file::Move& r) {
  const Screen* src = FindScreen(r.src);
  Screen* dest = FindScreen(r.dest);
  if (!src || !dest) return Skip();
  // trp turns on transparency, and a null pattern copies every pixel of the rectangle.
  Copy(*src, *dest, r.srcr, r.destp, {r.mask, r.trp != 0, nullptr});
}

void Player::Do(const file::MoveMask& r) {
  const Screen* src = FindScreen(r.src);
  Screen* dest = FindScreen(r.dest);
  if (!src || !dest) return Skip();
  // The pattern points into the record's own bits and lives only for the Copy call.
  const Pattern pattern{r.width, r.height, r.bits};
  Copy(*src, *dest, r.srcr, r.destp, {r.mask, r.trp != 0, &pattern});
}

// Every byte of the text is a cell 8 pixels wide and 16 high, a double-byte
// character two cells. Mode bit 0 draws the glyph's pixels in `color`,
// mode bit 1 the cell's other pixels in `bgcolor`.
void Player::Do(const file::DrawString& r) {
  Screen* s = FindScreen(r.scr);
  if (!s) return Skip();
  // The warning is given once per player, at the first DrawString that names an existing screen.
  if (!font_ && !warned_font_) {
    warned_font_ = true;
    log_.Warn("no Unifont .hex file found: text is drawn as a box per cell");
  }
  int x = r.p.x;
  for (const TextChar& c : SplitShiftJis(r.str)) {
    std::optional<Glyph> glyph;
    // A character without a code, or one the font lacks, stays without a glyph and is drawn as a
    // box.
    if (font_ && c.code) glyph = font_->Find(*c.code);
    DrawCell(*s, x, r.p.y, 8 * c.bytes, glyph, r);
    x += 8 * c.bytes;
  }
}

void Player::DrawCell(Screen& s, int x, int y, int width, const std::optional<Glyph>& glyph,
                      const file::DrawString& r) {
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < width; ++i) {
      // Columns at or beyond the glyph's width count as unset, so mode bit 1 fills them with the
      // background. For "A" at x 1 with mode 3, row 0 of C0 sets columns 0 and 1, which gives
      // 5112222225 on a row filled with 5.
      const bool on = glyph ? i < glyph->width && glyph->Set(i, j) : BoxBit(i, j, width);
      if (on && (r.mode & kDrawGlyph)) s.Plot(x + i, y + j, r.color, r.mask);
      if (!on && (r.mode & kDrawBackground)) s.Plot(x + i, y + j, r.bgcolor, r.mask);
    }
  }
}

}  // namespace plm::view
