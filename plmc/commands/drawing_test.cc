// The drawing commands, compiled in process: the records of each command,
// the repaint of a displayed page, and the diagnostics of bad arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {

using DrawingTest = HandlerTest;

const std::string kByteRange = "値がオーバーしています 値域 = 0.000000～255.000000";
const std::string kCoordRange = "値がオーバーしています 値域 = 0.000000～65535.000000";
const std::string kPageRange = "値がオーバーしています 値域 = 0.000000～32767.000000";

// Repaint of an area of displayed page 0.
Lines Repaint(const std::string& tick, const std::string& rect, const std::string& p,
              const std::string& size) {
  return {tick + " Move src=0 dest=65535 mask=255 trp=0 srcr=" + rect + " destp=" + p,
          tick.substr(0, tick.find(' ')) + " +0 StoreVRAM scr=65535 p=" + p + " p2=" + p +
              " p3=" + size};
}

Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The mask is stored as soon as it is read, and goes into the records of
// the drawing commands; repaints keep their own full mask.
TEST_F(DrawingTest, MaskPattern) {
  Run({
      {"APage(1);\nMaskPattern(15);\nLine(1, 2, 3, 4, 5);\n",
       {"0 +0 DrawLine scr=1 mask=15 line=(1,2)-(3,4) color=5"}, {}},
      {"APage(1);\nMask(3, 4);\nBoxFill(1, 2, 3, 4, 5);\n",
       {"0 +0 DrawBoxFill scr=1 mask=3 rect=(1,2)-(3,4) color=5"}, {"3:8: " + kSurplus}},
      {"Mask(0);\nBoxFill(1, 2, 3, 4, 5);\n",
       Join({"0 +0 DrawBoxFill scr=0 mask=0 rect=(1,2)-(3,4) color=5"},
            Repaint("0 +0", "(1,2)-(3,4)", "(1,2)", "(3,3)")),
       {}},
      {"Mask(256);\n", {}, {"2:5: " + kByteRange}},
      {"Mask();\n", {}, {"2:5: " + kMissing}},
      {"Mask(,);\n", {}, {"2:5: " + kMissing}},
  });
}

TEST_F(DrawingTest, LinesAndBoxes) {
  Run({
      // On the displayed page each drawing is repainted with the time slot.
      {"Line(100, 50, 10, 20, 7);\n",
       Join({"0 +0 DrawLine scr=0 mask=255 line=(100,50)-(10,20) color=7"},
            Repaint("0 +0", "(100,50)-(10,20)", "(100,50)", "(65447,65507)")),
       {}},
      {"BoxFill(0, 0, 99, 99, 2);\n",
       Join({"0 +0 DrawBoxFill scr=0 mask=255 rect=(0,0)-(99,99) color=2"},
            Repaint("0 +0", "(0,0)-(99,99)", "(0,0)", "(100,100)")),
       {}},
      // Top, right, left, bottom; one repaint of the whole box.
      {"Box(10, 10, 20, 30, 7);\n",
       Join({"0 +0 DrawLine scr=0 mask=255 line=(10,10)-(20,10) color=7",
             "0 +0 DrawLine scr=0 mask=255 line=(20,10)-(20,30) color=7",
             "0 +0 DrawLine scr=0 mask=255 line=(10,10)-(10,30) color=7",
             "0 +0 DrawLine scr=0 mask=255 line=(10,30)-(20,30) color=7"},
            Repaint("0 +0", "(10,10)-(20,30)", "(10,10)", "(11,21)")),
       {}},
      // On a page that is not displayed: the records and no repaint.
      {"APage(1);\nBox(10, 10, 20, 20, 7);\n",
       {"0 +0 DrawLine scr=1 mask=255 line=(10,10)-(20,10) color=7",
        "0 +0 DrawLine scr=1 mask=255 line=(20,10)-(20,20) color=7",
        "0 +0 DrawLine scr=1 mask=255 line=(10,10)-(10,20) color=7",
        "0 +0 DrawLine scr=1 mask=255 line=(10,20)-(20,20) color=7"},
       {}},
      // Drawings of one time slot share one repaint of their bounding box;
      // the next slot has its own.
      {"Line(10, 10, 20, 20, 1);\nLine(100, 5, 110, 8, 1);\nWait(4);\nBoxFill(0, 0, 1, 1, 1);\n",
       Join(Join({"0 +0 DrawLine scr=0 mask=255 line=(10,10)-(20,20) color=1",
                  "0 +0 DrawLine scr=0 mask=255 line=(100,5)-(110,8) color=1"},
                 Repaint("0 +0", "(10,5)-(110,20)", "(10,5)", "(101,16)")),
            Join({"4 +4 DrawBoxFill scr=0 mask=255 rect=(0,0)-(1,1) color=1"},
                 Repaint("4 +0", "(0,0)-(1,1)", "(0,0)", "(2,2)"))),
       {}},
      // Every argument is read and checked before the first record.
      {"Box(10, 10, 20, 20, 256);\n", {}, {"2:20: " + kByteRange}},
      {"Line(0, 0, 65536, 0, 1);\n", {}, {"2:11: " + kCoordRange}},
      {"BoxFill(0, 0, 1, 1);\n", {}, {"2:18: " + kMissing}},
      {"BoxFill(0, 0, 1, 1, 1, 1);\n", {}, {"2:23: " + kSurplus}},
      {"Line(0, , 1, 1, 1);\n", {}, {"2:8: " + kMissing}},
      {"Box(\"a\", 0, 1, 1, 1);\n", {}, {"2:4: " + kMissing}},
  });
}

