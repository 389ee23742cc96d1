// The player model, case by case: a few records on tiny screens, written
// with the PLM writer, played, and the resulting indices compared row by
// row (one hex digit a pixel).
#include "tools/plmview/player.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "picture/png_picture.h"
#include "plmc/writer/pwrdout.h"
#include "tests/cli_harness.h"
#include "tools/plmview/playback.h"
#include "tools/plmview/testing/written.h"

namespace plm::view {
namespace {

using Emit = std::function<void(PBinaryOut&)>;

// Keeps every warning so that tests can compare the exact lines and how many there are.
class Warnings : public Log {
 public:
  void Warn(const std::string& message) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

// A tiny .hex font: 'A' (8 wide) and U+3042 (16 wide), two rows drawn.
constexpr char kHexFont[] =
    "0041:C0010000000000000000000000000000\n"
    "3042:8001018000000000000000000000000000000000000000000000000000000000\n";

// The members are built in declaration order, so log, dir, font and pictures already exist when
// player is built from them in the constructor.
struct Played {
  Warnings log;
  plmtest::TempDir dir;
  Font font;
  Pictures pictures{{dir.path()}, log};
  Player player;
  std::vector<uint8_t> bytes;

  explicit Played(const Emit& emit, bool with_font = true)
      : player(pictures, with_font ? &font : nullptr, log) {
    // The font file is written even when no font is loaded.
    dir.Write("font.hex", kHexFont);
    if (with_font) {
      EXPECT_TRUE(font.Load((dir / "font.hex").string()));
    }
    Run(emit);
  }
  // Each Run plays a fresh show on the same player, so screens, palettes and the view carry over
  // from earlier Runs.
  void Run(const Emit& emit) {
    bytes = Written(emit);
    Show show;
    std::string error;
    ASSERT_TRUE(LoadShow(bytes, false, show, error)) << error;
    Play(show, player, {});
  }
  // Only the low four bits of each index are shown, as one hex digit a pixel.
  std::vector<std::string> Rows(uint16_t n) const {
    std::vector<std::string> rows;
    const Screen* s = player.screen(n);
    if (!s) return {"no screen"};
    for (int y = 0; y < s->height; ++y) {
      std::string row;
      for (int x = 0; x < s->width; ++x) row += "0123456789ABCDEF"[s->At(x, y) & 15];
      rows.push_back(row);
    }
    return rows;
  }
};

using Screen_ = PBinaryOut::VScreenDescription;

// Screen `n` of w x h, filled with `fill`.
void Page(PBinaryOut& w, uint16_t n, uint16_t width, uint16_t height, int fill = 0,
          uint8_t transparent = 0) {
  w.AllocateScreen(Screen_(n, {width, height}, transparent));
  // Screens start as all 0, so a fill of 0 needs no box.
  if (fill) w.DrawBoxFill(n, 255, {0, 0, uint16_t(width - 1), uint16_t(height - 1)}, fill);
}

void Dot(PBinaryOut& w, uint16_t n, uint16_t x, uint16_t y, int color) {
  // A point is a line whose two ends are the same.
  w.DrawLine(n, 255, {x, y, x, y}, color);
}

// One byte is one pattern row, with bit 7 for the leftmost pixel.
const char kPatternChecker[] = {char(0x80), char(0x40)};  // 2 x 2: 10 / 01

struct Case {
  const char* name;
  Emit emit;
  uint16_t screen;
  std::vector<std::string> rows;
};

const Case kCases[] = {
    {"plane mask keeps the other bits",
     [](PBinaryOut& w) {
       Page(w, 1, 2, 1, 0);
       Page(w, 2, 2, 1, 15);
       // Screen 2 holds 15 and keeps its bits outside mask 6, taking 0 inside it: 15 & ~6 = 9. The
       // box after this touches only screen 1.
       w.Move(1, 2, 6, {0, 0, 1, 0}, {0, 0});
       w.DrawBoxFill(1, 0x0C, {0, 0, 1, 0}, 0xFF);
     },
     2, {"99"}},
    {"box through a plane mask",
     [](PBinaryOut& w) {
       Page(w, 1, 2, 1, 5);
       // 5 with bits 0x0A set gives 0xF, and the unmasked second pixel stays 5.
       w.DrawBoxFill(1, 0x0A, {0, 0, 0, 0}, 0xFF);
     },
     1, {"F5"}},
    {"transparent copy skips the source's transparent index",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 1, 3, 3);
       // Screen 1 reads 3132, with 3 as its transparent index, so only the 1 and the 2 reach the
       // fives.
       Dot(w, 1, 1, 0, 1);
       Dot(w, 1, 3, 0, 2);
       Page(w, 2, 4, 1, 5);
       w.MoveTransparent(1, 2, 255, {0, 0, 3, 0}, {0, 0});
     },
     2, {"5152"}},
    {"plain copy takes the transparent index too",
     [](PBinaryOut& w) {
       Page(w, 1, 2, 1, 3, 3);
       Page(w, 2, 2, 1, 5);
       w.Move(1, 2, 255, {0, 0, 1, 0}, {0, 0});
     },
     2, {"33"}},
    {"MoveMask copies where the pattern bit is set",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 2, 1);
       Page(w, 2, 4, 2);
       // The source is all 1, so the result is the 2 x 2 pattern itself, tiled.
       w.MoveMask(1, 2, 255, 0, {0, 0, 3, 1}, {0, 0}, {2, 2}, kPatternChecker);
     },
     2, {"1010", "0101"}},
    {"MoveMask pattern tiled from the destination's corner",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 2, 1);
       Page(w, 2, 5, 2);
       // Pixel (1,0) of the destination takes pattern bit (0,0), so the pattern starts at the
       // destination point, not at x 0.
       w.MoveMask(1, 2, 255, 0, {0, 0, 3, 1}, {1, 0}, {2, 2}, kPatternChecker);
     },
     2, {"01010", "00101"}},
    {"MoveMask with transparency",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 1, 1, 1);
       Dot(w, 1, 2, 0, 7);
       Page(w, 2, 4, 1);
       // The single set bit lets every pixel through, and transparency then drops the source's 1s,
       // leaving only the 7.
       w.MoveMask(1, 2, 255, 1, {0, 0, 3, 0}, {0, 0}, {1, 1}, "\x80");
     },
     2, {"0070"}},
    {"overlapping copy within one screen, rightwards",
     [](PBinaryOut& w) {
       Page(w, 1, 6, 1);
       for (uint16_t x = 0; x < 4; ++x) Dot(w, 1, x, 0, x + 1);
       // 1234 copied two to the right gives 121234, so the whole source is read before any of it
       // is overwritten.
       w.Move(1, 1, 255, {0, 0, 3, 0}, {2, 0});
     },
     1, {"121234"}},
    {"overlapping copy within one screen, upwards",
     [](PBinaryOut& w) {
       Page(w, 1, 1, 3);
       for (uint16_t y = 0; y < 3; ++y) Dot(w, 1, 0, y, y + 1);
       // Rows 2 and 3 move up by one, and the last row keeps its 3.
       w.Move(1, 1, 255, {0, 1, 0, 2}, {0, 0});
     },
     1, {"2", "3", "3"}},
    {"box clipped to the screen",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 3);
       // The far corner at 900 ends at the screen's edge.
       w.DrawBoxFill(1, 255, {2, 1, 900, 900}, 1);
     },
     1, {"0000", "0011", "0011"}},
    {"copy clipped at source and destination",
     [](PBinaryOut& w) {
       Page(w, 1, 2, 2, 1);
       Page(w, 2, 4, 3);
       // The source rectangle shrinks to the 2 x 2 source, and only (3,2) fits on the destination.
       // The second move puts (1,1) at (0,0).
       w.Move(1, 2, 255, {0, 0, 5, 5}, {3, 2});
       w.Move(1, 2, 255, {1, 1, 1, 1}, {0, 0});
     },
     2, {"1000", "0000", "0001"}},
    {"line clipped to the screen",
     [](PBinaryOut& w) {
       Page(w, 1, 3, 2);
       w.DrawLine(1, 255, {0, 1, 9, 1}, 4);
     },
     1, {"000", "444"}},
    {"inverted box rectangle",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 3);
       // The corners are taken in either order, covering x 0 to 2 and y 0 to 1.
       w.DrawBoxFill(1, 255, {2, 1, 0, 0}, 1);
     },
     1, {"1110", "1110", "0000"}},
    {"inverted copy rectangle",
     [](PBinaryOut& w) {
       Page(w, 1, 3, 1);
       Dot(w, 1, 0, 0, 1);
       Dot(w, 1, 1, 0, 2);
       Page(w, 2, 3, 1);
       // The swapped rectangle still covers x 0 to 1, which holds 12 and lands at x 1.
       w.Move(1, 2, 255, {1, 0, 0, 0}, {1, 0});
     },
     2, {"012"}},
    {"line, both ends included",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 3);
       // Both ends are plotted, and the middle row takes two pixels.
       w.DrawLine(1, 255, {0, 0, 3, 2}, 1);
     },
     1, {"1000", "0110", "0001"}},
    {"line drawn backwards",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 3);
       w.DrawLine(1, 255, {3, 2, 0, 0}, 1);
     },
     1, {"1000", "0110", "0001"}},
    {"box, both corners included",
     [](PBinaryOut& w) {
       Page(w, 1, 4, 4);
       w.DrawBoxFill(1, 255, {1, 1, 2, 2}, 1);
     },
     1, {"0000", "0110", "0110", "0000"}},
    {"text mode 3: glyph and background, ASCII",
     [](PBinaryOut& w) {
       Page(w, 1, 10, 2, 5);
       // The glyph row C0 puts colour 1 at x 1 and 2, and row 01 puts it at x 8. The rest of each
       // cell is background 2, and x 0 and 9 lie outside the cell.
       w.DrawString(1, 255, 3, 1, 2, {1, 0}, "A");
     },
     1, {"5112222225", "5222222215"}},
    {"text mode 2: background only, ASCII",
     [](PBinaryOut& w) {
       Page(w, 1, 8, 2, 5);
       // Mode 2 leaves the glyph's pixels at the fill 5.
       w.DrawString(1, 255, 2, 1, 2, {0, 0}, "A");
     },
     1, {"55222222", "22222225"}},
    {"text mode 1: glyph only, through a plane mask",
     [](PBinaryOut& w) {
       Page(w, 1, 8, 2, 4);
       // The plane mask 0x03 turns 4 into 7 where the glyph is set.
       w.DrawString(1, 0x03, 1, 0xFF, 2, {0, 0}, "A");
     },
     1, {"77444444", "44444447"}},
    {"text mode 3: double-byte character, two cells",
     [](PBinaryOut& w) {
       Page(w, 1, 16, 2);
       // The two bytes make one 16-wide cell drawn from the font's U+3042 rows, 8001 and 0180.
       w.DrawString(1, 255, 3, 1, 2, {0, 0}, "\x82\xA0");
     },
     1, {"1222222222222221", "2222222112222222"}},
    {"text mode 2: double-byte character",
     [](PBinaryOut& w) {
       Page(w, 1, 16, 2, 5);
       w.DrawString(1, 255, 2, 1, 2, {0, 0}, "\x82\xA0");
     },
     1, {"5222222222222225", "2222222552222222"}},
    {"text: a character the font lacks is a box",
     [](PBinaryOut& w) {
       Page(w, 1, 8, 3);
       // The font lacks B, so the outline of BoxBit is drawn in colour 1.
       w.DrawString(1, 255, 1, 1, 2, {0, 0}, "B");
     },
     1, {"00000000", "01111110", "01000010"}},
    {"record naming a screen not allocated is skipped",
     [](PBinaryOut& w) {
       Page(w, 1, 2, 1, 3);
       // Neither the move with source 9 nor the box on screen 9 draws anything. Freeing screen 1
       // then leaves no screen to show.
       w.Move(9, 1, 255, {0, 0, 1, 0}, {0, 0});
       w.DrawBoxFill(9, 255, {0, 0, 1, 0}, 1);
       w.FreeScreen(1);
     },
     1, {"no screen"}},
};

