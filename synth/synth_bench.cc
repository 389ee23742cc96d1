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
#include "tests/smf_builder.h"

namespace {

using plm::smfbuild::SmfFile;
using plm::smfbuild::Track;

constexpr int kDivision = 480;
constexpr int kBeats = 600;  // 5 minutes at 120 a minute

std::vector<uint8_t> FiveMinuteSong() {
  Track conductor;
  conductor.Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(kBeats * kDivision);
  const int roots[] = {48, 53, 55, 50};
  Track chords;  // a chord of three notes a beat
  chords.ProgramChange(0, 0, 0);
  for (int beat = 0; beat < kBeats; ++beat) {
    const int root = roots[beat / 4 % 4] + 12;
    chords.NoteOn(0, 0, root, 80).NoteOn(0, 0, root + 4, 70).NoteOn(0, 0, root + 7, 70);
    chords.NoteOff(kDivision, 0, root).NoteOff(0, 0, root + 4).NoteOff(0, 0, root + 7);
  }
  chords.EndOfTrack(0);
  Track bass;  // eighth notes
  bass.ProgramChange(0, 1, 33);
  for (int eighth = 0; eighth < 2 * kBeats; ++eighth)
    bass.Note(0, 1, roots[eighth / 8 % 4] - 12 + (eighth % 2) * 12, 100, kDivision / 2);
  bass.EndOfTrack(0);
  Track melody;  // half notes with a bend and an expression swell
  melody.ProgramChange(0, 2, 48).ControlChange(0, 2, 91, 60);
  for (int half = 0; half < kBeats / 2; ++half) {
    const int key = 72 + (half * 5) % 12;
    melody.NoteOn(0, 2, key, 90);
    for (int step = 0; step < 8; ++step)
      melody.ControlChange(kDivision / 4, 2, 11, 80 + step * 5)
          .Event(0, 0xE2, {0, uint8_t(64 + step)});
    melody.NoteOff(0, 2, key);
  }
  melody.EndOfTrack(0);
  Track drums;  // kick, snare and hi-hat in eighths
  for (int eighth = 0; eighth < 2 * kBeats; ++eighth) {
    drums.NoteOn(0, 9, 42, 70);
    if (eighth % 4 == 0) drums.NoteOn(0, 9, 36, 110);
    if (eighth % 4 == 2) drums.NoteOn(0, 9, 38, 100);
    drums.NoteOff(kDivision / 2, 9, 42).NoteOff(0, 9, 36).NoteOff(0, 9, 38);
  }
  drums.EndOfTrack(0);
  return SmfFile(1, kDivision).Add(conductor).Add(chords).Add(bass).Add(melody).Add(drums).Build();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<uint8_t> bytes = FiveMinuteSong();
    const std::optional<plm::song::Song> song = plm::song::Song::Read(bytes);
    if (!song) return 1;
    const plm::synth::Settings settings{plm::synth::FindSoundfont(argc > 1 ? argv[1] : ""),
                                        48000, 2.0};
    const auto start = std::chrono::steady_clock::now();
    plm::synth::SongRenderer renderer(*song, settings);
    const auto loaded = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    std::vector<float> buffer(2 * 4096);
    double peak = 0;
    while (size_t n = renderer.Render(buffer.data(), 4096))
      for (size_t i = 0; i < 2 * n; ++i) peak = std::max(peak, double(std::abs(buffer[i])));
    const auto done = std::chrono::steady_clock::now();
    const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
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
