/*
 * Table-driven tests of the extension helpers: each row of kAddExtCases and kGetExtCases is passed
 * to AddExt or GetExt and compared with its expected result, and the message names the failing
 * call. A further test checks that GetExt returns a view into the given name rather than a copy of
 * it.
 */
#include "plmc/driver/subr.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace plm {
namespace {

struct AddExtCase {
  std::string_view fname, ext, expected;
};

// The backslash row expects "work.epl" because only "/" separates folders: the dot at 4 in
// "work.d\song" is the last full stop, so "d\song" is the extension that gets replaced.
constexpr AddExtCase kAddExtCases[] = {
    {"song", "epl", "song.epl"},
    {"song.txt", "epl", "song.epl"},
    {"song.epl", "epl", "song.epl"},
    {"song.live.epl", "epl", "song.live.epl"},
    {"song.live.epl", "mid", "song.live.mid"},
    {"song.", "plm", "song.plm"},
    {"song.EPL", "mid", "song.mid"},
    // Full stops in folder names do not count.
    {"./song", "epl", "./song.epl"},
    {"../shows/song", "epl", "../shows/song.epl"},
    {"work.d/song", "epl", "work.d/song.epl"},
    {"work.d/song.txt", "epl", "work.d/song.epl"},
    {"/a.b/c.d/song", "mid", "/a.b/c.d/song.mid"},
    {"pics.v/title.bmp", "png", "pics.v/title.png"},
    {"pics.v/title.gif", "png", "pics.v/title.png"},
    // A name ending in "/" has an empty last part.
    {"shows.d/", "epl", "shows.d/.epl"},
    // A leading full stop of the last part starts an extension too.
    {".profile", "epl", ".epl"},
    {"dir/.hidden", "epl", "dir/.epl"},
    {"", "epl", ".epl"},
    {"song", "", "song."},
    // A backslash is an ordinary character of a name.
    {"work.d\\song", "epl", "work.epl"},
};

TEST(AddExtTest, ReplacesOrAppendsTheExtensionOfTheLastPart) {
  for (const AddExtCase& c : kAddExtCases) {
    EXPECT_EQ(AddExt(c.fname, c.ext), c.expected)
        << "AddExt(\"" << c.fname << "\", \"" << c.ext << "\")";
  }
}

struct GetExtCase {
  std::string_view fname;
  // nullopt means the last part has no full stop; it differs from an empty view, which "song." and
  // "a/b.c/." expect.
  std::optional<std::string_view> expected;
};

constexpr GetExtCase kGetExtCases[] = {
    {"song.epl", "epl"},
    {"title.BMP", "BMP"},
    {"song.live.epl", "epl"},
    {"song.", ""},
    {"song", std::nullopt},
    {"", std::nullopt},
    {"./song", std::nullopt},
    {"../shows/song", std::nullopt},
    {"work.d/song", std::nullopt},
    {"pics.v/title.bmp", "bmp"},
    {"pics.v/", std::nullopt},
    {".profile", "profile"},
    {"a/b.c/.", ""},
};

TEST(GetExtTest, FindsTheExtensionOfTheLastPart) {
  for (const GetExtCase& c : kGetExtCases) {
    EXPECT_EQ(GetExt(c.fname), c.expected) << "GetExt(\"" << c.fname << "\")";
  }
}

TEST(GetExtTest, PointsIntoTheName) {
  const std::string_view name = "dir.x/picture.gif";
  const std::optional<std::string_view> ext = GetExt(name);
  ASSERT_TRUE(ext.has_value());
  // The extension starts at byte 14, one past the full stop at 13 in "dir.x/picture.gif".
  EXPECT_EQ(ext->data(), name.data() + 14);
  EXPECT_EQ(ext->size(), 3u);
}

}  // namespace
}  // namespace plm
