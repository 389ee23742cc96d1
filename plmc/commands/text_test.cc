// The text window commands, compiled in process: what each argument form
// does to the text lines after it, and its diagnostics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {


const std::string kAllocate = "0 +0 AllocateScreen scr=65533 size=640x480 transparent=0";

std::string Range(int lo, int hi) {
  return "値がオーバーしています 値域 = " + std::to_string(lo) + ".000000～" +
         std::to_string(hi) + ".000000";
}

// A DrawString record at tick 0 of the text line `str`.
std::string Drawn(const std::string& where, const std::string& str, int scr = 65533,
                  int mask = 255, int color = 7, int bcolor = 0) {
  return "0 +0 DrawString scr=" + std::to_string(scr) + " mask=" + std::to_string(mask) +
         " mode=3 color=" + std::to_string(color) + " bgcolor=" + std::to_string(bcolor) +
         " p=" + where + " str=\"" + str + "\"";
}

struct Case {
  std::string body;
  Lines records;      // without repaints (records writing into 65535) and the end record
  Lines diagnostics;  // "LINE:COLUMN: message"
};

bool IsRepaint(const std::string& record) {
  return record.find("dest=65535") != std::string::npos ||
         record.find("StoreVRAM") != std::string::npos;
}

class TextTest : public HandlerTest {
 protected:
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Compiled r = Compile(c.body);
      Lines kept;
      for (const std::string& record : r.records) {
        if (!IsRepaint(record) && record.find(" End") == std::string::npos) {
          kept.push_back(record);
        }
      }
      EXPECT_EQ(kept, c.records) << c.body;
      EXPECT_EQ(r.diagnostics, c.diagnostics) << c.body;
    }
  }
};

// Values are stored as they are read: TextWindow(10, 5, 3, 20) sets the
// left and top edges before it refuses x2, and the right edge stays 639.
TEST_F(TextTest, TextWindow) {
  const std::string a70(70, 'a');
  Run({
      {"TextWindow(10, 5, 3, 20);\nTextHome();\n$" + a70 + "b\n",
       {kAllocate, Drawn("(80,80)", a70), Drawn("(80,96)", "b")},
       {"2:18: " + Range(10, 79)}},
      // The window's right edge is that of column 11: "AB" fits, "C" wraps.
      {"TextWindow(10, 2, 11, 29);\nTextHome();\n$ABC\n",
       {kAllocate, Drawn("(80,32)", "AB"), Drawn("(80,48)", "C")}, {}},
      // Empty places give the grid's edges; the cursor does not move.
      {"TextWindow(,,,,);\n$A\n", {kAllocate, Drawn("(0,0)", "A")}, {}},
      {"TextWindow(3, 3, 79, 29);\n$A\n", {kAllocate, Drawn("(0,0)", "A")}, {}},
      {"TextWindow(0, 30, 79, 29);\n", {}, {"2:14: " + Range(0, 29)}},
      {"TextWindow(0, 0, 80, 29);\n", {}, {"2:17: " + Range(0, 79)}},
      {"TextWindow(0, 5, 79, 4);\n", {}, {"2:21: " + Range(5, 29)}},
      {"TextWindow(1, 2, 3);\n", {}, {"2:18: " + kMissing}},
      {"TextWindow(1, 2, 3, 4, 5);\n", {}, {"2:23: " + kSurplus}},
  });
}

TEST_F(TextTest, TextLocate) {
  Run({
      {"TextLocate(3, 2);\n$A\n", {kAllocate, Drawn("(24,32)", "A")}, {}},
      {"Locate(3, 2, 4, 5);\n$A\n", {kAllocate, Drawn("(24,32)", "A", 65533, 255, 4, 5)}, {}},
      // Empty places keep the cursor's column or row and the colours.
      {"$AB;\nTextLocate(, 2);\n$C\n",
       {kAllocate, Drawn("(0,0)", "AB"), Drawn("(16,32)", "C")}, {}},
      {"TextLocate(5, 5);\nTextLocate(1, , , 6);\n$A\n",
       {kAllocate, Drawn("(8,80)", "A", 65533, 255, 7, 6)}, {}},
      {"TextLocate(3);\n", {}, {"2:12: " + kMissing}},
      {"TextLocate(80, 0);\n", {}, {"2:11: " + Range(0, 79)}},
      {"TextLocate(0, 30);\n", {}, {"2:14: " + Range(0, 29)}},
      // The column is stored before the row fails.
      {"TextLocate(2, 30);\n$A\n", {kAllocate, Drawn("(16,0)", "A")}, {"2:14: " + Range(0, 29)}},
      {"TextLocate(1, 1, 256);\n", {}, {"2:17: " + Range(0, 255)}},
      {"TextLocate(1, 1, 2, 3, 4);\n", {}, {"2:23: " + kSurplus}},
  });
}

TEST_F(TextTest, TextColorAndMask) {
  Run({
      {"TextColor(4);\n$A\n", {kAllocate, Drawn("(0,0)", "A", 65533, 255, 4, 0)}, {}},
      {"Color(4, 5);\nColor(, 6);\n$A\n",
       {kAllocate, Drawn("(0,0)", "A", 65533, 255, 4, 6)}, {}},
      {"TextColor();\n", {}, {"2:10: " + kMissing}},
      {"TextColor(1, 256);\n", {}, {"2:13: " + Range(0, 255)}},
      {"TextMask(15);\n$A\n", {kAllocate, Drawn("(0,0)", "A", 65533, 15)}, {}},
      {"TextMask(256);\n", {}, {"2:9: " + Range(0, 255)}},
      {"TextMask(1, 2);\n", {}, {"2:12: " + kSurplus}},
  });
}

