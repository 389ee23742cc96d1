/*
 * Turns MIDI bytes into an audio source: the song is parsed, then a song renderer built with the
 * given settings is wrapped behind the AudioSource interface.
 */
#include "tools/plmview/song_audio.h"

#include <optional>

#include "song/song.h"

namespace plm::view {

std::unique_ptr<AudioSource> SongAudio(std::span<const uint8_t> midi,
                                       const synth::Settings& settings) {
  const std::optional<song::Song> song = song::Song::Read(midi);
  // Bytes that do not parse as MIDI are reported as a SynthError, the same exception type as a
  // soundfont that fails to load.
  if (!song) throw synth::SynthError("the song is not a MIDI file");
  return std::make_unique<RendererAudio<synth::SongRenderer>>(
      std::make_unique<synth::SongRenderer>(*song, settings));
}

}  // namespace plm::view
