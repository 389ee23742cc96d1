/*
 * Converts show ticks to seconds and measure:beat labels, from a MIDI song's tempo and measure
 * maps once ReadSong has taken them, and at half a second a quarter note otherwise. Without a
 * song, Label gives the bare tick and TickOfPlace gives nothing.
 */
#include "tools/plmview/song.h"

#include "song/place.h"
#include "song/song.h"

namespace plm::view {
namespace {

constexpr double kDefaultTempo = 0.5;  // seconds a quarter note

}  // namespace

bool SongClock::ReadSong(std::span<const uint8_t> midi) {
  std::optional<song::Song> read = song::Song::Read(midi);
  if (!read) return false;
  tempo_ = read->tempo_map();
  measures_ = read->measure_map();
  // The measure of the song's last tick, counted from 1; 0 for a song
  // without length.
  if (read->length() > 0) measures_in_song_ = measures_->PositionOf(read->length() - 1).measure + 1;
  return true;
}

double SongClock::Seconds(int64_t tick) const {
  // With timebase 48, tick 96 is 96 / 48 × 0.5 = 1.0 s.
  if (!has_song()) return double(tick) / double(timebase_) * kDefaultTempo;
  return tempo_->Seconds(tick, timebase_);
}

std::string SongClock::Label(int64_t tick) const {
  std::string label = std::to_string(tick);
  if (!has_song() || tick < 0) return label;
  const song::MeasurePosition p = measures_->PositionOf(tick, timebase_);
  return label + " " + std::to_string(p.measure + 1) + ":" + std::to_string(p.beat + 1);
}

std::optional<int64_t> SongClock::TickOfPlace(const song::MeasurePosition& place,
                                              std::string& error) const {
  if (!measures_) return std::nullopt;
  // Measures count from 0 here: in a song of 4 measures, measure 4 is refused with "the song has 4
  // measures".
  if (place.measure >= measures_in_song_) {
    error = "the song has " + std::to_string(measures_in_song_) +
            (measures_in_song_ == 1 ? " measure" : " measures");
    return std::nullopt;
  }
  return song::PlaceTick(*measures_, place, timebase_, error);
}

}  // namespace plm::view
