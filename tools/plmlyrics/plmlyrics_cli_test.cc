// plmlyrics run as a program on songs the tests build, and the scripts it
// writes compiled by the built plmc: every syllable is shown (a DrawString
// record of its text on the text screen) at its event's or note's tick at
// 48 a quarter note, within one tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "plm/format/reader.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace plmtest {
namespace {

using plm::smfbuild::Bytes;
using plm::smfbuild::SmfFile;
using plm::smfbuild::Track;

constexpr int kDivision = 480;

// A syllable and the song's tick where it is to be shown.
struct Timed {
  std::string text;
  std::int64_t tick;
};

// Three lines on three screens' worth of a song in 4/4, then 3/4 from
// measure 3 (tick 3840), then 6/8 from measure 5 (6720). Between
// syllables: quarter notes, a dotted quarter, an off-beat sixteenth, a
// quarter tied to a sixteenth across the beat, eighth-note triplets, a gap
// of one show tick (no length fits: a Wait) and a tick that is no whole
// show tick (7905 is 790.5).
const std::vector<std::vector<Timed>> kLines = {
    {{"Twin", 0}, {"kle ", 480}, {"twin", 960}, {"kle ", 1680}, {"lit", 1800},
     {"tle ", 2400}, {"star ", 2560}, {"how ", 2720}, {"I", 2880}},
    {{"won", 3840}, {"der ", 4320}, {"what ", 4720}, {"you ", 4800}, {"are", 4810}},
    {{"Up ", 6720}, {"a", 7000}, {"bove", 7905}},
};

std::vector<std::pair<int, std::string>> KarEvents(bool lyric_events) {
  std::vector<std::pair<int, std::string>> events;
  for (std::size_t l = 0; l < kLines.size(); ++l) {
    for (std::size_t s = 0; s < kLines[l].size(); ++s) {
      std::string text = kLines[l][s].text;
      if (lyric_events) {
        if (s + 1 == kLines[l].size()) text += l == 1 ? "\r\n" : "\r";
      } else if (s == 0 && l > 0) {
        text = (l == 2 ? "\\" : "/") + text;
      }
      events.push_back({static_cast<int>(kLines[l][s].tick), text});
    }
  }
  return events;
}

Track TextTrack(int type, const std::vector<std::pair<int, std::string>>& events) {
  Track track;
  int at = 0;
  for (const auto& [tick, text] : events) {
    track.Text(tick - at, static_cast<std::uint8_t>(type), text);
    at = tick;
  }
  track.EndOfTrack(0);
  return track;
}

Track Conductor() {
  Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(3840, 3, 2).TimeSignature(2880, 6, 3);
  conductor.EndOfTrack(3 * 1440);
  return conductor;
}

// The melody of kLines: a note on every syllable's tick, legato inside a
// line, a rest before the next line; `held` adds a note on the tick after
// the second syllable's (a tie the words hold with "_").
Track Melody(bool held) {
  Track melody;
  std::int64_t at = 0;
  for (const auto& line : kLines) {
    for (std::size_t s = 0; s < line.size(); ++s) {
      const std::int64_t on = line[s].tick;
      std::int64_t off = s + 1 < line.size() ? line[s + 1].tick : on + 120;
      if (held && s == 1 && &line == &kLines[0]) {
        melody.NoteOn(on - at, 0, 60, 100).NoteOff(240, 0, 60);
        melody.NoteOn(0, 0, 62, 100).NoteOff(off - on - 240, 0, 62);
      } else {
        melody.Note(on - at, 0, 60 + static_cast<int>(s), 100, off - on);
      }
      at = off;
    }
  }
  melody.EndOfTrack(0);
  return melody;
}

// The DrawString records of the text screen in a PLM file: text and tick.
std::vector<std::pair<std::string, std::int64_t>> Shown(const std::string& plm) {
  std::vector<std::pair<std::string, std::int64_t>> shown;
  const std::vector<std::uint8_t> bytes(plm.begin(), plm.end());
  std::string damage;
  plm::file::StringReporter reporter(damage);
  plm::file::Reader reader(bytes, reporter);
  EXPECT_TRUE(reader.Prologue()) << damage;
  plm::file::Record r;
  while (reader.Next(r)) {
    if (const auto* d = std::get_if<plm::file::DrawString>(&r.fields)) {
      if (d->scr == 65531) continue;  // the lyric strip of partial reveals
      shown.push_back({std::string(d->str.begin(), d->str.end()), static_cast<std::int64_t>(r.tick)});
    }
  }
  EXPECT_EQ(damage, "");
  return shown;
}

class PlmlyricsCliTest : public testing::Test {
 protected:
  RunResult Lyrics(const std::vector<std::string>& args) {
    return RunProgram(PLMLYRICS_PATH, args, dir.path());
  }
  // Compiles lyrics.epl with song.mid and returns what it shows.
  std::vector<std::pair<std::string, std::int64_t>> CompileAndShow() {
    const RunResult c = RunProgram(PLMC_PATH, {"lyrics", "lyrics.plm", "song.mid"}, dir.path());
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    EXPECT_EQ(c.out.find("rror"), std::string::npos) << c.out;
    return Shown(dir.Read("lyrics.plm"));
  }
  // Every syllable of kLines shown, in order, at its tick within one.
  void ExpectEverySyllableOnItsTick(const std::vector<std::pair<std::string, std::int64_t>>& shown) {
    std::size_t i = 0;
    for (const auto& line : kLines) {
      for (std::size_t s = 0; s < line.size(); ++s, ++i) {
        ASSERT_LT(i, shown.size());
        std::string text = line[s].text;
        if (s + 1 == line.size()) text.erase(text.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown[i].first, text);
        EXPECT_LE(std::llabs(shown[i].second * kDivision - line[s].tick * 48), kDivision)
            << text << " shown at " << shown[i].second << " for the song's tick " << line[s].tick;
      }
    }
    EXPECT_EQ(i, shown.size());
  }
  TempDir dir;
};

TEST_F(PlmlyricsCliTest, LyricEventsAreShownOnTheirTicks) {
  Track melody = Melody(false);
  const Bytes song =
      SmfFile(1, kDivision).Add(Conductor()).Add(melody).Add(TextTrack(0x05, KarEvents(true))).Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  const RunResult r = Lyrics({"song.mid", "--kar", "-o", "lyrics.epl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  const std::string script = dir.Read("lyrics.epl");
  // One SetTime a line, a new screen cleared, a Wait where no length fits.
  EXPECT_NE(script.find("SetTime(1, 0);\n$Twin|4|kle |4|twin|4.|kle |16|lit|4^16|"),
            std::string::npos) << script;
  EXPECT_NE(script.find("SetTime(3, 0);\n$won|4|der |8^12|what |24|you ;\nWait(1);\n$are\n"),
            std::string::npos) << script;
  EXPECT_NE(script.find("SetTime(5, 0);\nTextClear();\nTextHome();\n$Up |8^48|a|"),
            std::string::npos) << script;
  ExpectEverySyllableOnItsTick(CompileAndShow());
}

TEST_F(PlmlyricsCliTest, KarTextEventsAreShownOnTheirTicks) {
  std::vector<std::pair<int, std::string>> header = {
      {0, "@KMIDI KARAOKE FILE"}, {0, "@TTwinkle"}, {0, "@LENGL"}};
  const Bytes song = SmfFile(1, kDivision)
                         .Add(Conductor())
                         .Add(TextTrack(0x01, header))
                         .Add(TextTrack(0x01, KarEvents(false)))
                         .Add(Melody(false))
                         .Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  const RunResult r = Lyrics({"song.mid", "--kar", "-o", "lyrics.epl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string script = dir.Read("lyrics.epl");
  EXPECT_NE(script.find("// Title: Twinkle\n// Language: ENGL\n"), std::string::npos) << script;
  EXPECT_NE(script.find("text events of track 2"), std::string::npos) << script;
  ExpectEverySyllableOnItsTick(CompileAndShow());
}

TEST_F(PlmlyricsCliTest, WordsOnAMelodyAreShownOnTheirNotes) {
  const Bytes song = SmfFile(1, kDivision).Add(Conductor()).Add(Melody(true)).Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  dir.Write("words.txt",
            "Twin|kle_ twin-kle lit|tle star how I\n"
            "won|der what you are\n"
            "\n"
            "Up a|bove\n");
  const RunResult r =
      Lyrics({"song.mid", "--lyrics", "words.txt", "--track", "1", "--channel", "1", "-o",
              "lyrics.epl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ExpectEverySyllableOnItsTick(CompileAndShow());
}

// One syllable too many on the first line: reported at its line and
// column, with its place in the song; the lines after it keep their notes.
TEST_F(PlmlyricsCliTest, ASyllableTooManyIsReportedAndTheNextLinesAlign) {
  const Bytes song = SmfFile(1, kDivision).Add(Conductor()).Add(Melody(false)).Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  dir.Write("words.txt",
            "Twin|kle twin|kle lit|tle star how I more\n"
            "won|der what you are\n"
            "\n"
            "Up a|bove\n");
  const RunResult r = Lyrics({"song.mid", "--lyrics", "words.txt", "--track", "1", "-o",
                              "lyrics.epl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "plmlyrics: words.txt:1:38: syllable \"more\" has no note: the line's notes end at "
            "2:3\n");
  const auto shown = CompileAndShow();
  ASSERT_EQ(shown.size(), 17u);
  EXPECT_EQ(shown[8].first, "I more");
  // "won", the first syllable of the next line, on its own note.
  EXPECT_EQ(shown[9], (std::pair<std::string, std::int64_t>("won", 384)));
  EXPECT_EQ(shown[16], (std::pair<std::string, std::int64_t>("bove", 790)));
}

// A UTF-8 script (with the mark) compiles to the same show as the
// Shift-JIS one; Shift-JIS text is kept byte for byte.
TEST_F(PlmlyricsCliTest, ShiftJisAndUtf8ScriptsShowTheSame) {
  const Bytes song =
      SmfFile(1, kDivision)
          .Add(Conductor())
          .Add(TextTrack(0x05, {{0, "\x83\x7C"}, {480, "\x83\x5C\r"}, {960, "\x82\xB3\x82\xAD"}}))
          .Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  ASSERT_EQ(Lyrics({"song.mid", "--kar", "-o", "lyrics.epl"}).status, 0);
  const std::string sjis = dir.Read("lyrics.epl");
  EXPECT_NE(sjis.find("$\x83\x7C|4|\x83\x5C\n"), std::string::npos) << sjis;
  const auto shown = CompileAndShow();
  ASSERT_EQ(Lyrics({"song.mid", "--kar", "--utf8", "-o", "lyrics.epl"}).status, 0);
  const std::string utf8 = dir.Read("lyrics.epl");
  EXPECT_TRUE(utf8.starts_with("\xEF\xBB\xBF")) << utf8;
  EXPECT_NE(utf8.find("$ポ|4|ソ\n"), std::string::npos) << utf8;
  EXPECT_EQ(CompileAndShow(), shown);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], (std::pair<std::string, std::int64_t>("\x82\xB3\x82\xAD", 96)));
}

// Bad input: one line on standard error, exit status 1, nothing written
// (an existing output file is left as it was).
TEST_F(PlmlyricsCliTest, BadInputGivesOneLineAndWritesNothing) {
  Track melody;
  melody.Note(0, 0, 60, 100, 480).EndOfTrack(0);
  Track drums;
  drums.Note(0, 9, 36, 100, 480).EndOfTrack(0);
  const Bytes song = SmfFile(1, kDivision).Add(Conductor()).Add(melody).Add(drums).Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  dir.Write("garbage.mid", "this is no MIDI file");
  dir.Write("words.txt", "la la\n");
  dir.Write("empty.txt", "\n \n");
  dir.Write("out.epl", "before");
  dir.Write("folder/x", "");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"missing.mid", "--kar"}, "plmlyrics: missing.mid: cannot read: No such file or directory"},
      {{"folder", "--kar"}, "plmlyrics: folder: cannot read: Is a directory"},
      {{"garbage.mid", "--kar"}, "plmlyrics: garbage.mid: not a Standard MIDI File"},
      {{"/dev/zero", "--kar"}, "plmlyrics: /dev/zero: larger than 64 MiB"},
      {{"song.mid", "--lyrics", "/dev/zero", "--track", "1"},
       "plmlyrics: /dev/zero: larger than 64 MiB"},
      {{"song.mid", "--kar"}, "plmlyrics: song.mid: the song has no lyric events nor .kar text events"},
      {{"song.mid", "--lyrics", "words.txt", "--track", "3"},
       "plmlyrics: song.mid: no track 3 (the song has 3 tracks, 0 to 2)"},
      {{"song.mid", "--lyrics", "words.txt", "--track", "0"}, "plmlyrics: song.mid: track 0 has no notes"},
      {{"song.mid", "--lyrics", "words.txt", "--track", "2", "--channel", "1"},
       "plmlyrics: song.mid: track 2 has no notes on channel 1"},
      {{"song.mid", "--lyrics", "empty.txt", "--track", "1"}, "plmlyrics: empty.txt: no syllables"},
      {{"song.mid", "--lyrics", "nowords.txt", "--track", "1"},
       "plmlyrics: nowords.txt: cannot read: No such file or directory"},
      {{"song.mid", "--lyrics", "words.txt", "--track", "x"},
       "plmlyrics: --track needs a number from 0 to 65535, not 'x'"},
      {{"song.mid", "--lyrics", "words.txt", "--track", "1", "--channel", "17"},
       "plmlyrics: --channel needs a number from 1 to 16, not '17'"},
      {{"song.mid", "--lyrics", "words.txt"}, "plmlyrics: --lyrics needs --track N"},
      {{"song.mid"}, "plmlyrics: give either --kar or --lyrics WORDS.txt"},
      {{"song.mid", "--kar", "--encoding", "no-such-code"}, "plmlyrics: unknown encoding 'no-such-code'"},
      {{"song.mid", "--kar", "--bogus"}, "plmlyrics: unknown option --bogus"},
      {{"song.mid", "--lyrics", "words.txt", "--track", "1", "-o", "words.txt"},
       "plmlyrics: words.txt: the script would replace its input words.txt"},
      {{"song.mid", "--kar", "-o", "./song.mid"},
       "plmlyrics: ./song.mid: the script would replace its input song.mid"},
      {{"--kar"}, "plmlyrics: no song named"},
      {{"song.mid", "--kar", "-o"}, "plmlyrics: -o needs a value"},
  };
  for (const auto& c : cases) {
    // Each run names out.epl, unless it names an output of its own.
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "-o") == args.end()) {
      args.insert(args.end(), {"-o", "out.epl"});
    }
    const RunResult r = Lyrics(args);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, c.line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Read("out.epl"), "before") << c.line;
  }
  EXPECT_EQ(dir.Read("words.txt"), "la la\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"empty.txt", "folder", "garbage.mid", "out.epl",
                                                  "song.mid", "words.txt"}));
}

TEST_F(PlmlyricsCliTest, ScriptGoesToStandardOutputWithoutAnOutputFile) {
  const Bytes song =
      SmfFile(1, kDivision).Add(Conductor()).Add(TextTrack(0x05, {{0, "la"}})).Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  const RunResult r = Lyrics({"song.mid", "--kar"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("PelmorWRD(2);\nStart();\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SetTime(1, 0);\n$la\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace plmtest
