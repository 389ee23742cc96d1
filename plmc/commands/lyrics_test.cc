// Drawn text and lyrics, compiled in process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {


const std::string kAllocate = "0 +0 AllocateScreen scr=65533 size=640x480 transparent=0";

// A DrawString record on page 0 (the active page at the start).
std::string Drawn(const std::string& tickdelta, const std::string& where, int color,
                  const std::string& str, int scr = 0) {
  return tickdelta + " DrawString scr=" + std::to_string(scr) + " mask=255 mode=3 color=" +
         std::to_string(color) + " bgcolor=0 p=" + where + " str=\"" + str + "\"";
}

Lines OfKind(const Lines& records, const std::string& kind) {
  Lines out;
  for (const std::string& r : records) {
    if (r.find(kind) != std::string::npos) out.push_back(r);
  }
  return out;
}

struct Case {
  std::string body;
  Lines drawn;  // the DrawString and AllocateScreen records
  Lines diagnostics;
};

class LyricsTest : public HandlerTest {
 protected:
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Compiled r = Compile(c.body);
      Lines drawn;
      for (const std::string& line : r.records) {
        if (line.find(" DrawString ") != std::string::npos ||
            line.find(" AllocateScreen ") != std::string::npos) {
          drawn.push_back(line);
        }
      }
      EXPECT_EQ(drawn, c.drawn) << c.body;
      EXPECT_EQ(r.diagnostics, c.diagnostics) << c.body;
    }
  }
};

// DrawText draws on the active page at once, without the text window: no
// text screen, no cursor.
TEST_F(LyricsTest, DrawText) {
  Run({
      {"DrawText(10, 20, 5, \"Hi\");\n$A\n",
       {Drawn("0 +0", "(10,20)", 5, "Hi"), kAllocate, Drawn("0 +0", "(0,0)", 7, "A", 65533)},
       {}},
      {"APage(3);\nDrawText(65535, 0, 255, \"\");\n", {Drawn("0 +0", "(65535,0)", 255, "", 3)}, {}},
      {"DrawText(1, 2, 256, \"a\");\n", {}, {"2:15: 値がオーバーしています 値域 = 0.000000～255.000000"}},
      {"DrawText(1, 2, 3);\n", {}, {"2:16: " + kMissing}},
      {"DrawText(1, 2, 3, 4);\n", {}, {"2:18: " + kMissing}},
      {"DrawText(1, 2, 3, \"a\", 5);\n", {}, {"2:23: " + kSurplus}},
  });
}

// Drawn text and lyrics take the mask of MaskPattern; text lines keep the
// text window's own.
TEST_F(LyricsTest, MaskPatternGoesToDrawnTextOnly) {
  Compiled r = Compile("Mask(170);\nDrawText(1, 2, 3, \"a\");\nDrawLyrics(1, 2, 3, \"b\");\n$c\n");
  ExpectClean(r, "mask");
  EXPECT_EQ(OfKind(r.records, " DrawString "),
            (Lines{"0 +0 DrawString scr=0 mask=170 mode=3 color=3 bgcolor=0 p=(1,2) str=\"a\"",
                   "0 +0 DrawString scr=0 mask=170 mode=3 color=3 bgcolor=0 p=(1,2) str=\"b\"",
                   "0 +0 DrawString scr=65533 mask=255 mode=3 color=7 bgcolor=0 p=(0,0) str=\"c\""}));
}

// DrawText marks the drawn cells for repaint whatever the page.
TEST_F(LyricsTest, DrawTextRepaints) {
  Compiled r = Compile("DrawText(10, 20, 5, \"Hi\");\n");
  ExpectClean(r, "DrawText");
  EXPECT_EQ(r.records,
            (Lines{Drawn("0 +0", "(10,20)", 5, "Hi"),
                   "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(10,20)-(25,35) destp=(10,20)",
                   "0 +0 StoreVRAM scr=65535 p=(10,20) p2=(10,20) p3=(16,16)", "0 +0 End"}));
}

