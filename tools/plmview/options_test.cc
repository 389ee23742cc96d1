/*
 * Checks ParseOptions on good and bad command lines, comparing the stored fields and the exact
 * error texts, and checks that kUsage names the table's options in the table's order. Parsed wraps
 * a call that is expected to succeed. The bad cases run from one table of arguments and messages.
 * ShownOptions pulls the option names out of the help text.
 */
#include "tools/plmview/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plm::view {
namespace {

using Args = std::vector<std::string>;

// Failures are EXPECTs, not ASSERTs, so a bad call reports its error and the test goes on with
// what was parsed.
Options Parsed(const Args& args) {
  Options o;
  std::string error;
  EXPECT_TRUE(ParseOptions(args, o, error)) << error;
  EXPECT_EQ(error, "");
  return o;
}

TEST(OptionsTest, EveryOptionStoresItsValue) {
  // Each bounded value sits at an inclusive end of its range (--at 2^40, --columns 1000,
  // --thumb-scale 0.01, --fps 100, --scale 8, --release 60), and the file may come between
  // options.
  const Options o = Parsed({"--at", "0", "show.plm", "--at", "1099511627776", "--every", "48",
                            "-o", "out/", "--sheet", "s.png", "--columns", "1000",
                            "--thumb-scale", "0.01", "--gif", "g.gif", "--video", "v.mp4",
                            "--fps", "100",
                            "--scale", "8", "--midi", "song.mid", "--font", "f.hex",
                            "--wav", "w.wav", "--soundfont", "s.sf2", "--sample-rate", "44100",
                            "--release", "60", "--watch"});
  EXPECT_EQ(o.file, "show.plm");
  EXPECT_TRUE(o.watch);
  EXPECT_EQ(o.at, (std::vector<int64_t>{0, int64_t{1} << 40}));
  EXPECT_EQ(o.every, 48);
  EXPECT_EQ(o.output, "out/");
  EXPECT_EQ(o.sheet, "s.png");
  EXPECT_EQ(o.columns, 1000);
  EXPECT_EQ(o.thumb_scale, 0.01);
  EXPECT_EQ(o.gif, "g.gif");
  EXPECT_EQ(o.video, "v.mp4");
  EXPECT_EQ(o.fps, 100);
  EXPECT_EQ(o.scale, 8);
  EXPECT_EQ(o.midi, "song.mid");
  EXPECT_EQ(o.font, "f.hex");
  EXPECT_EQ(o.wav, "w.wav");
  EXPECT_EQ(o.soundfont, "s.sf2");
  EXPECT_EQ(o.sample_rate, 44100);
  EXPECT_EQ(o.release, 60);
  EXPECT_TRUE(o.places.empty());

  // Places go to `places` and ticks go to `at`, each in the order given, and --midi may follow the
  // place that needs it. The expected positions count measure and beat from 0, so "5:2" is {4, 1,
  // 0}.
  const Options places = Parsed({"--at", "5:2", "--midi", "s.mid", "--at", "96", "--at", "1:1:47",
                                 "show.plm"});
  EXPECT_EQ(places.at, (std::vector<int64_t>{96}));
  ASSERT_EQ(places.places.size(), 2u);
  EXPECT_EQ(places.places[0].text, "5:2");
  EXPECT_EQ(places.places[0].position, (song::MeasurePosition{4, 1, 0}));
  EXPECT_EQ(places.places[1].position, (song::MeasurePosition{0, 0, 47}));
}

TEST(OptionsTest, DefaultsAndTheLaterOfTwoValues) {
  const Options plain = Parsed({"show.plm"});
  EXPECT_FALSE(plain.watch);
  // --watch takes no value: the argument after it is the file.
  EXPECT_EQ(Parsed({"--watch", "show.plm"}).file, "show.plm");
  EXPECT_TRUE(plain.at.empty());
  EXPECT_EQ(plain.every, 0);
  EXPECT_FALSE(plain.output || plain.sheet || plain.gif || plain.video || plain.midi ||
               plain.font);
  EXPECT_EQ(plain.columns, 5);
  EXPECT_EQ(plain.thumb_scale, 0.25);
  // Each output has its own: 10 a second for a GIF, 30 for a video.
  EXPECT_FALSE(plain.fps);
  EXPECT_EQ(plain.scale, 1);
  EXPECT_FALSE(plain.wav);
  EXPECT_EQ(plain.soundfont, "");
  EXPECT_EQ(plain.sample_rate, 48000);
  EXPECT_EQ(plain.release, 2);

  // A second --output or --fps replaces the first.
  const Options twice = Parsed({"--output", "a", "-o", "b", "--fps", "2", "--fps", "3", "-"});
  EXPECT_EQ(twice.output, "b");
  EXPECT_EQ(twice.fps, 3);
  EXPECT_EQ(twice.file, "-");  // "-" alone names a file
}

TEST(OptionsTest, BadCommandLinesSayWhatIsWrong) {
  // These are the tails that the bad --at cases expect after the quoted value: the range for
  // ticks, the syntax for text with a colon.
  const std::string range = " (a moment is a song tick from 0 to 1099511627776)";
  const std::string place =
      " (a place is MEASURE:BEAT or MEASURE:BEAT:TICK, measure and beat from 1)";
  struct Case { Args args; std::string error; };
  // A value is taken whatever it starts with, so "-5" fails on the range rather than as an option.
  // --help belongs to the caller, so here it is unknown.
  const Case cases[] = {
      {{}, "no PLM file given"},
      {{"--fps", "5"}, "no PLM file given"},
      {{"a.plm", "b.plm"}, "more than one file: 'b.plm'"},
      {{"a.plm", "--fast", "1"}, "unknown option --fast"},
      {{"a.plm", "-O", "x"}, "unknown option -O"},
      {{"a.plm", "--at=5"}, "unknown option --at=5"},
      {{"a.plm", "--help"}, "unknown option --help"},  // answered before parsing
      {{"a.plm", "--midi"}, "option --midi needs a value"},
      {{"a.plm", "--at", ""}, "bad value for --at: ''" + range},
      {{"a.plm", "--at", "1099511627777"}, "bad value for --at: '1099511627777'" + range},
      {{"a.plm", "--at", "-5"}, "bad value for --at: '-5'" + range},
      {{"a.plm", "--at", "-1"}, "bad value for --at: '-1'" + range},
      {{"a.plm", "--at", "-1099511627777"}, "bad value for --at: '-1099511627777'" + range},
      {{"a.plm", "--at", "12x"}, "bad value for --at: '12x'" + range},
      {{"a.plm", "--midi", "s.mid", "--at", "0:1"}, "bad value for --at: '0:1'" + place},
      {{"a.plm", "--midi", "s.mid", "--at", "5:0"}, "bad value for --at: '5:0'" + place},
      {{"a.plm", "--midi", "s.mid", "--at", "5:2:"}, "bad value for --at: '5:2:'" + place},
      {{"a.plm", "--midi", "s.mid", "--at", "5:2:1:1"}, "bad value for --at: '5:2:1:1'" + place},
      {{"a.plm", "--at", "5:2"}, "--at 5:2 is a place in the song's measures: it needs --midi SONG.mid"},
      {{"a.plm", "--every", "0"}, "bad value for --every: '0'"},
      {{"a.plm", "--columns", "1001"}, "bad value for --columns: '1001'"},
      {{"a.plm", "--columns", "0"}, "bad value for --columns: '0'"},
      {{"a.plm", "--thumb-scale", "4.5"}, "bad value for --thumb-scale: '4.5'"},
      {{"a.plm", "--fps", "0.09"}, "bad value for --fps: '0.09'"},
      {{"a.plm", "--fps", "nan"}, "bad value for --fps: 'nan'"},
      {{"a.plm", "--scale", "inf"}, "bad value for --scale: 'inf'"},
      {{"a.plm", "--scale", "0.001"}, "bad value for --scale: '0.001'"},
      {{"a.plm", "--wav", "a.wav"}, "--wav needs the song: --midi SONG.mid"},
      {{"a.plm", "--midi", "a.mid", "--sample-rate", "22050"},
       "bad value for --sample-rate: '22050' (44100 or 48000)"},
      {{"a.plm", "--midi", "a.mid", "--sample-rate", "48000.0"},
       "bad value for --sample-rate: '48000.0' (44100 or 48000)"},
      {{"a.plm", "--midi", "a.mid", "--release", "-1"}, "bad value for --release: '-1'"},
      {{"a.plm", "--midi", "a.mid", "--release", "61"}, "bad value for --release: '61'"},
  };
  // Each case gets a fresh Options, so no case sees the values of another.
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// The names the help text shows as options, in its order: those at the
// start of its indented lines, "-o, --output PATH" giving two.
std::vector<std::string> ShownOptions(std::string_view usage) {
  std::vector<std::string> names;
  std::string_view::size_type at = 0;
  // Matches a newline, two spaces and a dash; adding 3 moves `at` from the newline to the dash.
  // Continuation lines indent further and never match.
  while ((at = usage.find("\n  -", at)) != std::string_view::npos) {
    at += 3;
    for (;;) {
      // A name ends at a comma, a space or a newline.
      const std::string_view::size_type end = usage.find_first_of(", \n", at);
      names.emplace_back(usage.substr(at, end - at));
      // Only ", -" continues with a second name. For "-o, --output PATH", `at` moves past ", " to
      // "--output", which then ends at the space before PATH.
      if (usage.substr(end, 3) != ", -") break;
      at = end + 2;
    }
  }
  return names;
}

// The help text is written by hand: it shows the options of the table, in
// the table's order, and besides them only --help and --version.
TEST(OptionsTest, TheHelpShowsTheOptionsOfTheTable) {
  // --help and --version go after the table's names because kUsage lists them last, on a line of
  // their own.
  std::vector<std::string> table(OptionNames().begin(), OptionNames().end());
  table.push_back("--help");
  table.push_back("--version");
  // The names are compared as a whole list, so a missing, extra or reordered one fails.
  EXPECT_EQ(ShownOptions(kUsage), table);
}

}  // namespace
}  // namespace plm::view
