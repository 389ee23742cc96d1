// A song's audio as a WAV file: stereo, 32-bit IEEE float samples
// (WAVE_FORMAT_IEEE_FLOAT, with the fact chunk such a file carries),
// little-endian as the format is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "synth/synth.h"

namespace plm::synth {

// Bytes of the header before the first sample: RIFF, fmt, fact and data
// chunk headers.
inline constexpr int kWavHeaderBytes = 58;

// Writes the frames of `renderer` from its position to its total_frames()
// into the WAV file `path`, replaced whole or not at all: a failed or
// killed run leaves nothing under that name. `progress`, when set, is told
// the frames written so far after each piece. Throws SynthError ("Cannot
// write PATH: ..."), also when the audio is longer than a WAV file can
// hold (4 GiB).
void WriteWav(SongRenderer& renderer, const std::string& path,
              const std::function<void(int64_t frames)>& progress = {});

}  // namespace plm::synth
