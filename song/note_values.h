// Note values as a text line's step list writes them: a length in ticks at
// 48 a quarter note named `4`, `8`, `4.`, `12`, `2^16`, ... so that a step
// list holding the name gives exactly that many ticks (a whole note is 192:
// `n` is 192 / n ticks, a dot adds half the value before it, `^` ties
// another length).
//
// A length is named exactly when it is made of plain notes down to the
// 32nd (multiples of 6 ticks), of triplets down to the 16th triplet
// (multiples of 8 ticks, with a plain note before a triplet where that is
// shorter, as in `4^6`), or is one of the shortest lengths (`48`, `64`,
// `96`, `192`: 4, 3, 2 and 1 ticks). Any other length, as a played song
// holds them (a quarter note held for 43 ticks), gets the nearest length
// on the grid of 16th notes (12 ticks) or triplet eighths (16 ticks), not
// exact: "≈4".
#pragma once

#include <cstdint>
#include <string>

namespace plm::song {

struct NoteValue {
  std::string name;        // the step list's text: "4", "8.", "4^6", "1^1"
  std::int64_t ticks = 0;  // what the name gives, at 48 a quarter note
  bool exact = false;      // ticks equals the length named

  friend bool operator==(const NoteValue&, const NoteValue&) = default;
};

// Ticks of a whole note in a step list.
inline constexpr std::int64_t kWholeNoteTicks = 192;
// The longest length named: 16 whole notes.
inline constexpr std::int64_t kLongestNoteValue = 16 * kWholeNoteTicks;

// The note value of `ticks` (at 48 a quarter note). Lengths of 0 or less,
// or longer than kLongestNoteValue, have none: an empty name, 0 ticks, not
// exact.
NoteValue NameNoteValue(std::int64_t ticks);

// The ticks a step list's length gives, as the compiler reads one (`4.`,
// `4^8`, `2^4.`; a `^` without a number ties a whole note), or -1 when
// `text` is not one length whole.
std::int64_t StepTicks(const std::string& text);

}  // namespace plm::song
