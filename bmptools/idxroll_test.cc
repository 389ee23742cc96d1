// Runs the built idxroll on fixtures in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "bmptools/bitmap_file.h"
#include "bmptools/testing/bmp_builder.h"
#include "tests/cli_harness.h"

namespace bmptools {
namespace {

using testing::BmpLayout;
using testing::Entry;
using testing::Sixteen;
using plmtest::RunResult;
using Bytes = std::vector<std::uint8_t>;

// Address space for a run that must refuse a picture before allocating it.
// AddressSanitizer reserves terabytes of address space at start, so the
// limit holds only in the normal build; under it the runs go unlimited.
#ifdef PLM_MEMORY_LIMIT_TESTS
constexpr unsigned long kSmallMemory = 100ul << 20;
#else
// Zero is the memory limit used when the runs go unlimited.
constexpr unsigned long kSmallMemory = 0;
#endif

// Must match the tool's banner byte for byte; every expected standard output below starts with it,
// even after a usage error.
const std::string kBanner =
    "\nIDXROLL version 1.3 [30-Mar-1998]\n"
    "Palette index shifter for 256-colour BMP pictures\n\n";
const std::string kUsage =
    "usage: idxroll <source filename *.BMP> <shift> [<output filename *.BMP>]\n\n";

class IdxrollTest : public ::testing::Test {
 protected:
  // Standard error holds `warnings` and nothing else; a sanitizer report
  // would go there.
  RunResult Idxroll(const std::vector<std::string>& args, const std::string& warnings = "") {
    // LC_ALL=C gives every run the same locale whatever the caller's environment.
    RunResult r = plmtest::RunProgram(IDXROLL_PATH, args, dir.path(), {"LC_ALL=C"});
    // With the default, any output at all on standard error fails the test.
    EXPECT_EQ(r.err, warnings);
    return r;
  }
  void Fixture(const std::string& name, const BmpLayout& layout) {
    testing::WriteBytes(dir / name, testing::BuildBmp(layout));
  }
  // Parses the whole file, pixel bytes included, since the tests check `image` and palette
  // entries.
  BitmapFile Output(const std::string& name) {
    std::istringstream in(std::string(
        [&] { Bytes b = testing::ReadBytes(dir / name); return std::string(b.begin(), b.end()); }()));
    return BitmapFile(in);
  }
  plmtest::TempDir dir;
};

TEST_F(IdxrollTest, WrongArgumentCountsPrintUsage) {
  // These are argc 1, 2 and 5; each is refused before any file is touched.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"a.bmp"}, {"a.bmp", "1", "b.bmp", "c"}}) {
    RunResult r = Idxroll(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + kUsage);
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

TEST_F(IdxrollTest, MissingInput) {
  RunResult r = Idxroll({"nothing", "3", "out.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "Reading nothing.bmp...\nCannot read a file.\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

TEST_F(IdxrollTest, ShiftsSixteenColoursBySixteen) {
  // The space in each name checks that a name is passed as one argument.
  Fixture("in put.bmp", Sixteen());
  RunResult r = Idxroll({"in put.bmp", "16", "out put.bmp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Reading in put.bmp...\nBMP:3x2 16colors\n");
  Bytes bytes = testing::ReadBytes(dir / "out put.bmp");
  // 14 + 40 header bytes, 256 palette entries of 4 bytes, and two rows of 3 indices padded to 4
  // bytes each.
  ASSERT_EQ(bytes.size(), 54u + 1024 + 8);
  BitmapFile out = Output("out put.bmp");
  EXPECT_EQ(out.biBitCount, 8);
  EXPECT_EQ(out.biClrUsed, 256u);
  // Each index moves up by 16: 0, 1, 15 become 16, 17, 31, and the padding stays 0.
  EXPECT_EQ(out.image, (Bytes{16, 17, 31, 0, 23, 24, 25, 0}));
  // Palette entry 0 has moved to 16 along with its pixels, so every pixel keeps its colour;
  // entries 15 and 32 lie outside the moved block and stay 0.
  EXPECT_EQ(Entry(out, 16), (Bytes{0, 255, 0, 0}));
  EXPECT_EQ(Entry(out, 31), (Bytes{105, 240, 15, 0}));
  EXPECT_EQ(Entry(out, 15), Bytes(4, 0));
  EXPECT_EQ(Entry(out, 32), Bytes(4, 0));
}

TEST_F(IdxrollTest, NamesWithoutDotsGetBmp) {
  Fixture("pic.bmp", Sixteen());
  // The dot in ./ does not count: both names gain .bmp, so ./pic reads pic.bmp.
  RunResult r = Idxroll({"./pic", "1", "./rolled"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(testing::FileExists(dir / "rolled.bmp"));
}

// The shift is still read as far as it is a number, but a shift that is
// not a whole number is said on standard error; the picture is written.
TEST_F(IdxrollTest, ShiftThatIsNotAWholeNumberIsWarnedAbout) {
  Fixture("a.bmp", Sixteen());
  struct Case { std::vector<std::string> args; long shift; std::string warning; };
  const auto warn = [](const std::string& text, long used) {
    return "idxroll: warning: the shift \"" + text + "\" is not a whole number; " +
           std::to_string(used) + " is used.\n";
  };
  // The swapped case reads "o.bmp" as shift 0 and writes to 16.bmp; "3x" gives 3 and "" gives 0;
  // "-2" is a whole number and draws no warning.
  const Case cases[] = {
      {{"a.bmp", "o.bmp", "16"}, 0, warn("o.bmp", 0)},  // arguments swapped
      {{"a.bmp", "3x", "o.bmp"}, 3, warn("3x", 3)},
      {{"a.bmp", "", "o.bmp"}, 0, warn("", 0)},
      {{"a.bmp", "-2", "o.bmp"}, -2, ""},
  };
  for (const Case& c : cases) {
    RunResult r = Idxroll(c.args, c.warning);
    EXPECT_EQ(r.status, 0) << c.args[1];
    EXPECT_EQ(r.out, kBanner + "Reading a.bmp...\nBMP:3x2 16colors\n") << c.args[1];
    // With arguments swapped, the third argument "16" is the output name.
    const std::string out = c.args[2] == "16" ? "16.bmp" : "o.bmp";
    // The first stored index is 0, so it becomes the shift mod 256: -2 % 256 is -2, plus 256 gives
    // 254.
    const auto first = static_cast<std::uint8_t>(((c.shift % 256) + 256) % 256);
    EXPECT_EQ(Output(out).image[0], first) << c.args[1];
    // Removed so that a later case whose write failed cannot pass by reading an earlier case's
    // file.
    std::filesystem::remove(dir / out);
  }
}

TEST_F(IdxrollTest, WithoutOutputNameWritesDotBmp) {
  Fixture("pic.bmp", Sixteen());
  // An empty output name becomes ".bmp".
  RunResult r = Idxroll({"pic.bmp", "-16"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{".bmp", "pic.bmp"}));
  // Shift -16 wraps: 0 becomes 240, 15 becomes 255, 7 becomes 247.
  EXPECT_EQ(Output(".bmp").image, (Bytes{240, 241, 255, 0, 247, 248, 249, 0}));
}

TEST_F(IdxrollTest, OutputMayReplaceTheInput) {
  Fixture("pic.bmp", Sixteen());
  // The input is read in full and closed before the output is written, so the same name works.
  RunResult r = Idxroll({"pic.bmp", "250", "pic.bmp"});
  EXPECT_EQ(r.status, 0) << r.out;
  // 15 + 250 = 265 wraps to 9, and 7, 8, 9 wrap to 1, 2, 3.
  EXPECT_EQ(Output("pic.bmp").image, (Bytes{250, 251, 9, 0, 1, 2, 3, 0}));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"pic.bmp"});
}

TEST_F(IdxrollTest, OutputThroughALinkReplacesTheFileItLeadsTo) {
  Fixture("pic.bmp", Sixteen());
  std::filesystem::create_directory(dir / "real");
  Fixture("real/old.bmp", Sixteen());
  std::filesystem::create_symlink("real/old.bmp", dir / "link.bmp");
  RunResult r = Idxroll({"pic.bmp", "250", "link.bmp"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The link itself is kept; only the file it leads to is replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bmp"));
  EXPECT_EQ(Output("real/old.bmp").image, (Bytes{250, 251, 9, 0, 1, 2, 3, 0}));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"link.bmp", "pic.bmp", "real"}));
  // No temporary file is left beside the file replaced.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(IdxrollTest, FailedWriteKeepsTheInputAndFails) {
  Fixture("pic.bmp", Sixteen());
  Bytes before = testing::ReadBytes(dir / "pic.bmp");
  // A device is written in place, never replaced: full.bmp leads to
  // /dev/full, where every write fails.
  std::filesystem::create_symlink("/dev/full", dir / "full.bmp");
  RunResult r = Idxroll({"pic.bmp", "1", "full.bmp"});
  EXPECT_EQ(r.status, 1);
  // The picture line is printed before the write fails, and the failure follows on standard
  // output.
  EXPECT_EQ(r.out, kBanner + "Reading pic.bmp...\nBMP:3x2 16colors\n\n"
                             "Cannot write full.bmp: No space left on device.\n");
  // A name in a directory that does not exist fails the same way.
  r = Idxroll({"pic.bmp", "1", "missing-dir/out.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testing::ReadBytes(dir / "pic.bmp"), before);
  // Neither failed write leaves an output or temporary file behind.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"full.bmp", "pic.bmp"}));
}

TEST_F(IdxrollTest, DecodesRleInput) {
  BmpLayout rle8;
  rle8.width = 4;
  rle8.height = 2;
  rle8.compression = kRle8;
  rle8.palette = testing::DistinctPalette(256);
  // A run of four 7s, end of line, literal 1 2 3 4 (four bytes, so no pad byte), end of picture.
  rle8.pixels = {4, 7, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1};
  Fixture("rle8.bmp", rle8);
  BmpLayout rle4 = rle8;
  rle4.bits = 4;
  rle4.compression = kRle4;
  rle4.palette = testing::DistinctPalette(16);
  // The same picture in RLE4: run 0x77 gives 7 7 7 7, and literal 0x12 0x34 gives 1 2 3 4.
  rle4.pixels = {4, 0x77, 0, 0, 0, 4, 0x12, 0x34, 0, 1};
  Fixture("rle4.bmp", rle4);
  for (const char* name : {"rle8.bmp", "rle4.bmp"}) {
    RunResult r = Idxroll({name, "1", "out.bmp"});
    ASSERT_EQ(r.status, 0) << r.out;
    BitmapFile out = Output("out.bmp");
    EXPECT_EQ(out.biCompression, 0u) << name;
    // Width 4 at 8 bits needs no row padding, so the eight bytes are all pixels.
    EXPECT_EQ(out.image, (Bytes{8, 8, 8, 8, 2, 3, 4, 5})) << name;
  }
}

TEST_F(IdxrollTest, KeepsTopDownRowsAndReadsLongHeaders) {
  BmpLayout layout = Sixteen();
  layout.height = -2;
  layout.infosize = 124;
  // Only 3 of the 16 palette entries are taken as the palette.
  layout.clrused = 3;
  Fixture("pic.bmp", layout);
  RunResult r = Idxroll({"pic.bmp", "0", "out.bmp"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The negative height is printed as stored.
  EXPECT_EQ(r.out, kBanner + "Reading pic.bmp...\nBMP:3x-2 16colors\n");
  BitmapFile out = Output("out.bmp");
  EXPECT_EQ(out.biHeight, -2);
  EXPECT_EQ(out.image, (Bytes{0, 1, 15, 0, 7, 8, 9, 0}));
  // Entry 2 of the distinct palette: blue 14, green 253, red 2.
  EXPECT_EQ(Entry(out, 2), (Bytes{14, 253, 2, 0}));
  EXPECT_EQ(Entry(out, 3), Bytes(4, 0));  // beyond biClrUsed
}

TEST_F(IdxrollTest, RefusesPicturesItCannotConvert) {
  struct Case { std::uint16_t bits; std::uint32_t compression; const char* tail; };
  const Case cases[] = {
      {24, 0, "BMP:2x1 16777216colors\n\nフルカラーＢＭＰは扱えません"},
      {16, 0, "BMP:2x1 65536colors\n\nフルカラーＢＭＰは扱えません"},
      {32, 0, "BMP:2x1 4294967296colors\n\nフルカラーＢＭＰは扱えません"},
      {2, 0, "BMP:2x1 4colors\n\nCannot convert a 2-bit BMP.\n"},
      {8, 3, "BMP:2x1 256colors\n\nUnsupported compression 3 at 8 bits per pixel.\n"},
      {4, 1, "BMP:2x1 16colors\n\nUnsupported compression 1 at 4 bits per pixel.\n"},
  };
  for (const Case& c : cases) {
    BmpLayout layout;
    layout.bits = c.bits;
    layout.width = 2;
    layout.compression = c.compression;
    layout.pixels.assign(8, 0);
    Fixture("pic.bmp", layout);
    RunResult r = Idxroll({"pic.bmp", "1", "out.bmp"});
    EXPECT_EQ(r.status, 1) << c.bits;
    EXPECT_EQ(r.out, kBanner + "Reading pic.bmp...\n" + c.tail) << c.bits;
    EXPECT_FALSE(testing::FileExists(dir / "out.bmp")) << c.bits;
  }
}

TEST_F(IdxrollTest, RefusesBrokenHeadersWithOneLine) {
  struct Case { const char* what; BmpLayout layout; std::size_t keep; const char* message; };
  BmpLayout base = Sixteen();
  auto with = [&](auto edit) { BmpLayout s = base; edit(s); return s; };
  const Case cases[] = {
      {"truncated header", base, 30, "Not a BMP file: shorter than its headers."},
      {"signature", with([](BmpLayout& s) { s.signature = "MB"; }), 0,
       "Not a BMP file: no \"BM\" signature."},
      {"bit count", with([](BmpLayout& s) { s.bits = 5; }), 0, "Unsupported bit count: 5."},
      {"negative width", with([](BmpLayout& s) { s.width = -3; }), 0, "Invalid width: -3."},
      {"height", with([](BmpLayout& s) { s.height = 0; }), 0, "Invalid height: 0."},
      {"huge", with([](BmpLayout& s) { s.width = 1 << 20; s.height = 1 << 20; }), 0,
       "Picture too large: 1048576x1048576 pixels."},
  };
  for (const Case& c : cases) {
    Bytes bytes = testing::BuildBmp(c.layout);
    // A keep of 0 writes the whole file.
    if (c.keep != 0) bytes.resize(c.keep);
    testing::WriteBytes(dir / "bad.bmp", bytes);
    RunResult r = Idxroll({"bad.bmp", "1", "out.bmp"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, kBanner + "Reading bad.bmp...\n" + c.message + "\n") << c.what;
    EXPECT_FALSE(testing::FileExists(dir / "out.bmp")) << c.what;
  }
}

TEST_F(IdxrollTest, HostileDataStillEndsInOrder) {
  // Pixel offset far past the end and an RLE stream that runs wild: the
  // picture is converted with the missing pixels 0.
  BmpLayout beyond = Sixteen();
  beyond.offbits = 0xFFFFFFF0;
  Fixture("beyond.bmp", beyond);
  // 4-bit rows of 3 pixels take 4 bytes each, so two rows lack 8 bytes.
  RunResult r = Idxroll({"beyond.bmp", "5", "out.bmp"},
                        "idxroll: warning: beyond.bmp lacks 8 bytes of pixel data; they are "
                        "read as 0.\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // Every missing index is 0 and becomes 5; padding stays 0.
  EXPECT_EQ(Output("out.bmp").image, (Bytes{5, 5, 5, 0, 5, 5, 5, 0}));

  BmpLayout wild;
  wild.width = 3;
  wild.height = 2;
  wild.compression = kRle8;
  wild.sizeimage = 0xFFFFFFFF;
  wild.palette = testing::DistinctPalette(256);
  // The move of 255, 255 leaves the picture, the run of 255 nines falls outside it, and the
  // 40-pixel literal has only one byte left, so decoding stops with every index 0.
  wild.pixels = {0, 2, 255, 255, 255, 9, 0, 40, 1};
  Fixture("wild.bmp", wild);
  r = Idxroll({"wild.bmp", "1", "out.bmp"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The claimed image size of 0xFFFFFFFF draws no warning on standard error.
  EXPECT_EQ(Output("out.bmp").image, (Bytes{1, 1, 1, 0, 1, 1, 1, 0}));
}

// Headers that claim more than the file holds: a picture that will be
// refused is refused before its pixels are allocated, and pixel bytes the
// file lacks are said on standard error.
TEST_F(IdxrollTest, ClaimedSizesCostNothingBeforeTheyAreRefused) {
  struct Case { const char* what; int bits; int width; int height; std::string tail; };
  const Case cases[] = {
      {"30000 square", 8, 30000, 30000, "Picture too large: 30000x30000 pixels.\n"},
      {"24 bits, 243 MB", 24, 9000, 9000,
       "BMP:9000x9000 16777216colors\n\nフルカラーＢＭＰは扱えません"},
      {"2 bits, 256 MiB", 2, 65536, 16384, "BMP:65536x16384 4colors\n\nCannot convert a 2-bit BMP.\n"},
      {"1 bit, 2 Gi pixels", 1, 131072, 16384,
       "BMP:131072x16384 2colors\n\nPicture too large: 131072x16384 pixels.\n"},
  };
  for (const Case& c : cases) {
    BmpLayout layout;
    layout.bits = c.bits;
    layout.width = c.width;
    layout.height = c.height;
    // The 24-bit picture gets no palette.
    if (c.bits > 8) layout.palette.clear();
    Fixture("big.bmp", layout);
    RunResult r = plmtest::RunProgram(IDXROLL_PATH, {"big.bmp", "1", "out.bmp"}, dir.path(),
                                      {"LC_ALL=C"}, {.memory = kSmallMemory});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, kBanner + "Reading big.bmp...\n" + c.tail) << c.what;
    EXPECT_FALSE(testing::FileExists(dir / "out.bmp")) << c.what;
  }

#ifdef PLM_MEMORY_LIMIT_TESTS
  // A picture that may be converted but does not fit in memory: what was
  // printed stays, one line follows, exit status 1.
  BmpLayout large;
  // 256,000,000 bytes at 8 bits passes every check but cannot be allocated within 100 MiB.
  large.width = 16000;
  large.height = 16000;
  Fixture("large.bmp", large);
  RunResult big = plmtest::RunProgram(IDXROLL_PATH, {"large.bmp", "1", "out.bmp"}, dir.path(),
                                      {"LC_ALL=C"}, {.memory = kSmallMemory});
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(big.out, kBanner + "Reading large.bmp...\nBMP:16000x16000 256colors\n\nOut of memory.\n");
  EXPECT_FALSE(testing::FileExists(dir / "out.bmp"));

  // The bytes a file lacks take no memory: a 7000 x 7000 picture of no
  // pixel data is converted in 80 MB, with room for the output alone.
  BmpLayout empty;
  empty.width = 7000;
  empty.height = 7000;
  Fixture("empty.bmp", empty);
  RunResult blank = plmtest::RunProgram(IDXROLL_PATH, {"empty.bmp", "1", "out.bmp"}, dir.path(),
                                        {"LC_ALL=C"}, {.memory = 80ul << 20});
  EXPECT_EQ(blank.status, 0) << blank.out;
  EXPECT_EQ(blank.err, "idxroll: warning: empty.bmp lacks 49000000 bytes of pixel data; they "
                       "are read as 0.\n");
  // 7000 is a multiple of 4, so the rows have no padding and the file size is exact.
  EXPECT_EQ(std::filesystem::file_size(dir / "out.bmp"), 54u + 1024 + 49000000);
  std::filesystem::remove(dir / "out.bmp");
#endif

  // Pixels the file lacks are 0, and counted on standard error.
  BmpLayout cut = Sixteen();
  // The packed rows are 01 F0 00 00 and 78 90 00 00; keeping 3 bytes leaves row 0 whole but for
  // its padding and row 1 empty, 5 bytes short.
  cut.pixels.resize(3);
  Fixture("cut.bmp", cut);
  RunResult r = Idxroll({"cut.bmp", "2", "out.bmp"},
                        "idxroll: warning: cut.bmp lacks 5 bytes of pixel data; they are read "
                        "as 0.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Reading cut.bmp...\nBMP:3x2 16colors\n");
  // Row 0 becomes 0 + 2, 1 + 2, 15 + 2; the missing row 1 reads as 0 and becomes 2.
  EXPECT_EQ(Output("out.bmp").image, (Bytes{2, 3, 17, 0, 2, 2, 2, 0}));
}

}  // namespace
}  // namespace bmptools
