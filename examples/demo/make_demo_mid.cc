// Writes demo.mid, the song of the example show: 480 ticks to the quarter
// note at 120 beats a minute, four measures of 4/4 and then four of 3/4
// (7680 + 4 x 1440 = 13440 ticks), with a scale climbing a quarter note at a
// time.
//
//   make_demo_mid examples/demo/demo.mid
#include <cstdio>

#include "tests/smf_builder.h"

namespace {

constexpr int kDivision = 480;
constexpr int kQuarters = 4 * 4 + 4 * 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_mid OUTPUT.mid\n");
    return 2;
  }
  using namespace plm::smfbuild;
  // Track 0, the conductor track, holds the tempo and the time signatures.
  Track conductor;
  conductor.Text(0, 0x03, "demo")
      .Tempo(0, 500000)
      .TimeSignature(0, 4, 2)
      .TimeSignature(4 * 4 * kDivision, 3, 2)
      .EndOfTrack(4 * 3 * kDivision);
  Track melody;
  melody.Text(0, 0x03, "melody").ProgramChange(0, 0, 0);
  const int scale[] = {60, 62, 64, 65, 67, 69, 71};
  for (int i = 0; i < kQuarters; ++i) {
    int key = scale[i % 7] + 12 * (i / 7 % 2);
    melody.Note(0, 0, key, 96, kDivision);
  }
  melody.EndOfTrack(0);
  if (!SmfFile(1, kDivision).Add(conductor).Add(melody).WriteTo(argv[1])) {
    std::fprintf(stderr, "make_demo_mid: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
