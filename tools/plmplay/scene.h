// The display state of a show at any tick: plmview's player carrying out
// the show's records up to it. Playing moves it forward record by record;
// seeking rebuilds it from the nearest snapshot kept on the way (or from the
// start of the file), so a seek replays at most a few milliseconds of
// records.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tools/plmview/playback.h"
#include "tools/plmview/player.h"

namespace plm::play {

class Scene {
 public:
  // A snapshot is kept whenever carrying out records has taken `budget`
  // since the last one. Past `most` snapshots every second one is let go
  // and the budget doubles, which bounds the memory they take (a snapshot
  // holds every screen) at the cost of longer seeks on a long, busy show.
  struct Snapshots {
    std::chrono::microseconds budget = std::chrono::milliseconds(15);
    size_t most = 160;
  };
  Scene(const view::Show& show, view::Pictures& pictures, const view::Font* font, view::Log& log,
        Snapshots snapshots);
  Scene(const view::Show& show, view::Pictures& pictures, const view::Font* font, view::Log& log)
      : Scene(show, pictures, font, log, Snapshots{}) {}

  // The display after every record up to `tick` (song ticks), from the
  // state at tick(): forward only, an earlier tick leaves it as it is.
  void AdvanceTo(int64_t tick);
  // The display after every record up to `tick`, forward or back.
  void SeekTo(int64_t tick);

  const view::Player& player() const { return *player_; }
  // The tick the display stands at (every record up to it carried out).
  int64_t tick() const { return tick_; }
  // The tick of the next record to carry out, if any.
  std::optional<int64_t> NextTick() const;
  size_t snapshots() const { return snapshots_.size(); }
  // The records the last SeekTo carried out, from the snapshot or the
  // display it started from.
  size_t replayed() const { return replayed_; }

 private:
  struct Snapshot {
    size_t next;  // records carried out
    std::unique_ptr<view::Player> player;
  };
  int64_t TickOf(size_t record) const;
  void Restore(const Snapshot& s);
  void Thin();

  const view::Show& show_;
  std::chrono::microseconds budget_;
  size_t most_;
  std::unique_ptr<view::Player> player_;
  size_t next_ = 0;
  int64_t tick_;
  std::chrono::microseconds spent_{0};  // carrying out records since the last snapshot
  std::vector<Snapshot> snapshots_;      // by `next`, the first the empty state
  size_t replayed_ = 0;
};

}  // namespace plm::play
