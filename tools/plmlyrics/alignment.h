// Laying a words file on the notes of a melody. Each syllable takes the next
// note onset of the melody, and one more for each hold. The lines of the
// words are anchored anew at each line: a line ends, as phrases of a melody
// do, before a rest, so a line with a syllable too many or too few is
// reported and the next line still starts on its own first note.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/measures.h"
#include "tools/plmlyrics/lyrics.h"
#include "tools/plmlyrics/words_file.h"

namespace plm::lyrics {

// One onset of the melody: the notes that start at one tick (a chord counts
// once), and where the longest of them ends.
struct Onset {
  std::int64_t tick = 0;
  std::int64_t end = 0;
};

// A mismatch between the words and the notes, for the user to fix.
struct Mismatch {
  int line = 0;    // in the words file
  int column = 0;  // 0 when it concerns a whole line
  std::string message;
};

struct Alignment {
  Lyrics lyrics;
  std::vector<Mismatch> mismatches;
};

// Lays `words` on `onsets` (in tick order) of a song of `division` ticks a
// quarter note. A line ends where its syllables end, or up to two notes
// before or after when that ends it before a rest (a sixteenth note or
// more) where its own count does not, the next line counted from there
// ending before a rest too (see LineEnd in alignment.cc). Syllables past
// a line's end are reported as having no note (and shown with the line's
// last timed syllable), notes before it as having no syllable. `measures`
// names the places in the messages.
Alignment Align(const std::vector<WordLine>& words, const std::vector<Onset>& onsets,
                std::int64_t division, const song::MeasureMap& measures);

// "M:B" (measure and beat, both from 1, as a musician counts them) or
// "M:B:T" with T the ticks into the beat at 48 a quarter note.
std::string PlaceName(const song::MeasureMap& measures, std::int64_t tick);

}  // namespace plm::lyrics
