/*
 * Keeps the tick to draw in step with the sample heard, only moving forward while playing and held
 * while paused, and converts seeks into the sample the sound must restart from. WallSamples stands
 * in for the sound with the wall clock.
 */
#include "tools/plmplay/transport.h"

#include <algorithm>

namespace plm::play {

Transport::Transport(const SongTime& time, int64_t start, int64_t end)
    : time_(time), end_(std::max<int64_t>(end, 0)), tick_(std::clamp<int64_t>(start, 0, end_)) {}

int64_t Transport::Now(int64_t heard) {
  if (!paused_) tick_ = std::max(tick_, time_.TickAt(heard));
  return tick_;
}

void Transport::Pause(int64_t heard) {
  // The tick is brought up to the sound before being held.
  Now(heard);
  paused_ = true;
}

int64_t Transport::SeekTo(int64_t tick) {
  tick_ = std::clamp<int64_t>(tick, 0, end_);
  return time_.SampleOf(tick_);
}

int64_t Transport::SeekMeasures(int delta) {
  const int64_t measure = time_.PositionOf(tick_).measure + delta;
  // From tick 150 in 3/4 at 48 ticks a beat (measure 1), -1 lands on measure 0 at tick 0; measures
  // below 0 stay at 0.
  return SeekTo(time_.MeasureStart(std::max<int64_t>(measure, 0)));
}

void WallSamples::Start(int64_t sample, Clock::time_point now) {
  held_on_ = false;
  held_ = sample;
  since_ = now;
}

void WallSamples::Hold(Clock::time_point now) {
  held_ = At(now);
  held_on_ = true;
}

int64_t WallSamples::At(Clock::time_point now) const {
  if (held_on_) return held_;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - since_).count();
  // A clock read before `since_` counts as no time; 500 ms at 48000 Hz from 1000 gives 25000.
  return held_ + std::max<int64_t>(micros, 0) * sample_rate_ / 1000000;
}

}  // namespace plm::play
