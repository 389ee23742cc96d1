// Lyrics timed to a song: lines of syllables, each syllable at the song's
// tick where it is to appear, grouped into screens. Both sources of timing
// (a karaoke file's own syllables, a words file laid on a melody's notes)
// give this, and the script writer turns it into EPL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plm::lyrics {

struct Syllable {
  // In the script's encoding; what is shown, blanks between words included.
  std::string text;
  // Ticks of the song (its own division) from its start.
  std::int64_t tick = 0;
};

struct LyricLine {
  std::vector<Syllable> syllables;
  // The line starts a new screen: the text shown before it is cleared.
  bool new_screen = false;
};

struct Lyrics {
  // Lines for the script's head comment (a karaoke file's title, language
  // and information), in the script's encoding.
  std::vector<std::string> comments;
  std::vector<LyricLine> lines;
};

}  // namespace plm::lyrics
