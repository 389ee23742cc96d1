// The tempo map of a song: ticks to time and back, per the Set Tempo events
// of its conductor track (track 0). Time is kept exactly: the sum of ticks
// x microseconds a quarter note over the division, in integers, so no
// error accumulates across tempo changes.
#pragma once

#include <cstdint>
#include <vector>

namespace plm::song {

class TempoMap {
 public:
  // Microseconds a quarter note before the first Set Tempo event: 120
  // quarter notes a minute.
  static constexpr std::int64_t kDefaultTempo = 500000;

  // A tempo change: from `tick` on, `tempo` microseconds a quarter note.
  struct Change {
    std::int64_t tick = 0;
    std::int64_t tempo = 0;

    friend bool operator==(const Change&, const Change&) = default;
  };

  // A map of the default tempo at `division` (> 0) ticks a quarter note.
  explicit TempoMap(std::int64_t division);

  // Adds a tempo change; ticks come in order (a tick before the last change
  // counts as the last change's). The last of several changes at one tick
  // rules.
  void AddTempo(std::int64_t tick, std::int64_t tempo);

  std::int64_t division() const { return division_; }
  // The changes in force, the first at tick 0.
  const std::vector<Change>& changes() const { return changes_; }

  // Seconds from tick 0 to `tick` ticks of `timebase` ticks a quarter note
  // (the song's own division when left out), computed exactly and rounded
  // once. Before tick 0 the tempo at tick 0 goes on backwards.
  double Seconds(std::int64_t tick) const { return Seconds(tick, division_); }
  double Seconds(std::int64_t tick, std::int64_t timebase) const;
  // Whole microseconds from tick 0 to `tick` (>= 0), rounded down;
  // saturates at INT64_MAX.
  std::int64_t Microseconds(std::int64_t tick) const;
  // The last tick that begins at or before `microseconds` (>= 0); INT64_MAX
  // when the song's time stands still from some tick on (a tempo of 0).
  std::int64_t TickAt(std::int64_t microseconds) const;

 private:
  struct Segment {
    Change change;
    // Microseconds x division from tick 0 to the change: exact.
    __extension__ __int128 scaled = 0;
  };

  std::int64_t division_;
  std::vector<Change> changes_;
  std::vector<Segment> segments_;
};

}  // namespace plm::song
