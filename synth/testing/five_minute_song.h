// The benchmarks' song: five minutes at 120 beats a minute in 4/4, of four
// parts (chords of three notes a beat, a bass in eighths, a melody of half
// notes with pitch bends and an expression swell, drums in eighths), as
// the bytes of a MIDI file.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/smf_builder.h"

namespace plm::synth::testing {

inline constexpr int kDivision = 480;
inline constexpr int kBeats = 600;  // 5 minutes at 120 a minute

inline std::vector<uint8_t> FiveMinuteSong() {
  using smfbuild::SmfFile;
  using smfbuild::Track;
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

}  // namespace plm::synth::testing