TEST_F(DrawingTest, MoveAndMoveTransparent) {
  Run({
      // The destination rectangle is repainted.
      {"Move(0, 0, 99, 49, 10, 20, 1, 0);\n",
       Join({"0 +0 Move src=1 dest=0 mask=255 trp=0 srcr=(0,0)-(99,49) destp=(10,20)"},
            Repaint("0 +0", "(10,20)-(109,69)", "(10,20)", "(100,50)")),
       {}},
      {"Mask(7);\nMoveTransparent(0, 0, 99, 49, 10, 20, 1, 2);\nTMove(5, 5, 6, 6, 0, 0, 2, 3);\n",
       {"0 +0 Move src=1 dest=2 mask=7 trp=1 srcr=(0,0)-(99,49) destp=(10,20)",
        "0 +0 Move src=2 dest=3 mask=7 trp=1 srcr=(5,5)-(6,6) destp=(0,0)"},
       {}},
      // The destination's corners are taken modulo 65536.
      {"Move(0, 0, 99, 9, 65500, 65530, 1, 0);\n",
       Join({"0 +0 Move src=1 dest=0 mask=255 trp=0 srcr=(0,0)-(99,9) destp=(65500,65530)"},
            Repaint("0 +0", "(65500,65530)-(63,3)", "(65500,65530)", "(100,10)")),
       {}},
      // An inverted source gives an inverted destination.
      {"Move(20, 20, 10, 10, 100, 100, 1, 0);\n",
       Join({"0 +0 Move src=1 dest=0 mask=255 trp=0 srcr=(20,20)-(10,10) destp=(100,100)"},
            Repaint("0 +0", "(100,100)-(90,90)", "(100,100)", "(65527,65527)")),
       {}},
      {"Move(0, 0, 1, 1, 0, 0, 1, 32768);\n", {}, {"2:26: " + kPageRange}},
      {"TMove(0, 0, 1, 1, 0, 0, 1);\n", {}, {"2:25: " + kMissing}},
      {"Move(0, 0, 1, 1, 0, 0, 1, 2, 3);\n", {}, {"2:29: " + kSurplus}},
  });
}

}  // namespace
}  // namespace plmtest
