// Runs the built bmp2png and gif2png on fixtures and reads the PNGs back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bmptools/testing/bmp_builder.h"
#include "picture/png_picture.h"
#include "converters/testing/picture_files.h"
#include "picture/testing/png_decoder.h"
#include "tests/cli_harness.h"

namespace converters {
namespace {

using bmptools::testing::BmpLayout;
using plmtest::RunResult;
using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<Bytes>;

// Address space for a run that must refuse a picture before allocating it.
// AddressSanitizer reserves terabytes of address space at start, so the
// limit holds only in the normal build; under it the runs go unlimited.
#ifdef PLM_MEMORY_LIMIT_TESTS
constexpr unsigned long kSmallMemory = 100ul << 20;
#else
constexpr unsigned long kSmallMemory = 0;
#endif

// A picture as seen: rows top first.
Rows Pattern(int width, int height, int colours) {
  // Rows are indexed [y][x]. With width 13 and 16 colours, row 1 is six 1s (x < 6), then (x*3+1)
  // mod 16 for x = 6..12: 3, 6, 9, 12, 15, 2, 5.
  Rows rows(height, Bytes(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Runs of equal pixels and stretches of different ones.
      rows[y][x] = static_cast<std::uint8_t>((x < width / 2 ? y : x * 3 + y) % colours);
    }
  }
  return rows;
}

// Concatenates rows in order, giving the layout that DecodePng's pixels are compared against: top
// row first, one byte per pixel.
Bytes Flatten(const Rows& rows) {
  Bytes out;
  for (const Bytes& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// RLE8 or RLE4 stream of rows in stored order: runs of equal pixels as
// encoded runs, other stretches as literal runs of at least three pixels.
Bytes EncodeRle(const Rows& stored, bool four) {
  Bytes out;
  // Absolute mode: 0, then the count, then the pixels. RLE8 uses one byte per pixel; RLE4 packs
  // two pixels per byte, the even-indexed one in the high nibble.
  auto literal = [&](const Bytes& row, std::size_t from, std::size_t n) {
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(n));
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!four) {
        out.push_back(row[from + i]);
        ++bytes;
      } else if (i % 2 == 0) {
        out.push_back(static_cast<std::uint8_t>(row[from + i] << 4));
        ++bytes;
      } else {
        // An odd-indexed RLE4 pixel fills the low nibble of the byte its neighbour began.
        out.back() |= row[from + i];
      }
    }
    // Absolute data must end on a 16-bit boundary. For example, 5 RLE4 pixels fill 3 bytes, so one
    // pad byte is added.
    if (bytes % 2) out.push_back(0);
  };
  for (const Bytes& row : stored) {
    std::size_t x = 0;
    while (x < row.size()) {
      std::size_t run = 1;
      while (x + run < row.size() && row[x + run] == row[x] && run < 255) ++run;
      // Two or more equal pixels, or fewer than three left in the row, are written as an encoded
      // run. A lone pixel near the end becomes a run of 1.
      if (run >= 2 || row.size() - x < 3) {
        out.push_back(static_cast<std::uint8_t>(run));
        // In RLE4 an encoded run alternates the two nibbles of its byte, so repeating the nibble
        // gives every pixel the same index.
        out.push_back(four ? static_cast<std::uint8_t>(row[x] << 4 | row[x]) : row[x]);
        x += run;
        continue;
      }
      // The literal stretch grows until the next two pixels are equal (a run starts there), the
      // row ends, or 255 is reached. For a b b it stops at n = 1.
      std::size_t n = 1;
      while (x + n < row.size() && n < 255 &&
             !(x + n + 1 < row.size() && row[x + n] == row[x + n + 1])) {
        ++n;
      }
      // Counts 1 and 2 after a 0 are escape codes (end of picture, delta), so stretches under
      // three pixels are sent as runs of 1 instead.
      if (n < 3) {
        for (std::size_t i = 0; i < n; ++i) {
          out.push_back(1);
          out.push_back(four ? static_cast<std::uint8_t>(row[x + i] << 4) : row[x + i]);
        }
      } else {
        literal(row, x, n);
      }
      x += n;
    }
    // 0, 0 ends each stored row.
    out.push_back(0);
    out.push_back(0);
  }
  // Turning the final 0, 0 into 0, 1 ends the picture without a separate marker.
  out.back() = 1;  // the last end of line becomes the end of the picture
  return out;
}

// Unpacks 0xRRGGBB. For example, 0x708090 gives {0x70, 0x80, 0x90}, which is what
// ShortColourTableStillGivesTheFullPalette expects at index 2.
std::vector<picture::Rgb> AsRgb(const std::vector<std::uint32_t>& palette) {
  std::vector<picture::Rgb> out;
  for (std::uint32_t c : palette) {
    out.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                   static_cast<std::uint8_t>(c)});
  }
  return out;
}

