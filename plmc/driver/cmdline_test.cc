/*
 * Tests ParseCommandLine and IsSwitch table by table: each case gives the arguments and the
 * action, names and flags expected, and a loop parses the arguments and compares the fields under
 * SCOPED_TRACE so that a failure shows which case it was. The cases cover each action, what makes
 * a switch, how names are derived, the option spellings, the report form, when the song counts as
 * named, and --watch.
 */
#include "plmc/driver/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plmc {
namespace {

// Takes a vector so the cases can be written as brace lists of C strings; the vector converts to
// the std::span<const char* const> that ParseCommandLine reads.
CommandLine Parse(std::vector<const char*> args) {
  return ParseCommandLine(args);
}

using Action = CommandLine::Action;

// An empty list is the only way to get Usage, the default action, since ParseCommandLine returns
// before examining anything.
TEST(CommandLineTest, NoArgumentsIsUsage) {
  EXPECT_EQ(Parse({}).action, Action::Usage);
}

// Switches and no names: "/" alone and "/x" are switches too, the second doing nothing since its
// letter is neither D nor U.
TEST(CommandLineTest, SwitchesOnlyIsNoFile) {
  EXPECT_EQ(Parse({"/D"}).action, Action::NoFile);
  EXPECT_EQ(Parse({"/", "/x"}).action, Action::NoFile);
}

// The fourth name ends the parse before the trailing /D is read; empty strings count as names, so
// "a" and three empty strings are still too many.
TEST(CommandLineTest, FourthNameIsTooMany) {
  EXPECT_EQ(Parse({"a", "b", "c", "d", "/D"}).action, Action::TooMany);
  EXPECT_EQ(Parse({"a", "", "", ""}).action, Action::TooMany);
}

// A switch needs only "/" first and no second "/": dots, backslashes and extra letters do not
// matter, while "/D/" and "//" fail on their second "/", and "a", "" and "D" fail on the first
// byte.
TEST(CommandLineTest, SwitchIsSlashWithNoFurtherSlash) {
  for (const char* arg : {"/D", "/d", "/Debug", "/X", "/", "/U", "/d.x", "/D\\x"})
    EXPECT_TRUE(IsSwitch(arg)) << arg;
  for (const char* arg : {"/abs/dir/out.plm", "/dev/full", "//", "/D/", "a", "a/b", "",
                          "D"})
    EXPECT_FALSE(IsSwitch(arg)) << arg;
}

// One absolute path beside a switch is a name, so the action is Compile, not NoFile; four absolute
// paths are four names.
TEST(CommandLineTest, AbsolutePathsAloneAreNotSwitchesOnly) {
  EXPECT_EQ(Parse({"/D", "/abs/show"}).action, Action::Compile);
  EXPECT_EQ(Parse({"/a/b", "/c/d", "/e/f", "/g/h"}).action, Action::TooMany);
}

// The expected outcome of one argument list: the script, output and MIDI names, and whether debug
// is on.
struct NamesCase {
  std::vector<const char*> args;
  const char* in;
  const char* out;
  const char* smf;
  bool debug;
};

TEST(CommandLineTest, NamesDerivedAndTaken) {
  // Derived names come from the script's name after its extension became "epl": "song.txt" gives
  // "song.epl", then "song.plm" and "song.mid". A dot in a directory name such as "work.d" and a
  // leading "./" or "../" are left alone, and an empty second name derives the output as if none
  // were given.
  const NamesCase cases[] = {
      {{"song"}, "song.epl", "song.plm", "song.mid", false},
      {{"song.txt"}, "song.epl", "song.plm", "song.mid", false},
      {{"song.live.epl"}, "song.live.epl", "song.live.plm", "song.live.mid", false},
      {{"work.d/song"}, "work.d/song.epl", "work.d/song.plm", "work.d/song.mid", false},
      {{"./song"}, "./song.epl", "./song.plm", "./song.mid", false},
      {{"../song"}, "../song.epl", "../song.plm", "../song.mid", false},
      {{"a", "b"}, "a.epl", "b", "a.mid", false},
      {{"a", "b", "c"}, "a.epl", "b", "c", false},
      {{"a", "", "c"}, "a.epl", "a.plm", "c", false},
      {{"/X", "a"}, "a.epl", "a.plm", "a.mid", false},
      {{"a", "/d"}, "a.epl", "a.plm", "a.mid", true},
      {{"/Debug", "a", "b"}, "a.epl", "b", "a.mid", true},
      // Absolute paths are names wherever they stand.
      {{"/home/me/show"}, "/home/me/show.epl", "/home/me/show.plm", "/home/me/show.mid",
       false},
      {{"a", "/abs/dir/out.plm"}, "a.epl", "/abs/dir/out.plm", "a.mid", false},
      {{"a", "/abs/out.plm", "/abs/song.mid", "/D"}, "a.epl", "/abs/out.plm",
       "/abs/song.mid", true},
      {{"/U", "a", "", "/dev/null", "/d"}, "a.epl", "a.plm", "/dev/null", true},
  };
  for (const NamesCase& c : cases) {
    CommandLine cl = Parse(c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(cl.action, Action::Compile);
    EXPECT_EQ(cl.infile, c.in);
    EXPECT_EQ(cl.outfile, c.out);
    EXPECT_EQ(cl.smffile, c.smf);
    EXPECT_EQ(cl.debug, c.debug);
  }
}

// The second byte of a switch decides, in either case; the rest is not read.
TEST(CommandLineTest, SwitchLetterChoosesDebugOrUtf8) {
  // Per case, the flags expected after a Compile: debug from a D switch, utf8 from a U switch.
  struct Case {
    std::vector<const char*> args;
    bool debug;
    bool utf8;
  };
  // Only the second byte counts: "/Du" turns on debug but not utf8, and "/XU" turns on neither.
  // "/U/b" is not a switch but the output name, so neither flag is set.
  const Case cases[] = {
      {{"a"}, false, false},
      {{"a", "/U"}, false, true},
      {{"/u", "a"}, false, true},
      {{"a", "/Utf8"}, false, true},
      {{"/D", "a", "/U"}, true, true},
      {{"a", "/Du"}, true, false},
      {{"a", "/XU"}, false, false},
      // A "/" further on makes a name, not a switch.
      {{"a", "/U/b"}, false, false},
  };
  for (const Case& c : cases) {
    CommandLine cl = Parse(c.args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(cl.action, Action::Compile);
    EXPECT_EQ(cl.debug, c.debug);
    EXPECT_EQ(cl.utf8, c.utf8);
  }
}

// The options beside the switches: case-sensitive, examined in order with
// the file names, so the first of an unknown option and a fourth name
// decides the answer; a lone "-" is a file name.
TEST(CommandLineTest, OptionsAsOnLinux) {
  // `unknown` is compared in every case, so it is empty wherever the action is not UnknownOption.
  // `in` is empty for the actions that return before any names are set.
  struct Case {
    std::vector<const char*> args;
    Action action;
    const char* unknown;  // the option named, for UnknownOption
    const char* in;       // the script, for Compile
    bool debug;
    bool utf8;
  };
  // Options match whole strings only: "-d", "--Debug", "--debug=1", the combined "-DU" and "--"
  // are unknown. A lone "-" has nothing after it, so it is a name and gets "epl".
  const Case cases[] = {
      {{"a", "-D"}, Action::Compile, "", "a.epl", true, false},
      {{"--debug", "a"}, Action::Compile, "", "a.epl", true, false},
      {{"a", "-U"}, Action::Compile, "", "a.epl", false, true},
      {{"--utf8", "-D", "a"}, Action::Compile, "", "a.epl", true, true},
      {{"-"}, Action::Compile, "", "-.epl", false, false},
      {{"./-a"}, Action::Compile, "", "./-a.epl", false, false},
      {{"-D"}, Action::NoFile, "", "", true, false},
      {{"-d", "a"}, Action::UnknownOption, "-d", "", false, false},
      {{"a", "-u"}, Action::UnknownOption, "-u", "", false, false},
      {{"a", "--Debug"}, Action::UnknownOption, "--Debug", "", false, false},
      {{"a", "--debug=1"}, Action::UnknownOption, "--debug=1", "", false, false},
      {{"a", "-DU"}, Action::UnknownOption, "-DU", "", false, false},
      {{"a", "--"}, Action::UnknownOption, "--", "", false, false},
      {{"-x"}, Action::UnknownOption, "-x", "", false, false},
      {{"a", "b", "c", "-x", "d"}, Action::UnknownOption, "-x", "", false, false},
      {{"a", "b", "c", "d", "-x"}, Action::TooMany, "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.action, c.action);
    EXPECT_EQ(cl.unknown, c.unknown);
    EXPECT_EQ(cl.infile, c.in);
    // UnknownOption and TooMany return partway through the arguments, so their flags are not
    // compared.
    if (c.action == Action::UnknownOption || c.action == Action::TooMany) continue;
    EXPECT_EQ(cl.debug, c.debug);
    EXPECT_EQ(cl.utf8, c.utf8);
  }
}

// --diagnostics=gnu or =human chooses how diagnostics are printed, the
// last one given winning; any other spelling is an unknown option.
TEST(CommandLineTest, DiagnosticsOptionChoosesTheReportForm) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    ReportForm form;
    const char* unknown = "";  // the option named, for UnknownOption
  };
  // A later --diagnostics overwrites an earlier one, and the form is kept even when no file
  // follows (NoFile). An unknown spelling returns while the form is still Human; in the last case
  // "gnu" is never read.
  const Case cases[] = {
      {{"a"}, Action::Compile, ReportForm::Human},
      {{"a", "--diagnostics=gnu"}, Action::Compile, ReportForm::Gnu},
      {{"--diagnostics=gnu", "a", "b.plm", "-D"}, Action::Compile, ReportForm::Gnu},
      {{"a", "--diagnostics=human"}, Action::Compile, ReportForm::Human},
      {{"--diagnostics=gnu", "--diagnostics=human", "a"}, Action::Compile, ReportForm::Human},
      {{"--diagnostics=human", "--diagnostics=gnu", "a"}, Action::Compile, ReportForm::Gnu},
      {{"--diagnostics=gnu"}, Action::NoFile, ReportForm::Gnu},
      {{"a", "--diagnostics=GNU"}, Action::UnknownOption, ReportForm::Human, "--diagnostics=GNU"},
      {{"a", "--diagnostics"}, Action::UnknownOption, ReportForm::Human, "--diagnostics"},
      {{"a", "--diagnostics="}, Action::UnknownOption, ReportForm::Human, "--diagnostics="},
      {{"a", "--diagnostics", "gnu"}, Action::UnknownOption, ReportForm::Human, "--diagnostics"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.action, c.action);
    EXPECT_EQ(cl.diagnostics, c.form);
    EXPECT_EQ(cl.unknown, c.unknown);
  }
}

// Only a third name that is not empty names the song; otherwise the
// script's name with "mid" is used, and that song is optional.
TEST(CommandLineTest, SongNamedOnlyByANonEmptyThirdName) {
  struct Case {
    std::vector<const char*> args;
    const char* smf;
    bool named;
  };
  // An empty third name counts as none, so the song is derived and not named; a third name that is
  // given is kept as typed, extension included.
  const Case cases[] = {
      {{"a"}, "a.mid", false},
      {{"a", "b"}, "a.mid", false},
      {{"a", "b", ""}, "a.mid", false},
      {{"a", "", "c"}, "c", true},
      {{"a", "b", "c.mid", "-D"}, "c.mid", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.action, Action::Compile);
    EXPECT_EQ(cl.smffile, c.smf);
    EXPECT_EQ(cl.smf_named, c.named);
  }
}

// --watch anywhere among the arguments; its other spellings are unknown.
TEST(CommandLineTest, WatchOption) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    bool watch;
  };
  // --watch is set even when no file follows. In the UnknownOption cases the flag stays false,
  // since "--watch" itself never appears.
  const Case cases[] = {
      {{"a"}, Action::Compile, false},
      {{"--watch", "a"}, Action::Compile, true},
      {{"a", "b.plm", "c.mid", "--watch", "--diagnostics=gnu"}, Action::Compile, true},
      {{"--watch"}, Action::NoFile, true},
      {{"a", "--watch=yes"}, Action::UnknownOption, false},
      {{"a", "-w"}, Action::UnknownOption, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.action, c.action);
    EXPECT_EQ(cl.watch, c.watch);
  }
}

}  // namespace
}  // namespace plmc
