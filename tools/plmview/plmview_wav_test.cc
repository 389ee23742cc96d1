// Runs the built plmview to write a show's song synthesised (--wav): the
// WAV file's form, length and first sound, the same bytes on every run,
// and one line and nothing written for each bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/testing/tiny_soundfont.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace {

namespace fs = std::filesystem;
using plm::smfbuild::SmfFile;
using plm::smfbuild::Track;

// Runs the built plmview in the fixture's temporary directory; `limits` carries child limits such
// as the file size cap and the kill timeout used by the tests below.
plmtest::RunResult Plmview(const plmtest::TempDir& dir, const std::vector<std::string>& args,
                           const plmtest::ChildLimits& limits = {}) {
  return plmtest::RunProgram(PLMVIEW_PATH, args, dir.path(), {}, limits);
}

// Reads `size` bytes at `at` as a little-endian number, folding from the last byte down so the
// first byte ends lowest: bytes 0x10 0x27 at size 2 give 0x2710 = 10000; `at + size` must lie
// within `bytes`.
uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
}

// A WAV file of 32-bit float stereo as plmview writes it.
struct Wav {
  // The sample rate from the fmt chunk, frames a second; stays 0 when the file is too short to
  // hold a header.
  uint32_t rate = 0;
  std::vector<float> samples;  // L R interleaved
};

// Checks every header field with EXPECTs, so each mismatch is reported, then decodes the samples.
// The 58-byte header is RIFF 12 bytes, fmt 8 + 18, fact 8 + 4 and the data chunk's 8-byte header,
// so fact lies at 38, its frame count at 46, data at 50 and samples at 58.
Wav ReadWav(const std::string& bytes) {
  Wav wav;
  EXPECT_GE(bytes.size(), 58u);
  // A short file yields rate 0 and no samples, so the callers' length checks fail instead of
  // reading past the end.
  if (bytes.size() < 58) return wav;
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(Le(bytes, 4, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le(bytes, 16, 4), 18u);
  EXPECT_EQ(Le(bytes, 20, 2), 3u);  // IEEE float
  EXPECT_EQ(Le(bytes, 22, 2), 2u);  // stereo
  wav.rate = Le(bytes, 24, 4);
  // A stereo frame holds two 4-byte floats, so the byte rate is rate × 8 and the block align below
  // is 8.
  EXPECT_EQ(Le(bytes, 28, 4), wav.rate * 8);
  EXPECT_EQ(Le(bytes, 32, 2), 8u);
  EXPECT_EQ(Le(bytes, 34, 2), 32u);
  EXPECT_EQ(bytes.substr(38, 4), "fact");
  // The fact chunk's frame count must agree with the data size and the file length: 180000 frames
  // give 1440000 data bytes and a file of 1440058.
  const uint32_t frames = Le(bytes, 46, 4);
  EXPECT_EQ(bytes.substr(50, 4), "data");
  EXPECT_EQ(Le(bytes, 54, 4), frames * 8);
  EXPECT_EQ(bytes.size(), 58 + size_t(frames) * 8);
  // The sample count comes from the file's length rather than the frame count, so a file whose
  // header disagrees still has every float it holds decoded.
  wav.samples.resize((bytes.size() - 58) / 4);
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    // The bits are assembled little-endian and copied into the float, which reinterprets them
    // whatever the host's byte order.
    const uint32_t bits = Le(bytes, 58 + 4 * i, 4);
    std::memcpy(&wav.samples[i], &bits, 4);
  }
  return wav;
}

