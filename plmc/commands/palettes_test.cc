// The palette commands, compiled in process: records and diagnostics of
// each argument form, and the ticks of Fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {

using PalettesTest = HandlerTest;

const std::string kPalRange = "値がオーバーしています 値域 = 0.000000～32767.000000";

// `n` colours 0x000001, 0x000002, ... as arguments.
std::string Colors(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += ", " + std::to_string(i);
  return s;
}

TEST_F(PalettesTest, AllocateFreeAndShow) {
  Run({
      {"AllocatePalette(1, 2);\n",
       {"0 +0 AllocatePalette pal=1", "0 +0 AllocatePalette pal=2"}, {}},
      {"AllocPalette(3);\n", {"0 +0 AllocatePalette pal=3"}, {}},
      // Each is written as it is read.
      {"AllocatePalette(1, 40000, 2);\n", {"0 +0 AllocatePalette pal=1"},
       {"2:19: " + kPalRange}},
      {"FreePalatte(4, 5);\n", {"0 +0 FreePalette pal=4", "0 +0 FreePalette pal=5"}, {}},
      {"FreePalatte();\n", {}, {"2:12: " + kMissing}},
      {"ChangePalette(7);\n", {"0 +0 StorePalette pal=7"}, {}},
      {"PALCHG(7, 8);\n", {}, {"2:10: " + kSurplus}},
  });
}

TEST_F(PalettesTest, SetPalette) {
  Run({
      {"SetPalette(1, 16, 0xFF0000, 0x00FF80);\n",
       {"0 +0 SetPalette palnum=1 colors=[16:FF0000 17:00FF80]"}, {}},
      // An empty index is 0; no colour gives a record without entries.
      {"SetPalette(1, , 0x123456);\n", {"0 +0 SetPalette palnum=1 colors=[0:123456]"}, {}},
      {"SetPalette(1, 0);\n", {"0 +0 SetPalette palnum=1 colors=[]"}, {}},
      {"SetPalette(1);\n", {}, {"2:12: " + kMissing}},
      // Entries stop at 255: a seventh colour from 250 is refused before
      // it is read, and nothing is written.
      {"SetPalette(1, 250" + Colors(6) + ");\n",
       {"0 +0 SetPalette palnum=1 colors=[250:000001 251:000002 252:000003 253:000004 "
        "254:000005 255:000006]"},
       {}},
      {"SetPalette(1, 250" + Colors(7) + ");\n", {}, {"2:38: 色が多すぎます"}},
      {"SetPalette(1, 0, 0x1000000);\n",
       {}, {"2:17: 値がオーバーしています 値域 = 0.000000～16777215.000000"}},
      {"SetPalette(1, 256);\n", {}, {"2:14: 値がオーバーしています 値域 = 0.000000～255.000000"}},
  });
  // 256 colours fill the palette; one more is one argument too many.
  Compiled full = Compile("SetPalette(1, 0" + Colors(256) + ");\n");
  EXPECT_EQ(full.diagnostics, Lines{});
  ASSERT_EQ(full.records.size(), 2u);
  EXPECT_NE(full.records[0].find(" 255:000100]"), std::string::npos);
  Compiled over = Compile("SetPalette(1, 0" + Colors(257) + ");\n");
  ASSERT_EQ(over.diagnostics.size(), 1u);
  EXPECT_NE(over.diagnostics[0].find(kSurplus), std::string::npos);
  EXPECT_EQ(over.records.size(), 1u);
}

TEST_F(PalettesTest, SetCopyAndMix) {
  std::string all = "0 +0 SetPalette palnum=2 colors=[";
  for (int i = 0; i < 256; ++i) {
    char entry[16];
    std::snprintf(entry, sizeof entry, "%s%d:FF8000", i ? " " : "", i);
    all += entry;
  }
  Run({
      {"SetPaletteAll(2, 0xFF8000);\n", {all + "]"}, {}},
      {"SetPaletteAll(2);\n", {}, {"2:15: " + kMissing}},
      // The script names the destination first, the record the source.
      {"CopyPalette(5, 6);\n", {"0 +0 CopyPalette src=6 dest=5"}, {}},
      {"PaletteMix(3, 1, 2, 30);\n",
       {"0 +0 MergePalette pal1=1 pal2=2 palout=3 pal1s=0 pal1m=8 pal1out=0 pal2s=0 "
        "pal2m=8 pal2out=0 per1=70 per2=30"},
       {}},
      {"PMix(3, 1, 2, 101);\n",
       {}, {"2:14: 値がオーバーしています 値域 = 0.000000～100.000000"}},
      // The blend goes into palette 0, whatever the second number says.
      {"PaletteContrast(1, 2, 25);\n",
       {"0 +0 MergePalette pal1=1 pal2=2 palout=0 pal1s=0 pal1m=8 pal1out=0 pal2s=0 "
        "pal2m=8 pal2out=0 per1=75 per2=25"},
       {}},
  });
}

