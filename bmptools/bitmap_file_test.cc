/*
 * Tests of BitmapFile check its reading, writing and refusals against files that BuildBmp puts
 * together byte by byte from a BmpLayout. Parse feeds such bytes through an in-memory stream, so
 * pixels are always read, and Bytes captures what Write produces, so that Le32 can check header
 * fields at their file offsets. Expected sizes follow from 54 header bytes, 4 bytes per palette
 * entry and rows padded to whole 32-bit words. The last test sends hundreds of damaged and cut
 * copies of one good file through reading and decoding.
 */
#include "bmptools/bitmap_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "bmptools/pixels.h"
#include "bmptools/testing/bmp_builder.h"
#include "bmptools/tools.h"
#include "tests/cli_harness.h"

namespace bmptools {
namespace {

using testing::BmpLayout;
using testing::BuildBmp;

// Each char goes through uint8_t first so that bytes of 0x80 and above are not sign-extended. The
// top byte is widened to 32 bits before its shift of 24, because the shifted value would not fit a
// signed int.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8 |
         std::uint8_t(b[at + 2]) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// With the default of reading pixels, each Parse call runs the whole of Read, ReadImage included.
BitmapFile Parse(const std::vector<std::uint8_t>& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  return BitmapFile(in);
}

// A failed write counts as a test failure here, yet whatever bytes were written are still
// returned.
std::string Bytes(BitmapFile& bmp) {
  std::ostringstream out;
  EXPECT_TRUE(bmp.Write(out));
  return out.str();
}

TEST(BitmapFileTest, RowStrideRoundsBitsUpToWholeWords) {
  struct Case { int bits, width, stride; };
  // Traced: 1 bit at width 33 is (33 + 31) / 32 = 2 words, 8 bytes; 24 bits at width 5 is (120 +
  // 31) / 32 = 4 words, 16 bytes.
  const Case cases[] = {{8, 3, 4},  {1, 33, 8}, {4, 9, 8},  {2, 17, 8},
                        {1, 32, 4}, {24, 1, 4}, {24, 5, 16}, {32, 3, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(BitmapFile::StrideOf(c.width, c.bits), c.stride)
        << c.bits << " bits, width " << c.width;
  }
}

TEST(BitmapFileTest, BlankPictureWritesHeadersPaletteAndZeroRows) {
  // Eight bits give 256 entries and 1024 palette bytes; a row of 3 pixels pads to 4 bytes, and two
  // rows make 8, so the file is 54 + 1024 + 8 bytes.
  BitmapFile bmp(3, 2, 8);
  std::string b = Bytes(bmp);
  ASSERT_EQ(b.size(), 54u + 1024 + 8);
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(Le32(b, 2), 54u + 1024 + 8);  // bfSize
  EXPECT_EQ(Le32(b, 10), 54u + 1024);     // bfOffBits
  EXPECT_EQ(Le32(b, 14), 40u);            // biSize
  EXPECT_EQ(Le32(b, 18), 3u);             // biWidth
  EXPECT_EQ(Le32(b, 22), 2u);             // biHeight
  // Reading 32 bits at offset 26 takes biPlanes and biBitCount together, with the planes in the
  // low half.
  EXPECT_EQ(Le32(b, 26), 1u | 8u << 16);  // biPlanes, biBitCount
  EXPECT_EQ(Le32(b, 30), 0u);             // biCompression
  EXPECT_EQ(Le32(b, 46), 256u);           // biClrUsed
  EXPECT_EQ(b.substr(54), std::string(1024 + 8, '\0'));
}

TEST(BitmapFileTest, ReadsHeadersPaletteAndRows) {
  BmpLayout layout;
  layout.bits = 4;
  layout.width = 3;
  layout.height = 2;
  layout.palette = testing::DistinctPalette(16);
  // Width 3 at 4 bits needs 12 bits, padded to a 4-byte row; two rows give the imagesize of 8.
  layout.pixels = {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0};
  BitmapFile bmp = Parse(BuildBmp(layout));
  EXPECT_EQ(bmp.biWidth, 3);
  EXPECT_EQ(bmp.biHeight, 2);
  EXPECT_EQ(bmp.colors, 16);
  EXPECT_EQ(bmp.imagesize, 8);
  EXPECT_TRUE(bmp.imagecomplete);
  // Entry 5: red 5, green 250, blue 35, stored blue first.
  EXPECT_EQ(bmp.palette[5 * 4 + 0], 35);
  EXPECT_EQ(bmp.palette[5 * 4 + 1], 250);
  EXPECT_EQ(bmp.palette[5 * 4 + 2], 5);
  EXPECT_EQ(bmp.image, layout.pixels);
}

TEST(BitmapFileTest, ShortColourTableLeavesTheOtherEntriesBlack) {
  BmpLayout layout;
  layout.bits = 4;
  layout.width = 8;
  // Only the two entries that biClrUsed names are read, so the bytes that follow them in the file
  // are never taken for palette entries.
  layout.clrused = 2;
  layout.palette = {0x112233, 0x445566};
  layout.pixels = {0x01, 0x10, 0x01, 0x10};
  BitmapFile bmp = Parse(BuildBmp(layout));
  ASSERT_EQ(bmp.colors, 16);
  // Entry 1 starts at byte 4, and byte 2 of an entry is red, the high byte of 0x445566.
  EXPECT_EQ(bmp.palette[4 * 1 + 2], 0x44);
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.palette.begin() + 8, bmp.palette.end()),
            std::vector<std::uint8_t>(14 * 4, 0));
  EXPECT_EQ(bmp.image, layout.pixels);
}

TEST(BitmapFileTest, PaletteFollowsALongInfoHeader) {
  for (std::uint32_t infosize : {40u, 108u, 124u}) {
    BmpLayout layout;
    layout.bits = 1;
    layout.width = 1;
    // The palette is read at 14 plus biSize, so it is found after each of these header lengths.
    layout.infosize = infosize;
    layout.palette = {0xA0B0C0, 0x010203};
    layout.pixels = {0x80, 0, 0, 0};
    BitmapFile bmp = Parse(BuildBmp(layout));
    EXPECT_EQ(bmp.biSize, infosize);
    EXPECT_EQ(bmp.palette, (std::vector<std::uint8_t>{0xC0, 0xB0, 0xA0, 0, 3, 2, 1, 0}))
        << infosize;
    EXPECT_EQ(bmp.image, layout.pixels);
  }
}

TEST(BitmapFileTest, WritingAlwaysDescribesAFortyByteInfoHeader) {
  BmpLayout layout;
  layout.bits = 1;
  layout.infosize = 124;
  layout.palette = {0xFFFFFF, 0};
  layout.pixels = {0, 0, 0, 0};
  BitmapFile bmp = Parse(BuildBmp(layout));
  // Write resets biSize to 40 and places the palette right after 54 bytes, so the rest of the
  // 124-byte header is dropped; reading that output back must still find the same palette.
  std::string written = Bytes(bmp);
  BitmapFile again = Parse(std::vector<std::uint8_t>(written.begin(), written.end()));
  EXPECT_EQ(again.biSize, 40u);
  EXPECT_EQ(again.palette, bmp.palette);
}

TEST(BitmapFileTest, TopDownRowsKeepTheirSign) {
  BmpLayout layout;
  layout.width = 2;
  layout.height = -3;
  layout.palette = testing::DistinctPalette(256);
  layout.pixels = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
  BitmapFile bmp = Parse(BuildBmp(layout));
  EXPECT_EQ(bmp.Rows(), 3);
  EXPECT_TRUE(bmp.TopDown());
  EXPECT_EQ(bmp.image, layout.pixels);
  std::string b = Bytes(bmp);
  // The sign of the height survives writing.
  EXPECT_EQ(static_cast<std::int32_t>(Le32(b, 22)), -3);

  BitmapFile blank(2, -3, 8);
  // Rows() drops the sign: 3 rows of a 4-byte stride.
  EXPECT_EQ(blank.imagesize, 12);
}

TEST(BitmapFileTest, MissingPixelBytesStayZero) {
  BmpLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.palette = testing::DistinctPalette(256);
  layout.pixels = {9, 9, 9, 9, 7};
  // Four pixels at 8 bits make a 4-byte row and 8 bytes in all. The file stops after 5, so the
  // last 3 stay as Allocate zeroed them.
  BitmapFile truncated = Parse(BuildBmp(layout));
  EXPECT_FALSE(truncated.imagecomplete);
  EXPECT_EQ(truncated.image, (std::vector<std::uint8_t>{9, 9, 9, 9, 7, 0, 0, 0}));

  layout.offbits = 0x7FFFFFF0;  // far past the end of the file
  BitmapFile beyond = Parse(BuildBmp(layout));
  // ReadAt gets no bytes at that offset, so all 8 bytes count as missing and stay 0.
  EXPECT_FALSE(beyond.imagecomplete);
  EXPECT_EQ(beyond.image, std::vector<std::uint8_t>(8, 0));
}

TEST(BitmapFileTest, PaletteAloneLeavesThePixelsUnread) {
  // A header that claims 256 MiB of pixels the file does not hold: read
  // for its palette only, nothing of that size is allocated.
  BmpLayout layout;
  // At 8 bits this is 16384 rows of 16384 bytes, exactly kMaxImageBytes. CheckHeaders refuses only
  // rows above kMaxImageBytes / Stride(), so this size is accepted.
  layout.width = 16384;
  layout.height = 16384;
  layout.palette = testing::DistinctPalette(256);
  std::vector<std::uint8_t> bytes = BuildBmp(layout);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  BitmapFile bmp(in, false);
  EXPECT_EQ(bmp.palette, std::vector<std::uint8_t>(bytes.begin() + 54, bytes.begin() + 54 + 1024));
  EXPECT_TRUE(bmp.palettecomplete);
  EXPECT_TRUE(bmp.image.empty());
  // imagesize still gives stride times rows, although nothing was allocated for it.
  EXPECT_EQ(bmp.imagesize, 16384 * 16384);

  // A file that ends inside its colour table.
  layout.width = 4;
  layout.height = 2;
  bytes = BuildBmp(layout);
  // The file keeps 100 of the 1024 palette bytes. Allocate zeroed the table, so byte 100 onward
  // reads 0 and palettecomplete is false.
  bytes.resize(54 + 100);
  BitmapFile cut = Parse(bytes);
  EXPECT_FALSE(cut.palettecomplete);
  EXPECT_EQ(cut.palette[99], bytes[54 + 99]);
  EXPECT_EQ(cut.palette[100], 0);
}

TEST(BitmapFileTest, CompressedStreamIsHeldAsStored) {
  BmpLayout layout;
  layout.width = 4;
  layout.height = 1;
  layout.compression = kRle8;
  layout.palette = testing::DistinctPalette(256);
  layout.pixels = {4, 7, 0, 1, 0xEE, 0xEE};
  // With biSizeImage 0 the stream runs to the end of the file, and imagesize becomes the 6 bytes
  // read rather than stride times rows.
  BitmapFile whole = Parse(BuildBmp(layout));
  EXPECT_EQ(whole.image, layout.pixels);
  EXPECT_EQ(whole.imagesize, 6);

  layout.sizeimage = 4;
  // A biSizeImage of 4 stops reading after 4 bytes, and since that many were there the stream
  // counts as complete.
  BitmapFile limited = Parse(BuildBmp(layout));
  EXPECT_EQ(limited.image, (std::vector<std::uint8_t>{4, 7, 0, 1}));
  EXPECT_TRUE(limited.imagecomplete);

  layout.sizeimage = 1000000000;  // claims far more than the file holds
  // The limit is clamped to kMaxImageBytes and filled in 64 KiB chunks, so only the 6 bytes
  // present are held; 6 differs from the claimed size, so imagecomplete is false.
  BitmapFile claimed = Parse(BuildBmp(layout));
  EXPECT_EQ(claimed.image, layout.pixels);
  EXPECT_FALSE(claimed.imagecomplete);
}

TEST(BitmapFileTest, BitFieldMasksFollowTheFirstFortyBytes) {
  BmpLayout layout;
  layout.bits = 32;
  layout.compression = kBitFields;
  // Read little-endian, these 12 bytes give red 0xFF0000, green 0xFF00 and blue 0xFF.
  layout.beforepalette = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  layout.pixels = {1, 2, 3, 4};
  BitmapFile bmp = Parse(BuildBmp(layout));
  EXPECT_EQ(bmp.masks, (std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF}));
  // Pictures deeper than 8 bits have no colour table.
  EXPECT_EQ(bmp.colors, 0);
  EXPECT_EQ(bmp.image, layout.pixels);
}

