// Places in a song as people write them: "measure:beat" or
// "measure:beat:tick", the measure counted from 1 as a script's SetTime
// counts it, the beat from 1 (a beat is a note of the time signature's
// denominator: a quarter in 3/4, an eighth in 6/8) and the tick from 0
// into the beat, in the show's ticks (48 a quarter note).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "song/measures.h"

namespace plm::song {

// "M:B:T" for a position of the measure map (measure and beat from 0 there).
std::string FormatPlace(const MeasurePosition& position);

// The position "M:B" or "M:B:T" names (measure and beat from 1, each at
// most 1000000000, tick from 0 to 1000000000), as the measure map counts
// it (from 0); nothing when `text` is not of that form.
std::optional<MeasurePosition> ParsePlace(std::string_view text);

// The tick of `position` at `timebase` ticks a quarter note, when the song
// of `map` has that beat in that measure and that tick in that beat;
// otherwise nothing, with what is out of range in `error` ("measure 5 has
// 3 beats", "beat 2 of measure 5 is 48 ticks long").
std::optional<std::int64_t> PlaceTick(const MeasureMap& map, const MeasurePosition& position,
                                      std::int64_t timebase, std::string& error);

// The number of beats that begin in `measure` (from 0).
std::int64_t BeatsIn(const MeasureMap& map, std::int64_t measure);

}  // namespace plm::song
