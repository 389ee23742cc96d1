// plmplay's command line: every option read into its field, and one line
// for each bad one.
#include "tools/plmplay/options.h"

#include <gtest/gtest.h>

namespace plm::play {
namespace {

// Sets every option in one command line, then checks the defaults left by a line that holds only
// the file.
TEST(OptionsTest, ReadsEveryOption) {
  Options o;
  std::string error;
  // The second screenshot shows the split at the first colon, and the keys keep their order.
  ASSERT_TRUE(ParseOptions({"show.plm", "--midi", "s.mid", "--start", "9", "--scale", "3",
                            "--font", "f.hex", "--soundfont", "x.sf2", "--sample-rate", "44100",
                            "--buffer", "256", "--require-audio", "--frames-log", "log.txt",
                            "--until", "960", "--screenshot", "48:a.png", "--screenshot",
                            "0:b:c.png", "--keys", "100:space,250:right,1000:q", "--stats"},
                           o, error))
      << error;
  EXPECT_EQ(o.file, "show.plm");
  EXPECT_EQ(o.midi, "s.mid");
  EXPECT_EQ(o.start, 9);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.font, "f.hex");
  EXPECT_EQ(o.soundfont, "x.sf2");
  EXPECT_EQ(o.sample_rate, 44100);
  EXPECT_EQ(o.buffer, 256);
  EXPECT_TRUE(o.require_audio);
  EXPECT_EQ(o.frames_log, "log.txt");
  EXPECT_EQ(o.until, 960);
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].tick, 48);
  EXPECT_EQ(o.screenshots[0].file, "a.png");
  EXPECT_EQ(o.screenshots[1].file, "b:c.png");
  ASSERT_EQ(o.keys.size(), 3u);
  EXPECT_EQ(o.keys[1].ms, 250);
  EXPECT_EQ(o.keys[1].key, "right");
  EXPECT_TRUE(o.stats);

  Options plain;
  // `error` is reused here; it is read only when parsing fails.
  ASSERT_TRUE(ParseOptions({"show.plm"}, plain, error));
  EXPECT_EQ(plain.start, 1);
  EXPECT_EQ(plain.scale, 0);
  EXPECT_EQ(plain.buffer, 1024);
  EXPECT_EQ(plain.sample_rate, 48000);
  EXPECT_FALSE(plain.require_audio);
}

// A bad value's message is "bad value for" the option, then its text in quotes, then the row's
// hint in parentheses. An option without its value, an unknown option and a second file each get a
// message of their own.
TEST(OptionsTest, BadCommandLinesGiveOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // "-1" is taken as --until's value despite its '-', and fails the range from 0. The trailing
  // comma in "100:space," yields an empty press, which refuses the whole value.
  const Case cases[] = {
      {{}, "no PLM file given"},
      {{"a.plm", "b.plm"}, "more than one file: 'b.plm'"},
      {{"a.plm", "--fps", "3"}, "unknown option --fps"},
      {{"a.plm", "--midi"}, "option --midi needs a value"},
      {{"a.plm", "--start", "0"}, "bad value for --start: '0' (a measure from 1)"},
      {{"a.plm", "--scale", "17"}, "bad value for --scale: '17' (1 to 16)"},
      {{"a.plm", "--buffer", "32"}, "bad value for --buffer: '32' (64 to 8192 samples)"},
      {{"a.plm", "--sample-rate", "22050"},
       "bad value for --sample-rate: '22050' (44100 or 48000)"},
      {{"a.plm", "--until", "-1"}, "bad value for --until: '-1' (a song tick)"},
      {{"a.plm", "--screenshot", "x:a.png"},
       "bad value for --screenshot: 'x:a.png' (TICK:FILE.png)"},
      {{"a.plm", "--screenshot", "5:"}, "bad value for --screenshot: '5:' (TICK:FILE.png)"},
      {{"a.plm", "--keys", "100:space,"},
       "bad value for --keys: '100:space,' (MS:KEY,... with keys space, left, right, home, f, "
       "q, escape)"},
      {{"a.plm", "--keys", "space"},
       "bad value for --keys: 'space' (MS:KEY,... with keys space, left, right, home, f, q, "
       "escape)"},
  };
  for (const Case& c : cases) {
    // Fresh options and a fresh message for each case.
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace plm::play