// Each test gets a fresh temporary folder. Runs use it as their working directory, and LC_ALL=C
// keeps C library texts such as "No such file or directory" in English.
class ConvertTest : public ::testing::Test {
 protected:
  RunResult Bmp2png(const std::string& name, const plmtest::ChildLimits& limits = {}) {
    return plmtest::RunProgram(BMP2PNG_PATH, {name}, dir.path(), {"LC_ALL=C"}, limits);
  }
  RunResult Gif2png(const std::string& name, const plmtest::ChildLimits& limits = {}) {
    return plmtest::RunProgram(GIF2PNG_PATH, {name}, dir.path(), {"LC_ALL=C"}, limits);
  }
  // Matches ConvertMain's failure format exactly: status 1, nothing on standard output, and
  // "program: name: why" as the only line.
  void ExpectRefused(const RunResult& r, const std::string& program,
                     const std::string& name, const std::string& why) {
    EXPECT_EQ(r.status, 1) << why;
    EXPECT_EQ(r.out, "") << why;
    EXPECT_EQ(r.err, program + ": " + name + ": " + why + "\n");
  }
  plmtest::TempDir dir;
};

// compression is the BMP code: 0 raw, 1 RLE8, 2 RLE4. infosize 40, 108 and 124 are the info, v4
// and v5 header sizes.
struct IndexedCase {
  const char* what;
  int bits;
  std::uint32_t compression;
  int height;  // negative: rows stored top first
  std::uint32_t infosize;
};

TEST_F(ConvertTest, PalettePicturesKeepPaletteAndIndices) {
  const IndexedCase cases[] = {
      {"1 bit", 1, 0, 5, 40},          {"2 bits", 2, 0, 4, 40},
      {"4 bits", 4, 0, 6, 40},         {"8 bits", 8, 0, 7, 40},
      {"rle4", 4, 2, 6, 40},           {"rle8", 8, 1, 7, 40},
      {"top-down 8 bits", 8, 0, -5, 40}, {"top-down 1 bit", 1, 0, -3, 40},
      {"v5 header", 8, 0, 3, 124},     {"v4 header rle8", 8, 1, 4, 108},
  };
  for (const IndexedCase& c : cases) {
    // The palette has 2^bits entries, so every index Pattern produces (taken mod colours) has a
    // colour.
    const int colours = 1 << c.bits;
    const int rows = c.height < 0 ? -c.height : c.height;
    const Rows picture = Pattern(13, rows, colours);
    // A positive height stores rows bottom first, so the stored order is reversed; a negative
    // height stores them as seen.
    const Rows stored = c.height < 0 ? picture : Rows(picture.rbegin(), picture.rend());
    BmpLayout layout;
    layout.bits = static_cast<std::uint16_t>(c.bits);
    layout.width = 13;
    layout.height = c.height;
    layout.compression = c.compression;
    layout.infosize = c.infosize;
    layout.palette = bmptools::testing::DistinctPalette(colours);
    // Compressed cases use RLE4 exactly when bits is 4; otherwise they use RLE8.
    layout.pixels = c.compression != 0 ? EncodeRle(stored, c.bits == 4)
                                     : bmptools::testing::PackRows(stored, c.bits);
    bmptools::testing::WriteBytes(dir / "pic.bmp", bmptools::testing::BuildBmp(layout));

    RunResult r = Bmp2png("pic.bmp");
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out + r.err, "") << c.what;
    picture::testing::DecodedPng png = picture::testing::DecodePng(dir / "pic.png");
    ASSERT_EQ(png.error, "") << c.what;
    // PNG colour type 3 is indexed colour, so the BMP palette and indices must pass through
    // unchanged.
    EXPECT_EQ(png.colortype, 3) << c.what;
    EXPECT_EQ(png.width, 13u) << c.what;
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(rows)) << c.what;
    EXPECT_EQ(png.palette, AsRgb(layout.palette)) << c.what;
    EXPECT_EQ(png.pixels, Flatten(picture)) << c.what;
    // The same two names are reused in every case, so this also shows no extra or temporary file
    // is left behind.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"pic.bmp", "pic.png"})) << c.what;
  }
}

