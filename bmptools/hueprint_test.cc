// Runs the built hueprint on fixtures in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "bmptools/bitmap_file.h"
#include "bmptools/testing/bmp_builder.h"
#include "tests/cli_harness.h"

namespace bmptools {
namespace {

using testing::BmpLayout;
using plmtest::RunResult;

// Must match the banner the program prints at the start of every run.
const std::string kBanner =
    "\nHUEPRINT version 1.3 [30-Mar-1998]\nPalette lister for BMP pictures\n\n";
// The heading line that the table layout prints before its rows, with columns +0 to +7.
const std::string kHeading =
    "---:   +0       +1       +2       +3       +4       +5       +6       +7    \n";

class HueprintTest : public ::testing::Test {
 protected:
  // Runs the built program with `args` in the fixture directory under the C locale, and returns
  // its exit status and output.
  RunResult Hueprint(const std::vector<std::string>& args) {
    RunResult r = plmtest::RunProgram(HUEPRINT_PATH, args, dir.path(), {"LC_ALL=C"});
    // Nothing goes to standard error; a sanitizer report would.
    EXPECT_EQ(r.err, "");
    return r;
  }
  // Writes a BMP built from `layout` into the fixture directory under `name`.
  void Fixture(const std::string& name, const BmpLayout& layout) {
    testing::WriteBytes(dir / name, testing::BuildBmp(layout));
  }
  plmtest::TempDir dir;
};

// A 1-bit picture 5 wide and 3 high: one 32-bit word per row, 12 pixel bytes.
BmpLayout TwoColours() {
  BmpLayout layout;
  layout.bits = 1;
  layout.width = 5;
  layout.height = 3;
  layout.palette = {0x12AB34, 0xFFFFFF};
  layout.pixels.assign(12, 0);
  return layout;
}

// Sixteen greys, entry i holding i in red, green and blue, with one 4-byte row of pixels, which
// the output reports as 2x1.
BmpLayout Sixteen() {
  BmpLayout layout;
  layout.bits = 4;
  layout.width = 2;
  for (int i = 0; i < 16; ++i) layout.palette.push_back(0x010101u * i);
  layout.pixels.assign(4, 0);
  return layout;
}

// The script layout puts four entries in each statement, after the palette number 2 and the index
// of that statement's first entry.
const std::string kSixteenScript =
    "@SetPalette(  2,  0, 0x000000,0x010101,0x020202,0x030303);\n"
    "@SetPalette(  2,  4, 0x040404,0x050505,0x060606,0x070707);\n"
    "@SetPalette(  2,  8, 0x080808,0x090909,0x0A0A0A,0x0B0B0B);\n"
    "@SetPalette(  2, 12, 0x0C0C0C,0x0D0D0D,0x0E0E0E,0x0F0F0F);\n";

// No arguments and three arguments both fall outside the one or two that Run accepts.
TEST_F(HueprintTest, WrongArgumentCountsPrintUsage) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"a.bmp", "/EPL1", "x"}}) {
    RunResult r = Hueprint(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + "usage: hueprint <source filename *.BMP> [/EPLn]\n");
  }
}

TEST_F(HueprintTest, MissingFile) {
  RunResult r = Hueprint({"none"});
  EXPECT_EQ(r.status, 1);
  // "none" gains the .bmp extension before it is opened, and the failure is reported after the
  // "Reading" line.
  EXPECT_EQ(r.out, kBanner + "Reading none.bmp...\nCannot read a file.\n");
}

