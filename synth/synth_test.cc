#include "synth/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "song/song.h"
#include "synth/testing/tiny_soundfont.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace plm::synth {
namespace {

using smfbuild::SmfFile;
using smfbuild::Track;

constexpr int kDivision = 480;
// A sample above this is sound; the tiny soundfont's sine at velocity 100
// peaks near 0.1.
constexpr float kSilence = 1e-3f;

song::Song SongOf(const smfbuild::Bytes& bytes) {
  std::optional<song::Song> song = song::Song::Read(bytes);
  if (!song) throw std::runtime_error("the test's song is no MIDI file");
  return std::move(*song);
}

// A song of a conductor track with `tempos` (tick, microseconds a quarter
// note) and one note of 60 at `note` ticks, `length` ticks long, on
// channel 0; the song ends with the note.
song::Song OneNote(std::vector<std::pair<int64_t, uint32_t>> tempos, int64_t note,
                   int64_t length = 480) {
  Track conductor;
  int64_t tick = 0;
  for (auto [at, tempo] : tempos) {
    conductor.Tempo(uint64_t(at - tick), tempo);
    tick = at;
  }
  conductor.EndOfTrack(0);
  Track piano;
  piano.Note(uint64_t(note), 0, 60, 100, uint64_t(length)).EndOfTrack(0);
  return SongOf(SmfFile(1, kDivision).Add(conductor).Add(piano).Build());
}

std::vector<float> RenderAll(SongRenderer& r, size_t piece = 4096) {
  std::vector<float> out;
  std::vector<float> buffer(2 * piece);
  while (size_t n = r.Render(buffer.data(), piece))
    out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(2 * n));
  return out;
}

// The first frame with a sample above silence; -1 for none.
int64_t FirstSound(const std::vector<float>& samples, size_t from = 0) {
  for (size_t i = 2 * from; i < samples.size(); ++i)
    if (std::fabs(samples[i]) > kSilence) return int64_t(i / 2);
  return -1;
}

class SynthTest : public ::testing::Test {
 protected:
  SynthTest() {
    const smfbuild::Bytes sf2 = testing::TinySoundfont::Build();
    dir.Write("tiny.sf2", std::string_view(reinterpret_cast<const char*>(sf2.data()), sf2.size()));
  }
  Settings Tiny(int rate = 48000, double release = 2.0) const {
    return {(dir / "tiny.sf2").string(), rate, release};
  }
  plmtest::TempDir dir;
};

TEST_F(SynthTest, LengthIsTheSongAndItsRelease) {
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, uint32_t>> tempos;
    int64_t note, length;  // the song ends at note + length
    int rate;
    double release;
    int64_t frames;
  };
  const Case cases[] = {
      {"2 s at 120 a minute", {}, 0, 1920, 48000, 2.0, 4 * 48000},
      {"44.1 kHz, no release", {}, 0, 1920, 44100, 0.0, 2 * 44100},
      {"half a second of release", {}, 480, 1440, 48000, 0.5, 72000 + 24000},
      // 1 s at 120, then 0.5 s at 240 a minute.
      {"a tempo change", {{0, 500000}, {960, 250000}}, 0, 1920, 44100, 2.0, 44100 * 7 / 2},
      // 1 tick at 120 a minute is 1/960 s: 50 frames of 48000.
      {"one tick more", {}, 0, 1921, 48000, 1.0, 3 * 48000 + 50},
  };
  for (const Case& c : cases) {
    const plm::song::Song song = OneNote(c.tempos, c.note, c.length - c.note);
    SongRenderer r(song, Tiny(c.rate, c.release));
    EXPECT_EQ(r.total_frames(), c.frames) << c.what;
    // Known before the soundfont is read (a player needs it before).
    EXPECT_EQ(SongRenderer::TotalFrames(song, {"no such soundfont", c.rate, c.release}),
              c.frames) << c.what;
    EXPECT_EQ(r.sample_rate(), c.rate) << c.what;
    const std::vector<float> samples = RenderAll(r, 1000);
    EXPECT_EQ(int64_t(samples.size() / 2), c.frames) << c.what;
    EXPECT_EQ(r.position(), c.frames) << c.what;
    float rest[2];
    EXPECT_EQ(r.Render(rest, 1), 0u) << c.what;
  }
}

