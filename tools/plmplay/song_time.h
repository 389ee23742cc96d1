// Where a show's ticks lie in the song's samples and measures: the song's
// tempo and measure maps with --midi, else 120 beats a minute in 4/4. Ticks
// are song ticks at the show's time base (ticks counted from the song's
// time 0); samples are stereo frames from the song's time 0, placed as the
// synthesiser places the song's events.
#pragma once

#include <cstdint>
#include <string>

#include "song/measures.h"
#include "song/song.h"
#include "song/tempo.h"

namespace plm::play {

class SongTime {
 public:
  // `song` may be null: 120 beats a minute, 4/4.
  SongTime(unsigned timebase, int sample_rate, const song::Song* song);

  unsigned timebase() const { return timebase_; }
  int sample_rate() const { return sample_rate_; }

  double Seconds(int64_t tick) const;
  // The sample at which `tick` begins; 0 for ticks before 0.
  int64_t SampleOf(int64_t tick) const;
  // The last tick that has begun at `sample`: SampleOf(t) <= sample; 0
  // before the song's start.
  int64_t TickAt(int64_t sample) const;

  // The measure (from 0) and beat (from 0) of `tick` (0 before 0), and the
  // tick at which measure `measure` (from 0) begins.
  song::MeasurePosition PositionOf(int64_t tick) const;
  int64_t MeasureStart(int64_t measure) const;

  // "M:B m:ss.t": measure and beat from 1, and the song's time.
  std::string Label(int64_t tick) const;

 private:
  unsigned timebase_;
  int sample_rate_;
  song::TempoMap tempo_;
  song::MeasureMap measures_;
};

}  // namespace plm::play
