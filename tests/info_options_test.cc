// --help, -h and --version of every program of the tool chain: anywhere
// among the arguments they print the program's text and end the run with
// status 0, and nothing else is done, even when the other arguments would
// have written a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmptools/testing/bmp_builder.h"
#include "common/version.h"
#include "converters/testing/picture_files.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace plmtest {
namespace {

struct Program {
  const char* path;
  // Arguments that do work on the fixtures of InfoOptionsTest.
  std::vector<std::string> work;
  // True when a run without arguments prints the banner and usage text on
  // standard output; else it prints the usage text alone on standard error.
  bool usage_with_banner;
  // What --version prints after the banner --help starts with: a program
  // with a banner of its own names the tool chain's version there.
  std::string version_line = "";
  // Arguments that make it print its usage text: none for most; a program
  // that works without arguments (a server reading standard input) is
  // given one it does not know, and has no work arguments.
  std::vector<std::string> usage_args = {};
};

const Program kPrograms[] = {
    {PLMC_PATH, {"a", "out.plm"}, true, "plmc (PLM show tool chain) " PLM_VERSION "\n"},
    {PLMDUMP_PATH, {"a.plm"}, false},
    {IDXROLL_PATH, {"a", "3", "out"}, true},
    {HUEPRINT_PATH, {"a", "/EPL1"}, true},
    {BMP2PNG_PATH, {"a.bmp"}, false},
    {GIF2PNG_PATH, {"g.gif"}, false},
    {PLMVIEW_PATH, {"a.plm", "--at", "0"}, false},
    {PLMLYRICS_PATH, {"s.mid", "--kar", "-o", "s.epl"}, false},
    {PLMNOTES_PATH, {"song.mid"}, false},
    {PLMPLAY_PATH, {"a.plm", "--until", "0", "--frames-log", "frames.txt"}, false},
    {PLMC_LSP_PATH, {}, false, "", {"--no-such-option"}},
};

class InfoOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("a.epl", "PelmorWRD(2);\n");
    bmptools::testing::WriteBytes(dir / "a.bmp",
                                  bmptools::testing::BuildBmp(bmptools::testing::Sixteen()));
    converters::testing::GifLayout gif;
    gif.global = {{0, 0, 0}, {255, 255, 255}};
    gif.pixels = {1};
    ASSERT_TRUE(converters::testing::WriteGif((dir / "g.gif").string(), gif));
    // A song with a lyric event for plmlyrics.
    plm::smfbuild::Track lyrics;
    lyrics.Text(0, 0x05, "la").EndOfTrack(0);
    const plm::smfbuild::Bytes song = plm::smfbuild::SmfFile(1, 96).Add(lyrics).Build();
    dir.Write("s.mid", std::string(song.begin(), song.end()));
    // The PLM file plmdump lists: the work of plmc on a.epl.
    ASSERT_EQ(RunProgram(PLMC_PATH, {"a"}, dir.path()).status, 0);
    // The song plmnotes lists: one note.
    dir.Write("song.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c"
                                      "\0\x90\x3c\x64\x60\x80\x3c\0\0\xff\x2f\0",
                                      34));
  }
  RunResult Run(const Program& p, const std::vector<std::string>& args) const {
    return RunProgram(p.path, args, dir.path());
  }
  TempDir dir;
};

// The text --help should print: what the program prints without arguments,
// the banner first.
std::string ExpectedHelp(const RunResult& no_args, const RunResult& version,
                         bool usage_with_banner) {
  return usage_with_banner ? no_args.out : version.out + no_args.err;
}

struct Ask {
  std::vector<std::string> args;
  bool help;  // else the banner alone
};

// Each option alone, after the work arguments and before them; and both.
std::vector<Ask> Asks(const std::vector<std::string>& work) {
  std::vector<Ask> asks;
  for (std::string option : {"--help", "-h", "--version"}) {
    const bool help = option != "--version";
    std::vector<std::string> last = work;
    last.push_back(option);
    std::vector<std::string> first{option};
    first.insert(first.end(), work.begin(), work.end());
    asks.push_back({{option}, help});
    asks.push_back({last, help});
    asks.push_back({first, help});
  }
  asks.push_back({{"--version", "--help"}, true});
  return asks;
}

TEST_F(InfoOptionsTest, HelpAndVersionPrintTheProgramsTextAndDoNothingElse) {
  const std::vector<std::string> before = dir.List();
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.path);
    const RunResult version = Run(p, {"--version"});
    EXPECT_FALSE(version.out.empty());
    const std::string help = ExpectedHelp(Run(p, p.usage_args), version, p.usage_with_banner);
    ASSERT_TRUE(version.out.ends_with(p.version_line)) << version.out;
    const std::string banner =
        version.out.substr(0, version.out.size() - p.version_line.size());
    EXPECT_TRUE(help.starts_with(banner)) << help;
    EXPECT_NE(help.find("usage: "), std::string::npos) << help;
    for (const Ask& ask : Asks(p.work)) {
      SCOPED_TRACE(ask.args.front() + " ... " + ask.args.back());
      RunResult r = Run(p, ask.args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, ask.help ? help : version.out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(dir.List(), before);
    }
  }
  // Without the options the same arguments do their work.
  for (const Program& p : kPrograms) {
    if (p.work.empty()) continue;
    RunResult r = Run(p, p.work);
    EXPECT_EQ(r.status, 0) << p.path << "\n" << r.out << r.err;
  }
  EXPECT_NE(dir.List(), before);
}

}  // namespace
}  // namespace plmtest