// Each note sounds from the synthesiser's block boundary nearest its time,
// also after tempo changes: the first sample above silence lies within one
// block of the note's time computed from the tempo map.
TEST_F(SynthTest, FirstSoundIsAtTheFirstNoteOn) {
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, uint32_t>> tempos;
    int64_t note;
    int rate;
  };
  const Case cases[] = {
      {"at tick 0", {}, 0, 48000},
      {"at 1.0417 s", {}, 1000, 48000},
      {"at 44.1 kHz", {}, 1000, 44100},
      {"after tempo changes",
       {{0, 500000}, {480, 300000}, {700, 1000000}, {1500, 123457}}, 2345, 48000},
      {"after tempo changes, at 44.1 kHz",
       {{0, 600000}, {100, 250000}, {1111, 777777}}, 3001, 44100},
  };
  for (const Case& c : cases) {
    const song::Song song = OneNote(c.tempos, c.note);
    SongRenderer r(song, Tiny(c.rate, 0.1));
    const int64_t expected = std::llround(song.tempo_map().Seconds(c.note) * c.rate);
    EXPECT_EQ(r.FrameOf(c.note), expected) << c.what;
    const int64_t first = FirstSound(RenderAll(r, 777));
    EXPECT_NE(first, -1) << c.what;
    EXPECT_LE(std::abs(first - expected), kBlockFrames) << c.what << ": " << first;
  }
}

// Several notes, a program change and a controller: the whole render, and
// the same in pieces of other sizes.
song::Song Melody() {
  Track conductor;
  conductor.Tempo(0, 400000).Tempo(960, 700000).EndOfTrack(0);
  Track a;
  a.ControlChange(0, 0, 7, 90).Note(0, 0, 60, 100, 300).ProgramChange(10, 0, 1)
      .Note(0, 0, 64, 80, 500).Note(100, 0, 67, 120, 900).EndOfTrack(0);
  Track b;
  b.Note(240, 1, 48, 100, 1200).EndOfTrack(0);
  return SongOf(SmfFile(1, kDivision).Add(conductor).Add(a).Add(b).Build());
}

TEST_F(SynthTest, SameSongGivesTheSameSamples) {
  const song::Song song = Melody();
  SongRenderer first(song, Tiny());
  const std::vector<float> whole = RenderAll(first);
  ASSERT_NE(FirstSound(whole), -1);
  for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(100), size_t(48000)}) {
    SongRenderer again(song, Tiny());
    const std::vector<float> samples = RenderAll(again, piece);
    ASSERT_EQ(samples.size(), whole.size()) << piece;
    EXPECT_EQ(std::memcmp(samples.data(), whole.data(), whole.size() * sizeof(float)), 0)
        << "in pieces of " << piece << " frames";
  }
}

// Root-mean-square difference of two runs of samples.
double Distance(const float* a, const float* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  return std::sqrt(sum / double(n));
}