// The header claims only three table entries. The PNG must still carry 256 palette entries, those
// past the table black.
TEST_F(ConvertTest, ShortColourTableStillGivesTheFullPalette) {
  BmpLayout layout;
  layout.width = 2;
  layout.clrused = 3;
  layout.palette = {0x102030, 0x405060, 0x708090};
  layout.pixels = {2, 1, 0, 0};
  bmptools::testing::WriteBytes(dir / "few.bmp", bmptools::testing::BuildBmp(layout));
  ASSERT_EQ(Bmp2png("few.bmp").status, 0);
  picture::testing::DecodedPng png = picture::testing::DecodePng(dir / "few.png");
  ASSERT_EQ(png.palette.size(), 256u);
  EXPECT_EQ(png.palette[2], (picture::Rgb{0x70, 0x80, 0x90}));
  EXPECT_EQ(png.palette[3], (picture::Rgb{0, 0, 0}));
  EXPECT_EQ(png.pixels, (Bytes{2, 1}));
}

TEST_F(ConvertTest, TruecolourPicturesBecomeRgb) {
  struct Case { const char* what; int bits; std::uint32_t compression; int height; };
  const Case cases[] = {{"24 bits", 24, 0, 3}, {"32 bits", 32, 0, 2},
                        {"32 bits top-down", 32, 0, -2}, {"32 bit fields", 32, 3, 2}};
  for (const Case& c : cases) {
    const int width = 3, rows = c.height < 0 ? -c.height : c.height;
    Bytes rgb;  // top row first
    // i*11 wraps mod 256, so neighbouring channels differ and a swapped or misplaced byte shows
    // up.
    for (int i = 0; i < width * rows * 3; ++i) rgb.push_back(static_cast<std::uint8_t>(i * 11));
    BmpLayout layout;
    layout.bits = static_cast<std::uint16_t>(c.bits);
    layout.width = width;
    layout.height = c.height;
    layout.compression = c.compression;
    // Three little-endian masks: 0x00FF0000 red, 0x0000FF00 green, 0x000000FF blue.
    if (c.compression == 3) layout.beforepalette = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    // Rows are padded to a multiple of 4 bytes. Width 3 at 24 bits gives (72+31)/32*4 = 12 bytes
    // (9 data, 3 padding); at 32 bits it is also 12, with no padding.
    const std::size_t stride = (c.bits * width + 31) / 32 * 4;
    for (int s = 0; s < rows; ++s) {
      // s counts rows in storage order; y is the displayed row that is stored there.
      int y = c.height < 0 ? s : rows - 1 - s;
      Bytes row;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = &rgb[(y * width + x) * 3];
        // BMP stores each pixel as blue, green, red.
        row.insert(row.end(), {p[2], p[1], p[0]});
        // The fourth byte must not reach the PNG: colour type 2 is RGB without alpha, and pixels
        // are compared against rgb alone.
        if (c.bits == 32) row.push_back(0x55);
      }
      row.resize(stride, 0);
      layout.pixels.insert(layout.pixels.end(), row.begin(), row.end());
    }
    bmptools::testing::WriteBytes(dir / "deep.bmp", bmptools::testing::BuildBmp(layout));
    RunResult r = Bmp2png("deep.bmp");
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    picture::testing::DecodedPng png = picture::testing::DecodePng(dir / "deep.png");
    ASSERT_EQ(png.error, "") << c.what;
    EXPECT_EQ(png.colortype, 2) << c.what;
    EXPECT_EQ(png.pixels, rgb) << c.what;
  }
}

