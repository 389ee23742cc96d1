#include "plmc/driver/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plmc {
namespace {

Error At(const char* line, int point, std::string msg,
         Error::ErrType type = Error::error) {
  Error e;
  e.msg = std::move(msg);
  e.fname = "a.epl";
  e.line = line;
  e.lineno = 12;
  e.point = point;
  e.type = type;
  return e;
}

TEST(ReportTest, ThreeLinesWithCaretUnderTheColumn) {
  const char text[] = "Mask(1,2);\nNext(3);\n";
  std::vector<std::string> lines =
      FormatReport(At(text, 7, "パラメータが多すぎます。"), "a.epl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Error: a.epl (12): パラメータが多すぎます。");
  EXPECT_EQ(lines[1], "->Mask(1,2);");
  EXPECT_EQ(lines[2], "         ^");
}

TEST(ReportTest, PrefixByKind) {
  const char text[] = "x";
  EXPECT_EQ(FormatReport(At(text, 0, "m", Error::fatal), "f")[0],
            "Fatal error: f (12): m");
  EXPECT_EQ(FormatReport(At(text, 0, "m", Error::warnning), "f")[0],
            "Warnning: f (12): m");
}

TEST(ReportTest, WithoutFileOnlyPrefixAndMessage) {
  Error e;
  e.msg = "ファイルが見つかりません 'x.epl'";
  std::vector<std::string> lines = FormatReport(e, "ignored");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Error: ファイルが見つかりません 'x.epl'");
}

TEST(ReportTest, EchoStopsAtCrAndConvertsShiftJis) {
  // "Foo(" + 0x8A 0xBF (a kanji) + CR LF: the echo ends before the CR.
  const char text[] = "Foo(\x8A\xBF\r\nBar";
  std::vector<std::string> lines = FormatReport(At(text, 4, "m"), "a.epl");
  EXPECT_EQ(lines[1], "->Foo(漢");
  // The caret counts the script's bytes: the kanji is 2 bytes there.
  EXPECT_EQ(lines[2], std::string(6, ' ') + "^");
}

TEST(ReportTest, PercentSignsAreText) {
  const char text[] = "Foo(%s%d%n);";
  std::vector<std::string> lines = FormatReport(At(text, 0, "m %s"), "%s.epl");
  EXPECT_EQ(lines[0], "Error: %s.epl (12): m %s");
  EXPECT_EQ(lines[1], "->Foo(%s%d%n);");
}

TEST(ReportTest, FirstLineCutAt1023BytesOnACharacterBoundary) {
  const char text[] = "x";
  // "Error: a.epl (12): " is 19 bytes; then 3-byte characters.
  std::string msg;
  for (int i = 0; i < 400; ++i) msg += "漢";
  std::string first = FormatReport(At(text, 0, msg), "a.epl")[0];
  EXPECT_LE(first.size(), kMaxFirstLine);
  EXPECT_EQ(first.size(), 19u + 3 * ((kMaxFirstLine - 19) / 3));
  EXPECT_EQ(first.substr(first.size() - 3), "漢");
  // ASCII is cut at exactly 1023 bytes.
  EXPECT_EQ(FormatReport(At(text, 0, std::string(2000, 'a')), "a.epl")[0].size(),
            kMaxFirstLine);
}

TEST(ReportTest, FirstLineCutAt1023BytesOfAShiftJisConsole) {
  const char text[] = "x";
  // 19 bytes of ASCII, then characters of 3 bytes in UTF-8 but 2 in
  // Shift-JIS: the cut counts the 2.
  std::string msg;
  for (int i = 0; i < 600; ++i) msg += "漢";
  std::string first = FormatReport(At(text, 0, msg), "a.epl", console::Codeset::ShiftJis)[0];
  EXPECT_EQ(first.size(), 19u + 3 * 502);
  EXPECT_EQ(console::Console(console::Codeset::ShiftJis).FromUtf8(first).size(),
            kMaxFirstLine);
  EXPECT_EQ(CutForConsole("a漢b", 3, console::Codeset::ShiftJis), "a漢");
  EXPECT_EQ(CutForConsole("a漢b", 2, console::Codeset::ShiftJis), "a");
  EXPECT_EQ(CutForConsole("ab", 5, console::Codeset::ShiftJis), "ab");
}

TEST(ReportTest, CutUtf8) {
  EXPECT_EQ(CutUtf8("abc", 3), "abc");
  EXPECT_EQ(CutUtf8("abcd", 3), "abc");
  EXPECT_EQ(CutUtf8("a漢", 2), "a");
  EXPECT_EQ(CutUtf8("a漢", 3), "a");
  EXPECT_EQ(CutUtf8("a漢", 4), "a漢");
}

}  // namespace
}  // namespace plmc