// After a seek the program, controllers and pitch bend in force sound with
// the notes that start there; a note held across the frame stops.
TEST_F(SynthTest, SeekGivesTheNotesInForce) {
  // Channel 0: program 1 (an octave up), volume 60, pitch bend up, and a
  // note held from 0.5 s to 3.5 s; at 3 s a note of 2 s. 120 a minute.
  const auto song_of = [](bool settings) {
    Track conductor;
    conductor.EndOfTrack(0);
    Track t;
    if (settings) t.ProgramChange(0, 0, 1).ControlChange(0, 0, 7, 60).Event(0, 0xE0, {0, 0x50});
    t.NoteOn(480, 0, 62, 100).NoteOn(2400, 0, 60, 100).NoteOff(480, 0, 62).NoteOff(1440, 0, 60)
        .EndOfTrack(0);
    return SongOf(SmfFile(1, kDivision).Add(conductor).Add(t).Build());
  };
  const song::Song with = song_of(true);
  const song::Song without = song_of(false);
  SongRenderer full(with, Tiny());
  SongRenderer plain(without, Tiny());
  const std::vector<float> expected = RenderAll(full);
  const std::vector<float> unset = RenderAll(plain);

  // Seek to 2.5 s, while the held note sounds, half a second before the
  // next note.
  SongRenderer r(with, Tiny());
  std::vector<float> start(2 * 48000);
  r.Render(start.data(), 48000);
  const int64_t seek = 120000;
  r.Seek(seek);
  EXPECT_EQ(r.position(), seek);
  const std::vector<float> after = RenderAll(r);
  ASSERT_EQ(int64_t(after.size() / 2), r.total_frames() - seek);
  const int64_t note = 144000 - seek;
  // The held note stops at the seek, in a few milliseconds.
  EXPECT_LE(std::abs(FirstSound(after, 256) - note), kBlockFrames);

  // The note of 3 s, once the held one ended (3.5 s), as the render from
  // the start has it, not as it sounds without the settings made before
  // the seek.
  const size_t from = size_t(2 * (172800 - seek)), n = 2 * 48000;
  const double near = Distance(after.data() + from, expected.data() + 2 * seek + from, n);
  const double far = Distance(after.data() + from, unset.data() + 2 * seek + from, n);
  EXPECT_LT(near, far / 10) << near << " " << far;

  // Seeking back to the start renders the start again.
  r.Seek(0);
  std::vector<float> again(2 * 48000);
  ASSERT_EQ(r.Render(again.data(), 48000), 48000u);
  EXPECT_LT(Distance(again.data(), expected.data(), again.size()), 1e-4);
  r.Seek(r.total_frames() + 5);
  EXPECT_EQ(r.position(), r.total_frames());
  EXPECT_EQ(r.Render(again.data(), 1), 0u);
}

TEST_F(SynthTest, SoundfontsFoundOrRefused) {
  dir.Write("empty.sf2", "");
  dir.Write("garbage.sf2", "RIFF\x10\0\0\0sfbkLIST nothing here");
  std::filesystem::create_directory(dir / "folder.sf2");
  const std::string tiny = (dir / "tiny.sf2").string();
  EXPECT_EQ(FindSoundfont(tiny), tiny);
  const std::string gone = (dir / "gone.sf2").string();
  const std::string folder = (dir / "folder.sf2").string();
  const char* const none[] = {"/nonexistent/a.sf2", "/nonexistent/b.sf3"};
  const char* const second[] = {"/nonexistent/a.sf2", tiny.c_str()};
  EXPECT_EQ(FindSoundfont("", second), tiny);
  EXPECT_EQ(FindSoundfont(tiny, none), tiny);
  struct Case {
    std::string named;
    std::string message;
  };
  const Case cases[] = {
      {gone, gone + ": cannot open the soundfont: No such file or directory"},
      {folder, folder + ": cannot open the soundfont: Is a directory"},
      {"", "no General MIDI soundfont found: install the Debian package fluid-soundfont-gm or "
           "timgm6mb-soundfont"},
  };
  for (const Case& c : cases) {
    try {
      FindSoundfont(c.named, none);
      ADD_FAILURE() << c.named << " found";
    } catch (const SynthError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  const song::Song song = OneNote({}, 0);
  for (const char* name : {"empty.sf2", "garbage.sf2", "gone.sf2"}) {
    const std::string path = (dir / name).string();
    try {
      SongRenderer r(song, {path, 48000, 2.0});
      ADD_FAILURE() << name << " loaded";
    } catch (const SynthError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, path.size() + 2), path + ": ") << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

TEST_F(SynthTest, BadSettingsAreRefused) {
  const song::Song song = OneNote({}, 0);
  EXPECT_THROW(SongRenderer(song, Tiny(4000)), SynthError);
  EXPECT_THROW(SongRenderer(song, Tiny(48000, -1)), SynthError);
  EXPECT_THROW(SongRenderer(song, Tiny(48000, NAN)), SynthError);
}

// The packaged soundfont, when installed (make deps installs it): a real
// General MIDI font renders the same samples twice.
TEST_F(SynthTest, PackagedSoundfontIsDeterministic) {
  const char* const packaged[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2"};
  std::string sf;
  try {
    sf = FindSoundfont("", packaged);
  } catch (const SynthError&) {
    GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  }
  const song::Song song = Melody();
  SongRenderer a(song, {sf, 44100, 1.0});
  SongRenderer b(song, {sf, 44100, 1.0});
  const std::vector<float> first = RenderAll(a), second = RenderAll(b);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  EXPECT_NE(FirstSound(first), -1);
}

}  // namespace
}  // namespace plm::synth
