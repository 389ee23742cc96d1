// plmview --watch beside plmc --watch, as an author runs them: a save of
// the script is compiled by one and drawn anew by the other; a picture
// made later is drawn in place of its placeholder; Ctrl-C ends both with
// nothing left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/png_picture.h"
#include "picture/png_reader.h"
#include "tests/cli_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine under the sanitizers.
constexpr int kWaitMs = 20000;
constexpr const char* kDrawn = "a.plm: 0 errors, 1 file written (";

std::string Script(int colour) {
  return "PelmorWRD(2);\nStart();\nBoxFill(0, 0, 99, 99, " + std::to_string(colour) +
         ");\nDrawPicture(\"pic.png\", 0, 0, 15, 15, 200, 200);\nWait(10);\n";
}

// The palette index drawn at (x, y) of the frame plmview wrote.
int IndexAt(const fs::path& frame, uint32_t x, uint32_t y) {
  const picture::PngPicture p = picture::ReadPng(frame.string());
  if (!p.indexed) return -1;
  return p.pixels[size_t(y) * p.width + x];
}

TEST(PlmviewWatchTest, ASavedScriptIsCompiledAndDrawnAgainAndANewPictureDrawn) {
  plmtest::TempDir dir;
  dir.Write("a.epl", Script(2));
  plmtest::Background plmc(PLMC_PATH, {"--watch", "a"}, dir.path());
  ASSERT_TRUE(plmc.WaitForOutput("a.plm written (", 1, kWaitMs)) << plmc.out();
  plmtest::Background plmview(PLMVIEW_PATH, {"--watch", "a.plm", "--at", "5", "-o", "frames/"},
                              dir.path());
  ASSERT_TRUE(plmview.WaitForOutput(kDrawn, 1, kWaitMs)) << plmview.out();
  const fs::path frame = dir / "frames" / "a-000005.png";
  EXPECT_EQ(IndexAt(frame, 50, 50), 2);
  EXPECT_EQ(IndexAt(frame, 200, 200), 0);  // the placeholder's first square

  // The script saved as an editor saves it: a new file renamed over it.
  const auto saved = Clock::now();
  dir.Write("a.epl.new", Script(4));
  fs::rename(dir / "a.epl.new", dir / "a.epl");
  ASSERT_TRUE(plmc.WaitForOutput("a.plm written (", 2, kWaitMs)) << plmc.out();
  const auto compiled = Clock::now();
  ASSERT_TRUE(plmview.WaitForOutput(kDrawn, 2, kWaitMs)) << plmview.out();
  const auto drawn = Clock::now();
  auto ms = [&](Clock::time_point t) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t - saved).count());
  };
  std::printf("save to plmc's status line %lld ms, to plmview's %lld ms\n", ms(compiled),
              ms(drawn));
  EXPECT_EQ(IndexAt(frame, 50, 50), 4);

  // The picture that was missing, made: drawn in place of the placeholder.
  picture::PngPicture pic;
  pic.width = 16;
  pic.height = 16;
  pic.palette = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  pic.pixels.assign(16 * 16, 6);
  picture::WritePng((dir / "pic.png").string(), pic);
  ASSERT_TRUE(plmview.WaitForOutput(kDrawn, 3, kWaitMs)) << plmview.out();
  EXPECT_EQ(IndexAt(frame, 200, 200), 6);
  // plmc does not read PNG pictures: nothing for it to compile.
  EXPECT_FALSE(plmc.WaitForOutput("a.plm written (", 3, 300)) << plmc.out();

  for (plmtest::Background* program : {&plmc, &plmview}) {
    program->Signal(SIGINT);
    const plmtest::RunResult r = program->Finish(kWaitMs);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.epl", "a.plm", "frames", "pic.png"}));
  std::vector<std::string> frames;
  for (const auto& e : fs::directory_iterator(dir / "frames"))
    frames.push_back(e.path().filename().string());
  EXPECT_EQ(frames, std::vector<std::string>{"a-000005.png"});
}

// A PLM file that is not there yet is an error of the first run; the
// watch waits for it.
TEST(PlmviewWatchTest, AMissingShowIsWaitedFor) {
  plmtest::TempDir dir;
  plmtest::Background plmview(PLMVIEW_PATH, {"--watch", "a.plm", "--sheet", "s.png"},
                              dir.path());
  ASSERT_TRUE(plmview.WaitForOutput("a.plm: 1 error, nothing written (", 1, kWaitMs))
      << plmview.out();
  dir.Write("a.epl", Script(3));
  ASSERT_EQ(plmtest::RunProgram(PLMC_PATH, {"a"}, dir.path()).status, 0);
  ASSERT_TRUE(plmview.WaitForOutput(kDrawn, 1, kWaitMs)) << plmview.out();
  EXPECT_TRUE(dir.Exists("s.png"));
  plmview.Signal(SIGTERM);
  const plmtest::RunResult r = plmview.Finish(kWaitMs);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("plmview: a.plm: cannot open"), std::string::npos) << r.err;
}

}  // namespace