class PlmviewWavTest : public testing::Test {
 protected:
  PlmviewWavTest() {
    // plmc compiles this script to show.plm; show.epl is then emptied, and show.plm stays as
    // compiled.
    dir.Write("show.epl", "PelmorWRD(2);\n");
    const plmtest::RunResult plmc = plmtest::RunProgram(PLMC_PATH, {"show"}, dir.path());
    EXPECT_EQ(plmc.status, 0) << plmc.out << plmc.err;
    dir.Write("show.epl", "");
    // 1 s at 120 a minute, then 240 a minute: the first note (tick 1440)
    // lies at 1.25 s, the song's end (tick 2400) at 1.75 s.
    Track conductor;
    // At 480 ticks a quarter, 500000 µs a quarter puts tick 960 at 1 s; after it, 250000 µs a
    // quarter makes the 480 ticks to tick 1440 last 0.25 s.
    conductor.Tempo(0, 500000).Tempo(960, 250000).EndOfTrack(0);
    Track piano;
    piano.Note(1440, 0, 69, 100, 480).Note(0, 0, 72, 100, 480).EndOfTrack(0);
    Write("song.mid", SmfFile(1, 480).Add(conductor).Add(piano).Build());
    Write("tiny.sf2", plm::synth::testing::TinySoundfont::Build());
    // The listing after setup is the baseline each test compares against to see what a run added.
    inputs = dir.List();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  plmtest::TempDir dir;
  std::vector<std::string> inputs;
};

TEST_F(PlmviewWavTest, WavIsTheSongAndItsRelease) {
  struct Case {
    std::vector<std::string> options;
    uint32_t rate;
    double release;
  };
  // The first case gives plmview's default rate and release; each expected length is the song's
  // 1.75 s plus the release.
  const Case cases[] = {
      {{}, 48000, 2.0},
      {{"--sample-rate", "44100", "--release", "0.5"}, 44100, 0.5},
      {{"--release", "0"}, 48000, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"show.plm", "--midi", "song.mid", "--wav", "out.wav",
                                     "--soundfont", "tiny.sf2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const plmtest::RunResult r = Plmview(dir, args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("wrote out.wav (")) << r.out;
    const Wav wav = ReadWav(dir.Read("out.wav"));
    EXPECT_EQ(wav.rate, c.rate);
    const double length = 1.75 + c.release;
    // Frames are samples / 2 and may differ from (1.75 + release) × rate by up to 64: with the
    // defaults, 3.75 × 48000 = 180000 frames.
    EXPECT_LE(std::fabs(double(wav.samples.size() / 2) - length * c.rate), 64) << length;
    size_t first = 0;
    while (first < wav.samples.size() && std::fabs(wav.samples[first]) <= 1e-3f) ++first;
    EXPECT_LE(std::fabs(double(first / 2) - 1.25 * c.rate), 64) << first / 2;
    // The audio alone: no contact sheet beside it.
    std::vector<std::string> written = inputs;
    // upper_bound needs `written` sorted; `inputs` is in the order dir.List gives, and inserting
    // at the bound keeps that order for the comparison below.
    written.insert(std::upper_bound(written.begin(), written.end(), "out.wav"), "out.wav");
    EXPECT_EQ(dir.List(), written);
    // Removing the output puts the directory back to `inputs` before the next case.
    fs::remove(dir / "out.wav");
  }
}

TEST_F(PlmviewWavTest, TwoRunsWriteTheSameBytes) {
  for (const char* name : {"a.wav", "b.wav"}) {
    const plmtest::RunResult r = Plmview(
        dir, {"show.plm", "--midi", "song.mid", "--wav", name, "--soundfont", "tiny.sf2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  const std::string a = dir.Read("a.wav");
  // 58 header bytes plus 8 bytes a frame: 1.75 s of song and the default 2.0 s release make 3.75
  // s, 180000 frames at 48000 Hz.
  EXPECT_EQ(a.size(), 58u + 180000u * 8);  // 3.75 s at 48000 Hz
  // Comparing with == inside EXPECT_TRUE makes a failure print no dump of the 1.4 MB strings.
  EXPECT_TRUE(a == dir.Read("b.wav"));
}

TEST_F(PlmviewWavTest, BadInputGivesOneLineAndNothingWritten) {
  // A directory with a soundfont's name gives the "Is a directory" case; it joins `inputs` so the
  // listing check still holds.
  fs::create_directory(dir / "folder.sf2");
  inputs = dir.List();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--midi", "song.mid", "--soundfont", "gone.sf2"},
       "plmview: gone.sf2: cannot open the soundfont: No such file or directory\n"},
      {{"--midi", "song.mid", "--soundfont", "folder.sf2"},
       "plmview: folder.sf2: cannot open the soundfont: Is a directory\n"},
      {{"--midi", "song.mid", "--soundfont", "song.mid"}, "plmview: song.mid: not a soundfont\n"},
      {{"--midi", "gone.mid", "--soundfont", "tiny.sf2"},
       "plmview: gone.mid: cannot open the song\n"},
      {{"--midi", "show.plm", "--soundfont", "tiny.sf2"}, "plmview: show.plm: not a MIDI file\n"},
      {{"--soundfont", "tiny.sf2"},
       "plmview: --wav needs the song: --midi SONG.mid\nTry 'plmview --help'.\n"},
  };
  for (const Case& c : cases) {
    // Every case names out.wav as the output, so a listing equal to `inputs` shows no WAV or
    // partial file was left.
    std::vector<std::string> args = {"show.plm", "--wav", "out.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const plmtest::RunResult r = Plmview(dir, args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.List(), inputs) << c.err;
  }
}

// A song of 25 days (a delta time of 2^31 ticks) would take 8 GB: it is
// refused before anything is rendered.
TEST_F(PlmviewWavTest, SongLongerThanAWavFileIsRefused) {
  Track conductor;
  // A delta of 2^31 ticks at 480 a quarter and 0.5 s a quarter is about 2.2 million seconds; the
  // WAV's size fields hold 32 bits, as Le reads them, so plmview must refuse the song.
  conductor.EndOfTrack(uint64_t{1} << 31);
  Write("long.mid", SmfFile(0, 480).Add(conductor).Build());
  inputs = dir.List();
  const plmtest::RunResult r =
      Plmview(dir, {"show.plm", "--midi", "long.mid", "--wav", "out.wav", "--soundfont",
                    "tiny.sf2"}, {.kill_after_ms = 20000});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "plmview: Cannot write out.wav: the song lasts longer than a WAV file can hold.\n");
  EXPECT_EQ(dir.List(), inputs);
}

// A write that fails (a file size limit, as a full disk) leaves neither
// the WAV file nor a temporary file, and an older WAV file as it was.
TEST_F(PlmviewWavTest, FailedWriteLeavesNothing) {
  const std::vector<std::string> args = {"show.plm", "--midi", "song.mid", "--wav", "out.wav",
                                         "--soundfont", "tiny.sf2"};
  // A 100000-byte file size cap is far below the 1440058 bytes this render needs, so the write
  // fails partway.
  plmtest::RunResult r = Plmview(dir, args, {.filesize = 100000});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "plmview: Cannot write out.wav: File too large.\n");
  EXPECT_EQ(dir.List(), inputs);
  // An older out.wav must come through a failed write unchanged, together with the listing check
  // above leaving no temporary file.
  dir.Write("out.wav", "old");
  r = Plmview(dir, args, {.filesize = 100000});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.Read("out.wav"), "old");
  // A missing directory makes the write fail with that errno's text.
  r = Plmview(dir, {"show.plm", "--midi", "song.mid", "--wav", "no/out.wav", "--soundfont",
                    "tiny.sf2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "plmview: Cannot write no/out.wav: No such file or directory.\n");
}

}  // namespace