TEST(PlayerTest, IndicesAfterRecords) {
  for (const Case& c : kCases) {
    Played p(c.emit);
    EXPECT_EQ(p.Rows(c.screen), c.rows) << c.name;
  }
}

TEST(PlayerTest, SkippedRecordsAreCounted) {
  Played p([](PBinaryOut& w) {
    Page(w, 1, 2, 1);
    w.Move(9, 1, 255, {0, 0, 1, 0}, {0, 0});   // source missing
    w.Move(1, 9, 255, {0, 0, 1, 0}, {0, 0});   // destination missing
    w.SetPalette(4, nullptr, 0);               // palette missing
    w.StorePalette(4);
    // -1 names the display screen, which nothing here has allocated.
    w.StoreVRAM(-1, {0, 0}, {0, 0}, {1, 1});   // display screen missing
    w.FreeScreen(1);
    w.FreeScreen(1);                           // freed already
    w.DrawLine(1, 255, {0, 0, 0, 0}, 1);
  });
  // Seven skips: the two moves, SetPalette and StorePalette on palette 4, the present, the second
  // free and the line on the freed screen.
  EXPECT_EQ(p.player.skipped(), 7);
}

TEST(PlayerTest, TextWithoutAFontIsABoxPerCellWithOneWarning) {
  Played p(
      [](PBinaryOut& w) {
        Page(w, 1, 24, 3);
        // The three bytes make an 8-wide and a 16-wide cell, boxed at x 1 to 6 and x 9 to 22. The
        // second DrawString gives no second warning.
        w.DrawString(1, 255, 1, 1, 2, {0, 0}, "A\x82\xA0");
        w.DrawString(1, 255, 1, 1, 2, {0, 0}, "A");
      },
      false);
  EXPECT_EQ(p.Rows(1), (std::vector<std::string>{"000000000000000000000000",
                                                 "011111100111111111111110",
                                                 "010000100100000000000010"}));
  EXPECT_EQ(p.log.lines, std::vector<std::string>{
                             "no Unifont .hex file found: text is drawn as a box per cell"});
}

