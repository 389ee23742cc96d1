/*
 * Tests Align on small melodies built as legato quarter-note phrases, each followed by a quarter
 * rest, comparing whole results at once. Phrases builds the onsets, and Ticks and Messages flatten
 * the timed syllables and the mismatch list into strings. The cases cover exact counts, a syllable
 * too many or too few, a line ending inside a phrase, running out of notes, left-over notes, and a
 * skipped note with a place off the beat.
 */
#include "tools/plmlyrics/alignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/plmlyrics/words_file.h"

namespace plm::lyrics {
namespace {

constexpr std::int64_t kDivision = 96;  // a 4/4 measure is 384 ticks

// Quarter notes, legato, with a quarter rest after each `phrase` notes.
std::vector<Onset> Phrases(const std::vector<int>& phrases) {
  std::vector<Onset> onsets;
  std::int64_t tick = 0;
  for (int count : phrases) {
    // Each note lasts exactly one quarter, so the next onset follows with no gap and no rest is
    // seen inside a phrase.
    for (int i = 0; i < count; ++i, tick += kDivision) onsets.push_back({tick, tick + kDivision});
    // The extra quarter after each phrase is the rest Align looks for at a line's end; Phrases({4,
    // 2, 1}) gives onsets 0, 96, 192, 288, then 480, 576, then 768.
    tick += kDivision;
  }
  return onsets;
}

std::string Ticks(const Lyrics& lyrics) {
  std::string out;
  for (const LyricLine& line : lyrics.lines) {
    if (!out.empty()) out += " / ";
    // Each syllable is written as [text]tick followed by a blank, so a syllable's own trailing
    // blank shows inside its brackets.
    for (const Syllable& s : line.syllables) out += "[" + s.text + "]" + std::to_string(s.tick) + " ";
    // Drops the blank after the line's last syllable.
    out.pop_back();
  }
  return out;
}

std::string Messages(const Alignment& a) {
  std::string out;
  for (const Mismatch& m : a.mismatches) {
    // Column 0 stands for a mismatch about a whole line.
    out += std::to_string(m.line) + ":" + std::to_string(m.column) + ": " + m.message + "\n";
  }
  return out;
}

TEST(AlignTest, EverySyllableTakesItsNote) {
  const song::MeasureMap measures(kDivision);
  // "|" splits a word into syllables and "_" after c holds one more note (288), so line one uses
  // all four notes; the blank line before "f" marks it as a new screen.
  const Alignment a = Align(ReadWords("a|b c_\nd e\n\nf", ScriptEncoding::kUtf8),
                            Phrases({4, 2, 1}), kDivision, measures);
  EXPECT_EQ(Ticks(a.lyrics), "[a]0 [b ]96 [c]192 / [d ]480 [e]576 / [f]768");
  EXPECT_EQ(Messages(a), "");
  EXPECT_FALSE(a.lyrics.lines[1].new_screen);
  EXPECT_TRUE(a.lyrics.lines[2].new_screen);
}

// One syllable too many in the first line: reported where it stands in
// the words file, shown with the line's last syllable; the next lines keep
// their own notes.
TEST(AlignTest, ASyllableTooManyDoesNotShiftTheNextLines) {
  const song::MeasureMap measures(kDivision);
  // The fifth syllable "x" finds no note in the four-note phrase; it is reported at its column 9
  // and joined to d's text at 288.
  const Alignment a = Align(ReadWords("a b c d x\ne f\ng h i", ScriptEncoding::kUtf8),
                            Phrases({4, 2, 3}), kDivision, measures);
  EXPECT_EQ(Ticks(a.lyrics), "[a ]0 [b ]96 [c ]192 [d x]288 / [e ]480 [f]576 / [g ]768 [h ]864 [i]960");
  EXPECT_EQ(Messages(a), "1:9: syllable \"x\" has no note: the line's notes end at 1:4\n");
}

TEST(AlignTest, ASyllableTooFewLeavesNotesSilent) {
  const song::MeasureMap measures(kDivision);
  const Alignment a = Align(ReadWords("a b c\ne f\ng h i", ScriptEncoding::kUtf8),
                            Phrases({4, 2, 3}), kDivision, measures);
  EXPECT_EQ(Ticks(a.lyrics), "[a ]0 [b ]96 [c]192 / [e ]480 [f]576 / [g ]768 [h ]864 [i]960");
  // Only three syllables for four notes: the note at 288 (1:4) stays silent, reported just past
  // "c" at column 5.
  EXPECT_EQ(Messages(a), "1:5: 1 note has no syllable at the end of the line, from 1:4\n");
}

// A line may end where the melody does not rest: with the right count it
// ends there, and the next line goes on from the next note.
TEST(AlignTest, LinesMayEndInsideAPhrase) {
  const song::MeasureMap measures(kDivision);
  // One phrase of four notes with no rest inside; two lines of two still split it at 192.
  const Alignment a =
      Align(ReadWords("a b\nc d", ScriptEncoding::kUtf8), Phrases({4}), kDivision, measures);
  EXPECT_EQ(Ticks(a.lyrics), "[a ]0 [b]96 / [c ]192 [d]288");
  EXPECT_EQ(Messages(a), "");
}

TEST(AlignTest, RunningOutOfNotesAndLeftOverNotes) {
  const song::MeasureMap measures(kDivision);
  Alignment a = Align(ReadWords("a b\nc d\ne", ScriptEncoding::kUtf8), Phrases({2, 2}),
                      kDivision, measures);
  // The third line starts after every onset has been taken, so it is reported as a whole line
  // (column 1) and gets no syllables.
  EXPECT_EQ(Ticks(a.lyrics), "[a ]0 [b]96 / [c ]288 [d]384");
  EXPECT_EQ(Messages(a), "3:1: the melody has no notes left for this line\n");
  a = Align(ReadWords("a b", ScriptEncoding::kUtf8), Phrases({2, 3}), kDivision, measures);
  EXPECT_EQ(Messages(a), "1:0: 3 notes have no syllable after the last line, from 1:4\n");
}

TEST(AlignTest, SkippedNotesAndAPlaceOffTheBeat) {
  const song::MeasureMap measures(kDivision);
  // The gap from 170 to 400 is a rest of more than a sixteenth (24 ticks at this division), so the
  // first line may end at 150.
  const std::vector<Onset> onsets = {{0, 96}, {120, 144}, {150, 170}, {400, 500}};
  const Alignment a = Align(ReadWords("_a b\nc d", ScriptEncoding::kUtf8), onsets, kDivision,
                            measures);
  // The leading "_" skips the onset at 0; with one onset left for the second line, d joins c at
  // 400.
  EXPECT_EQ(Ticks(a.lyrics), "[a ]120 [b]150 / [c d]400");
  EXPECT_EQ(Messages(a),
            "2:3: syllable \"d\" has no note: the line's notes end at 2:1:8\n");
  EXPECT_EQ(PlaceName(measures, 0), "1:1");
  // 120 is beat 2 (96) plus 24 ticks, and 24 at 96 a quarter is 12 at 48.
  EXPECT_EQ(PlaceName(measures, 120), "1:2:12");
  EXPECT_EQ(PlaceName(measures, 384 + 2 * 96), "2:3");
}

}  // namespace
}  // namespace plm::lyrics
