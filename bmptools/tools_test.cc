/*
 * Tests the tool helpers on pictures built byte by byte with the BMP builder and parsed back
 * through BitmapFile, covering the name extension, number reading, index shifting and both palette
 * text forms.
 */
#include "bmptools/tools.h"

#include <gtest/gtest.h>

#include <sstream>

#include "bmptools/testing/bmp_builder.h"

namespace bmptools {
namespace {

using testing::BmpLayout;
using testing::Entry;
using testing::Sixteen;
using Bytes = std::vector<std::uint8_t>;

// Reads the built bytes from a string stream, so each test goes through the same parser that a
// file would.
BitmapFile Parse(const BmpLayout& layout) {
  std::vector<std::uint8_t> bytes = testing::BuildBmp(layout);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  return BitmapFile(in);
}

TEST(WithBmpExtensionTest, AddsBmpOnlyWhenTheLastPartHasNoDot) {
  struct Case { const char* name; const char* result; };
  // Only a dot after the last slash counts: "dir.v/pic" still gains ".bmp", "pic." keeps its
  // trailing dot, and an empty name becomes ".bmp" alone.
  const Case cases[] = {
      {"pic", "pic.bmp"},          {"./pic", "./pic.bmp"},
      {"dir.v/pic", "dir.v/pic.bmp"}, {"pic.BMP", "pic.BMP"},
      {"a.b/c.d", "a.b/c.d"},      {"pic.", "pic."},
      {"", ".bmp"},                {"dir/", "dir/.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithBmpExtension(c.name), c.result) << c.name;
}

TEST(ParseLongTest, ReadsLikeAtol) {
  struct Case { const char* text; long value; };
  // "0x10" gives 0 because base 10 stops at the 'x'.
  const Case cases[] = {{"16", 16}, {"-16", -16}, {"  +5x", 5}, {"abc", 0},
                        {"", 0},    {"256", 256}, {"0x10", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseLong(c.text), c.value) << c.text;
}

TEST(ParseLongTest, WholeNumbersAreTheTextsReadInFull) {
  struct Case { const char* text; bool whole; };
  // "-" fails because a lone sign has no digit. "16 " fails because the trailing blank leaves end
  // short of the terminator. The twenty-digit text fails by ERANGE.
  const Case cases[] = {{"16", true},    {"-16", true},   {"+5", true},   {"  7", true},
                        {"0", true},     {"5x", false},   {"abc", false}, {"", false},
                        {"-", false},    {"0x10", false}, {"16 ", false}, {"a.bmp", false},
                        {"99999999999999999999", false}};
  for (const Case& c : cases) EXPECT_EQ(IsWholeNumber(c.text), c.whole) << c.text;
}

TEST(ShiftIndicesTest, SixteenColoursBySixteen) {
  BitmapFile in = Parse(Sixteen());
  BitmapFile out = ShiftIndices(in, 16);
  EXPECT_EQ(out.biBitCount, 8);
  EXPECT_EQ(out.colors, 256);
  EXPECT_EQ(out.biClrUsed, 256u);
  EXPECT_EQ(out.biWidth, 3);
  EXPECT_EQ(out.biHeight, 2);
  for (int i = 0; i < 256; ++i) {
    Bytes expected = i >= 16 && i < 32 ? Entry(in, i - 16) : Bytes(4, 0);
    EXPECT_EQ(Entry(out, i), expected) << i;
  }
  // The stored rows {0, 1, 15} and {7, 8, 9} become {16, 17, 31} and {23, 24, 25}. The fourth byte
  // of each row is padding of the 4-byte stride and stays 0.
  EXPECT_EQ(out.image, (Bytes{16, 17, 31, 0, 23, 24, 25, 0}));
}

TEST(ShiftIndicesTest, ShiftWrapsModulo256) {
  struct Case { long shift; int from, to; };
  // Each case checks the shifted index and the palette entry that moved with it: 250 + 10 wraps to
  // 4, 513 reduces to 1 so 255 wraps to 0, and -16 becomes 240.
  const Case cases[] = {{250, 10, 4}, {-16, 0, 240}, {256, 10, 10}, {-1, 0, 255},
                        {0, 200, 200}, {513, 255, 0}};
  for (const Case& c : cases) {
    BmpLayout layout;
    layout.width = 1;
    layout.palette = testing::DistinctPalette(256);
    // One 8-bit pixel and three padding bytes make a row of stride 4.
    layout.pixels = {static_cast<std::uint8_t>(c.from), 0, 0, 0};
    BitmapFile in = Parse(layout);
    BitmapFile out = ShiftIndices(in, c.shift);
    EXPECT_EQ(out.image[0], c.to) << c.shift;
    EXPECT_EQ(Entry(out, c.to), Entry(in, c.from)) << c.shift;
  }
}

TEST(ShiftIndicesTest, ZeroShiftWidensOneBitPictures) {
  BmpLayout layout;
  layout.bits = 1;
  layout.width = 10;
  // A negative height stores the rows top down, and the output keeps that height.
  layout.height = -2;
  layout.palette = {0xFFFFFF, 0x0000FF};
  layout.pixels = testing::PackRows({{1, 0, 1, 1, 0, 0, 1, 1, 0, 1},
                                   {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}}, 1);
  BitmapFile out = ShiftIndices(Parse(layout), 0);
  EXPECT_EQ(out.biHeight, -2);
  // Ten 1-bit pixels widen to one byte each, padded to 12 bytes per row. Palette entries past the
  // two given stay black.
  EXPECT_EQ(out.image, (Bytes{1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(Entry(out, 0), (Bytes{255, 255, 255, 0}));
  EXPECT_EQ(Entry(out, 1), (Bytes{255, 0, 0, 0}));
  EXPECT_EQ(Entry(out, 2), Bytes(4, 0));
}

BitmapFile TwoColours() {
  BmpLayout layout;
  layout.bits = 1;
  layout.palette = {0x12AB34, 0xFFFFFF};
  layout.pixels = {0, 0, 0, 0};
  return Parse(layout);
}

TEST(PaletteTextTest, TableOfTwoColours) {
  EXPECT_EQ(PaletteTable(TwoColours()),
            "---:   +0       +1       +2       +3       +4       +5       +6"
            "       +7    \n"
            "  0:0x12AB34,0xFFFFFF\n");
}

TEST(PaletteTextTest, TableBreaksAfterEveryEighthColour) {
  BmpLayout layout = Sixteen();
  // Sixteen equal colours fill exactly two lines of eight, so every line ends in a newline with no
  // trailing comma.
  layout.palette.assign(16, 0x000001);
  std::string text = PaletteTable(Parse(layout));
  std::string row = "0x000001,0x000001,0x000001,0x000001,0x000001,0x000001,"
                    "0x000001,0x000001\n";
  EXPECT_EQ(text.substr(text.find('\n') + 1), "  0:" + row + "  8:" + row);
}

TEST(PaletteTextTest, ScriptOfSixteenColours) {
  BmpLayout layout = Sixteen();
  for (int i = 0; i < 16; ++i) layout.palette[i] = 0x010101u * i;
  EXPECT_EQ(PaletteScript(Parse(layout), 2),
            "@SetPalette(  2,  0, 0x000000,0x010101,0x020202,0x030303);\n"
            "@SetPalette(  2,  4, 0x040404,0x050505,0x060606,0x070707);\n"
            "@SetPalette(  2,  8, 0x080808,0x090909,0x0A0A0A,0x0B0B0B);\n"
            "@SetPalette(  2, 12, 0x0C0C0C,0x0D0D0D,0x0E0E0E,0x0F0F0F);\n");
}

TEST(PaletteTextTest, ScriptOfTwoColours) {
  EXPECT_EQ(PaletteScript(TwoColours(), 0),
            "@SetPalette(  0,  0, 0x12AB34,0xFFFFFF);\n");
}

}  // namespace
}  // namespace bmptools
