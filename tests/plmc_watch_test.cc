// plmc --watch: a compilation again for each change to a file the last
// one read (the script, an include, a picture, the song), one status line
// each, and Ctrl-C ending it with nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "bmptools/testing/bmp_builder.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace {

using plmtest::Background;
using plmtest::TempDir;
using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine under the sanitizers; a status line
// normally comes within a tenth of this.
constexpr int kWaitMs = 20000;

constexpr const char* kWritten = "a.plm written (";

class PlmcWatchTest : public testing::Test {
 protected:
  // Saves as many editors do: a new file renamed over the old one.
  void Save(const std::string& name, const std::string& text) const {
    dir.Write(name + ".new", text);
    std::filesystem::rename(dir / (name + ".new"), dir / name);
  }
  // The status lines printed so far.
  static std::vector<std::string> StatusLines(const std::string& out) {
    static const std::regex status(R"(\d\d:\d\d:\d\d a\.epl: .*)");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(start, end - start);
      if (std::regex_match(line, status)) lines.push_back(line.substr(9));
      start = end + 1;
    }
    return lines;
  }

  TempDir dir;
};

TEST_F(PlmcWatchTest, EachChangedInputGivesOneCompilationAndItsStatusLine) {
  dir.Write("a.epl",
            "PelmorWRD(2);\n#include \"parts/b.epl\"\nLoadPicture(2, 1, \"pic.bmp\");\n");
  dir.Write("parts/b.epl", "Start();\n");
  bmptools::testing::WriteBytes((dir / "pic.bmp").string(),
                                bmptools::testing::BuildBmp(bmptools::testing::Sixteen()));
  Background plmc(PLMC_PATH, {"--watch", "a"}, dir.path());
  ASSERT_TRUE(plmc.WaitForOutput(kWritten, 1, kWaitMs)) << plmc.out();

  // Each step changes one file and waits for the next status line.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string status;  // the line without its clock and figure
  };
  const std::vector<Step> steps = {
      {"the script saved by renaming",
       [&] { Save("a.epl", "PelmorWRD(2);\n#include \"parts/b.epl\"\n"
                           "LoadPicture(2, 1, \"pic.bmp\");\nWait(1);\n"); },
       "a.epl: 0 errors, a.plm written"},
      {"an include given a mistake", [&] { dir.Write("parts/b.epl", "Start(;\n"); },
       "a.epl: 1 error, a.plm written"},
      {"the include mended", [&] { Save("parts/b.epl", "Start();\n"); },
       "a.epl: 0 errors, a.plm written"},
      {"the picture written anew",
       [&] {
         bmptools::testing::WriteBytes(
             (dir / "pic.bmp").string(),
             bmptools::testing::BuildBmp(bmptools::testing::Sixteen()));
       },
       "a.epl: 0 errors, a.plm written"},
      {"the song made beside the script",
       [&] {
         using namespace plm::smfbuild;
         Track t;
         t.TimeSignature(0, 3, 2).Note(0, 0, 60, 100, 192).EndOfTrack(0);
         const Bytes song = SmfFile(0, 48).Add(t).Build();
         dir.Write("a.mid", std::string(song.begin(), song.end()));
       },
       "a.epl: 0 errors, a.plm written"},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].what);
    const auto saved = Clock::now();
    steps[i].change();
    ASSERT_TRUE(plmc.WaitForOutput(" ms)", int(i) + 2, kWaitMs)) << plmc.out();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - saved);
    std::printf("%s: status line %lld ms after the change\n", steps[i].what,
                static_cast<long long>(took.count()));
    const std::vector<std::string> lines = StatusLines(plmc.out());
    ASSERT_EQ(lines.size(), i + 2) << plmc.out();
    EXPECT_TRUE(lines.back().starts_with(steps[i].status)) << lines.back();
  }
  // The mistake was reported as plmc reports it, naming the include.
  EXPECT_NE(plmc.out().find("parts/b.epl"), std::string::npos) << plmc.out();
  EXPECT_NE(plmc.out().find("Read SMF a.mid...ok."), std::string::npos) << plmc.out();

  // Files the compilation did not read, the output among them, do not count.
  dir.Write("notes.txt", "x");
  dir.Write("parts/c.epl", "x");
  EXPECT_FALSE(plmc.WaitForOutput(" ms)", int(steps.size()) + 2, 600)) << plmc.out();

  plmc.Signal(SIGINT);
  const plmtest::RunResult r = plmc.Finish(kWaitMs);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.epl", "a.mid", "a.plm", "notes.txt",
                                                  "parts", "pic.bmp", "pic.png"}));
}

// A script that cannot be read is reported, and the watch goes on: the
// script made later is compiled.
TEST_F(PlmcWatchTest, AMissingScriptIsWaitedFor) {
  Background plmc(PLMC_PATH, {"--watch", "a.epl"}, dir.path());
  ASSERT_TRUE(plmc.WaitForOutput("a.epl: 1 error, a.plm not written (", 1, kWaitMs))
      << plmc.out();
  EXPECT_NE(plmc.out().find("ファイルが見つかりません 'a.epl'"), std::string::npos) << plmc.out();
  Save("a.epl", "PelmorWRD(2);\nStart();\n");
  ASSERT_TRUE(plmc.WaitForOutput("a.epl: 0 errors, a.plm written (", 1, kWaitMs))
      << plmc.out();
  plmc.Signal(SIGTERM);
  EXPECT_EQ(plmc.Finish(kWaitMs).status, 0);
  EXPECT_TRUE(dir.Exists("a.plm"));
}

// The diagnostics of --diagnostics=gnu in watch mode, one line each.
TEST_F(PlmcWatchTest, GnuDiagnosticsInWatchMode) {
  dir.Write("a.epl", "PelmorWRD(2);\nStart(;\n");
  Background plmc(PLMC_PATH, {"--watch", "--diagnostics=gnu", "a"}, dir.path());
  ASSERT_TRUE(plmc.WaitForOutput("a.epl: 1 error, ", 1, kWaitMs)) << plmc.out();
  EXPECT_NE(plmc.out().find("\na.epl:2:7: error: "), std::string::npos) << plmc.out();
  plmc.Signal(SIGINT);
  EXPECT_EQ(plmc.Finish(kWaitMs).status, 0);
}

}  // namespace
