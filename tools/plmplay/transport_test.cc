// The song's time in samples and measures, and the player's position:
// following the sound, held while paused, moved by seeking.
#include "tools/plmplay/transport.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/smf_builder.h"

namespace plm::play {
namespace {

using smfbuild::SmfFile;
using smfbuild::Track;

// 480 ticks a quarter note: 120 a minute for two quarters, then 240 a
// minute; 3/4 from the start.
song::Song TwoTempos() {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).Tempo(0, 500000).Tempo(960, 250000).EndOfTrack(0);
  std::optional<song::Song> s = song::Song::Read(SmfFile(0, 480).Add(conductor).Build());
  EXPECT_TRUE(s.has_value());
  return *s;
}

TEST(SongTimeTest, SamplesOfTicks) {
  const song::Song two = TwoTempos();
  const SongTime silent(48, 48000, nullptr);
  const SongTime with_song(48, 48000, &two);
  struct Case {
    const SongTime& time;
    int64_t tick;
    int64_t sample;
  };
  const Case cases[] = {
      {silent, -10, 0},        {silent, 0, 0},          {silent, 1, 500},
      {silent, 48, 24000},     {silent, 960, 480000},   {with_song, 96, 48000},
      {with_song, 120, 54000}, {with_song, 144, 60000}, {with_song, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.time.SampleOf(c.tick), c.sample) << c.tick;
    EXPECT_EQ(c.time.TickAt(c.sample), std::max<int64_t>(c.tick, 0)) << c.tick;
    if (c.tick > 0) {
      EXPECT_EQ(c.time.TickAt(c.sample - 1), c.tick - 1) << c.tick;
    }
  }
  EXPECT_EQ(silent.TickAt(-5), 0);
  // Every tick begins at its sample, across the tempo change, at 44100 Hz.
  const SongTime odd(48, 44100, &two);
  for (int64_t t = 0; t < 400; ++t) {
    ASSERT_EQ(odd.TickAt(odd.SampleOf(t)), t);
    ASSERT_LT(odd.SampleOf(t), odd.SampleOf(t + 1));
  }
}

TEST(SongTimeTest, MeasuresAndLabels) {
  const song::Song two = TwoTempos();
  const SongTime silent(48, 48000, nullptr);
  const SongTime three(48, 48000, &two);
  EXPECT_EQ(silent.MeasureStart(2), 384);
  EXPECT_EQ(three.MeasureStart(2), 288);
  EXPECT_EQ(three.MeasureStart(-1), 0);
  EXPECT_EQ(three.PositionOf(150).measure, 1);
  EXPECT_EQ(three.PositionOf(150).beat, 0);
  EXPECT_EQ(silent.Label(0), "1:1 0:00.0");
  EXPECT_EQ(silent.Label(245), "2:2 0:02.5");
  EXPECT_EQ(three.Label(144), "2:1 0:01.2");
  EXPECT_EQ(SongTime(48, 48000, nullptr).Label(48 * 2 * 61), "31:3 1:01.0");
}

TEST(TransportTest, FollowsTheSoundAndNeverStepsBack) {
  const SongTime time(48, 48000, nullptr);
  Transport t(time, 0, 1000);
  EXPECT_EQ(t.Now(0), 0);
  EXPECT_EQ(t.Now(24000), 48);
  EXPECT_EQ(t.Now(23000), 48);  // the sound of a seek still on its way
  EXPECT_EQ(t.Now(48000), 96);
}

TEST(TransportTest, PauseHoldsTheTick) {
  const SongTime time(48, 48000, nullptr);
  Transport t(time, 0, 1000);
  t.Pause(24000);
  EXPECT_TRUE(t.paused());
  EXPECT_EQ(t.Now(96000), 48);
  EXPECT_EQ(t.tick(), 48);
  t.Resume();
  EXPECT_EQ(t.Now(25000), 50);
}

TEST(TransportTest, SeeksByMeasures) {
  const song::Song two = TwoTempos();
  const SongTime three(48, 48000, &two);
  Transport t(three, 150, 700);  // measure 2 (from 1) of 3/4: 144 to 287
  EXPECT_EQ(t.tick(), 150);
  struct Case {
    int delta;
    int64_t tick;
  };
  const Case cases[] = {{1, 288}, {1, 432}, {-1, 288}, {-1, 144}, {-1, 0},
                        {-1, 0},  {4, 576}, {1, 700},  {1, 700}};
  for (const Case& c : cases) {
    const int64_t sample = t.SeekMeasures(c.delta);
    EXPECT_EQ(t.tick(), c.tick) << c.delta;
    EXPECT_EQ(sample, three.SampleOf(c.tick));
    // The sound resumes from there, a buffer of the old sound still heard.
    EXPECT_EQ(t.Now(sample - 1024), c.tick);
  }
  EXPECT_EQ(t.SeekTo(-5), 0);
  EXPECT_EQ(Transport(three, 5000, 700).tick(), 700);
}

TEST(WallSamplesTest, RunsHoldsAndResumes) {
  using std::chrono::milliseconds;
  WallSamples w(48000);
  const WallSamples::Clock::time_point t0{};
  w.Start(1000, t0);
  EXPECT_EQ(w.At(t0), 1000);
  EXPECT_EQ(w.At(t0 + milliseconds(500)), 25000);
  w.Hold(t0 + milliseconds(500));
  EXPECT_EQ(w.At(t0 + milliseconds(900)), 25000);
  w.Resume(t0 + milliseconds(1000));
  EXPECT_EQ(w.At(t0 + milliseconds(1250)), 37000);
}

}  // namespace
}  // namespace plm::play
