/*
 * Converts between MIDI ticks and elapsed time under a tempo that changes step by step. AddTempo
 * appends segments in tick order. Each segment stores, as an exact 128-bit integer, the
 * microseconds × division elapsed before it. Lookups then binary-search the segments and add one
 * partial span. The constructor seeds both vectors with the default tempo at tick 0, which every
 * lookup relies on.
 */
#include "song/tempo.h"

#include <algorithm>
#include <limits>

namespace plm::song {

namespace {

__extension__ using Wide = __int128;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Microseconds and TickAt only produce non-negative values here, so only the upper end is clamped.
std::int64_t Saturate(Wide value) {
  return value > Wide(kMax) ? kMax : std::int64_t(value);
}

// The numerator / denominator (> 0) as the nearest double: whole part and
// remainder apart, so that large times keep their fraction.
double Quotient(Wide numerator, Wide denominator) {
  const Wide whole = numerator / denominator;
  const Wide rest = numerator % denominator;
  return double(whole) + double(rest) / double(denominator);
}

}  // namespace

TempoMap::TempoMap(std::int64_t division) : division_(division > 0 ? division : 1) {
  changes_.push_back({0, kDefaultTempo});
  segments_.push_back({{0, kDefaultTempo}, 0});
}

void TempoMap::AddTempo(std::int64_t tick, std::int64_t tempo) {
  const Segment& last = segments_.back();
  tick = std::max(tick, last.change.tick);
  tempo = std::max<std::int64_t>(tempo, 0);
  // Computed before push_back, which may reallocate and leave `last` dangling; it closes the
  // previous segment's span.
  const Wide scaled = last.scaled + Wide(tick - last.change.tick) * last.change.tempo;
  // A change at the same tick replaces the tempo, so the last of several rules.
  if (tick == last.change.tick) {
    segments_.back().change.tempo = tempo;
    changes_.back().tempo = tempo;
    return;
  }
  segments_.push_back({{tick, tempo}, scaled});
  changes_.push_back({tick, tempo});
}

double TempoMap::Seconds(std::int64_t tick, std::int64_t timebase) const {
  if (timebase <= 0) timebase = division_;
  // Positions in ticks x timebase: `tick` of `timebase` is tick x division
  // of the song's ticks.
  const Wide at = Wide(tick) * division_;
  auto it = std::upper_bound(segments_.begin(), segments_.end(), at,
                             [timebase](Wide a, const Segment& s) {
                               return a < Wide(s.change.tick) * timebase;
                             });
  const Segment& s = it == segments_.begin() ? segments_.front() : *(it - 1);
  const Wide scaled_times_base =
      s.scaled * timebase + (at - Wide(s.change.tick) * timebase) * s.change.tempo;
  return Quotient(scaled_times_base, Wide(timebase) * division_ * 1000000);
}

std::int64_t TempoMap::Microseconds(std::int64_t tick) const {
  tick = std::max<std::int64_t>(tick, 0);
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](std::int64_t t, const Segment& s) { return t < s.change.tick; });
  // Valid because the first segment starts at tick 0 and tick is at least 0.
  const Segment& s = *(it - 1);
  // E.g. division 480, tick 960 at 500000: 960 × 500000 / 480 = 1000000.
  return Saturate((s.scaled + Wide(tick - s.change.tick) * s.change.tempo) / division_);
}

std::int64_t TempoMap::TickAt(std::int64_t microseconds) const {
  const Wide at = Wide(std::max<std::int64_t>(microseconds, 0)) * division_;
  auto it = std::upper_bound(segments_.begin(), segments_.end(), at,
                             [](Wide a, const Segment& s) { return a < s.scaled; });
  const Segment& s = *(it - 1);
  if (s.change.tempo == 0) return kMax;
  return Saturate(s.change.tick + (at - s.scaled) / s.change.tempo);
}

}  // namespace plm::song