TEST_F(ConvertTest, GifFirstImageKeepsTableIndicesAndTransparency) {
  struct Case { const char* what; bool gif89, local, interlace; std::optional<int> transparent; };
  const Case cases[] = {
      {"87a global", false, false, false, std::nullopt},
      {"89a local transparent", true, true, false, 5},
      {"89a interlaced", true, false, true, 0},
      {"87a interlaced local", false, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    testing::GifLayout layout;
    layout.gif89 = c.gif89;
    layout.width = 7;
    layout.height = 11;
    layout.interlace = c.interlace;
    layout.transparent = c.transparent;
    std::vector<picture::Rgb> table = AsRgb(bmptools::testing::DistinctPalette(16));
    // With a local table, the global table keeps only two colours, so matching the 16-colour table
    // shows the local one wins.
    layout.global = AsRgb(bmptools::testing::DistinctPalette(2));
    if (c.local) layout.local = table; else layout.global = table;
    layout.pixels = Flatten(Pattern(7, 11, 16));
    // The space in the name checks that the argument reaches the program as one name.
    ASSERT_TRUE(testing::WriteGif(dir / "anim ation.gif", layout)) << c.what;
    Bytes head = bmptools::testing::ReadBytes(dir / "anim ation.gif");
    EXPECT_EQ(std::string(head.begin(), head.begin() + 6), c.gif89 ? "GIF89a" : "GIF87a");

    RunResult r = Gif2png("anim ation.gif");
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out + r.err, "");
    picture::testing::DecodedPng png = picture::testing::DecodePng(dir / "anim ation.png");
    ASSERT_EQ(png.error, "") << c.what;
    EXPECT_EQ(png.colortype, 3) << c.what;
    EXPECT_EQ(png.palette, table) << c.what;
    EXPECT_EQ(png.pixels, layout.pixels) << c.what;
    // Expected tRNS has one entry per index up to the transparent one: all 255 and the last 0.
    // Transparent 5 gives {255,255,255,255,255,0}; transparent 0 gives {0}; none gives an empty
    // table.
    Bytes trns;
    if (c.transparent) {
      trns.assign(*c.transparent + 1, 255);
      trns.back() = 0;
    }
    EXPECT_EQ(png.trns, trns) << c.what;
  }
}

