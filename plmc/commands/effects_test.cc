// MoveEffect, compiled in process: the copies of every family step by step,
// their ticks and repaints, the random order of the blocks, and the
// arguments and effect numbers refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {

using Lines = std::vector<std::string>;

// The copies among `records` as "TICK (x1,y1)-(x2,y2)>(x,y)"; the repaint
// copies into the display screen are left out unless `repaints`.
Lines Copies(const Lines& records, bool repaints = false) {
  Lines out;
  for (const std::string& r : records) {
    if (r.find(" Move ") == std::string::npos) continue;
    if (!repaints && r.find("dest=65535") != std::string::npos) continue;
    std::size_t srcr = r.find("srcr=") + 5;
    std::size_t destp = r.find(" destp=");
    out.push_back(r.substr(0, r.find(' ')) + " " + r.substr(srcr, destp - srcr) + ">" +
                  r.substr(destp + 7));
  }
  return out;
}

class EffectsTest : public HandlerTest {
 protected:
  // The copies of a script without diagnostics.
  Lines CopiesOf(const std::string& body, bool repaints = false) {
    Compiled c = Compile(body);
    ExpectClean(c, body);
    return Copies(c.records, repaints);
  }
};

const std::string kInvalid = "無効な特殊効果番号です。";

// The source (4,6)-(7,8) (3 x 2 wide) to (10,20) of a hidden page in three
// steps: the offsets xt are 0, 1, 3 and yt 0, 1, 2.
TEST_F(EffectsTest, WipesAndSlidesStepByStep) {
  struct Case {
    int ef;
    Lines copies;
  };
  const std::string full = "2 (4,6)-(7,8)>(10,20)";
  const Case cases[] = {
      {20, {"0 (4,6)-(4,6)>(10,20)", "1 (4,6)-(5,7)>(10,20)", full}},  // top-left
      {21, {"0 (7,6)-(7,6)>(13,20)", "1 (6,6)-(7,7)>(12,20)", full}},  // top-right
      {22, {"0 (4,8)-(4,8)>(10,22)", "1 (4,7)-(5,8)>(10,21)", full}},  // bottom-left
      {23, {"0 (7,8)-(7,8)>(13,22)", "1 (6,7)-(7,8)>(12,21)", full}},  // bottom-right
      {24, {"0 (5,6)-(6,8)>(11,20)", "1 (5,6)-(6,8)>(11,20)", full}},  // vertical centre
      {25, {"0 (4,7)-(7,7)>(10,21)", "1 (4,6)-(7,8)>(10,20)", full}},  // horizontal centre
      {26, {"0 (5,7)-(6,7)>(11,21)", "1 (5,6)-(6,8)>(11,20)", full}},  // centre
      {27, {"0 (4,6)-(7,6)>(10,20)", "1 (4,6)-(7,7)>(10,20)", full}},  // top edge
      {28, {"0 (4,8)-(7,8)>(10,22)", "1 (4,7)-(7,8)>(10,21)", full}},  // bottom edge
      {29, {"0 (7,6)-(7,8)>(13,20)", "1 (6,6)-(7,8)>(12,20)", full}},  // right edge
      {30, {"0 (4,6)-(4,8)>(10,20)", "1 (4,6)-(5,8)>(10,20)", full}},  // left edge
      {43,
       {"0 (7,6)-(7,6)>(10,20)", "0 (7,8)-(7,8)>(10,22)", "0 (4,7)-(4,7)>(13,21)",
        "1 (6,6)-(7,6)>(10,20)", "1 (6,8)-(7,8)>(10,22)", "1 (4,7)-(5,7)>(12,21)",
        "2 (4,6)-(7,6)>(10,20)", "2 (4,8)-(7,8)>(10,22)", "2 (4,7)-(7,7)>(10,21)"}},
      {44, {"0 (4,8)-(7,8)>(10,20)", "1 (4,7)-(7,8)>(10,20)", full}},  // from the top
      {45, {"0 (4,6)-(7,6)>(10,22)", "1 (4,6)-(7,7)>(10,21)", full}},  // from the bottom
      {46, {"0 (7,6)-(7,8)>(10,20)", "1 (6,6)-(7,8)>(10,20)", full}},  // from the left
      {47, {"0 (4,6)-(4,8)>(13,20)", "1 (4,6)-(5,8)>(12,20)", full}},  // from the right
  };
  for (const Case& c : cases) {
    std::string body = "MoveEffect(" + std::to_string(c.ef) + ", 3, 1, 4, 6, 7, 8, 10, 20, 1, 2, 1);\n";
    EXPECT_EQ(CopiesOf(body), c.copies) << body;
  }
}

