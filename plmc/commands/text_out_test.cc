// Text output: step lengths, and text lines laid out in the text window in
// the four text modes, compiled in process.
//
// Shift-JIS text is written into the scripts as byte strings ("\x82\xA0"
// is the character A of the hiragana); plmdump lists each byte of it as
// \xHH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"
#include "plmc/commands/text_scan.h"

namespace plmtest {
namespace {

using Lines = std::vector<std::string>;

TEST(GetStepTest, ReadsNoteLengths) {
  struct Case {
    std::string text;
    int ticks;
    std::size_t end;  // where the reading stops
  };
  const Case cases[] = {
      {"4", 48, 1},        {"8", 24, 1},          {"4.", 72, 2},
      {"4..", 84, 3},      {"4^8", 72, 3},        {"2^4.", 168, 4},
      {"16", 12, 2},       {"0", 0, 1},           {"1", 192, 1},
      // Stops at the first byte that is not part of the length.
      {"4|", 48, 1},       {"4,8", 48, 1},        {"4.8", 72, 2},
      // No length: -1, which stands for the step of "&".
      {"", -1, 0},         {"x", -1, 0},          {"|", -1, 0},
      {".4", -1, 0},       {"^4", -1, 0},
      // A tie without digits ties a whole note; "^0" too.
      {"4^", 240, 2},      {"4^0", 240, 3},
      // A dot adds half the value added last, down to nothing.
      {"64...", 4, 4},     {"0.", 0, 1},          {"0^4", 0, 1},
      // Lengths above 192 are nothing, however many digits they have.
      {"193", 0, 3},       {"99999999999999999999", 0, 20},
      {"4^99999999999999999999", 48, 22},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(plmc::GetStep(c.text, pos), c.ticks) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

// Millions of ties add up without overflow, to a step no file can hold.
TEST(GetStepTest, LongTiesDoNotOverflow) {
  std::string text = "1";
  for (int i = 0; i < 12000000; ++i) text += "^1";
  std::size_t pos = 0;
  int step = plmc::GetStep(text, pos);
  EXPECT_EQ(pos, text.size());
  EXPECT_GT(step, 268435455);
}

// The records of one kind, e.g. " DrawString ".
Lines OfKind(const Lines& records, const std::string& kind) {
  Lines out;
  for (const std::string& r : records) {
    if (r.find(kind) != std::string::npos) out.push_back(r);
  }
  return out;
}

// A DrawString record of a text line on the private text screen, in the
// colours at the start of a compilation.
std::string Text(int tick, int delta, int x, int y, const std::string& str) {
  return std::to_string(tick) + " +" + std::to_string(delta) +
         " DrawString scr=65533 mask=255 mode=3 color=7 bgcolor=0 p=(" +
         std::to_string(x) + "," + std::to_string(y) + ") str=\"" + str + "\"";
}

struct DrawCase {
  std::string body;
  Lines drawn;  // the DrawString records
};

class TextOutTest : public HandlerTest {
 protected:
  void RunDraws(const std::vector<DrawCase>& cases) {
    for (const DrawCase& c : cases) {
      Compiled r = Compile(c.body);
      ExpectClean(r, c.body);
      EXPECT_EQ(OfKind(r.records, " DrawString "), c.drawn) << c.body;
    }
  }
};

// Where text goes: the cursor moves on with the text, a text line ends
// with a new line unless its last character is ";".
TEST_F(TextOutTest, TextLinesMoveTheCursor) {
  const std::string a80(80, 'a');
  RunDraws({
      {"$ABC\n$X\n", {Text(0, 0, 0, 0, "ABC"), Text(0, 0, 0, 16, "X")}},
      {"$ABC;\n$X\n", {Text(0, 0, 0, 0, "ABC"), Text(0, 0, 24, 0, "X")}},
      {"$;\n$X\n", {Text(0, 0, 0, 0, "X")}},
      {"$\n$X\n", {Text(0, 0, 0, 16, "X")}},
      // Only a last ";" ends the text; one before it is text.
      {"$A;B\n", {Text(0, 0, 0, 0, "A;B")}},
      {"$AB;;\n$X\n", {Text(0, 0, 0, 0, "AB;"), Text(0, 0, 24, 0, "X")}},
      // Modes 0 and 1 draw as much as fits on the line at once; "|" and
      // "_" are text there.
      {"TextMode(0);\n$A|4|_B\n", {Text(0, 0, 0, 0, "A|4|_B")}},
      {"$" + a80 + "bc\n", {Text(0, 0, 0, 0, a80), Text(0, 0, 0, 16, "bc")}},
      // No chunk starts in the last column.
      {"TextLocate(79, 0);\n$A\n", {Text(0, 0, 0, 16, "A")}},
      {"TextLocate(78, 0);\n$AB\n", {Text(0, 0, 624, 0, "AB")}},
      // A double-byte character that would start in column 79 goes to
      // the next line; one in column 78 fits.
      {"$" + std::string(79, 'a') + "\x82\xA0\n",
       {Text(0, 0, 0, 0, std::string(79, 'a')), Text(0, 0, 0, 16, "\\x82\\xA0")}},
      {"TextLocate(79, 0);\n$\x82\xA0\n", {Text(0, 0, 0, 16, "\\x82\\xA0")}},
      {"TextLocate(78, 0);\n$\x82\xA0\n", {Text(0, 0, 624, 0, "\\x82\\xA0")}},
      // A lead byte that ends the script stands alone; nothing is read
      // past the text.
      {"$A\x82", {Text(0, 0, 0, 0, "A\\x82")}},
  });
}

// Mode 3: a character a step of `delta`; "|...|" a group in one step; "_"
// a step without text.
TEST_F(TextOutTest, ModeThreeStepsCharacters) {
  RunDraws({
      {"TextMode(3);\n$AB_C\n$X\n",
       {Text(0, 0, 0, 0, "A"), Text(48, 48, 8, 0, "B"), Text(144, 96, 16, 0, "C"),
        Text(192, 48, 0, 16, "X")}},
      {"TextMode(3);\n$|AB|C\n", {Text(0, 0, 0, 0, "AB"), Text(48, 48, 16, 0, "C")}},
      {"TMode(3);\nDelta(10);\n$AB\n", {Text(0, 0, 0, 0, "A"), Text(10, 10, 8, 0, "B")}},
      // A double-byte character is one step; its trail byte 0x7C is no "|".
      {"TextMode(3);\n$\x83\x7C\x82\xA0\n",
       {Text(0, 0, 0, 0, "\\x83|"), Text(48, 48, 16, 0, "\\x82\\xA0")}},
  });
}

// Mode 2: "|" ends a chunk, step lists after it reveal the chunk in parts.
TEST_F(TextOutTest, ModeTwoRevealsChunksOnSteps) {
  RunDraws({
      {"TextMode(2);\n$Hello|4,8|World\n$X\n",
       {"0 +0 DrawString scr=65531 mask=255 mode=3 color=7 bgcolor=0 p=(0,0) str=\"Hello\"",
        Text(48, 48, 0, 0, "Hello"), Text(72, 24, 40, 0, "World"),
        Text(72, 0, 0, 16, "X")}},
      // A rest, which moves no cursor; an unreadable length is the step
      // of "&".
      {"TextMode(2);\n$|4|A\n$B|x|C\n",
       {Text(48, 0, 0, 0, "A"), Text(48, 0, 0, 16, "B"), Text(96, 48, 8, 16, "C")}},
      // At most eight lengths: a "," after the eighth ends the list.
      {"TextMode(2);\n$|1,1,1,1,1,1,1,1,A\n", {Text(1536, 0, 0, 0, "A")}},
      // After a bad length everything up to the next "|" is skipped, a
      // double-byte character whole: the 0x7C of \x83\x7C ends nothing.
      {"TextMode(2);\n$A|x\x83\x7C|B\n", {Text(0, 0, 0, 0, "A"), Text(48, 48, 8, 0, "B")}},
      {"TextMode(2);\n$\x83\x7C|4|B\n",
       {Text(0, 0, 0, 0, "\\x83|"), Text(48, 48, 16, 0, "B")}},
  });
}

// A partial reveal draws the chunk into the lyric strip, copies a part of
// it to its place and marks both for repaint; the repaint shows it at the
// step's start.
TEST_F(TextOutTest, PartialRevealRecords) {
  Compiled r = Compile("TextMode(2);\n$AB|4,4|\n");
  ExpectClean(r, "partial");
  const Lines expected = {
      "0 +0 AllocateScreen scr=65533 size=640x480 transparent=0",
      "0 +0 DrawString scr=65531 mask=255 mode=3 color=7 bgcolor=0 p=(0,0) str=\"AB\"",
      "0 +0 Move src=65531 dest=65533 mask=255 trp=0 srcr=(0,0)-(8,15) destp=(0,0)",
      "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(15,15) destp=(0,0)",
      "0 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=(0,0)-(15,15) destp=(0,0)",
      "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(16,16)",
      Text(48, 48, 0, 0, "AB"),
      "48 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(15,15) destp=(0,0)",
      "48 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=(0,0)-(15,15) destp=(0,0)",
      "48 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(16,16)",
      "48 +0 End",
  };
  EXPECT_EQ(r.records, expected);
}

// A new line below the window scrolls it up a line and clears the last.
TEST_F(TextOutTest, ScrollsAtTheWindowBottom) {
  Compiled r = Compile("TextWindow(1, 0, 2, 1);\nTextHome();\n$A\n$B\n$C\n");
  ExpectClean(r, "scroll");
  const Lines expected = {
      "0 +0 AllocateScreen scr=65533 size=640x480 transparent=0",
      Text(0, 0, 8, 0, "A"),
      Text(0, 0, 8, 16, "B"),
      "0 +0 Move src=65533 dest=65533 mask=255 trp=0 srcr=(8,16)-(23,31) destp=(8,0)",
      "0 +0 DrawBoxFill scr=65533 mask=255 rect=(8,16)-(23,31) color=0",
      Text(0, 0, 8, 16, "C"),
      "0 +0 Move src=65533 dest=65533 mask=255 trp=0 srcr=(8,16)-(23,31) destp=(8,0)",
      "0 +0 DrawBoxFill scr=65533 mask=255 rect=(8,16)-(23,31) color=0",
      "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(8,0)-(23,31) destp=(8,0)",
      "0 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=(8,0)-(23,31) destp=(8,0)",
      "0 +0 StoreVRAM scr=65535 p=(8,0) p2=(8,0) p3=(16,32)",
      "0 +0 End",
  };
  EXPECT_EQ(r.records, expected);
}

// The repaint of the text screen over page 0 for the rectangle (x1, y1)-(x2, y2).
Lines Repaint(int x1, int y1, int x2, int y2) {
  std::string r = "(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" +
                  std::to_string(x2) + "," + std::to_string(y2) + ")";
  std::string p = "(" + std::to_string(x1) + "," + std::to_string(y1) + ")";
  return {"0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=" + r + " destp=" + p,
          "0 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=" + r + " destp=" + p,
          "0 +0 StoreVRAM scr=65535 p=" + p + " p2=" + p + " p3=(" +
              std::to_string(x2 - x1 + 1) + "," + std::to_string(y2 - y1 + 1) + ")"};
}

Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Text that no line can hold is dropped: the cursor and the time stay,
// no new line or scroll is written, and compiling goes on.
TEST_F(TextOutTest, TextThatCannotBePlacedIsDropped) {
  struct Case {
    std::string body;
    Lines records;  // end record left out
  };
  const std::string kAllocate = "0 +0 AllocateScreen scr=65533 size=640x480 transparent=0";
  const std::vector<Case> cases = {
      // A window one column wide.
      {"TextWindow(5, 0, 5, 29);\nTextHome();\nTextMode(3);\n$AB\n$C;\n"
       "TextWindow(0, 0, 79, 29);\nTextMode(1);\n$X;\n",
       Join({kAllocate, Text(0, 0, 40, 0, "X")}, Repaint(40, 0, 47, 15))},
      // The cursor below a window made smaller.
      {"TextLocate(0, 20);\nTextWindow(0, 0, 79, 9);\nTextMode(2);\n$AB|4|\n"
       "TextWindow(0, 0, 79, 29);\n$X\n",
       Join({kAllocate, Text(0, 0, 0, 320, "X")}, Repaint(0, 320, 7, 335))},
      // Without text left a line is still ended, with its scroll (on the
      // display screen, as no text page is chosen yet).
      {"TextLocate(0, 20);\nTextWindow(0, 0, 79, 9);\n$\n",
       {"0 +0 Move src=65535 dest=65535 mask=255 trp=0 srcr=(0,16)-(639,159) destp=(0,0)",
        "0 +0 DrawBoxFill scr=65535 mask=255 rect=(0,144)-(639,159) color=0",
        "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(639,159) destp=(0,0)",
        "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(640,160)"}},
  };
  for (const Case& c : cases) {
    Compiled r = Compile(c.body);
    ExpectClean(r, c.body);
    ASSERT_FALSE(r.records.empty());
    EXPECT_EQ(r.records.back(), "0 +0 End") << c.body;
    r.records.pop_back();
    EXPECT_EQ(r.records, c.records) << c.body;
  }
}

// Timed text that would pass the greatest tick of the file stops there
// with an error at the text line's "$"; what was drawn stays, and the time stays
// at the last step that fitted.
TEST_F(TextOutTest, TimePastTheFileIsRefused) {
  Compiled r = Compile("Wait(268435400);\nTextMode(3);\n$ABC\nTextMode(1);\n$X;\n");
  EXPECT_EQ(r.errors, 1);
  EXPECT_EQ(r.diagnostics, Lines{"4:0: 時間がオーバーしています 値域 = 0～268435455"});
  EXPECT_EQ(OfKind(r.records, " DrawString "),
            (Lines{Text(268435400, 0, 0, 0, "A"), Text(268435448, 48, 8, 0, "B"),
                   Text(268435448, 0, 16, 0, "X")}));
}

// The records hold the script's bytes as they are, Shift-JIS included.
TEST_F(TextOutTest, ShiftJisTextKeepsItsBytes) {
  Compiled r = Compile("$\x93\xFA\x96\x7B\x8C\xEA|\x83\x5C\n");
  ExpectClean(r, "sjis");
  EXPECT_EQ(OfKind(r.records, " DrawString "),
            Lines{Text(0, 0, 0, 0, "\\x93\\xFA\\x96{\\x8C\\xEA|\\x83\\\\")});
}

}  // namespace
}  // namespace plmtest
