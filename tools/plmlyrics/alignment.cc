#include "tools/plmlyrics/alignment.h"

#include <algorithm>
#include <limits>

namespace plm::lyrics {
namespace {

constexpr std::int64_t kEndOfSong = std::numeric_limits<std::int64_t>::max();

// The rest before onset `i`: from the end of the onset before it to it;
// endless at the end of the melody.
std::int64_t RestBefore(const std::vector<Onset>& onsets, std::size_t i) {
  if (i == 0) return 0;
  if (i >= onsets.size()) return kEndOfSong;
  return onsets[i].tick - onsets[i - 1].end;
}

// A line's end at `end` ends it before a rest (of a sixteenth note or
// more), or at the end of the melody.
bool EndsBeforeARest(const std::vector<Onset>& onsets, std::size_t end, std::int64_t division) {
  return end >= onsets.size() || RestBefore(onsets, end) >= std::max<std::int64_t>(division / 4, 1);
}

// Where the line that starts at onset `start` and would take notes up to
// `wanted` (exclusive) ends, the next line taking `next_count` notes (0 for
// none). Each end within two notes of `wanted` is scored: 2 when it is not
// before a rest, 2 when the next line, counted from it, would not end
// before one, and 1 for each note away from `wanted`; the lowest score
// wins, `wanted` on a tie, then the nearer end, then the earlier.
std::size_t LineEnd(const std::vector<Onset>& onsets, std::size_t start, std::size_t wanted,
                    std::size_t next_count, std::int64_t division) {
  if (wanted >= onsets.size()) return onsets.size();
  constexpr std::size_t kReach = 2;
  auto score = [&](std::size_t end) {
    std::size_t s = EndsBeforeARest(onsets, end, division) ? 0 : 2;
    if (next_count > 0 && end < onsets.size() &&
        !EndsBeforeARest(onsets, end + next_count, division)) {
      s += 2;
    }
    return s + (end > wanted ? end - wanted : wanted - end);
  };
  std::size_t best = wanted;
  std::size_t best_score = score(wanted);
  for (std::size_t distance = 1; distance <= kReach; ++distance) {
    for (std::size_t end : {wanted - distance, wanted + distance}) {
      if (end <= start || end > onsets.size()) continue;
      const std::size_t s = score(end);
      if (s < best_score) {
        best = end;
        best_score = s;
      }
    }
  }
  return best;
}

// The notes a line takes when it fits.
std::size_t NotesOf(const WordLine& line) {
  std::size_t count = line.skipped;
  for (const WordSyllable& s : line.syllables) count += s.notes;
  return count;
}

std::string Quoted(const std::string& text) {
  std::string trimmed = text;
  trimmed.erase(trimmed.find_last_not_of(' ') + 1);
  return "\"" + trimmed + "\"";
}

}  // namespace

std::string PlaceName(const song::MeasureMap& measures, std::int64_t tick) {
  const song::MeasurePosition p = measures.PositionOf(tick);
  std::string name = std::to_string(p.measure + 1) + ":" + std::to_string(p.beat + 1);
  const std::int64_t at48 = p.tick * 48 / measures.division();
  if (at48 != 0) name += ":" + std::to_string(at48);
  return name;
}

Alignment Align(const std::vector<WordLine>& words, const std::vector<Onset>& onsets,
                std::int64_t division, const song::MeasureMap& measures) {
  Alignment result;
  std::size_t next = 0;  // the first onset no line has taken
  bool screen = false;
  for (std::size_t index = 0; index < words.size(); ++index) {
    const WordLine& line = words[index];
    screen = screen || line.new_screen;
    const std::size_t wanted = next + NotesOf(line);
    const std::size_t next_count = index + 1 < words.size() ? NotesOf(words[index + 1]) : 0;
    if (next >= onsets.size()) {
      result.mismatches.push_back(
          {line.line, line.syllables.empty() ? 0 : line.syllables.front().column,
           "the melody has no notes left for this line"});
      continue;
    }
    const std::size_t end = LineEnd(onsets, next, wanted, next_count, division);

    LyricLine timed;
    timed.new_screen = screen && !result.lyrics.lines.empty();
    std::size_t note = next + line.skipped;
    for (const WordSyllable& s : line.syllables) {
      if (note < end) {
        timed.syllables.push_back({s.text, onsets[note].tick});
      } else {
        const std::int64_t last = onsets[end - 1].tick;
        result.mismatches.push_back({s.line, s.column,
                                     "syllable " + Quoted(s.text) +
                                         " has no note: the line's notes end at " +
                                         PlaceName(measures, last)});
        if (!timed.syllables.empty()) timed.syllables.back().text += s.text;
      }
      note += s.notes;
    }
    if (note < end) {
      const int column = line.syllables.empty() ? 0 : line.syllables.back().column;
      const std::size_t count = end - note;
      result.mismatches.push_back(
          {line.line, column,
           std::to_string(count) + (count == 1 ? " note has" : " notes have") +
               " no syllable at the end of the line, from " +
               PlaceName(measures, onsets[note].tick)});
    }
    if (!timed.syllables.empty()) {
      std::string& last = timed.syllables.back().text;
      last.erase(last.find_last_not_of(' ') + 1);
      result.lyrics.lines.push_back(std::move(timed));
      screen = false;
    }
    next = end;
  }
  if (next < onsets.size() && !words.empty()) {
    const std::size_t count = onsets.size() - next;
    result.mismatches.push_back(
        {words.back().line, 0,
         std::to_string(count) + (count == 1 ? " note has" : " notes have") +
             " no syllable after the last line, from " + PlaceName(measures, onsets[next].tick)});
  }
  return result;
}

}  // namespace plm::lyrics
