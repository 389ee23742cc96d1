// The sound of a song for a video: the one place where plmview turns a
// MIDI file into samples.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "tools/plmview/audio_source.h"

namespace plm::view {

// How long the sound goes on after the song's last event.
inline constexpr double kReleaseSeconds = 2.0;

// The sound of the song in the bytes of a MIDI file (read already, so a
// MIDI file), from its time 0 to its end and the release after it. Until
// the synthesiser is built in, a quiet 440 Hz tone as long as that, at
// 48000 frames a second.
std::unique_ptr<AudioSource> SongAudio(std::span<const uint8_t> midi);

}  // namespace plm::view
