/*
 * Checks the text helpers against hand-counted cases: lines split at LF, CR LF and a lone CR;
 * columns converted both ways in UTF-16 and UTF-8 on a line of 1-, 3- and 4-byte characters; and
 * file URIs decoded and round-tripped.
 */
#include "tools/plmc-lsp/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plmlsp {
namespace {

TEST(TextTest, LinesEndAtEveryKindOfLineBreak) {
  const std::string text = "a\nb\r\nc\rd";
  EXPECT_EQ(SplitLines(text), (std::vector<std::string_view>{"a", "b", "c", "d"}));
  // A final break leaves an empty last line.
  EXPECT_EQ(SplitLines("x\n"), (std::vector<std::string_view>{"x", ""}));
  EXPECT_EQ(LineOf(text, 0), "a");
  EXPECT_EQ(LineOf(text, 1), "b");
  EXPECT_EQ(LineOf(text, 3), "d");
  EXPECT_EQ(LineOf(text, 4), "");
  EXPECT_EQ(LineOf("", 0), "");
}

// "a日😀b": 1, 3 and 4 bytes; 1, 1 and 2 UTF-16 code units.
TEST(TextTest, PositionsInUtf16AndUtf8) {
  const std::string line = "a\xE6\x97\xA5\xF0\x9F\x98\x80" "b";
  struct Case {
    std::size_t bytes;
    std::size_t utf16;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{4, 2}, Case{8, 4}, Case{9, 5}}) {
    EXPECT_EQ(UnitsOfBytes(line, c.bytes, PositionEncoding::Utf16), c.utf16) << c.bytes;
    EXPECT_EQ(BytesOfUnits(line, c.utf16, PositionEncoding::Utf16), c.bytes) << c.bytes;
    EXPECT_EQ(UnitsOfBytes(line, c.bytes, PositionEncoding::Utf8), c.bytes);
    EXPECT_EQ(BytesOfUnits(line, c.bytes, PositionEncoding::Utf8), c.bytes);
  }
  // Past the end: the end. Inside a character: its first byte.
  EXPECT_EQ(UnitsOfBytes(line, 99, PositionEncoding::Utf16), 5u);
  EXPECT_EQ(BytesOfUnits(line, 99, PositionEncoding::Utf16), 9u);
  // Unit 3 falls between the halves of the surrogate pair, so the result is the emoji's first
  // byte, 4.
  EXPECT_EQ(BytesOfUnits(line, 3, PositionEncoding::Utf16), 4u);  // half of the emoji
  EXPECT_EQ(BytesOfUnits(line, 2, PositionEncoding::Utf8), 1u);
  EXPECT_EQ(BytesOfChars(line, 2), 4u);
  EXPECT_EQ(BytesOfChars(line, 9), 9u);
  // A stray byte and a character cut at the end count alone.
  EXPECT_EQ(UnitsOfBytes("\xFF\xE6\x97", 3, PositionEncoding::Utf16), 2u);
}

TEST(TextTest, FileUris) {
  EXPECT_EQ(PathOfUri("file:///home/me/show.epl"), "/home/me/show.epl");
  EXPECT_EQ(PathOfUri("file:///home/me/my%20show%E6%97%A5.epl"), "/home/me/my show\xE6\x97\xA5.epl");
  // The scheme's case is ignored, the localhost host is dropped, and "%2x" is no valid escape, so
  // it stays literal.
  EXPECT_EQ(PathOfUri("FILE://localhost/a%2x"), "/a%2x");
  EXPECT_EQ(PathOfUri("untitled:Untitled-1"), "");
  // A host other than localhost is not a local path, so the result is empty.
  EXPECT_EQ(PathOfUri("file://host/a"), "");
  EXPECT_EQ(PathOfUri("file:///a%00b"), "");
  // A '%' with no two hex digits after it is kept.
  EXPECT_EQ(PathOfUri("file:///a%"), "/a%");
  const std::string path = "/home/me/my show#1\xE6\x97\xA5.epl";
  EXPECT_EQ(UriOfPath(path), "file:///home/me/my%20show%231%E6%97%A5.epl");
  EXPECT_EQ(PathOfUri(UriOfPath(path)), path);
}

}  // namespace
}  // namespace plmlsp
