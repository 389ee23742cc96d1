// The player's position in the song: the tick to draw for the sample being
// heard, held while paused and moved by seeking. The sound is the master:
// the tick drawn follows the samples heard, never a clock of its own.
#pragma once

#include <chrono>
#include <cstdint>

#include "tools/plmplay/song_time.h"

namespace plm::play {

class Transport {
 public:
  // Starts at `start` (a tick); seeking goes no further than `end`.
  Transport(const SongTime& time, int64_t start, int64_t end);

  // The tick to draw when the sample `heard` is heard: the tick that began
  // at it, never before the tick drawn last (so the picture does not step
  // back while the sound of a seek is still on its way), and the held tick
  // while paused.
  int64_t Now(int64_t heard);
  int64_t tick() const { return tick_; }
  bool paused() const { return paused_; }

  // Holds the tick heard; Resume lets it follow the sound again.
  void Pause(int64_t heard);
  void Resume() { paused_ = false; }

  // Moves to `tick` (0 to the end); the sound must go on from the sample
  // returned.
  int64_t SeekTo(int64_t tick);
  // Moves `delta` measures from the measure of the tick drawn (forward, or
  // back when negative), to the start of that measure.
  int64_t SeekMeasures(int delta);

 private:
  const SongTime& time_;
  int64_t end_;
  int64_t tick_;
  bool paused_ = false;
};

// The song's position in samples from the wall clock, for playing without
// sound: it runs from where it is started or resumed, and stands still
// while held.
class WallSamples {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WallSamples(int sample_rate) : sample_rate_(sample_rate) {}
  void Start(int64_t sample, Clock::time_point now);
  void Hold(Clock::time_point now);
  void Resume(Clock::time_point now) { Start(held_, now); }
  int64_t At(Clock::time_point now) const;

 private:
  int sample_rate_;
  bool held_on_ = true;  // at sample 0 until started
  int64_t held_ = 0;  // while held, and the sample at `since_` when running
  Clock::time_point since_{};
};

}  // namespace plm::play