const PBinaryOut::Palette kRed[] = {{0, 255, 0, 0}};
const PBinaryOut::Palette kBlue[] = {{0, 0, 0, 255}};

TEST(PlayerTest, MergeWeightsTruncate) {
  static const PBinaryOut::Palette a[] = {{0, 200, 100, 7}, {1, 255, 255, 255}};
  static const PBinaryOut::Palette b[] = {{0, 100, 51, 255}, {1, 255, 255, 255}};
  Played p([](PBinaryOut& w) {
    w.AllocatePalette(1);
    w.AllocatePalette(2);
    w.AllocatePalette(3);
    w.SetPalette(1, a, 2);
    w.SetPalette(2, b, 2);
    w.MergePalette(1, 2, 3, 0, 8, 0, 0, 8, 0, 30, 70);
    // Palette 4 is missing, so this merge is skipped and changes nothing.
    w.MergePalette(1, 2, 4, 0, 8, 0, 0, 8, 0, 30, 70);  // palette 4 missing
  });
  const Colors* out = p.player.palette(3);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((*out)[0], (Rgb{130, 65, 180}));  // 6570 / 100 and 18060 / 100, truncated
  EXPECT_EQ((*out)[1], (Rgb{255, 255, 255}));
  // Entry 2 is black in both palettes, so it mixes to black.
  EXPECT_EQ((*out)[2], (Rgb{0, 0, 0}));
  EXPECT_EQ(p.player.skipped(), 1);
}