// DrawLyrics lays the text out like a text line from a pixel position, in
// the text mode; its first drawing takes the text screen for text lines.
TEST_F(LyricsTest, DrawLyrics) {
  Run({
      {"DrawLyrics(100, 200, 3, \"AB\");\n$X\n",
       {kAllocate, Drawn("0 +0", "(100,200)", 3, "AB"), Drawn("0 +0", "(0,0)", 7, "X", 65533)},
       {}},
      // The time goes on with the steps, and the statements after it
      // are stamped from there.
      {"TextMode(3);\nDrawLyrics(100, 200, 3, \"A_B\");\nDrawText(0, 0, 1, \"x\");\n",
       {kAllocate, Drawn("0 +0", "(100,200)", 3, "A"), Drawn("96 +96", "(108,200)", 3, "B"),
        Drawn("144 +48", "(0,0)", 1, "x")},
       {}},
      {"TextMode(2);\nDrawLyrics(0, 0, 3, \"AB|4|C\");\nDrawText(0, 0, 1, \"x\");\n",
       {kAllocate, Drawn("0 +0", "(0,0)", 3, "AB"), Drawn("48 +48", "(16,0)", 3, "C"),
        Drawn("48 +0", "(0,0)", 1, "x")},
       {}},
      // A lyric that does not fit above the bottom of the plane is dropped.
      {"DrawLyrics(0, 65530, 3, \"AB\");\n", {}, {}},
      {"DrawLyrics(1, 2, 3);\n", {}, {"2:18: " + kMissing}},
      {"DrawLyrics(1, 2, 3, \"a\", 4);\n", {}, {"2:25: " + kSurplus}},
  });
}

// A lyric's window is the whole 16-bit plane: a long text stays one
// chunk, drawn whole in one record.
TEST_F(LyricsTest, LongLyricIsOneChunk) {
  const std::string text(200, 'a');
  Run({
      {"DrawLyrics(0, 0, 3, \"" + text + "\");\n",
       {kAllocate, Drawn("0 +0", "(0,0)", 3, text)}, {}},
  });
}

// The lyric in each colour from tcolor to tc2, spread over `step` ticks.
TEST_F(LyricsTest, DrawLyricsRainbow) {
  Run({
      {"DrawLyricsRainbow(100, 200, 1, 4, 12, \"AB\");\nDrawText(0, 0, 9, \"x\");\n",
       {kAllocate, Drawn("0 +0", "(100,200)", 1, "AB"), Drawn("3 +3", "(100,200)", 2, "AB"),
        Drawn("6 +3", "(100,200)", 3, "AB"), Drawn("9 +3", "(100,200)", 4, "AB"),
        Drawn("9 +0", "(0,0)", 9, "x")},
       {}},
      {"DrawLyricsRainbow(0, 0, 6, 4, , \"A\");\n",
       {kAllocate, Drawn("0 +0", "(0,0)", 6, "A"), Drawn("4 +4", "(0,0)", 5, "A"),
        Drawn("8 +4", "(0,0)", 4, "A")},
       {}},
      {"DrawLyricsRainbow(0, 0, 6, , 10, \"A\");\n", {kAllocate, Drawn("0 +0", "(0,0)", 6, "A")}, {}},
      {"DrawLyricsRainbow(0, 0, 1, 2, 0, \"A\");\n",
       {}, {"2:30: 値がオーバーしています 値域 = 1.000000～"}},
      {"DrawLyricsRainbow(0, 0, 1, 2, 3);\n", {}, {"2:31: " + kMissing}},
      // A spread past the greatest tick of the file is refused before
      // anything is drawn.
      {"Wait(268435450);\nDrawLyricsRainbow(0, 0, 1, 4, 12, \"A\");\n",
       {}, {"3:30: 時間がオーバーしています 値域 = 0～268435455"}},
  });
}

// In mode 2 each drawing of the rainbow is shown at its own tick.
TEST_F(LyricsTest, RainbowInModeTwoRepaintsEachDrawing) {
  Compiled r = Compile("TextMode(2);\nDrawLyricsRainbow(8, 16, 1, 2, 12, \"A\");\n");
  ExpectClean(r, "rainbow");
  EXPECT_EQ(OfKind(r.records, "StoreVRAM"),
            (Lines{"0 +0 StoreVRAM scr=65535 p=(8,16) p2=(8,16) p3=(8,16)",
                   "6 +0 StoreVRAM scr=65535 p=(8,16) p2=(8,16) p3=(8,16)"}));
}

}  // namespace
}  // namespace plmtest
