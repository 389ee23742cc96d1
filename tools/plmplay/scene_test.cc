// The display state at a tick: the same whether reached by playing, by
// seeking forward or back from snapshots, or by plmview's playback from the
// start; and a seek on a 5-minute show replays few records.
#include "tools/plmplay/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "tests/cli_harness.h"
#include "tools/plmview/frame.h"
#include "tools/plmview/testing/long_show.h"

namespace plm::play {
namespace {

class NoLog : public view::Log {
 public:
  void Warn(const std::string&) override {}
};

// The frame plmview draws at `tick`: the show played from the start.
class At : public view::Observer {
 public:
  explicit At(int64_t tick) : tick_(tick) {}
  void Before(const view::Player& p, int64_t tick) override {
    if (!frame && tick > tick_) frame = view::TakeFrame(p, 1.0);
  }
  void Finish(const view::Player& p) override {
    if (!frame) frame = view::TakeFrame(p, 1.0);
  }
  std::optional<view::Frame> frame;

 private:
  int64_t tick_;
};

class SceneTest : public testing::Test {
 protected:
  void Load(int beats) {
    const std::string name = (dir / "show.plm").string();
    view::testing::WriteLongShow(name, beats);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file::ReadFileBytes(name.c_str(), bytes, error)) << error;
    ASSERT_TRUE(view::LoadShow(std::move(bytes), false, show, error)) << error;
  }
  view::Frame Expected(int64_t tick) {
    view::Player player(pictures, nullptr, log);
    At at(tick);
    view::Observer* observers[] = {&at};
    view::Play(show, player, observers);
    return *at.frame;
  }

  plmtest::TempDir dir;
  view::Show show;
  NoLog log;
  view::Pictures pictures{{}, log};
};

TEST_F(SceneTest, EveryWayToATickDrawsWhatPlmviewDraws) {
  Load(40);  // 10 measures, a fade at ticks 0 to 40 and 1536 to 1576
  for (auto budget : {std::chrono::microseconds(0), std::chrono::microseconds(1000000)}) {
    Scene scene(show, pictures, nullptr, log, {budget, 1000});
    // Played forward in steps, then sought back and forth.
    const int64_t ticks[] = {-5,  0,    8,   20,  47,   48,  1000, 1540, 1919, 5000,
                             100, 1550, 0,   960, 40,   1576, 7,   1919, 300,  300};
    for (size_t i = 0; i < std::size(ticks); ++i) {
      const int64_t t = ticks[i];
      if (i < 10)
        scene.AdvanceTo(t);
      else
        scene.SeekTo(t);
      EXPECT_EQ(scene.tick(), t);
      EXPECT_TRUE(view::TakeFrame(scene.player(), 1.0) == Expected(t)) << t;
    }
    if (budget.count() == 0) {
      EXPECT_GT(scene.snapshots(), 40u);
      // Kept few, and the same frames drawn.
      Scene thin(show, pictures, nullptr, log, {budget, 8});
      for (int64_t t : ticks) {
        thin.SeekTo(t);
        EXPECT_TRUE(view::TakeFrame(thin.player(), 1.0) == Expected(t)) << t;
      }
      EXPECT_LE(thin.snapshots(), 8u);
      EXPECT_GE(thin.snapshots(), 4u);
    } else {
      EXPECT_EQ(scene.snapshots(), 1u);
    }
  }
}

TEST_F(SceneTest, AdvanceIsForwardOnlyAndTellsTheNextRecord) {
  Load(8);
  Scene scene(show, pictures, nullptr, log);
  EXPECT_EQ(scene.NextTick(), 0);
  scene.AdvanceTo(10);
  EXPECT_EQ(scene.NextTick(), 12);  // the fade's steps, 4 ticks apart
  scene.AdvanceTo(5);
  EXPECT_EQ(scene.tick(), 10);
  EXPECT_EQ(scene.NextTick(), 12);
  scene.AdvanceTo(48 * 8);
  EXPECT_EQ(scene.NextTick(), std::nullopt);
}

// A seek on a 5-minute show replays only the records after the snapshot
// before its tick, never the show from its start: a small part of the
// records, whatever the tick, and the display it leaves is plmview's.
// (How long that takes is measured by `make bench`, play_bench: a few
// milliseconds.)
TEST_F(SceneTest, SeekingAFiveMinuteShowReplaysFromTheNearestSnapshot) {
  Load(600);
  // Snapshots are kept by the time playing takes: about fifty of them on
  // this machine, however fast it is or however the show was built.
  const auto start = std::chrono::steady_clock::now();
  Scene(show, pictures, nullptr, log, {std::chrono::hours(1), 1000}).AdvanceTo(show.last);
  const auto through = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  Scene scene(show, pictures, nullptr, log, {through / 50, 1000});
  scene.AdvanceTo(show.last);
  ASSERT_GE(scene.snapshots(), 20u);
  std::mt19937 random(7);
  size_t most = 0;
  for (int i = 0; i < 60; ++i) {
    const int64_t t = int64_t(random() % uint32_t(show.last + 1));
    scene.SeekTo(t);
    ASSERT_EQ(scene.tick(), t);
    most = std::max(most, scene.replayed());
  }
  std::printf("%zu records, %zu snapshots; a seek replayed %zu records at the most\n",
              show.records.size(), scene.snapshots(), most);
  EXPECT_LT(most, show.records.size() / 10);
  EXPECT_TRUE(view::TakeFrame(scene.player(), 1.0) == Expected(scene.tick()));
}

}  // namespace
}  // namespace plm::play
