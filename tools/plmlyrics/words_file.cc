/*
 * Parses a words file, already in the script's encoding, into lines of syllables, each with its
 * column and its note count. ReadWords splits the text into lines and decides where screens start.
 * ReadLine splits each line into characters with CharLength, so a double-byte character takes one
 * column and its second byte never compares equal to a mark.
 */
#include "tools/plmlyrics/words_file.h"

namespace plm::lyrics {
namespace {

bool IsBlank(std::string_view c) { return c == " " || c == "\t"; }
bool IsMark(std::string_view c) { return c == "|" || c == "-" || c == "_"; }

// The characters of one line, each with its column.
std::vector<std::string_view> Characters(std::string_view line, ScriptEncoding encoding) {
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = CharLength(line, i, encoding);
    chars.push_back(line.substr(i, n));
    i += n;
  }
  return chars;
}

// Reads one line of the file into `out`.
void ReadLine(std::string_view text, int number, ScriptEncoding encoding, WordLine& out) {
  const std::vector<std::string_view> chars = Characters(text, encoding);
  out.line = number;
  std::string current;
  int current_column = 0;
  // Only non-empty text becomes a syllable, so text.back() of any kept syllable is safe to read.
  auto finish = [&] {
    if (current.empty()) return;
    out.syllables.push_back({std::move(current), number, current_column, 1});
    current.clear();
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const std::string_view c = chars[i];
    const int column = static_cast<int>(i) + 1;
    // A run of blanks leaves the syllable before it one trailing space; blanks before the first
    // syllable are dropped.
    if (IsBlank(c)) {
      finish();
      if (!out.syllables.empty() && out.syllables.back().text.back() != ' ') {
        out.syllables.back().text += ' ';
      }
    } else if (c == "|") {
      finish();
    } else if (c == "_") {
      finish();
      if (out.syllables.empty()) {
        ++out.skipped;
      } else {
        ++out.syllables.back().notes;
      }
    } else if (c == "-" && !current.empty() && i + 1 < chars.size() &&
               !IsBlank(chars[i + 1]) && !IsMark(chars[i + 1])) {
      // The "-" itself is dropped here: "twin-kle" gives "twin" at 10 and "kle" at 15. A "-" with
      // no text before it, or with a blank or mark after it, falls to the else branch and stays as
      // text.
      finish();
    } else {
      const auto b = static_cast<unsigned char>(c[0]);
      if (c.size() == 1 && (b < 0x20 || b == 0x7F)) continue;  // control bytes show nothing
      if (current.empty()) current_column = column;
      current.append(c);
    }
  }
  finish();
  if (!out.syllables.empty()) {
    std::string& last = out.syllables.back().text;
    // Only the line's last syllable loses its trailing blank; earlier syllables keep theirs to
    // show the gap.
    last.erase(last.find_last_not_of(' ') + 1);
  }
}

}  // namespace

std::vector<WordLine> ReadWords(std::string_view text, ScriptEncoding encoding) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<WordLine> lines;
  bool new_screen = false;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    WordLine read;
    ReadLine(line, number, encoding, read);
    // A line left out still uses up its number. Only a line of blanks starts a screen, and only
    // after a line has been kept; a line of marks or control bytes alone is dropped without
    // starting one.
    if (read.syllables.empty() && read.skipped == 0) {
      if (line.find_first_not_of(" \t") == std::string_view::npos) new_screen = !lines.empty();
      continue;
    }
    read.new_screen = new_screen;
    new_screen = false;
    lines.push_back(std::move(read));
  }
  return lines;
}

}  // namespace plm::lyrics
