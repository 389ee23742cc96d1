// Runs the built plmnotes on songs the test writes: its refusals, and its
// places against the ticks the built plmc gives SetTime in a script on the
// same song, which plmdump --midi lists with the same places.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace {

using plm::smfbuild::Bytes;
using plm::smfbuild::SmfFile;
using plm::smfbuild::Track;

// Views the builder's bytes as text for TempDir::Write, without a copy.
std::string_view Text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Runs the built plmnotes with `dir` as its working directory, so file arguments are relative to
// it.
plmtest::RunResult Plmnotes(const plmtest::TempDir& dir, const std::vector<std::string>& args) {
  return plmtest::RunProgram(PLMNOTES_PATH, args, dir.path());
}

// The places a script reaches with SetTime(measure, tick): measure, tick,
// and the place that names it. Two 4/4 measures, then 3/4.
struct Place {
  // SetTime's first argument: the measure, counted from 1.
  int measure;
  // SetTime's second argument: ticks at 48 a quarter note from the start of the measure.
  int tick;
  // The place plmnotes prints, which plmdump prints too.
  const char* place;
  // The same place counted at 48 a quarter from the start. For {4, 100}: 2 * 192 for the 4/4
  // measures, plus 144 for measure 3, plus 100 gives 628. And 100 is 2 * 48 + 4, so the place is
  // 4:3:4.
  int show_tick;
};
constexpr Place kPlaces[] = {
    {1, 0, "1:1:0", 0},     {2, 96, "2:3:0", 288},  {3, 0, "3:1:0", 384},
    {3, 72, "3:2:24", 456}, {4, 100, "4:3:4", 628}, {5, 12, "5:1:12", 684},
};

// A melody with a note at each place, at `division` ticks a quarter note.
Bytes PlacesSong(std::uint16_t division) {
  // Two 4/4 measures are 8 quarters, so the 3/4 signature comes at 8 * division.
  Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(8 * division, 3, 2).EndOfTrack(6 * division);
  Track melody;
  std::uint64_t last = 0;
  for (const Place& p : kPlaces) {
    // Turns show ticks back into song ticks. 48 divides both divisions, so 628 gives 1256 at 96
    // and 6280 at 480, with no rounding.
    const std::uint64_t at = std::uint64_t(p.show_tick) * division / 48;
    // A note's delta counts from the end of the note before it, which `last` holds; each note
    // lasts a sixteenth.
    melody.Note(at - last, 0, 60, 100, division / 4);
    last = at + division / 4;
  }
  melody.EndOfTrack(0);
  return SmfFile(1, division).Add(conductor).Add(melody).Build();
}

// Fields of the lines of a listing that hold `word`.
std::vector<std::vector<std::string>> LinesWith(const std::string& text, const std::string& word) {
  // Splits each line that holds `word` into its fields, separated by whitespace.
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(word) == std::string::npos) continue;
    std::istringstream fields(line);
    lines.emplace_back();
    for (std::string f; fields >> f;) lines.back().push_back(f);
  }
  return lines;
}