TEST_F(HueprintTest, PrintsTheLayoutTheOptionAsksFor) {
  Fixture("two.bmp", TwoColours());
  Fixture("sixteen colours.bmp", Sixteen());
  const std::string two = kBanner + "Reading two.bmp...\nBMP:5x3 2colors\n";
  const std::string sixteen =
      kBanner + "Reading sixteen colours.bmp...\nBMP:2x1 16colors\n";
  struct Case { std::vector<std::string> args; std::string out; };
  // "/EPL" with no number gives palette 0, "/EPL-1" and "/XYZ3" fall back to the table, and the
  // option matches in any case. A name without an extension gets ".bmp", and a name with a space
  // stays whole.
  const Case cases[] = {
      {{"two.bmp"}, two + kHeading + "  0:0x12AB34,0xFFFFFF\n"},
      {{"two"}, two + kHeading + "  0:0x12AB34,0xFFFFFF\n"},
      {{"two.bmp", "/EPL"}, two + "@SetPalette(  0,  0, 0x12AB34,0xFFFFFF);\n"},
      {{"two.bmp", "/epl7"}, two + "@SetPalette(  7,  0, 0x12AB34,0xFFFFFF);\n"},
      {{"two.bmp", "/EPL-1"}, two + kHeading + "  0:0x12AB34,0xFFFFFF\n"},
      {{"two.bmp", "/XYZ3"}, two + kHeading + "  0:0x12AB34,0xFFFFFF\n"},
      {{"sixteen colours.bmp", "/Epl2"}, sixteen + kSixteenScript},
  };
  for (const Case& c : cases) {
    RunResult r = Hueprint(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
}

// The extension is added because the last path component has no dot; the dot in "pics.v" must not
// count as one.
TEST_F(HueprintTest, DotInDirectoryNameDoesNotCount) {
  std::filesystem::create_directory(dir / "pics.v");
  Fixture("pics.v/title.bmp", TwoColours());
  RunResult r = Hueprint({"pics.v/title"});
  EXPECT_EQ(r.status, 0);
  // 29 characters reach the "B" that starts the size line, enough to show that the name was
  // extended and the file was read.
  EXPECT_EQ(r.out.substr(0, kBanner.size() + 29),
            kBanner + "Reading pics.v/title.bmp...\nB");
}

// The palette lies after a 108-byte header, and only the 2 entries that biClrUsed names are read,
// so the other 14 print as 0. The RLE4 pixels are never read.
TEST_F(HueprintTest, ShowsTheTruePaletteOfModernFiles) {
  BmpLayout layout = Sixteen();
  layout.infosize = 108;
  layout.clrused = 2;
  layout.palette = {0xABCDEF, 0x123456};
  layout.compression = kRle4;
  layout.pixels = {2, 0x01, 0, 1};
  Fixture("pic.bmp", layout);
  RunResult r = Hueprint({"pic.bmp", "/EPL0"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Reading pic.bmp...\nBMP:2x1 16colors\n"
                   "@SetPalette(  0,  0, 0xABCDEF,0x123456,0x000000,0x000000);\n"
                   "@SetPalette(  0,  4, 0x000000,0x000000,0x000000,0x000000);\n"
                   "@SetPalette(  0,  8, 0x000000,0x000000,0x000000,0x000000);\n"
                   "@SetPalette(  0, 12, 0x000000,0x000000,0x000000,0x000000);\n");
}

TEST_F(HueprintTest, RefusesDeepPictures) {
  struct Case { std::uint16_t bits; const char* count; };
  // The count is 1 shifted left by the bit count in 64 bits, so 32 bits prints 4294967296, beyond
  // the range of 32 bits.
  const Case cases[] = {{16, "65536"}, {24, "16777216"}, {32, "4294967296"}};
  for (const Case& c : cases) {
    BmpLayout layout;
    layout.bits = c.bits;
    layout.width = 2;
    layout.height = -2;
    layout.pixels.assign(16, 0);
    Fixture("deep.bmp", layout);
    RunResult r = Hueprint({"deep.bmp"});
    EXPECT_EQ(r.status, 1);
    // The size line is printed before the depth is refused, with the height's sign as stored.
    EXPECT_EQ(r.out, kBanner + "Reading deep.bmp...\nBMP:2x-2 " + c.count +
                         "colors\nフルカラーBMPは扱えません\n");
  }
}

TEST_F(HueprintTest, RefusesBrokenHeadersWithOneLine) {
  struct Case { const char* what; BmpLayout layout; std::size_t keep; const char* message; };
  BmpLayout base = TwoColours();
  auto with = [&](auto edit) { BmpLayout s = base; edit(s); return s; };
  // Each damaged header, including a file cut to 20 bytes, must end the run with status 1 and the
  // BitmapError message on one line after "Reading". In the huge case, 2^30 pixels at 32 bits make
  // a stride of 2^32 bytes.
  const Case cases[] = {
      {"truncated", base, 20, "Not a BMP file: shorter than its headers."},
      {"signature", with([](BmpLayout& s) { s.signature = "GI"; }), 0,
       "Not a BMP file: no \"BM\" signature."},
      {"bit count", with([](BmpLayout& s) { s.bits = 12; }), 0, "Unsupported bit count: 12."},
      {"width", with([](BmpLayout& s) { s.width = INT32_MIN; }), 0,
       "Invalid width: -2147483648."},
      {"huge", with([](BmpLayout& s) { s.bits = 32; s.width = 1 << 30; }), 0,
       "Picture too large: 1073741824x3 pixels."},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = testing::BuildBmp(c.layout);
    if (c.keep != 0) bytes.resize(c.keep);
    testing::WriteBytes(dir / "bad.bmp", bytes);
    RunResult r = Hueprint({"bad.bmp"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, kBanner + "Reading bad.bmp...\n" + c.message + "\n") << c.what;
  }
}

}  // namespace
}  // namespace bmptools
