/*
 * Checks the listing code against songs built in memory with the test's SMF builder and read with
 * Song::Read. It covers the exact listing and track table of one shared song, the refusals, how
 * CollectNotes pairs note-offs with note-ons, KeyName, QuoteEventText and ParseNotesOptions. List
 * and Refusal wrap ListNotes: one expects success, the other a failure with nothing written. Both
 * pass "~" as the mark of an approximate note value, so every expected text stays ASCII.
 */
#include "tools/plmnotes/notes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "song/song.h"
#include "tests/smf_builder.h"

namespace plm::notes {
namespace {

using smfbuild::Bytes;
using smfbuild::SmfFile;
using smfbuild::Track;

// The optional from Song::Read is dereferenced without a check, so the bytes must make a readable
// file, as the builder's do.
song::Song Read(const Bytes& bytes) { return *song::Song::Read(bytes); }

// Lines of `text` from the first that starts with `from`.
std::vector<std::string> Lines(const std::string& text) {
  // Splits at '\n' with getline and keeps every line. A final newline adds no empty line, so a
  // listing of seven lines ending in '\n' gives seven entries.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A refusal fails the test and prints its message; whatever was written is returned either way.
std::string List(const song::Song& song, const NotesOptions& o) {
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(ListNotes(song, o, "~", out, error)) << error;
  return out.str();
}

// ListNotes must write nothing when it refuses, so the stream is checked empty before the message
// is returned.
std::string Refusal(const song::Song& song, const NotesOptions& o) {
  std::ostringstream out;
  std::string error;
  EXPECT_FALSE(ListNotes(song, o, "~", out, error));
  EXPECT_EQ(out.str(), "");
  return error;
}

// Unset arguments leave that choice open: Choose(1, {}, 3) is track 1 from measure 3 to the end.
// The file stays empty, since ListNotes takes the song itself.
NotesOptions Choose(std::optional<std::int64_t> track, std::optional<int> channel = {},
                    std::optional<std::int64_t> from = {}, std::optional<std::int64_t> to = {}) {
  NotesOptions o;
  o.track = track;
  o.channel = channel;
  o.from = from;
  o.to = to;
  return o;
}

// At 480 ticks a quarter: a 4/4 measure, then 3/4; a melody on channel 1
// of track 1 with a dotted quarter, an eighth, a triplet, a note tied over
// the bar line and a played (shortened) quarter; lyrics on track 2; chords
// and drums on track 3.
Bytes MelodySong() {
  // Each event's first argument is a delta from the previous event. The 3/4 signature lands at
  // tick 1920, one 4/4 measure of 480-tick quarters. The end comes at 1920 + 1440, after one 3/4
  // measure, so the song has two measures.
  Track conductor;
  conductor.Text(0, 0x03, "Tempo").TimeSignature(0, 4, 2).TimeSignature(1920, 3, 2)
      .EndOfTrack(1440);
  Track melody;
  // A note's delta counts from the end of the note before it. So the notes run 0 to 720, 720 to
  // 960, triplets from 960 every 160, and 1440 to 2160; the last starts 240 after that, at 2400,
  // which is 480 into measure 2, its second beat.
  melody.Text(0, 0x03, "Melody")
      .Note(0, 0, 60, 100, 720)       // 1:1:0 dotted quarter
      .Note(0, 0, 62, 90, 240)        // 1:2:24 eighth
      .Note(0, 0, 64, 80, 160)        // 1:3:0 triplet eighths
      .Note(0, 0, 65, 80, 160)        // 1:3:16
      .Note(0, 0, 67, 80, 160)        // 1:3:32
      .Note(0, 0, 69, 70, 720)        // 1:4:0 tied over the bar: a quarter and an eighth
      .Note(240, 0, 72, 64, 430)      // 2:2:0 a quarter played short
      .EndOfTrack(0);
  Track words;
  // Meta types 0x03, 0x05 and 0x01 are track name, lyric and text. The deltas put "lo\r" at tick
  // 960 (1:3:0) and "/wor" at 1920 (2:1:0).
  words.Text(0, 0x03, "Words").Text(0, 0x05, "Hel").Text(960, 0x05, "lo\r").Text(960, 0x01, "/wor")
      .EndOfTrack(0);
  Track band;
  // Channels here are counted from 0 as in the file, so 1 is listed as 2 and 9 as 10, which the
  // table marks as drums. The three chord keys sound together for 1920 ticks.
  band.Text(0, 0x03, "Band")
      .NoteOn(0, 1, 48, 80).NoteOn(0, 1, 52, 80).NoteOn(0, 1, 55, 80)
      .NoteOff(1920, 1, 48).NoteOff(0, 1, 52).NoteOff(0, 1, 55)
      .Note(0, 9, 36, 100, 120).Note(360, 9, 38, 100, 120)
      .EndOfTrack(0);
  return SmfFile(1, 480).Add(conductor).Add(melody).Add(words).Add(band).Build();
}

// Song ticks become show ticks at 48/480: 720 gives 72, a dotted quarter "4."; 160 gives 16, "12"
// for triplet eighths; 430 gives 43, which no value matches, so "~4". Lyric and text events of
// track 2 still appear when track 1 is chosen, and an event at the same place as a note comes
// before it.
TEST(NotesTest, ListsTheNotesOfATrackInTheScriptsTerms) {
  const song::Song song = Read(MelodySong());
  NotesOptions o;
  o.track = 1;
  EXPECT_EQ(
      List(song, o),
      "7 notes in track 1, measures 1 to 2; 480 ticks a quarter note in the song, 48 here; "
      "middle C (key 60) is C4\n"
      "measure:beat:tick    tick  length  value     key   velocity  track  channel\n"
      "1:1:0                   0  lyric \"Hel\" (track 2)\n"
      "1:1:0                   0      72  4.        C4         100      1        1\n"
      "1:2:24                 72      24  8         D4          90      1        1\n"
      "1:3:0                  96  lyric \"lo\\r\" (track 2)\n"
      "1:3:0                  96      16  12        E4          80      1        1\n"
      "1:3:16                112      16  12        F4          80      1        1\n"
      "1:3:32                128      16  12        G4          80      1        1\n"
      "1:4:0                 144      72  4.        A4          70      1        1\n"
      "2:1:0                 192  text \"/wor\" (track 2)\n"
      "2:2:0                 240      43  ~4        C5          64      1        1\n");
}

// Track 3 gets one row per channel. Track names are not counted among texts: track 2 has two
// lyrics and one text besides its name.
TEST(NotesTest, TableOfTracksTellsMelodiesFromChords) {
  const song::Song song = Read(MelodySong());
  EXPECT_EQ(List(song, {}),
            "format 1, 480 ticks a quarter note, 4 tracks, 2 measures\n"
            "track  channel  notes  keys      melody     lyrics  texts  name\n"
            "    0        -      0  -         -               0      0  \"Tempo\"\n"
            "    1        1      7  C4-C5     yes 100%        0      0  \"Melody\"\n"
            "    2        -      0  -         -               2      1  \"Words\"\n"
            "    3        2      3  C3-G3     no 0%           0      0  \"Band\"\n"
            "    3       10      2  C2-D2     drums           0      0  \"Band\"\n"
            "List a track's notes with --track N (and --channel C for one channel of it).\n");
}

TEST(NotesTest, ChoosesChannelsAndMeasures) {
  const song::Song song = Read(MelodySong());
  NotesOptions o;
  o.channel = 10;
  // Channel 10 alone spans every track, yet the three lyric and text events still come with its
  // two notes.
  std::vector<std::string> lines = Lines(List(song, o));
  ASSERT_EQ(lines.size(), 2u + 3u + 2u);  // two headings, three events, two drum notes
  EXPECT_EQ(lines[0].substr(0, 30), "2 notes on channel 10, measure");
  // Resets every choice before the next listing.
  o = {};
  o.track = 1;
  o.from = 2;
  o.to = 2;
  // Measure 2 alone gives four lines: the heading, the column line, the text at 2:1:0 and the note
  // at 2:2:0.
  lines = Lines(List(song, o));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 33), "1 note in track 1 in measure 2; 4");
  EXPECT_EQ(lines[2].substr(0, 6), "2:1:0 ");
  EXPECT_EQ(lines[3].substr(0, 6), "2:2:0 ");
}

TEST(NotesTest, ChoicesWithoutNotesAreRefused) {
  const song::Song song = Read(MelodySong());
  struct Case {
    NotesOptions options;
    const char* error;
  };
  // A track beyond the last gets its own message naming the range. That differs from a track that
  // exists but holds no notes, such as conductor track 0 or lyrics-only track 2. Without a last
  // measure the range reads "to the end".
  const Case cases[] = {
      {Choose(4), "no track 4: the song has tracks 0 to 3"},
      {Choose(0), "no notes in track 0"},
      {Choose(2), "no notes in track 2"},
      {Choose(1, 2), "no notes in track 1 on channel 2"},
      {Choose(1, {}, 3), "no notes in track 1 in measures 3 to the end"},
      {Choose({}, {}, 5, 9), "no notes in measures 5 to 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(song, c.options), c.error);
  Track conductor;
  conductor.TimeSignature(0, 4, 2).EndOfTrack(0);
  // With no choice made, the table of tracks is refused too when no track holds a note.
  EXPECT_EQ(Refusal(Read(SmfFile(0, 96).Add(conductor).Build()), {}), "no notes in the song");
  EXPECT_EQ(Refusal(Read(SmfFile(0, 96).Build()), Choose(0)),
            "no track 0: the song has no tracks");
}

TEST(NotesTest, NotesEndAtTheirNoteOffsInTheOrderTheyBegan) {
  Track t;
  t.NoteOn(0, 0, 60, 100)
      .NoteOn(10, 0, 60, 90)   // the same key again before the first ends
      .NoteOff(10, 0, 60)      // ends the first
      .NoteOn(10, 0, 60, 0)    // ends the second
      .NoteOn(0, 1, 60, 50)    // another channel: never ended
      .NoteOff(0, 2, 61)       // ends nothing
      .EndOfTrack(0);
  // The deltas put the events at 0, 10, 20, 30, 30 and 30, and off times stay in song ticks. The
  // stray note-off on channel 2 adds no note.
  const std::vector<Note> notes = CollectNotes(Read(SmfFile(0, 96).Add(t).Build()));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].on, 0);
  EXPECT_EQ(notes[0].off, 20);
  EXPECT_EQ(notes[1].on, 10);
  EXPECT_EQ(notes[1].off, 30);
  EXPECT_EQ(notes[2].channel, 1);
  EXPECT_EQ(notes[2].off, std::nullopt);
}

TEST(NotesTest, NamesKeysAndQuotesTexts) {
  // The octave is key / 12 - 1, and black keys are named as sharps. For example, 127 is 10 * 12 +
  // 7, which is G in octave 9.
  EXPECT_EQ(KeyName(60), "C4");
  EXPECT_EQ(KeyName(61), "C#4");
  EXPECT_EQ(KeyName(0), "C-1");
  EXPECT_EQ(KeyName(127), "G9");
  EXPECT_EQ(KeyName(69), "A4");
  struct Case {
    std::string bytes;
    const char* quoted;
  };
  // The Shift-JIS case ends in trail byte 0x5C, which alone would be a backslash; read as part of
  // its character, it is not escaped. The text "caf\xE9" reads as neither UTF-8 nor Shift-JIS, so
  // it falls back to CP1252.
  const Case cases[] = {
      {"Hel", "\"Hel\""},
      {"lo\r", "\"lo\\r\""},
      {"\\Wo\"r/\n\t\x01", "\"\\\\Wo\\\"r/\\n\\t\\x01\""},
      {"\xE3\x81\x82", "\"\xE3\x81\x82\""},           // UTF-8 a
      {"\x82\xA0\x83\x5C", "\"\xE3\x81\x82\xE3\x82\xBD\""},  // Shift-JIS a, so
      {"caf\xE9", "\"caf\xC3\xA9\""},                  // Latin-1
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteEventText(c.bytes), c.quoted) << c.bytes;
}

TEST(NotesTest, CommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The ranges named in the messages are those the parser checks: tracks 0 to 65535, channels 1 to
  // 16, measures 1 to 1000000000. Option names must match exactly, so --tracks is unknown.
  const Case cases[] = {
      {{}, "no MIDI file given"},
      {{"a.mid", "b.mid"}, "more than one file: 'b.mid'"},
      {{"a.mid", "--track"}, "option --track needs a value"},
      {{"a.mid", "--track", "x"},
       "bad value for --track: 'x' (a track is 0 to 65535, as the table of tracks counts them)"},
      {{"a.mid", "--channel", "0"}, "bad value for --channel: '0' (a channel is 1 to 16)"},
      {{"a.mid", "--channel", "17"}, "bad value for --channel: '17' (a channel is 1 to 16)"},
      {{"a.mid", "--from", "0"}, "bad value for --from: '0' (a measure is 1 to 1000000000)"},
      {{"a.mid", "--from", "5", "--to", "3"}, "--from 5 lies after --to 3"},
      {{"a.mid", "--tracks", "1"}, "unknown option --tracks"},
  };
  for (const Case& c : cases) {
    NotesOptions o;
    std::string error;
    EXPECT_FALSE(ParseNotesOptions(c.args, o, error));
    EXPECT_EQ(error, c.error);
  }
  NotesOptions o;
  std::string error;
  // Options may come both before and after the file, and each value is stored as given.
  ASSERT_TRUE(ParseNotesOptions({"--track", "1", "s.mid", "--channel", "16", "--from", "2",
                                 "--to", "2"},
                                o, error));
  EXPECT_EQ(o.file, "s.mid");
  EXPECT_EQ(o.track, 1);
  EXPECT_EQ(o.channel, 16);
  EXPECT_EQ(o.from, 2);
  EXPECT_EQ(o.to, 2);
}

}  // namespace
}  // namespace plm::notes
