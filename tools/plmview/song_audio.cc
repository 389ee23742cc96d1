#include "tools/plmview/song_audio.h"

#include <cmath>

#include "song/song.h"

namespace plm::view {

std::unique_ptr<AudioSource> SongAudio(std::span<const uint8_t> midi) {
  constexpr int kRate = 48000;
  const std::optional<song::Song> song = song::Song::Read(midi);
  const double seconds = song ? song->tempo_map().Seconds(song->length()) : 0;
  const auto frames = int64_t(std::llround((seconds + kReleaseSeconds) * kRate));
  return std::make_unique<RendererAudio<ToneRenderer>>(
      std::make_unique<ToneRenderer>(kRate, frames, 440.0, 0.05f));
}

}  // namespace plm::view
