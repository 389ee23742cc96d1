#include "tools/plmview/song.h"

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
  return true;
}

double SongClock::Seconds(int64_t tick) const {
  if (!has_song()) return double(tick) / double(timebase_) * kDefaultTempo;
  return tempo_->Seconds(tick, timebase_);
}

std::string SongClock::Label(int64_t tick) const {
  std::string label = std::to_string(tick);
  if (!has_song() || tick < 0) return label;
  const song::MeasurePosition p = measures_->PositionOf(tick, timebase_);
  return label + " " + std::to_string(p.measure + 1) + ":" + std::to_string(p.beat + 1);
}

}  // namespace plm::view
