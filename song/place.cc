/*
 * Converts places written as measure:beat or measure:beat:tick to and from measure-map positions,
 * shifting measure and beat between counting from 1 and counting from 0. ParsePlace checks only
 * form and range. PlaceTick then uses BeatsIn and the map's timebase conversions to reject a beat
 * past the measure's last one, or a tick past the beat's end.
 */
#include "song/place.h"

#include <charconv>

namespace plm::song {
namespace {

constexpr std::int64_t kMaxPart = 1000000000;

// A number of 0 to kMaxPart, digits only.
std::optional<std::int64_t> Part(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  // The leading-digit test rejects a sign, which from_chars would take as '-'; a number too large
  // for int64, or any text left after the digits, also fails.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value > kMaxPart) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatPlace(const MeasurePosition& position) {
  return std::to_string(position.measure + 1) + ":" + std::to_string(position.beat + 1) + ":" +
         std::to_string(position.tick);
}

std::optional<MeasurePosition> ParsePlace(std::string_view text) {
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find(':', first + 1);
  // A third colon stays inside the tick text, where Part rejects it, so "5:2:24:1" fails.
  const std::string_view beat_text =
      text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                               : second - first - 1);
  const std::optional<std::int64_t> measure = Part(text.substr(0, first));
  const std::optional<std::int64_t> beat = Part(beat_text);
  const std::optional<std::int64_t> tick =
      second == std::string_view::npos ? std::optional<std::int64_t>(0)
                                       : Part(text.substr(second + 1));
  if (!measure || !beat || !tick || *measure < 1 || *beat < 1) return std::nullopt;
  return MeasurePosition{*measure - 1, *beat - 1, *tick};
}

std::int64_t BeatsIn(const MeasureMap& map, std::int64_t measure) {
  // The last tick before the next measure lies in this measure's last beat, whether that beat is
  // whole or partial. At 480 ticks a quarter in 4/4, that is tick 1919, which is beat 3 counted
  // from 0, giving 4 beats.
  const std::int64_t next = map.MeasureStart(measure + 1);
  return map.PositionOf(next - 1).beat + 1;
}

std::optional<std::int64_t> PlaceTick(const MeasureMap& map, const MeasurePosition& position,
                                      std::int64_t timebase, std::string& error) {
  const std::int64_t measure = position.measure + 1;
  const std::int64_t beats = BeatsIn(map, position.measure);
  if (position.beat >= beats) {
    error = "measure " + std::to_string(measure) + " has " + std::to_string(beats) +
            (beats == 1 ? " beat" : " beats");
    return std::nullopt;
  }
  const std::int64_t start = map.TickOf({position.measure, position.beat, 0}, timebase);
  // The beat's length is the gap between converted starts, using the next measure's start for the
  // last beat, so it matches the truncation at timebase: a 6/8 beat at 48 is 24 ticks, and a tick
  // of 24 fails.
  const std::int64_t end = position.beat + 1 < beats
                               ? map.TickOf({position.measure, position.beat + 1, 0}, timebase)
                               : map.TickOf({position.measure + 1, 0, 0}, timebase);
  if (position.tick >= end - start) {
    error = "beat " + std::to_string(position.beat + 1) + " of measure " +
            std::to_string(measure) + " is " + std::to_string(end - start) + " ticks long";
    return std::nullopt;
  }
  return start + position.tick;
}

}  // namespace plm::song
