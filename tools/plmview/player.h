// The player: carries out the records of a PLM data block on screens and
// palettes and keeps what the viewer sees. This is our model of the
// player (README, "How plmview draws"):
//   - screens are 8-bit index buffers of their allocated size, all index 0
//     at first, each with its transparent index; palettes have 256 RGB
//     entries, black at first; a record that names a screen or palette
//     not allocated is skipped and counted (skipped());
//   - StoreVRAM presents the screen it names (the compiler names the
//     display screen, kDisplayScreen):
//     the viewer sees the presented indices through the shown palette;
//     drawing shows only at the next present;
//   - StorePalette(p) makes p the shown palette, following later changes
//     to p (at once) until the next StorePalette; a freed shown palette
//     leaves its last colours on view.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "plm/format/reader.h"
#include "tools/plmview/glyphs.h"
#include "tools/plmview/pictures.h"
#include "tools/plmview/screen.h"

namespace plm::view {

using Rgb = std::array<uint8_t, 3>;
using Colors = std::array<Rgb, 256>;

// Screens wider or higher than `side` are refused with a warning, and so
// is a screen that would take all screens together past `bytes`.
struct ScreenLimits {
  int side = 16384;
  size_t bytes = size_t{1} << 30;
};
// The view before anything was presented, unless the display screen
// (kDisplayScreen) says more.
inline constexpr int kDefaultWidth = 640;
inline constexpr int kDefaultHeight = 480;

class Player {
 public:
  // `font` may be null: text is then drawn as a box per cell, with one
  // warning.
  Player(Pictures& pictures, const Font* font, Log& log, ScreenLimits limits = {})
      : pictures_(pictures), font_(font), log_(log), limits_(limits) {}

  void Apply(const file::Record& r);

  // What the viewer sees: the indices presented last, and the colours of
  // the shown palette.
  const Screen& presented() const { return presented_; }
  const Colors& colors() const { return shown_colors_; }
  // Moves on whenever what the viewer sees may have changed.
  uint64_t display_version() const { return version_; }
  int skipped() const { return skipped_; }

  const Screen* screen(uint16_t n) const;
  const Colors* palette(uint16_t n) const;

 private:
  // Record handlers; records that draw nothing (header, start, debug,
  // unknown) land on the template.
  template <typename T>
  void Do(const T&) {}
  void Do(const file::AllocateScreen& r);
  void Do(const file::FreeScreen& r);
  void Do(const file::AllocateScreenWithLoad& r);
  void Do(const file::AllocatePalette& r);
  void Do(const file::FreePalette& r);
  void Do(const file::StorePalette& r);
  void Do(const file::StoreVRAM& r);
  void Do(const file::SetPalette& r);
  void Do(const file::MergePalette& r);
  void Do(const file::CopyPalette& r);
  void Do(const file::CopyMaskPalette& r);
  void Do(const file::DrawString& r);
  void Do(const file::DrawBoxFill& r);
  void Do(const file::DrawLine& r);
  void Do(const file::Move& r);
  void Do(const file::MoveMask& r);

  Screen* FindScreen(uint16_t n);
  // Puts `s` in place of screen `n` unless the screens would then take more
  // than the limit; false (with a warning) when refused.
  bool Place(uint16_t n, Screen s);
  Colors* FindPalette(uint16_t n);
  void Skip() { ++skipped_; }
  // Palette `n` changed: the view follows when it is the shown one.
  void Changed(uint16_t n);
  void LoadPixels(Screen& s, const picture::PngPicture& pic, const std::string& name,
                  const Colors& colors);
  void DrawCell(Screen& s, int x, int y, int width, const std::optional<Glyph>& glyph,
                const file::DrawString& r);

  Pictures& pictures_;
  const Font* font_;
  Log& log_;
  ScreenLimits limits_;
  std::map<uint16_t, Screen> screens_;
  size_t screen_bytes_ = 0;  // of all screens together
  std::map<uint16_t, Colors> palettes_;
  Screen presented_{kDefaultWidth, kDefaultHeight, 0};
  bool presented_once_ = false;
  std::optional<uint16_t> shown_;
  Colors shown_colors_{};
  uint64_t version_ = 0;
  int skipped_ = 0;
  bool warned_font_ = false;
  std::set<std::string> warned_truecolour_;
};

}  // namespace plm::view
