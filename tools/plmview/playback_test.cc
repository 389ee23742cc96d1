// Time in the preview: ticks added up over the data block, the song's
// time 0 at the first start record, moments, labels and seconds.
#include "tools/plmview/playback.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plmc/writer/pwrdout.h"
#include "tests/smf_builder.h"
#include "tools/plmview/song.h"
#include "tools/plmview/testing/written.h"

namespace plm::view {
namespace {

// Two runs: palette records at 10 and 30 before a start record at 20, then
// a record 40 ticks into the second run.
void TwoRuns(PBinaryOut& w) {
  w.SetTime(10);
  w.AllocatePalette(1);
  w.SetTime(30);
  w.AllocatePalette(2);
  w.SetTime(20);
  w.Start();
  w.SetTime(40);
  w.AllocatePalette(3);
}

class Ticks : public Observer {
 public:
  void After(const Player&, int64_t tick) override { seen.push_back(tick); }
  std::vector<int64_t> seen;
};

struct NoLog : Log {
  void Warn(const std::string&) override {}
};

std::vector<int64_t> Played(const std::vector<uint8_t>& bytes, bool with_song) {
  Show show;
  std::string error;
  EXPECT_TRUE(LoadShow(bytes, with_song, show, error)) << error;
  NoLog log;
  Pictures pictures({}, log);
  Player player(pictures, nullptr, log);
  Ticks ticks;
  Observer* observers[] = {&ticks};
  Play(show, player, observers);
  ticks.seen.push_back(show.last);
  return ticks.seen;
}

TEST(PlaybackTest, TicksAddUpOverTheDataBlockAndTheSongStartsAtTheStartRecord) {
  std::vector<uint8_t> bytes = Written(TwoRuns);
  // File ticks: 10, 20 (start), 30 in the first run; the second run's
  // delta of 40 counts on from the first run's last record, 30, and so
  // does its end record. The last entry is the show's last song tick.
  EXPECT_EQ(Played(bytes, false), (std::vector<int64_t>{10, 20, 30, 70, 70}));
  EXPECT_EQ(Played(bytes, true), (std::vector<int64_t>{-10, 0, 10, 50, 50}));
}

TEST(PlaybackTest, WithoutAStartRecordTheSongStartsAtTheFirstRecord) {
  std::vector<uint8_t> bytes = Written([](PBinaryOut& w) {
    w.SetTime(12);
    w.AllocatePalette(1);
    w.SetTime(20);
    w.AllocatePalette(2);
  });
  EXPECT_EQ(Played(bytes, true), (std::vector<int64_t>{0, 8, 8}));
}

TEST(PlaybackTest, DamageGivesTheReadersMessage) {
  std::vector<uint8_t> bytes = Written(TwoRuns);
  bytes.resize(bytes.size() - 3);  // the end record
  Show show;
  std::string error;
  EXPECT_FALSE(LoadShow(bytes, false, show, error));
  EXPECT_EQ(error, "missing end record of the data block");
}

TEST(PlaybackTest, MomentsAreSortedOnce) {
  EXPECT_EQ(Moments({5, -3, 5}, 100, 250), (std::vector<int64_t>{-3, 0, 5, 100, 200}));
  EXPECT_EQ(Moments({}, 0, 250), (std::vector<int64_t>{}));
}

TEST(PlaybackTest, MomentsPastTheEndGetANoteEach) {
  struct Case {
    std::vector<int64_t> moments;
    int64_t last;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {{}, 960, {}},
      {{0, 480, 960}, 960, {}},  // the last tick itself is inside the show
      {{961}, 960,
       {"tick 961 lies past the end of the show (tick 960): the last state is drawn"}},
      {{0, 5000, 1099511627776}, 0,
       {"tick 5000 lies past the end of the show (tick 0): the last state is drawn",
        "tick 1099511627776 lies past the end of the show (tick 0): the last state is drawn"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PastTheEnd(c.moments, c.last), c.notes);
}

// 480 MIDI ticks a quarter: four measures of 4/4 at 120 beats a minute,
// then 3/4 at 240.
std::vector<uint8_t> Song() {
  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 4, 2).Tempo(0, 500000).TimeSignature(7680, 3, 2).Tempo(0, 250000);
  conductor.EndOfTrack(1000);
  return SmfFile(1, 480).Add(conductor).Build();
}

TEST(SongClockTest, LabelsAndSecondsFollowTheSong) {
  SongClock clock(48);
  ASSERT_TRUE(clock.ReadSong(Song()));
  struct Case {
    int64_t tick;
    const char* label;
    double seconds;
  };
  const Case cases[] = {
      {0, "0 1:1", 0.0},       {48, "48 1:2", 0.5},     {191, "191 1:4", 191 / 96.0},
      {192, "192 2:1", 2.0},   {768, "768 5:1", 8.0},   {816, "816 5:2", 8.25},
      {912, "912 6:1", 8.75},  {-48, "-48", -0.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock.Label(c.tick), c.label) << c.tick;
    EXPECT_DOUBLE_EQ(clock.Seconds(c.tick), c.seconds) << c.tick;
  }
}

TEST(SongClockTest, BeatsOfCompoundTime) {
  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 6, 3).EndOfTrack(0);
  SongClock clock(48);
  ASSERT_TRUE(clock.ReadSong(SmfFile(0, 480).Add(conductor).Build()));
  EXPECT_EQ(clock.Label(24), "24 1:2");   // an eighth note
  EXPECT_EQ(clock.Label(144), "144 2:1");  // six eighths a measure
}

TEST(SongClockTest, MeasuresAreTheOnesScriptsCount) {
  // A 3/4 signature half way into the second 4/4 measure rules from that
  // measure's start, as it does for the compiler's SetTime: measure 3 (2
  // counted from 0) begins at MIDI tick 1920 + 1440.
  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(2880, 3, 2).EndOfTrack(0);
  SongClock clock(48);
  ASSERT_TRUE(clock.ReadSong(SmfFile(0, 480).Add(conductor).Build()));
  EXPECT_EQ(clock.Label(192), "192 2:1");
  EXPECT_EQ(clock.Label(288), "288 2:3");
  EXPECT_EQ(clock.Label(335), "335 2:3");
  EXPECT_EQ(clock.Label(336), "336 3:1");
}

TEST(SongClockTest, WithoutASongAQuarterNoteIsHalfASecond) {
  SongClock clock(48);
  EXPECT_EQ(clock.Label(96), "96");
  EXPECT_DOUBLE_EQ(clock.Seconds(96), 1.0);
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'};
  EXPECT_FALSE(clock.ReadSong(text));
}

}  // namespace
}  // namespace plm::view
