// A long show for the benchmark and the progress bar's test: 640 x 480,
// a box drawn and presented on every beat (48 ticks; 600 beats are 5
// minutes at 120 beats a minute), a line of text every four beats and a
// fade every 32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plm/format/plm_format.h"
#include "plmc/writer/pwrdout.h"

namespace plm::view::testing {

inline void WriteLongShow(const std::string& name, int beats = 600) {
  plm::PBinaryOut w(name.c_str());
  w.TimeBase(48);
  w.End();
  const plm::PBinaryOut::VScreenDescription screens[] = {{plm::kDisplayScreen, {640, 480}, 0},
                                                         {0, {640, 480}, 0}};
  w.AllocateScreen(screens, 2);
  w.AllocatePalette(0);
  w.AllocatePalette(1);
  w.AllocatePalette(plm::kFadePalette);
  std::vector<plm::PBinaryOut::Palette> colors;
  for (int i = 0; i < 256; ++i)
    colors.push_back({uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  w.SetPalette(0, colors.data(), 256);
  w.StorePalette(0);
  w.Start();
  for (int beat = 0; beat < beats; ++beat) {
    const uint32_t tick = uint32_t(beat) * 48;
    w.SetTime(tick);
    const uint16_t x = uint16_t(beat * 37 % 600), y = uint16_t(beat * 53 % 440);
    w.DrawBoxFill(0, 255, {x, y, uint16_t(x + 39), uint16_t(y + 39)}, beat % 256);
    if (beat % 4 == 0)
      w.DrawString(0, 255, plm::kDrawGlyph | plm::kDrawBackground, 255, 0,
                   {8, uint16_t(400 + beat / 4 % 4 * 16)},
                   "Measure \x82\xA0\x82\xA2 lyrics line");
    w.Move(0, plm::kDisplayScreen, 255, {0, 0, 639, 479}, {0, 0});
    w.StoreVRAM(plm::kDisplayScreen, {0, 0}, {0, 0}, {640, 480});
    if (beat % 32 == 0) {
      for (int step = 0; step <= 10; ++step) {
        w.SetTime(tick + uint32_t(step) * 4);
        w.MergePalette(1, 0, plm::kFadePalette, 0, 8, 0, 0, 8, 0, 100 - step * 10, step * 10);
        w.StorePalette(plm::kFadePalette);
      }
    }
  }
  w.Close();
}

}  // namespace plm::view::testing
