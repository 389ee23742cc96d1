// A show for the video's tests: its whole display, `width` x `height`,
// turns to a colour of its own at each of the ticks given (song ticks,
// the first start record at tick 0), so that any frame of a video of it
// says by its colour which change it shows.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "plm/format/plm_format.h"
#include "plmc/writer/pwrdout.h"
#include "tools/plmview/testing/written.h"

namespace plm::view::testing {

// Far apart from each other, so that a lossy codec cannot blur one into
// another; change i shows kColours[i % 8].
inline constexpr std::array<std::array<uint8_t, 3>, 8> kColours = {{
    {220, 20, 20},
    {20, 200, 20},
    {30, 30, 230},
    {230, 230, 30},
    {220, 30, 220},
    {30, 220, 220},
    {240, 240, 240},
    {120, 120, 120},
}};

inline std::vector<uint8_t> ColourShow(int width, int height, std::span<const uint32_t> ticks) {
  return Written([&](PBinaryOut& w) {
    w.AllocateScreen(PBinaryOut::VScreenDescription(
        kDisplayScreen, {uint16_t(width), uint16_t(height)}, 0));
    w.AllocatePalette(0);
    w.StorePalette(0);
    w.StoreVRAM(kDisplayScreen, {0, 0}, {0, 0}, {uint16_t(width), uint16_t(height)});
    w.Start();
    for (size_t i = 0; i < ticks.size(); ++i) {
      w.SetTime(ticks[i]);
      const auto& c = kColours[i % kColours.size()];
      const PBinaryOut::Palette entry = {0, c[0], c[1], c[2]};
      w.SetPalette(0, &entry, 1);
    }
  });
}

// The change whose colour `rgb` is nearest to.
inline size_t NearestColour(const uint8_t* rgb) {
  size_t best = 0;
  int best_distance = 1 << 30;
  for (size_t i = 0; i < kColours.size(); ++i) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += (rgb[k] - kColours[i][k]) * (rgb[k] - kColours[i][k]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace plm::view::testing