// One input that reading must refuse, and the exact message its BitmapError must carry.
struct Refusal {
  const char* what;
  BmpLayout layout;
  std::size_t keep;  // bytes of the built file kept; 0 keeps all
  const char* message;
};

// A default 8-bit layout with a full 256-entry palette and 4 pixel bytes, changed by `edit` before
// it is returned.
BmpLayout With(void (*edit)(BmpLayout&)) {
  BmpLayout layout;
  layout.palette = testing::DistinctPalette(256);
  layout.pixels = {0, 0, 0, 0};
  edit(layout);
  return layout;
}

TEST(BitmapFileTest, RefusesWhatItCannotHold) {
  // The size cases trace CheckHeaders: 30000 square at 8 bits is 30000 rows of 30000 bytes, above
  // 2^28, and a width of 0x7FFFFFFF makes the stride alone exceed kMaxImageBytes. INT32_MIN rows
  // are counted in 64 bits as 2^31, so negating them cannot overflow. The 53-byte case is one
  // short of the 54 header bytes.
  const Refusal cases[] = {
      {"one byte", With([](BmpLayout&) {}), 1, "Not a BMP file: shorter than its headers."},
      {"one byte short", With([](BmpLayout&) {}), 53,
       "Not a BMP file: shorter than its headers."},
      {"signature", With([](BmpLayout& s) { s.signature = "PK"; }), 0,
       "Not a BMP file: no \"BM\" signature."},
      {"core header", With([](BmpLayout& s) { s.infosize = 12; }), 0,
       "Unsupported BMP info header of 12 bytes."},
      {"bit count 3", With([](BmpLayout& s) { s.bits = 3; }), 0, "Unsupported bit count: 3."},
      {"bit count 0", With([](BmpLayout& s) { s.bits = 0; }), 0, "Unsupported bit count: 0."},
      {"bit count 64", With([](BmpLayout& s) { s.bits = 64; }), 0,
       "Unsupported bit count: 64."},
      {"width 0", With([](BmpLayout& s) { s.width = 0; }), 0, "Invalid width: 0."},
      {"negative width", With([](BmpLayout& s) { s.width = -5; }), 0, "Invalid width: -5."},
      {"height 0", With([](BmpLayout& s) { s.height = 0; }), 0, "Invalid height: 0."},
      {"over 1 GiB", With([](BmpLayout& s) { s.width = 32768; s.height = 32769; }), 0,
       "Picture too large: 32768x32769 pixels."},
      {"over 256 MiB", With([](BmpLayout& s) { s.width = 16384; s.height = 16385; }), 0,
       "Picture too large: 16384x16385 pixels."},
      {"30000 square", With([](BmpLayout& s) { s.width = 30000; s.height = 30000; }), 0,
       "Picture too large: 30000x30000 pixels."},
      {"huge top-down", With([](BmpLayout& s) { s.width = 0x7FFFFFFF; s.height = INT32_MIN; s.bits = 32; }),
       0, "Picture too large: 2147483647x-2147483648 pixels."},
      {"huge width", With([](BmpLayout& s) { s.width = 0x7FFFFFFF; }), 0,
       "Picture too large: 2147483647x1 pixels."},
  };
  for (const Refusal& c : cases) {
    std::vector<std::uint8_t> bytes = BuildBmp(c.layout);
    if (c.keep != 0) bytes.resize(c.keep);
    // Parse must throw; reaching the next line means the input was accepted.
    try {
      Parse(bytes);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const BitmapError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
}

TEST(BitmapFileTest, BlankPictureRefusesTheSameSizes) {
  EXPECT_THROW(BitmapFile(0, 1, 8), BitmapError);
  EXPECT_THROW(BitmapFile(1, 0, 8), BitmapError);
  EXPECT_THROW(BitmapFile(1, 1, 7), BitmapError);
  // 65536 by 65536 at 8 bits is 2^32 bytes, far above kMaxImageBytes, which is the check that
  // reading applies too.
  EXPECT_THROW(BitmapFile(65536, 65536, 8), BitmapError);
}

TEST(BitmapFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  plmtest::TempDir dir;
  const std::string name = dir / "keep.bmp";
  testing::WriteBytes(name, {1, 2, 3});
  BitmapFile bmp(1, 1, 8);
  // Neither a missing directory nor /dev/full, where writes fail, may change keep.bmp or leave a
  // temporary file behind.
  EXPECT_THROW(bmp.Write(dir / "no-such-dir/x.bmp"), BitmapError);
  EXPECT_THROW(bmp.Write(std::string("/dev/full")), BitmapError);
  EXPECT_EQ(testing::ReadBytes(name), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"keep.bmp"});

  bmp.Write(name);
  // A 1x1 8-bit picture is 54 header bytes, 1024 palette bytes and one row padded to 4 bytes;
  // after Commit only the replaced file remains.
  EXPECT_EQ(testing::ReadBytes(name).size(), 54u + 1024 + 4);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"keep.bmp"});
}

