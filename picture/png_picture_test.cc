/*
 * Tests WritePng and PngName by writing pictures into a temporary folder and decoding them again
 * with a test decoder. Each test compares colour type, bit depth, palette, tRNS and pixels with
 * what was written. DeflateLevelOf walks the chunks of a written file to show which deflate
 * strategy the writer chose. A failed write must leave the folder empty.
 */
#include "picture/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "picture/testing/png_decoder.h"
#include "tests/cli_harness.h"

namespace picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "pics.v/title" shows that a dot in a folder name is not taken as an extension, and "a.b.c" shows
// that only the last extension is replaced.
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
  // Each size is the largest for its depth, and 17 is the first that needs 8 bits. The last index
  // is entries - 1, so HighestIndex never lengthens the table here.
  const Case cases[] = {{2, 1}, {4, 2}, {16, 4}, {17, 8}, {256, 8}};
  plmtest::TempDir dir;
  for (const Case& c : cases) {
    PngPicture pic;
    pic.width = 3;
    pic.height = 2;
    pic.palette.assign(c.entries, Rgb{1, 2, 3});
    pic.palette.back() = {9, 8, 7};
    const std::uint8_t last = static_cast<std::uint8_t>(c.entries - 1);
    // Indices 0, 1 and the last entry must survive packing at every depth; with 2 entries, 1 and
    // the last index are the same.
    pic.pixels = {0, last, 0, last, last, 1};
    WritePng(dir / "p.png", pic);
    testing::DecodedPng png = testing::DecodePng(dir / "p.png");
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
  // Index 5 and transparent index 9 both lie beyond the two entries, so needed = max(2, 5 + 1, 9 +
  // 1) = 10. Entries 2 to 9 are black, and tRNS holds nine 255s followed by a 0.
  pic.pixels = {1, 5};
  pic.transparent = 9;
  WritePng(dir / "p.png", pic);
  testing::DecodedPng png = testing::DecodePng(dir / "p.png");
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.palette.size(), 10u);
  EXPECT_EQ(png.palette[1], (Rgb{40, 50, 60}));
  EXPECT_EQ(png.palette[5], (Rgb{0, 0, 0}));
  EXPECT_EQ(png.pixels, (Bytes{1, 5}));
  EXPECT_EQ(png.trns, (Bytes{255, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
}

// The highest index is found wherever it lies: in the first or a later
// block of pixels compared together, or among the last few.
TEST(WritePngTest, PaletteCoversTheHighestIndexWhereverItLies) {
  plmtest::TempDir dir;
  // HighestIndex compares 64-byte blocks. 0 and 63 fall in the first block, 64 and 130 in later
  // ones, and 191 ends the third block. 199 lies in the 8-byte tail after 192, which the second
  // loop scans.
  for (std::size_t at : {0, 63, 64, 130, 191, 199}) {
    PngPicture pic;
    pic.width = 20;
    pic.height = 10;
    pic.palette = {{10, 20, 30}, {40, 50, 60}};
    pic.pixels.assign(200, 1);
    pic.pixels[at] = 77;
    WritePng(dir / "p.png", pic);
    testing::DecodedPng png = testing::DecodePng(dir / "p.png");
    ASSERT_EQ(png.error, "") << at;
    // Index 77 needs 77 + 1 = 78 entries, the two given plus 76 black ones.
    EXPECT_EQ(png.palette.size(), 78u) << at;
    EXPECT_EQ(png.pixels, pic.pixels) << at;
  }
}

TEST(WritePngTest, TruecolourRowsStayInOrder) {
  plmtest::TempDir dir;
  PngPicture pic;
  pic.indexed = false;
  pic.width = 2;
  pic.height = 2;
  // Two rows of two pixels, 3 bytes each: the first row is 1 to 6, the second 7 to 12.
  pic.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  WritePng(dir / "p.png", pic);
  testing::DecodedPng png = testing::DecodePng(dir / "p.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.colortype, 2);
  EXPECT_EQ(png.bitdepth, 8);
  EXPECT_EQ(png.pixels, pic.pixels);
}

// The compression level deflate records in the second byte of its stream
// (the first IDAT chunk's data): 0 for the fast kinds, run-length matching
// among them, 2 for the default.
int DeflateLevelOf(const Bytes& png) {
  // Starts after the 8-byte PNG signature. A chunk is a 4-byte big-endian length, a 4-byte type,
  // its data and a 4-byte CRC, hence the step of 12 + length.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | png[at + 1] << 16 |
                               png[at + 2] << 8 | png[at + 3];
    if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT") && length >= 2) {
      // Byte at + 8 is zlib's CMF; the top two bits of the FLG byte after it hold FLEVEL.
      return png[at + 9] >> 6;
    }
    at += 12 + length;
  }
  return -1;
}

// The largest pictures take their time in deflate: above 16 Mi pixels it
// matches runs only, several times faster, and the pixels come back the
// same; a show's pictures keep the default.
TEST(WritePngTest, HugePicturesAreDeflatedFast) {
  plmtest::TempDir dir;
  struct Case { std::uint32_t width, height; int level; };
  // 640 x 400 = 256000 pixels keeps the default. 4097 x 4096 = 16781312 is just above 1 << 24 =
  // 16777216, so Z_RLE is set.
  const Case cases[] = {{640, 400, 2}, {4097, 4096, 0}};
  for (const Case& c : cases) {
    PngPicture pic;
    pic.width = c.width;
    pic.height = c.height;
    pic.palette.assign(256, Rgb{1, 2, 3});
    pic.pixels.resize(std::size_t{c.width} * c.height);
    // Every seventh pixel gets i / 4096, so the data is neither uniform nor one long run.
    for (std::size_t i = 0; i < pic.pixels.size(); i += 7) {
      pic.pixels[i] = static_cast<std::uint8_t>(i / 4096);
    }
    WritePng(dir / "p.png", pic);
    const std::string written = dir.Read("p.png");
    EXPECT_EQ(DeflateLevelOf(Bytes(written.begin(), written.end())), c.level) << c.width;
    testing::DecodedPng png = testing::DecodePng(dir / "p.png");
    ASSERT_EQ(png.error, "") << c.width;
    EXPECT_EQ(png.pixels, pic.pixels) << c.width;
  }
}

TEST(WritePngTest, FailureLeavesNothingBehind) {
  plmtest::TempDir dir;
  PngPicture pic;
  pic.width = 1;
  pic.height = 1;
  pic.pixels = {0};
  // The missing folder fails when the file is opened; the empty picture fails in Plan before any
  // file is made. The empty listing shows that no temporary file is left behind either.
  EXPECT_THROW(WritePng(dir / "missing/p.png", pic), PictureError);
  PngPicture empty;
  EXPECT_THROW(WritePng(dir / "p.png", empty), PictureError);
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

}  // namespace
}  // namespace picture
