#include "tools/plmlyrics/words_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plm::lyrics {
namespace {

// A line's syllables as "text@column*notes", joined by spaces.
std::string Describe(const WordLine& line) {
  std::string out = line.skipped > 0 ? "skip" + std::to_string(line.skipped) + " " : "";
  for (const WordSyllable& s : line.syllables) {
    out += "[" + s.text + "]@" + std::to_string(s.column);
    if (s.notes != 1) out += "*" + std::to_string(s.notes);
    out += " ";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(ReadWordsTest, SplitsSyllablesHoldsAndWords) {
  const struct {
    const char* line;
    const char* read;
  } cases[] = {
      {"Twin|kle twin-kle", "[Twin]@1 [kle ]@6 [twin]@10 [kle]@15"},
      {"star__", "[star]@1*3"},
      {"lo_ve you", "[lo]@1*2 [ve ]@4 [you]@7"},
      {"well-|known", "[well-]@1 [known]@7"},
      {"a - b", "[a ]@1 [- ]@3 [b]@5"},
      {"-x x-", "[-x ]@1 [x-]@4"},
      {"__La", "skip2 [La]@3"},
      {"  lead  and   trail  ", "[lead ]@3 [and ]@9 [trail]@15"},
      {"a||b", "[a]@1 [b]@4"},
      {"tab\tsep", "[tab ]@1 [sep]@5"},
  };
  for (const auto& c : cases) {
    const std::vector<WordLine> lines = ReadWords(c.line, ScriptEncoding::kUtf8);
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(Describe(lines[0]), c.read) << c.line;
  }
}

TEST(ReadWordsTest, LinesScreensAndLineEnds) {
  const std::vector<WordLine> lines =
      ReadWords("\xEF\xBB\xBF" "one\r\ntwo\n\n  \nthree\n\n\nfour", ScriptEncoding::kUtf8);
  ASSERT_EQ(lines.size(), 4u);
  const int numbers[] = {1, 2, 5, 8};
  const bool screens[] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].line, numbers[i]);
    EXPECT_EQ(lines[i].new_screen, screens[i]);
  }
  EXPECT_EQ(lines[0].syllables[0].text, "one");
  // Blank lines before the first line start no screen.
  EXPECT_FALSE(ReadWords("\n\nx", ScriptEncoding::kUtf8)[0].new_screen);
  EXPECT_TRUE(ReadWords("", ScriptEncoding::kUtf8).empty());
  EXPECT_TRUE(ReadWords("\n \n\x01\n", ScriptEncoding::kUtf8).empty());
}

// Columns count characters; the second byte of a Shift-JIS character is
// never a mark, though "|" (0x7C), "_" (0x5F) and "\" can be one.
TEST(ReadWordsTest, CountsCharactersOfEitherEncoding) {
  const std::vector<WordLine> utf8 = ReadWords("さ|く ら", ScriptEncoding::kUtf8);
  ASSERT_EQ(utf8.size(), 1u);
  EXPECT_EQ(Describe(utf8[0]), "[さ]@1 [く ]@3 [ら]@5");
  // ポ is 0x83 0x7C, ソ 0x83 0x5C, and 0x82 0x5F a character of code page
  // 932 too: their second bytes stay theirs.
  const std::string sjis = "\x83\x7C|\x83\x5C\x82\x5F_x";
  const std::vector<WordLine> lines = ReadWords(sjis, ScriptEncoding::kShiftJis);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].syllables.size(), 3u);
  EXPECT_EQ(lines[0].syllables[0].text, "\x83\x7C");
  EXPECT_EQ(lines[0].syllables[1].text, "\x83\x5C\x82\x5F");
  EXPECT_EQ(lines[0].syllables[1].column, 3);
  EXPECT_EQ(lines[0].syllables[1].notes, 2);
  EXPECT_EQ(lines[0].syllables[2].column, 6);
}

}  // namespace
}  // namespace plm::lyrics
