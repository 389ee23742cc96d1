#include "picture/png_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/png_picture.h"
#include "tests/cli_harness.h"

namespace picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What WritePng writes, ReadPng gives back: the indices at every bit depth
// (unpacked to a byte a pixel), the colour table as written and the
// transparent index.
TEST(ReadPngTest, IndexedPicturesComeBackAsWritten) {
  struct Case { std::size_t entries; std::optional<std::uint8_t> transparent; };
  const Case cases[] = {{2, std::nullopt}, {4, 3}, {16, 0}, {200, 199}, {256, std::nullopt}};
  plmtest::TempDir dir;
  for (const Case& c : cases) {
    PngPicture pic;
    pic.width = 5;
    pic.height = 3;
    for (std::size_t i = 0; i < c.entries; ++i) {
      pic.palette.push_back({static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)});
    }
    pic.transparent = c.transparent;
    for (std::size_t i = 0; i < 15; ++i) {
      pic.pixels.push_back(static_cast<std::uint8_t>(i * 37 % c.entries));
    }
    WritePng(dir / "p.png", pic);
    PngPicture back = ReadPng(dir / "p.png");
    EXPECT_TRUE(back.indexed) << c.entries;
    EXPECT_EQ(back.width, 5u) << c.entries;
    EXPECT_EQ(back.height, 3u) << c.entries;
    EXPECT_EQ(back.palette, pic.palette) << c.entries;
    EXPECT_EQ(back.pixels, pic.pixels) << c.entries;
    EXPECT_EQ(back.transparent, c.transparent) << c.entries;
  }
}

TEST(ReadPngTest, TruecolourPicturesComeBackAsWritten) {
  plmtest::TempDir dir;
  PngPicture pic;
  pic.indexed = false;
  pic.width = 3;
  pic.height = 2;
  pic.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  WritePng(dir / "rgb.png", pic);
  PngPicture back = ReadPng(dir / "rgb.png");
  EXPECT_FALSE(back.indexed);
  EXPECT_EQ(back.width, 3u);
  EXPECT_EQ(back.height, 2u);
  EXPECT_TRUE(back.palette.empty());
  EXPECT_EQ(back.pixels, pic.pixels);
}

// Every failure is one line naming the file: the system's reason for a file
// that cannot be opened, libpng's for one that is no sound PNG.
TEST(ReadPngTest, FailuresSayWhyInOneLine) {
  plmtest::TempDir dir;
  PngPicture small;
  small.width = 4;
  small.height = 4;
  small.pixels.assign(16, 1);
  WritePng(dir / "whole.png", small);
  const std::string whole = dir.Read("whole.png");
  dir.Write("cut.png", whole.substr(0, whole.size() / 2));
  dir.Write("text.png", "not a picture at all");
  // Wider than the reader takes: refused before its rows are allocated.
  PngPicture wide;
  wide.width = 16385;
  wide.height = 1;
  wide.pixels.assign(16385, 0);
  WritePng(dir / "wide.png", wide);

  struct Case { std::string name; std::string message; };
  const Case cases[] = {
      {"missing.png", "Cannot read " + (dir / "missing.png").string() +
                          ": No such file or directory."},
      {"text.png", "Cannot read " + (dir / "text.png").string() + ": Not a PNG file."},
      {"cut.png", "Cannot read " + (dir / "cut.png").string() + ": "},
      {"wide.png", "Cannot read " + (dir / "wide.png").string() + ": "},
  };
  for (const Case& c : cases) {
    try {
      ReadPng(dir / c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const PictureError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.substr(0, c.message.size()), c.message) << c.name;
      EXPECT_EQ(what.back(), '.') << c.name;
      EXPECT_EQ(what.find('\n'), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace picture