// Leaving the private text screen frees it, once.
TEST_F(TextTest, TextPage) {
  Run({
      {"$A\nTextPage(3);\nTextPage(3);\n$B\n",
       {kAllocate, Drawn("(0,0)", "A"), "0 +0 FreeScreen scr=65533", Drawn("(0,16)", "B", 3)},
       {}},
      // A page chosen first: the text screen is never used.
      {"TextPage(2);\n$A\n", {Drawn("(0,0)", "A", 2)}, {}},
      // Empty keeps the page, which must have been chosen.
      {"TextPage(,);\n", {}, {"2:9: " + kMissing}},
      {"TextPage(2);\nTextPage(,);\n$A\n", {Drawn("(0,0)", "A", 2)}, {}},
      {"TextPage();\n", {}, {"2:9: " + kMissing}},
      {"TextPage(32768);\n", {}, {"2:9: " + Range(0, 32767)}},
  });
}

TEST_F(TextTest, TextModeAndHome) {
  Run({
      {"TextMode(4);\n", {}, {"2:9: " + Range(0, 3)}},
      {"TMode(3);\nTextMode();\n", {}, {"3:9: " + kMissing}},
      {"TextWindow(2, 1, 79, 29);\n$AB;\nTextHome();\n$C\n",
       {kAllocate, Drawn("(0,0)", "AB"), Drawn("(16,16)", "C")}, {}},
      {"THome();\n$A\n", {kAllocate, Drawn("(0,0)", "A")}, {}},
      {"TextHome(1);\n", {}, {"2:9: " + kSurplus}},
  });
}

// TextClear fills cells with the background colour on the text page as
// it stands: the display screen (-1) before any text output.
TEST_F(TextTest, TextClear) {
  Run({
      {"TextClear();\n", {"0 +0 DrawBoxFill scr=65535 mask=255 rect=(0,0)-(639,479) color=0"}, {}},
      {"TextPage(3);\nTextMask(9);\nTextColor(1, 2);\nTCls(1, 2, 3, 4);\n",
       {"0 +0 DrawBoxFill scr=3 mask=9 rect=(8,32)-(31,79) color=2"}, {}},
      {"TextClear(,,,,);\n", {"0 +0 DrawBoxFill scr=65535 mask=255 rect=(0,0)-(639,479) color=0"}, {}},
      {"TextClear(1);\n", {}, {"2:11: " + kMissing}},
      {"TextClear(5, 0, 4, 0);\n", {}, {"2:16: " + Range(5, 79)}},
      {"TextClear(1, 2, 3, 4, 5);\n", {}, {"2:22: " + kSurplus}},
  });
}

// Before any text the display screen is the text page: TextClear marks
// the whole grid for repaint while a slot of the displayed pages is empty.
TEST_F(TextTest, TextClearBeforeAnyTextRepaintsTheGrid) {
  Compiled r = Compile("TextClear();\n");
  ExpectClean(r, "TextClear");
  EXPECT_EQ(r.records,
            (Lines{"0 +0 DrawBoxFill scr=65535 mask=255 rect=(0,0)-(639,479) color=0",
                   "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(639,479) destp=(0,0)",
                   "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(640,480)", "0 +0 End"}));
  // On a page that is not displayed nothing is repainted.
  r = Compile("DisplayPage(0, 1, 2, 3);\nStart();\nTextPage(4);\nTextClear();\n");
  ExpectClean(r, "TextClear on page 4");
  EXPECT_EQ(r.records.end()[-2], "0 +0 DrawBoxFill scr=4 mask=255 rect=(0,0)-(639,479) color=0");
}

// With a pattern, text is cut out of the pattern strip laid where it goes.
TEST_F(TextTest, TextPattern) {
  Lines tiles;
  for (int i = 0; i < 40; ++i) {
    tiles.push_back("0 +0 Move src=2 dest=65534 mask=255 trp=0 srcr=(16,32)-(31,47) destp=(" +
                    std::to_string(i * 16) + ",0)");
  }
  Lines patterned = tiles;
  for (const std::string& line :
       {kAllocate,
        std::string("0 +0 Move src=65534 dest=65533 mask=255 trp=0 srcr=(0,0)-(15,15) destp=(0,0)"),
        std::string("0 +0 DrawString scr=65533 mask=255 mode=2 color=0 bgcolor=0 p=(0,0) str=\"AB\""),
        Drawn("(0,16)", "C", 65533, 9)}) {
    patterned.push_back(line);
  }
  Run({
      {"TextPattern(2, 16, 32);\nTextMask(9);\n$AB\nTextPatternOFF();\n$C\n", patterned, {}},
      {"TextPattern(2, 16);\n", {}, {"2:17: " + kMissing}},
      // The page is stored before the coordinates are read.
      {"TextPattern(2, 70000, 0);\n$A\n",
       {kAllocate, "0 +0 Move src=65534 dest=65533 mask=255 trp=0 srcr=(0,0)-(7,15) destp=(0,0)",
        "0 +0 DrawString scr=65533 mask=255 mode=2 color=0 bgcolor=0 p=(0,0) str=\"A\""},
       {"2:15: " + Range(0, 65535)}},
      {"TextPatternOFF(1);\n", {}, {"2:15: " + kSurplus}},
  });
}

}  // namespace
}  // namespace plmtest
