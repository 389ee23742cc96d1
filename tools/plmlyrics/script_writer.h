// Timed lyrics as an EPL script. Each line of the lyrics is a SetTime to its
// first syllable and a text line in text mode 2 whose step list gives each
// syllable its own length, so that every syllable is shown at its own tick:
//
//   SetTime(3, 24);                // measure 3, 24 ticks (at 48 a quarter) in
//   $Twin|8|kle |8|twin|4^16|kle   // each step the time to the next syllable
//
// Where no length fits the time to the next syllable (a 5-tick gap, a rest
// of several measures) the text line ends there with ";", which keeps the
// cursor, and a Wait covers the time. A new screen clears the text screen
// (TextClear) and starts at its top (TextHome).
#pragma once

#include <string>

#include "song/song.h"
#include "tools/plmlyrics/lyrics.h"
#include "tools/plmlyrics/text_encoding.h"

namespace plm::lyrics {

struct ScriptHead {
  // Comment lines that open the script: where the lyrics come from.
  std::vector<std::string> about;
  ScriptEncoding encoding = ScriptEncoding::kShiftJis;
};

// The whole script, header command and Start included, in `head.encoding`
// (UTF-8 with its byte order mark first); lines end with LF.
std::string WriteScript(const Lyrics& lyrics, const song::Song& song, const ScriptHead& head);

// The show's tick (48 a quarter note) of the song's tick `tick`: rounded
// down, as the compiler converts times.
std::int64_t ShowTick(std::int64_t tick, std::int64_t division);

}  // namespace plm::lyrics