TEST(PlayerTest, StorePaletteFollowsLaterChangesUntilTheNextStore) {
  Played p([](PBinaryOut& w) {
    w.AllocatePalette(1);
    w.AllocatePalette(2);
    w.StorePalette(1);
    w.SetPalette(1, kRed, 1);
  });
  EXPECT_EQ(p.player.colors()[0], (Rgb{255, 0, 0}));
  // Run keeps the same player, so the version can be compared across Runs.
  uint64_t version = p.player.display_version();
  p.Run([](PBinaryOut& w) {
    w.StorePalette(2);
    // Palette 1 turns blue here but is no longer shown, so the view keeps black until the copy
    // below.
    w.SetPalette(1, kBlue, 1);  // no longer shown
  });
  EXPECT_EQ(p.player.colors()[0], (Rgb{0, 0, 0}));
  p.Run([](PBinaryOut& w) { w.CopyPalette(1, 2); });  // the shown one changes: at once
  EXPECT_EQ(p.player.colors()[0], (Rgb{0, 0, 255}));
  EXPECT_GT(p.player.display_version(), version);
}

TEST(PlayerTest, DrawingOnTheDisplayShowsOnlyAtThePresent) {
  Played p([](PBinaryOut& w) {
    Page(w, 65535, 2, 1);
    // Allocating display screen 65535 before any present sized the view to 2 x 1 zeros, and the
    // move from screen 0 does not change that.
    Page(w, 0, 2, 1, 3);
    w.Move(0, -1, 255, {0, 0, 1, 0}, {0, 0});
  });
  EXPECT_EQ(p.player.presented().pixels, (std::vector<uint8_t>{0, 0}));
  p.Run([](PBinaryOut& w) { w.StoreVRAM(-1, {0, 0}, {0, 0}, {2, 1}); });
  EXPECT_EQ(p.player.presented().pixels, (std::vector<uint8_t>{3, 3}));
  p.Run([](PBinaryOut& w) { w.DrawBoxFill(-1, 255, {0, 0, 0, 0}, 7); });
  EXPECT_EQ(p.player.presented().pixels, (std::vector<uint8_t>{3, 3}));
}

