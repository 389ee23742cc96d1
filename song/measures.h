// The measure map of a song: where its measures and beats lie in ticks, per
// the time signatures of its conductor track (track 0). Measures are
// counted from 0, as scripts count them, and a signature rules from the
// start of the measure in which it lies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace plm::song {

// A time signature of the conductor track as the measure map keeps it.
struct TimeSignature {
  // Whole measures that lie before the event, counted from 0 at the start of
  // the song with the measure lengths in force before it.
  std::int64_t measure = 0;
  // The event's absolute time in ticks.
  std::int64_t tick = 0;
  // Length of one measure from this event on, in ticks; always > 0.
  std::int64_t measuresize = 0;

  friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};

// A place in the song: the measure (from 0), the beat in it (from 0) and
// the ticks into that beat.
struct MeasurePosition {
  std::int64_t measure = 0;
  std::int64_t beat = 0;
  std::int64_t tick = 0;

  friend bool operator==(const MeasurePosition&, const MeasurePosition&) = default;
};

class MeasureMap {
 public:
  // A map of 4/4 measures at `division` (> 0) ticks a quarter note, until
  // signatures are added.
  explicit MeasureMap(std::int64_t division);

  // Building, in the order of the conductor track's events: each event's
  // delta time first, then, for a Time Signature event, its tick and data
  // bytes. A signature whose measure length computes to less than 1 tick,
  // or with fewer than 2 data bytes, is left out (false).
  void Advance(std::uint64_t delta);
  bool AddSignature(std::int64_t tick, std::span<const std::uint8_t> data);

  std::int64_t division() const { return division_; }
  // Every signature added, in file order; several may lie in one measure
  // (the last of them rules).
  const std::vector<TimeSignature>& signatures() const { return signatures_; }

  // The tick at which measure `measure` begins; 0 for 0 or less.
  std::int64_t MeasureStart(std::int64_t measure) const;
  // The place of `tick` (>= 0) and back: TickOf(PositionOf(t)) == t.
  MeasurePosition PositionOf(std::int64_t tick) const;
  std::int64_t TickOf(const MeasurePosition& position) const;
  // The same at `timebase` ticks a quarter note (48 in a show): a tick is
  // taken to the song's ticks rounding down, and a beat's start back to
  // `timebase` ticks truncating, as the compiler converts measure starts;
  // the position's tick counts at `timebase`.
  MeasurePosition PositionOf(std::int64_t tick, std::int64_t timebase) const;
  std::int64_t TickOf(const MeasurePosition& position, std::int64_t timebase) const;

  // The measure length a Time Signature event with `data` sets at
  // `division` ticks a quarter note: numerator (0 counts as 4) x division
  // x 4 / 2^denominator power; 0 when it sets none. Below 2^26.
  static std::int64_t MeasureSize(std::int64_t division, std::span<const std::uint8_t> data);
  // The tick at which measure `measure` begins with `signatures` at
  // `division`: measures before the first signature are 4/4.
  static std::int64_t MeasureStart(std::span<const TimeSignature> signatures,
                                   std::int64_t division, std::int64_t measure);

 private:
  // The measures from `first` on, `length` ticks each, the first of them
  // starting at `start`, with beats of `beat` ticks.
  struct Stretch {
    std::int64_t first = 0;
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t beat = 0;
  };
  // The stretch of the first `count` signatures' last (4/4 from 0 for none).
  Stretch StretchOf(std::size_t count) const;
  Stretch StretchOfMeasure(std::int64_t measure) const;
  Stretch StretchOfTick(std::int64_t tick) const;

  std::int64_t division_;
  std::vector<TimeSignature> signatures_;
  std::vector<std::int64_t> beats_;  // a beat of each signature, in ticks
  // The tick at which the measure of each signature begins: in order, so
  // that the signature in force at a tick or a measure is found by binary
  // search.
  std::vector<std::int64_t> starts_;
  // While building: measures completed, ticks into the current measure and
  // its length.
  std::int64_t measure_ = 0;
  std::int64_t position_ = 0;
  std::int64_t length_;
};

}  // namespace plm::song
