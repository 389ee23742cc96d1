// A words file: the words of a song as its author types them, to be laid on
// the notes of its melody.
//
//   Twin|kle twin-kle lit|tle star     syllables split by "|", or by "-"
//   How I won|der what you are__       inside a word; "_" holds the syllable
//                                      before it over one more note
//   Up a|bove the world so high        a blank line starts a new screen
//
// Lines of the file are lines of the show. A "-" splits only between two
// characters of a word ("well-|known" shows its hyphen); "_" before a line's
// first syllable passes over a note no one sings. Blanks between words are
// shown with the syllable before them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/plmlyrics/text_encoding.h"

namespace plm::lyrics {

struct WordSyllable {
  std::string text;  // in the script's encoding, a blank after it when one followed
  int line = 0;      // in the file, from 1
  int column = 0;    // the syllable's first character, counting characters from 1
  int notes = 1;     // the notes it takes: 1 and one for each "_" after it
};

struct WordLine {
  int line = 0;          // in the file, from 1
  int skipped = 0;       // notes passed over before the first syllable
  bool new_screen = false;
  std::vector<WordSyllable> syllables;
};

// Reads the lines of a words file already converted to `encoding` (a UTF-8
// byte order mark at the start is skipped; line ends are LF or CR LF).
// Lines with neither syllables nor holds are left out.
std::vector<WordLine> ReadWords(std::string_view text, ScriptEncoding encoding);

}  // namespace plm::lyrics