// The ticks and weights of each blend of a fade started at tick 1000.
Lines FadeSteps(const Compiled& r) {
  Lines steps;
  for (const std::string& line : r.records) {
    auto per = line.find("per2=");
    if (line.find("MergePalette") == std::string::npos) continue;
    steps.push_back(line.substr(0, line.find(' ')) + "/" + line.substr(per + 5));
  }
  return steps;
}

TEST_F(PalettesTest, FadeTicksAndWeights) {
  struct FadeCase {
    const char* fade;
    Lines steps;  // tick/weight of `to`
  };
  const FadeCase cases[] = {
      {"Fade(0, 1, 100);",
       {"1000/0", "1010/10", "1020/20", "1030/30", "1040/40", "1050/50", "1060/60",
        "1070/70", "1080/80", "1090/90", "1100/100"}},
      {"Fade(0, 1, 95, 10);",
       {"1000/0", "1010/10", "1020/21", "1030/31", "1040/42", "1050/52", "1060/63",
        "1070/73", "1080/84", "1090/94", "1095/100"}},
      {"Fade(0, 1, 5);", {"1000/0", "1001/20", "1002/40", "1003/60", "1004/80", "1005/100"}},
      {"Fade(0, 1, 0);", {"1000/100"}},
      // An empty step is the step left off.
      {"Fade(0, 1, 5,);", {"1000/0", "1001/20", "1002/40", "1003/60", "1004/80", "1005/100"}},
      {"Fade(0, 1, 20, );", {"1000/0", "1002/10", "1004/20", "1006/30", "1008/40",
                             "1010/50", "1012/60", "1014/70", "1016/80", "1018/90",
                             "1020/100"}},
      // i * 100 passes 2^31 here: the weights are taken in 64 bits.
      {"Fade(0, 1, 30000000);",
       {"1000/0", "3001000/10", "6001000/20", "9001000/30", "12001000/40", "15001000/50",
        "18001000/60", "21001000/70", "24001000/80", "27001000/90", "30001000/100"}},
  };
  for (const FadeCase& c : cases) {
    std::string body = std::string("Wait(1000);\n") + c.fade + "\nWait(1);\nStart();\n";
    Compiled r = Compile(body);
    EXPECT_EQ(r.diagnostics, Lines{}) << c.fade;
    EXPECT_EQ(FadeSteps(r), c.steps) << c.fade;
  }
}

// Each blend is shown right after it is made; the statement time stays,
// so the next statement runs at the fade's start.
TEST_F(PalettesTest, FadeShowsEachBlendAndLeavesTheTime) {
  Compiled r = Compile("Fade(3, 4, 1);\nChangePalette(4);\n");
  EXPECT_EQ(r.records,
            (Lines{"0 +0 MergePalette pal1=3 pal2=4 palout=65534 pal1s=0 pal1m=8 pal1out=0 "
                   "pal2s=0 pal2m=8 pal2out=0 per1=100 per2=0",
                   "0 +0 StorePalette pal=65534", "0 +0 StorePalette pal=4",
                   "1 +1 MergePalette pal1=3 pal2=4 palout=65534 pal1s=0 pal1m=8 pal1out=0 "
                   "pal2s=0 pal2m=8 pal2out=0 per1=0 per2=100",
                   "1 +0 StorePalette pal=65534", "1 +0 End"}));
}

// A fade that would end past the greatest tick of the file writes nothing.
TEST_F(PalettesTest, FadePastTheTimeLimitIsRefused) {
  Compiled r = Compile("Wait(268435000);\nFade(0, 1, 456);\nFade(0, 1, 455, 455);\n");
  EXPECT_EQ(r.diagnostics,
            Lines{"3:11: 時間がオーバーしています 値域 = 0～268435455"});
  EXPECT_EQ(FadeSteps(r), (Lines{"268435000/0", "268435455/100"}));
}

}  // namespace
}  // namespace plmtest
