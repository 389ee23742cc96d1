#include "bmptools/pixels.h"

#include <gtest/gtest.h>

#include <sstream>

#include "bmptools/testing/bmp_builder.h"

namespace bmptools {
namespace {

using testing::BmpLayout;
using Bytes = std::vector<std::uint8_t>;

IndexImage Decode(const BmpLayout& layout) {
  std::vector<std::uint8_t> bytes = testing::BuildBmp(layout);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  BitmapFile bmp(in);
  return DecodeIndices(bmp);
}

BmpLayout Picture(int bits, int width, int height, std::uint32_t compression,
                Bytes pixels) {
  BmpLayout layout;
  layout.bits = static_cast<std::uint16_t>(bits);
  layout.width = width;
  layout.height = height;
  layout.compression = compression;
  layout.palette = testing::DistinctPalette(1 << bits);
  layout.pixels = std::move(pixels);
  return layout;
}

TEST(DecodeIndicesTest, UnpacksStoredRowsAndSkipsPadding) {
  struct Case { const char* what; BmpLayout layout; Bytes indices; };
  const Case cases[] = {
      // Width 10 at 1 bit: two bytes of pixels; the unused bits and the
      // padding bytes are all ones and must not show.
      {"1 bit", Picture(1, 10, 1, kRgb, {0b10110011, 0b01111111, 0xFF, 0xFF}),
       {1, 0, 1, 1, 0, 0, 1, 1, 0, 1}},
      {"2 bits", Picture(2, 5, 1, kRgb, {0b00011011, 0b10111111, 0xFF, 0xFF}),
       {0, 1, 2, 3, 2}},
      {"4 bits", Picture(4, 3, 2, kRgb, {0x12, 0x3F, 0xFF, 0xFF, 0xAB, 0xCF, 0xFF, 0xFF}),
       {1, 2, 3, 10, 11, 12}},
      {"8 bits", Picture(8, 3, 1, kRgb, {7, 200, 255, 0xFF}), {7, 200, 255}},
  };
  for (const Case& c : cases) {
    IndexImage image = Decode(c.layout);
    EXPECT_EQ(image.indices, c.indices) << c.what;
    EXPECT_TRUE(image.complete) << c.what;
  }
}

TEST(DecodeIndicesTest, DecodesRle8) {
  // 5 x 3, rows in stored order.
  Bytes stream = {
      3, 9,              // run of three 9s
      0, 0,              // end of line: the rest of row 0 stays 0
      0, 3, 1, 2, 3, 0,  // three literal pixels, padded to an even count
      0, 2, 1, 1,        // move right 1 and on 1 row: row 2, column 4
      1, 8,              // one 8
      0, 1,              // end of picture
  };
  IndexImage image = Decode(Picture(8, 5, 3, kRle8, stream));
  EXPECT_EQ(image.indices, (Bytes{9, 9, 9, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 8}));
  EXPECT_TRUE(image.complete);

  Bytes clean = {2, 5, 0, 2, 1, 1, 0, 4, 1, 2, 3, 4, 0, 1};
  // Row 0: 5 5 then a move to column 3 of row 1, then 1 2 3 4 runs on
  // past the width of 5 at column 5: only 1 2 fit.
  IndexImage moved = Decode(Picture(8, 5, 2, kRle8, clean));
  EXPECT_EQ(moved.indices, (Bytes{5, 5, 0, 0, 0, 0, 0, 0, 1, 2}));
  EXPECT_FALSE(moved.complete);

  Bytes exact = {5, 1, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1};
  IndexImage whole = Decode(Picture(8, 5, 2, kRle8, exact));
  EXPECT_EQ(whole.indices, (Bytes{1, 1, 1, 1, 1, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(whole.complete);
}

TEST(DecodeIndicesTest, DecodesRle4) {
  Bytes stream = {
      5, 0x12,           // 1 2 1 2 1
      0, 0,              // end of line
      0, 3, 0x34, 0x50,  // literal 3 4 5 (two bytes, already even)
      0, 5, 0x67, 0x89, 0xA0, 0,  // literal 6 7 8 9 10, three bytes + pad
      0, 1,
  };
  IndexImage image = Decode(Picture(4, 8, 2, kRle4, stream));
  EXPECT_EQ(image.indices,
            (Bytes{1, 2, 1, 2, 1, 0, 0, 0, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(image.complete);
}

TEST(DecodeIndicesTest, DamagedRleStreamsAreMarkedIncomplete) {
  struct Case { const char* what; Bytes stream; };
  const Case cases[] = {
      {"ends after a run", {2, 1}},
      {"literal cut short", {0, 4, 1, 2}},
      {"delta cut short", {0, 2, 1}},
      {"odd byte", {4, 1, 0}},
      {"delta far away", {0, 2, 255, 255, 1, 1, 0, 1}},
      {"run far too long", {255, 1, 255, 1, 0, 1}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    IndexImage image = Decode(Picture(8, 4, 2, kRle8, c.stream));
    EXPECT_FALSE(image.complete) << c.what;
    EXPECT_EQ(image.indices.size(), 8u) << c.what;
  }
}

TEST(DecodeIndicesTest, TruncatedRowsAreMarkedIncomplete) {
  IndexImage image = Decode(Picture(8, 4, 2, kRgb, {1, 2, 3, 4, 5}));
  EXPECT_FALSE(image.complete);
  EXPECT_EQ(image.indices, (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST(DecodeIndicesTest, RefusesWhatHoldsNoIndices) {
  struct Case { int bits; std::uint32_t compression; const char* message; };
  const Case cases[] = {
      {4, kRle8, "Unsupported compression 1 at 4 bits per pixel."},
      {8, kRle4, "Unsupported compression 2 at 8 bits per pixel."},
      {8, kBitFields, "Unsupported compression 3 at 8 bits per pixel."},
      {8, 4, "Unsupported compression 4 at 8 bits per pixel."},
      {24, kRgb, "Not a palette picture: 24 bits per pixel."},
  };
  for (const Case& c : cases) {
    BmpLayout layout = Picture(8, 1, 1, c.compression, {0, 0, 0, 0});
    layout.bits = static_cast<std::uint16_t>(c.bits);
    try {
      Decode(layout);
      ADD_FAILURE() << c.message;
    } catch (const BitmapError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace bmptools
