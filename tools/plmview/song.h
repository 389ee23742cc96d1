// Time for the preview: where a show's ticks lie in seconds and in
// measures. Without a song, a quarter note is half a second (120 beats a
// minute) and ticks are labelled as they are. With a MIDI file, the song's
// time 0 lies at the show's song start (its first start record) and the
// song's tempo map and time signatures (track 0) give seconds and
// measure:beat.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plm::view {

class SongClock {
 public:
  // A clock without a song: `timebase` ticks to the quarter note.
  explicit SongClock(unsigned timebase) : timebase_(timebase ? timebase : 48) {}

  // Reads tempo and time signature events from the bytes of a MIDI file;
  // false when it is no MIDI file (no "MThd" header or a division of 0).
  bool ReadSong(std::span<const uint8_t> midi);
  bool has_song() const { return division_ != 0; }

  // Seconds from the song's time 0 to `tick` (show ticks, counted from the
  // song's time 0; negative before it).
  double Seconds(int64_t tick) const;
  // "TICK", or with a song "TICK M:B" (measure and beat from 1) for a tick
  // at or after the song's time 0.
  std::string Label(int64_t tick) const;

 private:
  struct Tempo {
    int64_t tick;  // MIDI ticks
    double seconds_per_tick;
  };
  struct Meter {
    int64_t tick;     // MIDI ticks
    int64_t measure;  // whole measures before it, from 0
    int64_t length;   // of a measure, MIDI ticks
    int64_t beat;     // of a beat, MIDI ticks
  };

  double MidiTicks(int64_t tick) const;

  unsigned timebase_;
  int64_t division_ = 0;
  std::vector<Tempo> tempos_;
  std::vector<Meter> meters_;
};

}  // namespace plm::view
