/*
 * Converts between a show's ticks, the song's samples and its measures and beats, using the song's
 * tempo and measure maps or, without a song, default maps built at the time base. SampleOf rounds
 * to whole samples, TickAt inverts it by search, and Label formats a tick for display. Ticks
 * before 0 are treated as 0 throughout.
 */
#include "tools/plmplay/song_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plm::play {
namespace {

// Far enough for any song: 2^40 ticks.
constexpr int64_t kFarthestTick = int64_t{1} << 40;

}  // namespace

// A time base of 0 falls back to 48 ticks; the default maps are built after `timebase_` is set,
// since it is declared first.
SongTime::SongTime(unsigned timebase, int sample_rate, const song::Song* song)
    : timebase_(timebase ? timebase : 48),
      sample_rate_(sample_rate),
      tempo_(song ? song->tempo_map() : song::TempoMap(timebase_)),
      measures_(song ? song->measure_map() : song::MeasureMap(timebase_)) {}

double SongTime::Seconds(int64_t tick) const { return tempo_.Seconds(tick, timebase_); }

// As the synthesiser places an event: its time rounded to the nearest sample.
int64_t SongTime::SampleOf(int64_t tick) const {
  const double sample = Seconds(std::max<int64_t>(tick, 0)) * sample_rate_;
  // Clamping at 4e18 keeps llround within the range of int64_t for ticks far beyond any song.
  return sample < 4e18 ? std::llround(sample) : int64_t(4e18);
}

int64_t SongTime::TickAt(int64_t sample) const {
  if (sample <= 0) return 0;
  // The first tick past `sample` lies below `high`; the search keeps
  // SampleOf(low) <= sample < SampleOf(high).
  int64_t low = 0, high = 1;
  // Doubling `high` finds a bracket in logarithmic steps: at 48 ticks a beat, 48000 Hz and 120 a
  // minute, TickAt(24000) stops at high 64 (sample 32000) with low 32.
  while (SampleOf(high) <= sample) {
    low = high;
    // Gives up at 2^40 ticks so a sample past every tick cannot loop forever.
    if (high >= kFarthestTick) return high;
    high *= 2;
  }
  // Bisection from the example above narrows 32..64 to low 48, whose sample 24000 is the last not
  // past 24000.
  while (high - low > 1) {
    const int64_t mid = low + (high - low) / 2;
    (SampleOf(mid) <= sample ? low : high) = mid;
  }
  return low;
}

song::MeasurePosition SongTime::PositionOf(int64_t tick) const {
  return measures_.PositionOf(std::max<int64_t>(tick, 0), timebase_);
}

int64_t SongTime::MeasureStart(int64_t measure) const {
  return measures_.TickOf({std::max<int64_t>(measure, 0), 0, 0}, timebase_);
}

std::string SongTime::Label(int64_t tick) const {
  const song::MeasurePosition p = PositionOf(tick);
  const double seconds = std::max(0.0, Seconds(tick));
  // Flooring to tenths keeps the label from showing a tenth not yet reached: 2.552 seconds gives
  // 25 tenths, "0:02.5".
  const long long tenths = std::llround(std::floor(seconds * 10));
  char text[96];
  std::snprintf(text, sizeof text, "%lld:%lld %lld:%02lld.%lld",
                static_cast<long long>(p.measure + 1), static_cast<long long>(p.beat + 1),
                tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

}  // namespace plm::play