TEST(PlayerTest, PictureLoadTakesSizeIndicesAndPalette) {
  plmtest::TempDir dir;
  picture::PngPicture pic;
  pic.width = 3;
  pic.height = 1;
  pic.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  pic.transparent = 2;
  pic.pixels = {2, 0, 1};
  picture::WritePng((dir / "pic.png").string(), pic);
  Warnings log;
  Pictures pictures({dir.path()}, log);
  Player player(pictures, nullptr, log);
  Show show;
  std::string error;
  std::vector<uint8_t> bytes = Written([](PBinaryOut& w) {
    w.AllocatePalette(1);
    w.SetPalette(1, kRed, 1);
    // With a count of 0, nothing is set.
    w.SetPalette(1, kBlue + 0, 0);
    static const PBinaryOut::Palette keep[] = {{3, 1, 2, 3}};
    w.SetPalette(1, keep, 1);
    w.AllocateScreenWithLoad(4, 1, "pic.png");
    w.AllocateScreenWithLoad(5, 2, "pic.png");       // palette 2 allocated by the load
    // 65535 names no palette, and no palette 65535 comes into being.
    w.AllocateScreenWithLoad(6, 65535, "pic.png");   // no palette touched
  });
  ASSERT_TRUE(LoadShow(bytes, false, show, error)) << error;
  Play(show, player, {});
  const Screen* s = player.screen(4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 3);
  EXPECT_EQ(s->height, 1);
  EXPECT_EQ(s->transparent, 2);
  EXPECT_EQ(s->pixels, (std::vector<uint8_t>{2, 0, 1}));
  EXPECT_EQ((*player.palette(1))[0], (Rgb{10, 20, 30}));
  EXPECT_EQ((*player.palette(1))[2], (Rgb{70, 80, 90}));
  EXPECT_EQ((*player.palette(1))[3], (Rgb{1, 2, 3}));  // beyond the picture's entries
  ASSERT_NE(player.palette(2), nullptr);
  EXPECT_EQ((*player.palette(2))[1], (Rgb{40, 50, 60}));
  EXPECT_EQ(player.palette(65535), nullptr);
  EXPECT_TRUE(log.lines.empty());
}

