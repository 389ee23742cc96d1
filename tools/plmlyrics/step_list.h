// Note lengths of a text line's step list, composed from ticks at 48 a
// quarter note: the length n stands for 192 / n ticks, a dot adds half the
// value before it, "^" ties another length. This is the composition the
// lyric timer writes; naming the nearest note value of an arbitrary length
// is another matter and lives with the note lister.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plm::lyrics {

// The longest length StepLength composes, in ticks: four tied whole notes.
inline constexpr std::int64_t kLongestStep = 4 * 192;

// A step-list entry that lasts exactly `ticks` (at 48 a quarter note):
// one length ("4", "8.", "6" for a quarter-note triplet) or up to four tied
// ("4^16", "1^2."), from the whole note to the 64th, triplets from the
// half-note triplet to the 32nd triplet, with up to two dots. The entry
// with the fewest lengths and dots is chosen ("4." rather than "4^8",
// "1^1" rather than "1..^4"), then the one with the fewest triplets, the
// longest lengths first. Nothing for 0, for more than kLongestStep, and for
// a count no such sum makes (a 5-tick gap): the script waits there
// instead.
std::optional<std::string> StepLength(std::int64_t ticks);

}  // namespace plm::lyrics
