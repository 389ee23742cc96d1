// The sound of a song for a video: the one place where plmview turns a
// MIDI file into samples.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "synth/synth.h"
#include "tools/plmview/audio_source.h"

namespace plm::view {

// The sound of the song in the bytes of a MIDI file (read already, so a
// MIDI file), synthesised with `settings` from its time 0 to its end and
// the release after it. Throws synth::SynthError when the soundfont cannot
// be loaded; nothing is rendered until the source is asked.
std::unique_ptr<AudioSource> SongAudio(std::span<const uint8_t> midi,
                                       const synth::Settings& settings);

}  // namespace plm::view