TEST_F(ConvertTest, ExistingPngIsReplacedWhole) {
  BmpLayout layout;
  layout.bits = 1;
  layout.palette = {0, 0xFFFFFF};
  // The 1-bit row's top bit is set, so the single expected pixel is index 1; the other three bytes
  // are row padding.
  layout.pixels = {0x80, 0, 0, 0};
  bmptools::testing::WriteBytes(dir / "a b.bmp", bmptools::testing::BuildBmp(layout));
  // A longer, non-PNG file already under the PNG name must not survive, in whole or in part, after
  // the conversion.
  bmptools::testing::WriteBytes(dir / "a b.png", Bytes(5000, 'x'));
  ASSERT_EQ(Bmp2png("a b.bmp").status, 0);
  picture::testing::DecodedPng png = picture::testing::DecodePng(dir / "a b.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.pixels, Bytes{1});
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a b.bmp", "a b.png"}));
}

TEST_F(ConvertTest, BadBmpInputsFailWithoutAPng) {
  BmpLayout good;
  good.width = 4;
  good.height = 2;
  good.palette = bmptools::testing::DistinctPalette(256);
  good.pixels.assign(8, 1);
  // Copies the good layout and applies one edit, so each case differs from a readable picture in
  // one field.
  auto with = [&](auto edit) { BmpLayout s = good; edit(s); return s; };
  struct Case { const char* what; BmpLayout layout; std::size_t keep; std::string why; };
  // keep truncates the built file. 54 is the 14-byte file header plus the 40-byte info header, and
  // 1024 is 256 table entries of 4 bytes. So 54+1024+5 leaves 5 of the 8 pixel bytes, and 54+100
  // cuts inside the table. In "rle wild", 0, 2 is a delta escape whose 200, 200 offsets move past
  // the picture.
  const Case cases[] = {
      {"header cut", good, 40, "Not a BMP file: shorter than its headers."},
      {"rows cut", good, 54 + 1024 + 5, "Truncated or damaged pixel data."},
      {"offset past end", with([](BmpLayout& s) { s.offbits = 0x7FFFFFFF; }), 0,
       "Truncated or damaged pixel data."},
      {"offset in headers", with([](BmpLayout& s) { s.offbits = 0; }), 0,
       "Damaged header: the pixel data at offset 0 lies inside the headers."},
      {"palette cut", good, 54 + 100, "Truncated colour table."},
      {"not a bmp", with([](BmpLayout& s) { s.signature = "\x89P"; }), 0,
       "Not a BMP file: no \"BM\" signature."},
      {"negative width", with([](BmpLayout& s) { s.width = -4; }), 0, "Invalid width: -4."},
      {"huge", with([](BmpLayout& s) { s.width = 0x7FFFFFFF; s.height = 0x7FFFFFFF; }), 0,
       "Picture too large: 2147483647x2147483647 pixels."},
      {"rle cut", with([](BmpLayout& s) { s.compression = 1; s.pixels = {4, 1, 0}; }), 0,
       "Truncated or damaged pixel data."},
      {"rle wild", with([](BmpLayout& s) { s.compression = 1; s.pixels = {0, 2, 200, 200, 0, 1}; }),
       0, "Truncated or damaged pixel data."},
      {"16 bits", with([](BmpLayout& s) { s.bits = 16; s.palette.clear(); }), 0,
       "16-bit BMP pictures are not supported."},
      {"24-bit rle", with([](BmpLayout& s) { s.bits = 24; s.compression = 1; }), 0,
       "Unsupported compression 1 at 24 bits per pixel."},
      {"odd masks", with([](BmpLayout& s) {
         s.bits = 32; s.compression = 3; s.palette.clear();
         // Little-endian masks 0x0000F800, 0x000007E0 and 0x0000001F; the test expects this layout
         // at 32 bits to be refused.
         s.beforepalette = {0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1F, 0, 0, 0};
       }), 0, "Unsupported compression 3 at 32 bits per pixel."},
  };
  for (const Case& c : cases) {
    Bytes bytes = bmptools::testing::BuildBmp(c.layout);
    // keep 0 means the whole built file is written.
    if (c.keep != 0) bytes.resize(c.keep);
    bmptools::testing::WriteBytes(dir / "bad pic.bmp", bytes);
    ExpectRefused(Bmp2png("bad pic.bmp"), "bmp2png", "bad pic.bmp", c.why);
    // After any refusal the folder still holds only the input, with no partial PNG.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"bad pic.bmp"}) << c.what;
  }
}

TEST_F(ConvertTest, BadGifInputsFailWithoutAPng) {
  testing::GifLayout layout;
  layout.width = 40;
  layout.height = 30;
  layout.global = AsRgb(bmptools::testing::DistinctPalette(256));
  // i*7 mod 256 walks through all 256 indices, so the 256-entry global table is fully used.
  for (int i = 0; i < 40 * 30; ++i) layout.pixels.push_back(static_cast<std::uint8_t>(i * 7));
  ASSERT_TRUE(testing::WriteGif(dir / "good.gif", layout));
  const Bytes good = bmptools::testing::ReadBytes(dir / "good.gif");
  // The same picture without its global table: clear the table flag of the
  // screen descriptor and drop the 768 table bytes.
  Bytes nomapbytes(good.begin(), good.begin() + 13);
  nomapbytes[10] &= 0x7F;
  // 13 is the 6-byte signature plus the 7-byte screen descriptor; 768 is 256 entries of 3 bytes.
  nomapbytes.insert(nomapbytes.end(), good.begin() + 13 + 768, good.end());
  std::filesystem::remove(dir / "good.gif");

  Bytes noimage(good.begin(), good.begin() + 13 + 768);
  // Nothing but the trailer follows the table, so the record loop reaches its end without meeting
  // an image.
  noimage.push_back(0x3B);  // trailer right after the global table
  // The image descriptor: 0x2C, position, size, flags, then the LZW code
  // size and the first data sub-block.
  const std::size_t image = static_cast<std::size_t>(
      std::find(good.begin() + 13 + 768, good.end(), 0x2C) - good.begin());
  Bytes badcodes = good;  // codes that name no table entry
  // After the 10-byte descriptor come the code size (+10) and the first sub-block length (+11), so
  // the data starts at +12.
  std::fill(badcodes.begin() + image + 12, badcodes.begin() + image + 40, 0xFF);
  Bytes zerosize = good;  // an image of 0 x 0 pixels
  // Offsets 5 to 8 hold the little-endian width and height, just after the separator and the 4
  // position bytes.
  std::fill(zerosize.begin() + image + 5, zerosize.begin() + image + 9, 0);
  struct Case { const char* what; Bytes bytes; std::string why; };
  // Nine bytes stop inside the screen descriptor. That case expects the fallback text Fail uses
  // when giflib reports error code 0.
  const Case cases[] = {
      {"empty", {}, "Not a readable GIF file: Failed to read from given file."},
      {"not a gif", Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       "Not a readable GIF file: Data is not in GIF format."},
      {"screen cut", Bytes(good.begin(), good.begin() + 9),
       "Not a readable GIF file: damaged or truncated data."},
      {"pixels cut", Bytes(good.begin(), good.begin() + good.size() / 2),
       "Not a readable GIF file: Failed to read from given file."},
      {"no image", noimage, "The GIF holds no image."},
      {"no colour table", nomapbytes, "The GIF has no colour table."},
      {"bad codes", badcodes, "Not a readable GIF file: Image is defective, decoding aborted."},
      {"zero size", zerosize, "Empty GIF image."},
  };
  for (const Case& c : cases) {
    bmptools::testing::WriteBytes(dir / "bad.gif", c.bytes);
    ExpectRefused(Gif2png("bad.gif"), "gif2png", "bad.gif", c.why);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"bad.gif"}) << c.what;
  }
}