// Inverted rectangles compute with negative sizes, halves truncated toward
// zero, and every corner written modulo 65536. dtime / interval = 1 gives
// one step of the whole rectangle; 0 gives none.
TEST_F(EffectsTest, OddSizesAndStepCounts) {
  struct Case {
    const char* body;
    Lines copies;
  };
  const Case cases[] = {
      {"MoveEffect(21, 2, 1, 10, 0, 5, 0, 0, 0, 1, 2, 0);\n",
       {"0 (5,0)-(5,0)>(65531,0)", "1 (10,0)-(5,0)>(0,0)"}},
      {"MoveEffect(24, 2, 1, 10, 0, 5, 0, 0, 0, 1, 2, 0);\n",
       {"0 (8,0)-(7,0)>(65534,0)", "1 (10,0)-(5,0)>(0,0)"}},
      {"MoveEffect(43, 2, 1, 0, 5, 9, 0, 0, 0, 1, 2, 0);\n", {}},  // no rows
      {"MoveEffect(20, 4, 4, 4, 6, 7, 8, 10, 20, 1, 2, 0);\n", {"0 (4,6)-(7,8)>(10,20)"}},
      {"MoveEffect(47, 7, 4, 4, 6, 7, 8, 10, 20, 1, 2, 0);\n", {"0 (4,6)-(7,8)>(10,20)"}},
      {"MoveEffect(30, 3, 4, 4, 6, 7, 8, 10, 20, 1, 2, 0);\n", {}},
      {"MoveEffect(45, 0, 1, 4, 6, 7, 8, 10, 20, 1, 2, 0);\n", {}},
      // Blocks: an inverted side has no block, even when both are.
      {"MoveEffect(40, 100, 4, 20, 20, 0, 0, 0, 0, 1, 2, 0);\n", {}},
      {"MoveEffect(40, 100, 4, 8, 0, 7, 100, 0, 0, 1, 2, 0);\n", {}},
      // A block at the end of the coordinate range is cut to the
      // rectangle, not wrapped past 65535.
      {"MoveEffect(40, 8, 1, 65530, 0, 65535, 7, 0, 0, 1, 2, 0);\n",
       {"0 (65530,0)-(65535,7)>(0,0)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CopiesOf(c.body), c.copies) << c.body;
}

// As the first draws of a compilation the blocks of a 2 x 2 cut come in
// the generator's order; a second effect goes on with the same generator.
TEST_F(EffectsTest, BlocksInRandomOrder) {
  EXPECT_EQ(CopiesOf("MoveEffect(40, 100, 4, 0, 0, 15, 15, 0, 0, 1, 2, 0);\n"
                     "Wait(100);\n"
                     "MoveEffect(40, 100, 9, 0, 0, 15, 15, 0, 0, 1, 2, 0);\n"),
            (Lines{"0 (0,8)-(7,15)>(0,8)", "25 (0,0)-(7,7)>(0,0)", "50 (8,8)-(15,15)>(8,8)",
                   "75 (8,0)-(15,7)>(8,0)", "100 (8,8)-(15,15)>(8,8)",
                   "125 (0,0)-(7,7)>(0,0)", "150 (8,0)-(15,7)>(8,0)", "175 (0,8)-(7,15)>(0,8)"}));
  // The blocks of the right and bottom edges are cut to the rectangle.
  EXPECT_EQ(CopiesOf("MoveEffect(41, 100, 4, 0, 0, 19, 9, 30, 40, 1, 2, 0);\n"),
            (Lines{"0 (0,0)-(15,9)>(30,40)", "50 (16,0)-(19,9)>(46,40)"}));
}

// The patterns of the mask effects, step by step, as the listing shows a
// MoveMask record's bits.
std::vector<std::string> MaskPatterns(int ef) {
  switch (ef) {
    case 0:
      return {"00 00 00 18 18 00 00 00", "00 00 18 24 24 18 00 00",
              "00 3C 66 42 42 66 3C 00", "FF C3 81 81 81 81 C3 FF"};
    case 5:
      return {"FF 00 00 00 00 00 00 00", "00 00 00 00 FF 00 00 00",
              "00 00 FF 00 00 00 FF 00", "00 FF 00 00 00 FF 00 00",
              "00 00 00 FF 00 00 00 FF"};
    case 6:
      return {"88 00 00 00 88 00 00 00", "22 00 AA 00 22 00 AA 00",
              "00 00 00 55 00 00 00 55", "00 55 00 00 00 55 00 00",
              "55 00 00 00 55 00 00 00", "00 00 55 00 00 00 55 00",
              "00 AA 00 00 00 AA 00 00", "00 00 00 AA 00 00 00 AA"};
    default: {
      // 1: row i of each cell from the top; 2: from the bottom; 3: column i
      // from the left (bit 7 first); 4: from the right (bit 0 first).
      std::vector<std::string> patterns;
      for (int i = 0; i < 8; ++i) {
        std::string p;
        for (int row = 0; row < 8; ++row) {
          int byte = ef == 1 ? (row == i ? 0xFF : 0)
                     : ef == 2 ? (row == 7 - i ? 0xFF : 0)
                     : ef == 3 ? 0x80 >> i
                               : 0x01 << i;
          char hex[4];
          std::snprintf(hex, sizeof hex, "%02X", byte);
          p += (row ? " " : "") + std::string(hex);
        }
        patterns.push_back(p);
      }
      return patterns;
    }
  }
}

// Each mask effect writes its patterns in order, one step each, which
// together set every bit of the 8 x 8 pattern exactly once, the steps
// spread evenly over dtime; interval plays no part.
TEST_F(EffectsTest, MaskEffectsCoverThePatternOnce) {
  const int steps[] = {4, 8, 8, 8, 8, 5, 8};
  for (int ef = 0; ef <= 6; ++ef) {
    std::string body = "Mask(9);\nMoveEffect(" + std::to_string(ef) +
                       ", 40, 1000, 1, 2, 3, 4, 5, 6, 7, 8, 1);\n";
    Compiled c = Compile(body);
    ExpectClean(c, body);
    c.records.pop_back();
    ASSERT_EQ(c.records.size(), static_cast<std::size_t>(steps[ef])) << body;
    std::array<int, 8> bits{};  // rows of the pattern, OR of all steps
    for (int i = 0; i < steps[ef]; ++i) {
      const std::string& r = c.records[i];
      EXPECT_EQ(r.substr(0, r.find(' ')), std::to_string(40 * i / steps[ef])) << body;
      EXPECT_NE(r.find("src=7 dest=8 mask=9 trp=1 srcr=(1,2)-(3,4) destp=(5,6) masksz=8x8"),
                std::string::npos)
          << r;
      std::size_t at = r.find("bits=[") + 6;
      EXPECT_EQ(r.substr(at, 23), MaskPatterns(ef)[i]) << "effect " << ef << " step " << i;
      for (int row = 0; row < 8; ++row) {
        int byte = static_cast<int>(std::strtol(r.substr(at + 3 * row, 2).c_str(), nullptr, 16));
        EXPECT_EQ(bits[row] & byte, 0) << r << " row " << row;
        bits[row] |= byte;
      }
    }
    for (int row = 0; row < 8; ++row) EXPECT_EQ(bits[row], 0xFF) << body << " row " << row;
  }
}

// On a displayed destination each step is repainted at its own tick: the
// part a wipe copied, the whole destination for a slide. An area drawn
// before at the statement's time joins the first step's repaint; the writer
// goes back to the statement time afterwards.
TEST_F(EffectsTest, StepsOfADisplayedDestinationAreRepainted) {
  EXPECT_EQ(CopiesOf("Wait(10);\nBoxFill(0, 0, 1, 1, 1);\n"
                     "MoveEffect(20, 2, 1, 4, 6, 7, 8, 10, 20, 1, 0, 0);\n"
                     "Line(30, 30, 31, 31, 1);\n",
                     true),
            (Lines{"10 (4,6)-(4,6)>(10,20)", "10 (0,0)-(10,20)>(0,0)",
                   "10 (30,30)-(31,31)>(30,30)", "11 (4,6)-(7,8)>(10,20)",
                   "11 (10,20)-(13,22)>(10,20)"}));
  EXPECT_EQ(CopiesOf("MoveEffect(45, 2, 1, 0, 0, 99, 9, 10, 10, 1, 0, 0);\n", true),
            (Lines{"0 (0,0)-(99,0)>(10,19)", "0 (10,10)-(109,19)>(10,10)",
                   "1 (0,0)-(99,9)>(10,10)", "1 (10,10)-(109,19)>(10,10)"}));
}

// Ticks and offsets are computed in 64 bits: dtime * i and wx * i pass
// 2^31 here.
TEST_F(EffectsTest, LargeProducts) {
  Lines blocks = CopiesOf("MoveEffect(40, 268435455, 1, 0, 0, 31, 31, 0, 0, 1, 2, 0);\n");
  ASSERT_EQ(blocks.size(), 16u);
  EXPECT_EQ(blocks[9].substr(0, blocks[9].find(' ')), "150994943");
  EXPECT_EQ(blocks[15].substr(0, blocks[15].find(' ')), "251658239");
  Lines wipe = CopiesOf("MoveEffect(30, 40000, 1, 0, 0, 65535, 0, 0, 0, 1, 2, 0);\n");
  ASSERT_EQ(wipe.size(), 40000u);
  EXPECT_EQ(wipe[39998], "39998 (0,0)-(65533,0)>(0,0)");
  EXPECT_EQ(wipe[39999], "39999 (0,0)-(65535,0)>(0,0)");
}

TEST_F(EffectsTest, ArgumentsAndEffectNumbers) {
  struct Case {
    const char* body;
    Lines diagnostics;
  };
  const Case cases[] = {
      // Effect numbers outside the families, after all arguments are read.
      {"MoveEffect(7, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n", {"2:47: " + kInvalid}},
      {"MoveEffect(19, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n", {"2:48: " + kInvalid}},
      {"MoveEffect(31, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n", {"2:48: " + kInvalid}},
      {"MoveEffect(39, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n", {"2:48: " + kInvalid}},
      {"MoveEffect(48, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n", {"2:48: " + kInvalid}},
      {"MoveEffect(48, 192, 4, 0, 0, 9, 9, 0, 0, 1, 40000, 0);\n",
       {"2:44: 値がオーバーしています 値域 = 0.000000～32767.000000"}},
      {"MoveEffect(7, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, 0, 0);\n",
       {"2:49: パラメータが多すぎます。"}},
      // Every place must be given; a comma before ")" gives no empty place.
      {"MoveEffect(0, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2);\n", {"2:44: パラメータがありません。"}},
      {"MoveEffect(0, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, );\n", {"2:46: パラメータがありません。"}},
      {"MoveEffect(0, 192, 4, 0, 0, 9, 9, 0, 0, 1, 2, 2);\n",
       {"2:46: 値がオーバーしています 値域 = 0.000000～1.000000"}},
      {"MoveEffect(0, 192, 0, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n",
       {"2:19: 値がオーバーしています 値域 = 1.000000～"}},
      {"MoveEffect(0, 192, 4, , 0, 9, 9, 0, 0, 1, 2, 0);\n", {"2:22: パラメータがありません。"}},
      // The last step must fall within the ticks the file can hold.
      {"Wait(268435455);\nMoveEffect(0, 8, 1, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n",
       {"3:14: 時間がオーバーしています 値域 = 0～268435455"}},
  };
  for (const Case& c : cases) {
    Compiled r = Compile(c.body);
    EXPECT_EQ(r.diagnostics, c.diagnostics) << c.body;
    ASSERT_FALSE(r.records.empty());
    EXPECT_EQ(r.records.size(), 1u) << c.body << r.records.front();  // the end record
  }
  // At the greatest tick, steps that all fall on it are accepted.
  Compiled r = Compile("Wait(268435455);\nMoveEffect(0, 0, 1, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n"
                       "MoveEffect(30, 3, 4, 0, 0, 9, 9, 0, 0, 1, 2, 0);\n");
  ExpectClean(r, "at the greatest tick");
  EXPECT_EQ(r.records.size(), 5u);
}

// Empty places stand for effect 0 over 192 ticks, a step every 4.
TEST_F(EffectsTest, EmptyPlacesGiveTheDefaults) {
  Compiled a = Compile("MoveEffect(, , , 0, 0, 639, 479, 0, 0, 1, 2, 0);\n");
  Compiled b = Compile("MoveEffect(0, 192, 4, 0, 0, 639, 479, 0, 0, 1, 2, 0);\n");
  ExpectClean(a, "defaults");
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.records.size(), 5u);
}

}  // namespace
}  // namespace plmtest
