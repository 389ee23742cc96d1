// The notes of one track of a song, as onsets a syllable can take.
#pragma once

#include <vector>

#include "song/song.h"
#include "tools/plmlyrics/alignment.h"

namespace plm::lyrics {

// The note onsets of `track` in tick order, only those of `channel` (0 to
// 15) when it is 0 or more. Notes that start together count once and end
// with the longest of them; a note never ended ends with its track.
std::vector<Onset> MelodyOnsets(const song::Track& track, int channel);

}  // namespace plm::lyrics