// pic.png is also its own PNG name, so both programs must refuse before reading the two-byte
// content.
TEST_F(ConvertTest, RefusesToOverwriteTheInputAndMissingFiles) {
  Bytes bytes = {'B', 'M'};
  bmptools::testing::WriteBytes(dir / "pic.png", bytes);
  ExpectRefused(Bmp2png("pic.png"), "bmp2png", "pic.png",
                "The PNG would replace the picture itself.");
  ExpectRefused(Gif2png("pic.png"), "gif2png", "pic.png",
                "The PNG would replace the picture itself.");
  EXPECT_EQ(bmptools::testing::ReadBytes(dir / "pic.png"), bytes);
  ExpectRefused(Bmp2png("gone.bmp"), "bmp2png", "gone.bmp",
                "Cannot read the file: No such file or directory.");
  ExpectRefused(Gif2png("gone.gif"), "gif2png", "gone.gif",
                "Not a readable GIF file: Failed to open given file.");
  // No argument is a wrong count, so usage goes to standard error with status 1.
  RunResult usage = plmtest::RunProgram(BMP2PNG_PATH, {}, dir.path(), {"LC_ALL=C"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, "usage: bmp2png <picture file>\n");
  // Neither gone.bmp nor gone.gif is created, and no PNG appears for any of these runs.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"pic.png"});
}

// Headers that claim a picture the file cannot hold are refused before
// the pixels are allocated: the runs have 100 MB of address space.
TEST_F(ConvertTest, ClaimedSizesAreRefusedBeforeAllocating) {
  // With 8-bit indices, 16000 x 16000 needs 256 MB, more than the 100 MB limit. No pixel bytes are
  // written, so the file's length must be checked first.
  BmpLayout indexed;
  indexed.width = 16000;
  indexed.height = 16000;
  indexed.palette = bmptools::testing::DistinctPalette(256);
  // 9000 x 9000 at 3 bytes per pixel is about 243 MB with no pixel bytes behind it.
  BmpLayout rgb;
  rgb.bits = 24;
  rgb.width = 9000;
  rgb.height = 9000;
  rgb.palette.clear();
  BmpLayout tall;  // a whole picture in two bytes of RLE4, too tall for PNG
  tall.bits = 4;
  tall.width = 4;
  tall.height = 1 << 25;
  tall.compression = bmptools::kRle4;
  tall.palette = bmptools::testing::DistinctPalette(16);
  // 0, 1 ends the picture at once, so the stream's size does not bound the 4 x 2^25 = 2^27 pixels
  // claimed.
  tall.pixels = {0, 1};
  const struct { BmpLayout layout; std::string why; } bmps[] = {
      {indexed, "Truncated or damaged pixel data."}, {rgb, "Truncated pixel data."},
      {tall, "Picture too large for PNG."}};
  for (const auto& c : bmps) {
    bmptools::testing::WriteBytes(dir / "big.bmp", bmptools::testing::BuildBmp(c.layout));
    ExpectRefused(Bmp2png("big.bmp", {.memory = kSmallMemory}), "bmp2png", "big.bmp", c.why);
  }

  testing::GifLayout layout;
  layout.width = 2;
  layout.height = 1;
  layout.global = {{0, 0, 0}, {255, 255, 255}};
  layout.pixels = {0, 1};
  ASSERT_TRUE(testing::WriteGif(dir / "big.gif", layout));
  Bytes gif = bmptools::testing::ReadBytes(dir / "big.gif");
  const std::size_t image =
      static_cast<std::size_t>(std::find(gif.begin() + 13 + 6, gif.end(), 0x2C) - gif.begin());
  // 20000 x 20000 and 8193 x 8193 = 67,125,249 exceed 2^26. 8000 x 8000 = 64,000,000 is under that
  // cap, but exceeds bytes*8/3*4096 for a file of a few dozen bytes.
  const struct { int size; std::string why; } gifs[] = {
      {20000, "Picture too large."},
      {8193, "Picture too large."},  // over 64 Mi pixels
      {8000, "Not a readable GIF file: the file is too short for a 8000x8000 image."}};
  for (const auto& c : gifs) {
    for (int i : {5, 7}) {  // width and height of the image descriptor
      // Only the descriptor's size changes, so the LZW data still describes two pixels. 20000 =
      // 0x4E20 is written as 0x20, 0x4E.
      gif[image + i] = static_cast<std::uint8_t>(c.size);
      gif[image + i + 1] = static_cast<std::uint8_t>(c.size >> 8);
    }
    bmptools::testing::WriteBytes(dir / "big.gif", gif);
    ExpectRefused(Gif2png("big.gif", {.memory = kSmallMemory}), "gif2png", "big.gif", c.why);
  }
  // No PNG was left for either picture.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.bmp", "big.gif"}));

#ifdef PLM_MEMORY_LIMIT_TESTS
  // A two-byte RLE stream (end of picture) is a whole 16000 x 16000
  // picture, which does not fit: one line, exit status 1.
  indexed.compression = bmptools::kRle8;
  indexed.pixels = {0, 1};
  bmptools::testing::WriteBytes(dir / "big.bmp", bmptools::testing::BuildBmp(indexed));
  // The allocation fails inside the reader, and ConvertMain's bad_alloc handler prints the fixed
  // message.
  ExpectRefused(Bmp2png("big.bmp", {.memory = kSmallMemory}), "bmp2png", "big.bmp",
                "Out of memory.");
#endif
}

// The PNG's name may lead to the picture by a symbolic or a hard link:
// writing it would put PNG bytes into the picture.
TEST_F(ConvertTest, RefusesAPngNameThatLeadsToThePicture) {
  BmpLayout layout;
  layout.bits = 1;
  layout.palette = {0, 0xFFFFFF};
  layout.pixels = {0x80, 0, 0, 0};
  const Bytes bmp = bmptools::testing::BuildBmp(layout);
  struct Case { const char* picture; const char* png; bool symbolic; };
  const Case cases[] = {
      {"a.bmp", "a.png", true}, {"b.bmp", "b.png", false},
      {"c.gif", "c.png", true}, {"d.gif", "d.png", false},
  };
  for (const Case& c : cases) {
    bmptools::testing::WriteBytes(dir / c.picture, bmp);
    if (c.symbolic) {
      // The link's target is the relative name, which resolves inside the test folder.
      std::filesystem::create_symlink(c.picture, dir / c.png);
    } else {
      std::filesystem::create_hard_link(dir / c.picture, dir / c.png);
    }
    // The ".gif" cases hold BMP bytes. The refusal comes before the reader runs, so the content is
    // never parsed.
    const bool gif = std::string(c.picture).ends_with(".gif");
    ExpectRefused(gif ? Gif2png(c.picture) : Bmp2png(c.picture), gif ? "gif2png" : "bmp2png",
                  c.picture, "The PNG would replace the picture itself.");
    // The picture's bytes are unchanged through the link.
    EXPECT_EQ(bmptools::testing::ReadBytes(dir / c.picture), bmp) << c.picture;
  }
}

}  // namespace
}  // namespace converters
