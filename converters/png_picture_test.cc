/*
 * Checks PngName's renaming, and checks WritePng by writing each picture into a temporary
 * directory and decoding it back with testing::ReadPng. The decoded colour type, bit depth,
 * palette, transparency and pixels are compared with what was written. The last case expects
 * ConvertError for a missing folder and for an empty picture, with nothing left in the directory.
 */
#include "converters/png_picture.h"

#include <gtest/gtest.h>

#include "bmptools/testing/bmp_builder.h"
#include "converters/testing/picture_files.h"
#include "tests/cli_harness.h"

namespace converters {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PngNameTest, ReplacesTheExtensionOfTheLastPart) {
  struct Case { const char* name; const char* png; };
  const Case cases[] = {
      {"title.bmp", "title.png"},     {"TITLE.GIF", "TITLE.png"},
      {"my pic.bmp", "my pic.png"},   {"pics.v/title.bmp", "pics.v/title.png"},
      {"pics.v/title", "pics.v/title.png"}, {"a.b.c", "a.b.png"},
      {"noext", "noext.png"},         {"pic.png", "pic.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(PngName(c.name), c.png) << c.name;
}

TEST(WritePngTest, IndexedDepthFollowsThePaletteSize) {
  struct Case { std::size_t entries; int depth; };
  // Each palette size is paired with the bit depth expected: the smallest of 1, 2, 4 or 8 bits
  // that holds every index, so 17 entries already need 8.
  const Case cases[] = {{2, 1}, {4, 2}, {16, 4}, {17, 8}, {256, 8}};
  plmtest::TempDir dir;
  for (const Case& c : cases) {
    PngPicture pic;
    pic.width = 3;
    pic.height = 2;
    pic.palette.assign(c.entries, Rgb{1, 2, 3});
    pic.palette.back() = {9, 8, 7};
    const std::uint8_t last = static_cast<std::uint8_t>(c.entries - 1);
    // The top index is put among the six pixels of the 3x2 picture so the highest palette entry is
    // used.
    pic.pixels = {0, last, 0, last, last, 1};
    WritePng(dir / "p.png", pic);
    testing::DecodedPng png = testing::ReadPng(dir / "p.png");
    ASSERT_EQ(png.error, "") << c.entries;
    EXPECT_EQ(png.colortype, 3) << c.entries;
    EXPECT_EQ(png.bitdepth, c.depth) << c.entries;
    EXPECT_EQ(png.palette, pic.palette) << c.entries;
    EXPECT_EQ(png.pixels, pic.pixels) << c.entries;
    EXPECT_TRUE(png.trns.empty());
  }
}

TEST(WritePngTest, PaletteGrowsToCoverEveryIndexAndTheTransparentOne) {
  plmtest::TempDir dir;
  PngPicture pic;
  pic.width = 2;
  pic.palette = {{10, 20, 30}, {40, 50, 60}};
  pic.height = 1;
  pic.pixels = {1, 5};
  pic.transparent = 9;
  WritePng(dir / "p.png", pic);
  testing::DecodedPng png = testing::ReadPng(dir / "p.png");
  ASSERT_EQ(png.error, "");
  // Pixel index 5 and transparent index 9 make ten entries; ones past the two given read back
  // black, and tRNS gives alpha 0 only to index 9.
  ASSERT_EQ(png.palette.size(), 10u);
  EXPECT_EQ(png.palette[1], (Rgb{40, 50, 60}));
  EXPECT_EQ(png.palette[5], (Rgb{0, 0, 0}));
  EXPECT_EQ(png.pixels, (Bytes{1, 5}));
  EXPECT_EQ(png.trns, (Bytes{255, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
}

TEST(WritePngTest, TruecolourRowsStayInOrder) {
  plmtest::TempDir dir;
  PngPicture pic;
  pic.indexed = false;
  pic.width = 2;
  pic.height = 2;
  // Two rows of two RGB pixels at three bytes each, top row first.
  pic.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  WritePng(dir / "p.png", pic);
  testing::DecodedPng png = testing::ReadPng(dir / "p.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.colortype, 2);
  EXPECT_EQ(png.bitdepth, 8);
  EXPECT_EQ(png.pixels, pic.pixels);
}

TEST(WritePngTest, FailureLeavesNothingBehind) {
  plmtest::TempDir dir;
  PngPicture pic;
  pic.width = 1;
  pic.height = 1;
  pic.pixels = {0};
  EXPECT_THROW(WritePng(dir / "missing/p.png", pic), ConvertError);
  PngPicture empty;
  // A default-constructed picture must be refused as well.
  EXPECT_THROW(WritePng(dir / "p.png", empty), ConvertError);
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

}  // namespace
}  // namespace converters