// Every header byte set to each of a few extreme values, and every length
// the file can be cut to: reading either refuses in order or gives a
// picture that the tools can decode and list.
TEST(BitmapFileTest, DamagedHeadersNeverBreakReading) {
  BmpLayout layout;
  layout.bits = 4;
  layout.width = 5;
  layout.height = 3;
  layout.palette = testing::DistinctPalette(16);
  // Five 4-bit pixels fill 20 bits, padded to a 4-byte row, so the three rows make 12 bytes.
  layout.pixels = testing::PackRows({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {0, 0, 0, 0, 0}}, 4);
  const std::vector<std::uint8_t> good = BuildBmp(layout);
  std::vector<std::vector<std::uint8_t>> inputs;
  // Each of the 54 header bytes takes each of 6 values, giving 324 damaged copies.
  for (std::size_t at = 0; at < 54; ++at) {
    for (std::uint8_t value : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF}) {
      std::vector<std::uint8_t> bytes = good;
      bytes[at] = value;
      inputs.push_back(bytes);
    }
  }
  // Every third length from 0 upward, so the cuts fall inside the headers, the palette and the
  // pixels alike.
  for (std::size_t keep = 0; keep < good.size(); keep += 3) {
    inputs.emplace_back(good.begin(), good.begin() + keep);
  }
  int accepted = 0;
  for (const auto& bytes : inputs) {
    try {
      BitmapFile bmp = Parse(bytes);
      ++accepted;
      // An accepted picture must also survive palette listing and, when small enough, index
      // decoding; a BitmapError from reading counts as an orderly refusal.
      PaletteTable(bmp);
      // Decoding the few pictures that now claim millions of pixels would
      // only take time.
      if (bmp.biBitCount <= 8 && std::int64_t{bmp.biWidth} * bmp.Rows() < (1 << 20)) {
        DecodeIndices(bmp);
      }
    } catch (const BitmapError&) {
    }
  }
  // The lower bound shows that many damaged files still get past reading to the tools, rather than
  // all being refused.
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace bmptools
