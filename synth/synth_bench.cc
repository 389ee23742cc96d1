// `make bench`: the time to synthesise a generated 5-minute song of four
// parts (chords, bass, melody with pitch bends, drums) at 48000 Hz with the
// soundfont FindSoundfont picks (or the one named as the argument).
//
//   synth_bench [SOUNDFONT]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <optional>
#include <vector>

#include "song/song.h"
#include "synth/synth.h"
#include "synth/testing/five_minute_song.h"

// Builds the generated song and chooses a soundfont, then times two phases apart: constructing the
// renderer, which loads the soundfont, and rendering every frame in pieces of 4096. It prints the
// audio's length, both wall times, the processor time of rendering, the speed against real time
// and the peak sample; a SynthError prints one line and exits 1.
int main(int argc, char** argv) {
  try {
    const std::vector<uint8_t> bytes = plm::synth::testing::FiveMinuteSong();
    const std::optional<plm::song::Song> song = plm::song::Song::Read(bytes);
    // A song that cannot be read exits 1 without a message.
    if (!song) return 1;
    // An empty name makes FindSoundfont try its default list in order.
    const plm::synth::Settings settings{plm::synth::FindSoundfont(argc > 1 ? argv[1] : ""),
                                        48000, 2.0};
    const auto start = std::chrono::steady_clock::now();
    plm::synth::SongRenderer renderer(*song, settings);
    const auto loaded = std::chrono::steady_clock::now();
    // Processor time starts after loading, so it covers rendering alone.
    const std::clock_t cpu_start = std::clock();
    std::vector<float> buffer(2 * 4096);
    double peak = 0;
    // Render returns 0 only once total_frames() is reached, which ends the loop.
    while (size_t n = renderer.Render(buffer.data(), 4096))
      for (size_t i = 0; i < 2 * n; ++i) peak = std::max(peak, double(std::abs(buffer[i])));
    const auto done = std::chrono::steady_clock::now();
    const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    // The release is included, so 302 s of audio rendered in 3 s prints about 101 times real time.
    const double seconds = double(renderer.total_frames()) / renderer.sample_rate();
    const double load = std::chrono::duration<double>(loaded - start).count();
    const double render = std::chrono::duration<double>(done - loaded).count();
    std::printf("synth: %.0f s of song at 48000 Hz with %s: soundfont loaded in %.2f s, "
                "rendered in %.2f s (%.2f s of processor time, %.0f times real time), peak %.2f\n",
                seconds, settings.soundfont.c_str(), load, render, cpu, seconds / render, peak);
  } catch (const plm::synth::SynthError& e) {
    std::fprintf(stderr, "synth_bench: %s\n", e.what());
    return 1;
  }
}