TEST(PlayerTest, MissingPictureIsAPlaceholderWithOneWarning) {
  Played p([](PBinaryOut& w) {
    static const PBinaryOut::Palette colors[] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 7, 8, 9}};
    w.AllocatePalette(1);
    w.SetPalette(1, colors, 3);
    // The first load looks for the picture, warns and keeps a placeholder, and the second load
    // only reuses it.
    w.AllocateScreenWithLoad(1, 1, "gone.png");
    w.AllocateScreenWithLoad(2, 1, "gone.png");
  });
  EXPECT_EQ(p.log.lines, std::vector<std::string>{
                             "picture 'gone.png': not found; a placeholder is drawn"});
  // The player's screen size, so that a rectangle copied from anywhere in
  // the picture shows it is missing: 16-pixel squares of indices 0 and 1.
  const Screen* s = p.player.screen(2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 640);
  EXPECT_EQ(s->height, 480);
  struct Point { int x, y; uint8_t index; };
  // The index is the parity of x / 16 + y / 16. At (639,479) that is 39 + 29 = 68, even, so 0; at
  // (31,47) it is 1 + 2 = 3, odd, so 1.
  const Point points[] = {
      {0, 0, 0},    {15, 15, 0},   {16, 0, 1},    {0, 16, 1},    {16, 16, 0},
      {31, 47, 1},  {320, 240, 1}, {639, 0, 1},   {0, 479, 1},   {639, 479, 0},
  };
  for (const Point& pt : points)
    EXPECT_EQ(s->At(pt.x, pt.y), pt.index) << "(" << pt.x << ", " << pt.y << ")";
  // The load names palette 1: its entries 0 and 1 become black and
  // magenta, the others keep their colours.
  const Colors& colors = *p.player.palette(1);
  EXPECT_EQ(colors[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(colors[1], (Rgb{255, 0, 255}));
  EXPECT_EQ(colors[2], (Rgb{7, 8, 9}));
}

TEST(PlayerTest, TruecolourPictureTakesTheNearestColoursWithOneWarning) {
  plmtest::TempDir dir;
  picture::PngPicture pic;
  pic.width = 3;
  pic.height = 1;
  pic.indexed = false;
  // The pixels are (250,10,0), (0,0,200) and black. The blue lies 55 * 55 = 3025 from entry 2 and
  // 40000 from black, so the pixels map to 1, 2 and 0.
  pic.pixels = {250, 10, 0, 0, 0, 200, 0, 0, 0};
  picture::WritePng((dir / "rgb.png").string(), pic);
  Warnings log;
  Pictures pictures({dir.path()}, log);
  Player player(pictures, nullptr, log);
  static const PBinaryOut::Palette colors[] = {{0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 0, 255}};
  Show show;
  std::string error;
  std::vector<uint8_t> bytes = Written([](PBinaryOut& w) {
    w.AllocatePalette(1);
    w.SetPalette(1, colors, 3);
    w.AllocateScreenWithLoad(1, 1, "rgb.png");
    w.AllocateScreenWithLoad(2, 1, "rgb.png");
  });
  ASSERT_TRUE(LoadShow(bytes, false, show, error)) << error;
  Play(show, player, {});
  EXPECT_EQ(player.screen(2)->pixels, (std::vector<uint8_t>{1, 2, 0}));
  // Two loads of one truecolour picture give a single warning.
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(PlayerTest, HugeScreensAreRefused) {
  Played p([](PBinaryOut& w) {
    // 16385 is over the side limit, but 16384 is allowed, since only a larger side is refused.
    w.AllocateScreen(Screen_(1, {16385, 2}, 0));
    w.AllocateScreen(Screen_(2, {16384, 1}, 0));
  });
  EXPECT_EQ(p.player.screen(1), nullptr);
  EXPECT_NE(p.player.screen(2), nullptr);
  EXPECT_EQ(p.log.lines, std::vector<std::string>{
                             "screen 1 of 16385x2 refused: larger than 16384 x 16384"});
}

TEST(PlayerTest, ScreensTogetherStayWithinAGibibyte) {
  Played p([](PBinaryOut& w) {
    for (uint16_t n = 1; n <= 5; ++n) w.AllocateScreen(Screen_(n, {16384, 16384}, 0));
    w.FreeScreen(1);
    w.AllocateScreen(Screen_(6, {16384, 16384}, 0));
    // Freeing screen 1 made room for screen 6, and screen 2 replaced by one as large stays at 1
    // GiB, so only screen 5 is refused.
    w.AllocateScreen(Screen_(2, {16384, 16384}, 0));  // in place of one as large
  });
  for (uint16_t n : {2, 3, 4, 6}) EXPECT_NE(p.player.screen(n), nullptr) << n;
  EXPECT_EQ(p.player.screen(5), nullptr);
  EXPECT_EQ(p.log.lines,
            std::vector<std::string>{
                "screen 5 of 16384x16384 refused: the screens would take more than 1 GiB"});
}

}  // namespace
}  // namespace plm::view
