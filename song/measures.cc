#include "song/measures.h"

#include <algorithm>
#include <limits>

#include "song/smf.h"

namespace plm::song {

namespace {

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

// start + count x length for start, count >= 0 and length > 0, saturating
// at kMaxTicks.
std::int64_t MeasuresAfter(std::int64_t start, std::int64_t count, std::int64_t length) {
  if (count <= 0) return start;
  if (count > (kMaxTicks - start) / length) return kMaxTicks;
  return start + count * length;
}

// a x b / c for a >= 0, b >= 0 and c > 0, rounded down; saturates at
// kMaxTicks.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  __extension__ using Wide = unsigned __int128;
  const Wide q = Wide(std::uint64_t(a)) * Wide(std::uint64_t(b)) / Wide(std::uint64_t(c));
  return q > Wide(kMaxTicks) ? kMaxTicks : std::int64_t(q);
}

// The signatures that apply, walked in order while `applies(signature,
// tick at which its measure begins)` holds: how many, and the measure, the
// start tick and the measure length of the last of them (4/4 from 0 when
// none applies).
struct Applied {
  std::size_t count = 0;
  std::int64_t first = 0;
  std::int64_t start = 0;
  std::int64_t length = 0;
};

template <typename Applies>
Applied Walk(std::span<const TimeSignature> signatures, std::int64_t division,
             Applies applies) {
  Applied a{0, 0, 0, 4 * division};
  for (const TimeSignature& s : signatures) {
    const std::int64_t start = MeasuresAfter(a.start, s.measure - a.first, a.length);
    if (!applies(s, start)) break;
    a = {a.count + 1, std::max(a.first, s.measure), start, s.measuresize};
  }
  return a;
}

}  // namespace

MeasureMap::MeasureMap(std::int64_t division)
    : division_(division > 0 ? division : 1), length_(4 * division_) {}

void MeasureMap::Advance(std::uint64_t delta) {
  position_ = AddTicks(position_, delta);
  if (position_ >= length_) {
    measure_ = AddTicks(measure_, static_cast<std::uint64_t>(position_ / length_));
    position_ %= length_;
  }
}

bool MeasureMap::AddSignature(std::int64_t tick, std::span<const std::uint8_t> data) {
  const std::int64_t size = MeasureSize(division_, data);
  if (size <= 0) return false;
  // Where the signature's measure begins: the measures since the last
  // signature's, at its length (4/4 from 0 before the first).
  const Stretch last = StretchOfMeasure(measure_);
  starts_.push_back(MeasuresAfter(last.start, measure_ - last.first, last.length));
  length_ = size;
  signatures_.push_back({measure_, tick, size});
  // A beat is a note of the denominator's value, at least 1 tick.
  beats_.push_back(std::max<std::int64_t>(1, 4 * division_ >> data[1]));
  return true;
}

std::int64_t MeasureMap::MeasureSize(std::int64_t division, std::span<const std::uint8_t> data) {
  if (data.size() < 2) return 0;
  // Numerator (0 counts as 4) and the power of two of the denominator. The
  // product is below 2^26; a power of 26 or more makes the length 0.
  const std::int64_t numerator = data[0] == 0 ? 4 : data[0];
  const int power = data[1];
  if (power >= 32) return 0;
  return numerator * division * 4 / (std::int64_t{1} << power);
}

std::int64_t MeasureMap::MeasureStart(std::span<const TimeSignature> signatures,
                                      std::int64_t division, std::int64_t measure) {
  if (measure <= 0) return 0;
  const Applied a = Walk(signatures, division, [measure](const TimeSignature& s, std::int64_t) {
    return s.measure <= measure;
  });
  return MeasuresAfter(a.start, measure - a.first, a.length);
}

std::int64_t MeasureMap::MeasureStart(std::int64_t measure) const {
  if (measure <= 0) return 0;
  const Stretch s = StretchOfMeasure(measure);
  return MeasuresAfter(s.start, measure - s.first, s.length);
}

MeasureMap::Stretch MeasureMap::StretchOf(std::size_t count) const {
  if (count == 0) return {0, 0, 4 * division_, division_};
  const std::size_t i = count - 1;
  return {signatures_[i].measure, starts_[i], signatures_[i].measuresize, beats_[i]};
}

// The signatures in force are those whose measure is not past `measure`
// (their measures never decrease), the last of them ruling.
MeasureMap::Stretch MeasureMap::StretchOfMeasure(std::int64_t measure) const {
  const auto end = std::upper_bound(
      signatures_.begin(), signatures_.end(), measure,
      [](std::int64_t m, const TimeSignature& s) { return m < s.measure; });
  return StretchOf(std::size_t(end - signatures_.begin()));
}

// Likewise those whose measure begins at `tick` or before it.
MeasureMap::Stretch MeasureMap::StretchOfTick(std::int64_t tick) const {
  const auto end = std::upper_bound(starts_.begin(), starts_.end(), tick);
  return StretchOf(std::size_t(end - starts_.begin()));
}

MeasurePosition MeasureMap::PositionOf(std::int64_t tick) const {
  tick = std::max<std::int64_t>(tick, 0);
  const Stretch s = StretchOfTick(tick);
  const std::int64_t into_stretch = tick - s.start;
  const std::int64_t into_measure = into_stretch % s.length;
  return {s.first + into_stretch / s.length, into_measure / s.beat, into_measure % s.beat};
}

std::int64_t MeasureMap::TickOf(const MeasurePosition& position) const {
  const std::int64_t measure = std::max<std::int64_t>(position.measure, 0);
  const Stretch s = StretchOfMeasure(measure);
  const std::int64_t start = MeasuresAfter(s.start, measure - s.first, s.length);
  const std::int64_t beat = MeasuresAfter(start, position.beat, s.beat);
  return AddTicks(beat, static_cast<std::uint64_t>(std::max<std::int64_t>(position.tick, 0)));
}

MeasurePosition MeasureMap::PositionOf(std::int64_t tick, std::int64_t timebase) const {
  tick = std::max<std::int64_t>(tick, 0);
  MeasurePosition p = PositionOf(MulDiv(tick, division_, timebase));
  p.tick = tick - MulDiv(TickOf({p.measure, p.beat, 0}), timebase, division_);
  return p;
}

std::int64_t MeasureMap::TickOf(const MeasurePosition& position, std::int64_t timebase) const {
  const std::int64_t beat = MulDiv(TickOf({position.measure, position.beat, 0}), timebase, division_);
  return AddTicks(beat, static_cast<std::uint64_t>(std::max<std::int64_t>(position.tick, 0)));
}

}  // namespace plm::song
