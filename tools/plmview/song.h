// Time for the preview: where a show's ticks lie in seconds and in
// measures. Without a song, a quarter note is half a second (120 beats a
// minute) and ticks are labelled as they are. With a MIDI file, the song's
// time 0 lies at the show's song start (its first start record) and the
// song's tempo map and measure map (track 0, song/) give seconds and
// measure:beat, the measures numbered as a script's SetTime numbers them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "song/measures.h"
#include "song/tempo.h"

namespace plm::view {

class SongClock {
 public:
  // A clock without a song: `timebase` ticks to the quarter note.
  explicit SongClock(unsigned timebase) : timebase_(timebase ? timebase : 48) {}

  // Takes the tempo and measure maps of the song in the bytes of a MIDI
  // file; false when it is no MIDI file (see song::Song::Read).
  bool ReadSong(std::span<const uint8_t> midi);
  bool has_song() const { return tempo_.has_value(); }

  // Seconds from the song's time 0 to `tick` (show ticks, counted from the
  // song's time 0; negative before it).
  double Seconds(int64_t tick) const;
  // "TICK", or with a song "TICK M:B" (measure and beat from 1) for a tick
  // at or after the song's time 0.
  std::string Label(int64_t tick) const;
  // With a song, the tick (from the song's time 0) of a place in its
  // measures; nothing, with what is out of range in `error`, for a beat
  // or tick the measure does not have or a measure past the song's last.
  std::optional<int64_t> TickOfPlace(const song::MeasurePosition& place, std::string& error) const;

 private:
  unsigned timebase_;
  std::optional<song::TempoMap> tempo_;
  std::optional<song::MeasureMap> measures_;
  int64_t measures_in_song_ = 0;  // measures up to the song's end
};

}  // namespace plm::view