TEST(PlmnotesCliTest, PlacesAgreeWithTheCompilersSetTime) {
  // Both conversions scale by the division, so the places must agree at more than one.
  for (std::uint16_t division : {96, 480}) {
    plmtest::TempDir dir;
    dir.Write("song.mid", Text(PlacesSong(division)));
    // Each BoxFill is drawn at the place set by the SetTime before it, so the compiled show holds
    // one box at each place.
    std::string script = "PelmorWRD(2);\nStart();\n";
    for (const Place& p : kPlaces)
      script += "SetTime(" + std::to_string(p.measure) + ", " + std::to_string(p.tick) +
                ");\nBoxFill(0, 0, 1, 1, 1);\n";
    dir.Write("show.epl", script);
    plmtest::RunResult run =
        plmtest::RunProgram(PLMC_PATH, {"show.epl", "show.plm", "song.mid"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;

    run = Plmnotes(dir, {"song.mid", "--track", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Every melody note is key 60, and the spaces keep " C4 " from matching other text, so these
    // are the note lines in order.
    const auto notes = LinesWith(run.out, " C4 ");
    run = plmtest::RunProgram(PLMDUMP_PATH, {"--midi", "song.mid", "show.plm"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The option may follow the file too.
    const plmtest::RunResult after =
        plmtest::RunProgram(PLMDUMP_PATH, {"show.plm", "--midi", "song.mid"}, dir.path());
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, run.out);
    // One line per BoxFill, in the order of the script.
    const auto boxes = LinesWith(run.out, "DrawBoxFill");
    ASSERT_EQ(notes.size(), std::size(kPlaces));
    ASSERT_EQ(boxes.size(), std::size(kPlaces));
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const Place& p = kPlaces[i];
      // plmnotes: place, tick; plmdump: tick, place.
      EXPECT_EQ(notes[i][0], p.place) << division;
      EXPECT_EQ(notes[i][1], std::to_string(p.show_tick)) << division;
      EXPECT_EQ(boxes[i][0], std::to_string(p.show_tick)) << division;
      EXPECT_EQ(boxes[i][1], p.place) << division;
    }
  }
}

// Every bad input exits 1 with standard output empty and one line on stderr. Errors about the file
// or the song put the file name after the program's name; command-line errors don't.
TEST(PlmnotesCliTest, BadInputGivesOneLineAndExitOne) {
  plmtest::TempDir dir;
  dir.Write("song.mid", Text(PlacesSong(480)));
  dir.Write("text.mid", "not a song");
  Track conductor;
  conductor.TimeSignature(0, 4, 2).EndOfTrack(0);
  // A format 0 song whose only track holds a time signature.
  dir.Write("silent.mid", Text(SmfFile(0, 480).Add(conductor).Build()));
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  // The places song has only conductor track 0 and melody track 1, hence the range in the track 2
  // message.
  const Case cases[] = {
      {{"gone.mid"}, "plmnotes: gone.mid: cannot open: No such file or directory\n"},
      {{"."}, "plmnotes: .: cannot read: Is a directory\n"},
      {{"text.mid"}, "plmnotes: text.mid: not a MIDI file\n"},
      {{"/dev/zero"}, "plmnotes: /dev/zero: not a MIDI file\n"},
      {{"silent.mid"}, "plmnotes: silent.mid: no notes in the song\n"},
      {{"song.mid", "--track", "2"}, "plmnotes: song.mid: no track 2: the song has tracks 0 to 1\n"},
      {{"song.mid", "--track", "1", "--channel", "2"},
       "plmnotes: song.mid: no notes in track 1 on channel 2\n"},
      {{"song.mid", "--from", "9"}, "plmnotes: song.mid: no notes in measures 9 to the end\n"},
      {{"song.mid", "--channel", "x"},
       "plmnotes: bad value for --channel: 'x' (a channel is 1 to 16)\n"},
      {{"song.mid", "--bars", "1"}, "plmnotes: unknown option --bars\n"},
      {{"--track", "1"}, "plmnotes: no MIDI file given\n"},
  };
  for (const Case& c : cases) {
    const plmtest::RunResult run = Plmnotes(dir, c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(PlmnotesCliTest, ListsInTheConsolesEncoding) {
  plmtest::TempDir dir;
  Track melody;
  // A Shift-JIS lyric, and a 430-tick note at 480 a quarter: 43 show ticks, which no note value
  // matches.
  melody.Text(0, 0x05, "\x82\xA0").Note(0, 0, 60, 100, 430).EndOfTrack(0);
  dir.Write("song.mid", Text(SmfFile(0, 480).Add(melody).Build()));
  plmtest::RunResult run = Plmnotes(dir, {"song.mid", "--channel", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("lyric \"\xE3\x81\x82\" (track 0)"), std::string::npos) << run.out;
  // Split into two literals so the hex escape ends before '4', which would otherwise be read as
  // one more hex digit. The bytes are the approximate mark that main passes to ListNotes.
  EXPECT_NE(run.out.find("  43  \xE2\x89\x88" "4 "), std::string::npos) << run.out;
}

}  // namespace
