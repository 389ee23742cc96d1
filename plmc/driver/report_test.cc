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

TEST(ReportTest, LongLinesAreEchoedAsAWindowAroundTheCaret) {
  std::string digits;  // "0123456789" repeated: a byte's value shows where it was
  for (int i = 0; i < 600; ++i) digits += static_cast<char>('0' + i % 10);
  std::string whole512 = digits.substr(0, 512);
  struct Case {
    const char* what;
    std::string line;
    std::size_t point;
    std::string text;
    std::size_t caret;
  } cases[] = {
      {"512 bytes are echoed whole", whole512 + "\n", 500, whole512, 500},
      {"a caret just past the line break of a short line stays there", "ab\nc", 3, "ab", 3},
      {"a caret beyond a CR early in a long line gets a window",
       "ab\r" + digits.substr(3) + "\n", 400, "..." + digits.substr(272, 256) + "...", 3 + 128},
      {"513 bytes, caret at the start: cut at the end only", digits.substr(0, 513) + "\n", 0,
       digits.substr(0, 256) + "...", 0},
      {"caret in the middle: half a window before it", digits + "\n", 300,
       "..." + digits.substr(172, 256) + "...", 3 + 128},
      {"the window ends at the line break", digits + "\nnext", 590,
       "..." + digits.substr(462), 3 + 128},
  };
  for (const Case& c : cases) {
    Echo echo = EchoLine(c.line.c_str(), c.point);
    EXPECT_EQ(echo.text, c.text) << c.what;
    EXPECT_EQ(echo.caret, c.caret) << c.what;
  }
}

TEST(ReportTest, WindowOfAShiftJisLineCutsNoCharacter) {
  // "Foo(" then kanji (0x88 0x9F) with a comma after every 20 of them: the
  // window starts and ends on whole characters, and the caret stands under
  // the same character as in the line.
  std::string line = "Foo(";
  for (int i = 0; i < 400; ++i) line += (i % 20 == 19) ? "\x88\x9F," : "\x88\x9F";
  std::size_t point = 4 + 2 * 150 + 150 / 20;  // the 151st kanji
  ASSERT_EQ(line.substr(point, 2), "\x88\x9F");
  Echo echo = EchoLine(line.c_str(), point);
  ASSERT_EQ(echo.text.substr(0, 3), "...");
  EXPECT_EQ(echo.text.substr(echo.caret, 2), "\x88\x9F");
  std::string utf8 = console::SjisToUtf8(echo.text);
  EXPECT_EQ(utf8.substr(0, 6), "...亜");  // 0x88 0x9F is 亜
  EXPECT_EQ(utf8.substr(utf8.size() - 6), "亜...");
  EXPECT_EQ(utf8.find('?'), std::string::npos);

  // Both bytes of these kanji could open a character: the characters are
  // found from the "(" before them, and the window keeps half of it
  // before the caret.
  std::string kanji = "Foo(";
  for (int i = 0; i < 600; ++i) kanji += "\x88\x9F";
  echo = EchoLine(kanji.c_str(), 4 + 2 * 300);
  EXPECT_EQ(echo.text, "..." + kanji.substr(4 + 2 * 300 - 128, 256) + "...");
  EXPECT_EQ(echo.caret, 3u + 128);
  echo = EchoLine(kanji.c_str(), 4 + 2 * 80);
  EXPECT_EQ(echo.text, "..." + kanji.substr(36, 256) + "...");
  EXPECT_EQ(echo.caret, 3u + 128);
  // Further from it than is looked back, the characters run in pairs of
  // bytes up to the caret, which starts one.
  std::string far = "Foo(";
  for (int i = 0; i < 3000; ++i) far += "\x88\x9F";
  echo = EchoLine(far.c_str(), 4 + 2 * 2000);
  EXPECT_EQ(echo.caret, 3u + 128);
  EXPECT_EQ(echo.text.substr(3, 2), "\x88\x9F");
  EXPECT_EQ(console::SjisToUtf8(echo.text).find('?'), std::string::npos);
  // A byte that cannot open a character after the place wanted: the window
  // starts after it.
  std::string odd = "Foo(" + std::string(1500, '\x88') + "x" + std::string(200, '\x88');
  echo = EchoLine(odd.c_str(), 4 + 1501 + 100);
  EXPECT_EQ(echo.text.substr(0, 3 + 100), "..." + std::string(100, '\x88'));
  EXPECT_EQ(echo.caret, 3u + 100);
}

// An error after a long string: the bytes before the caret are shown,
// whatever the string holds (letters could be second bytes of Shift-JIS
// characters; the bytes that cannot open a character say where they start).
TEST(ReportTest, WindowAfterALongStringShowsWhatLeadsToTheCaret) {
  const std::string cases[] = {
      std::string(600, 'a'),
      [] {
        std::string kanji(300, 'a');
        for (int i = 0; i < 150; ++i) kanji += "\x88\x9F";  // 亜, both bytes could lead
        return kanji;
      }(),
      [] {
        std::string kana;
        for (int i = 0; i < 300; ++i) kana += "\x82\xA0";  // あ
        return kana;
      }(),
  };
  for (const std::string& text : cases) {
    const std::string line = "DrawText(0, 0, \"" + text + "\", 9);";
    const std::size_t point = line.size() - 3;  // the 9
    Echo echo = EchoLine(line.c_str(), point);
    // Half a window before the caret, one byte less where a character
    // straddles its start.
    const std::size_t before = echo.caret - 3;
    EXPECT_TRUE(before == 128 || before == 127) << before;
    EXPECT_EQ(echo.text, "..." + line.substr(point - before));
    EXPECT_EQ(console::SjisToUtf8(echo.text).find('?'), std::string::npos);
  }
}

TEST(ReportTest, EndingErrorLineNamesTheIncludeLine) {
  Error e;
  e.msg = "ファイルが見つかりません 'lyrics2.epl'";
  EXPECT_EQ(EndingErrorLine(e), e.msg);
  e.sitefname = "show.epl";
  e.sitelineno = 3;
  EXPECT_EQ(EndingErrorLine(e), "Error: show.epl (3): ファイルが見つかりません 'lyrics2.epl'");
  // Cut as a report's first line.
  e.sitefname = std::string(2000, 'n');
  EXPECT_EQ(EndingErrorLine(e).size(), kMaxFirstLine);
}

TEST(ReportTest, ManyDiagnosticsOnAHugeLineCostTheirWindowEach) {
  // A line of a million bytes: every echo is at most a window and a few
  // bytes long, whatever the caret.
  std::string huge(1'000'000, ' ');
  huge += "\n";
  for (std::size_t point : {std::size_t{0}, std::size_t{999'999}, std::size_t{500'000}}) {
    std::vector<std::string> lines = FormatReport(At(huge.c_str(), static_cast<int>(point), "m"),
                                                  "a.epl");
    EXPECT_LE(lines[1].size(), 2 + 3 + kEchoWindow + 3);
    EXPECT_EQ(lines[2].back(), '^');
    EXPECT_LE(lines[2].size(), 2 + 3 + kEchoWindow + 1);
  }
  // A CR inside the window before the caret is shown as "?", like other
  // control bytes, instead of ending the echo.
  std::string cr = std::string(600, '1');
  cr[550] = '\r';
  std::vector<std::string> lines = FormatReport(At(cr.c_str(), 560, "m"), "a.epl");
  EXPECT_EQ(lines[1], "->..." + std::string(128 - 10, '1') + "?" + std::string(49, '1'));
  // A caret just past the line break (a diagnostic raised after the next
  // token was looked at) leaves the echo at the line break.
  // (Appended, not added: GCC 12 at -O2 warns falsely of bounds on
  // `std::string(n, c) + "..."`.)
  std::string last(600, '1');
  last.append("\n");
  lines = FormatReport(At(last.c_str(), 601, "m"), "a.epl");
  EXPECT_EQ(lines[1], "->..." + std::string(127, '1'));
  EXPECT_EQ(lines[2], std::string(2 + 3 + 128, ' ').append("^"));
}

TEST(ReportTest, CutUtf8) {
  EXPECT_EQ(CutUtf8("abc", 3), "abc");
  EXPECT_EQ(CutUtf8("abcd", 3), "abc");
  EXPECT_EQ(CutUtf8("a漢", 2), "a");
  EXPECT_EQ(CutUtf8("a漢", 3), "a");
  EXPECT_EQ(CutUtf8("a漢", 4), "a漢");
}

// The line form: FILE:LINE:COLUMN: KIND: MESSAGE, the column counting the
// characters before the point (a double-byte Shift-JIS character once) from
// 1, or "plmc: KIND: MESSAGE" without a place.
TEST(GnuReportTest, OneLineByPlaceAndKind) {
  struct Case {
    const char* line;  // Shift-JIS, as the compiler holds it; null: no place
    int point;
    Error::ErrType type;
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"Mask(1,2);\nNext(3);\n", 7, Error::error, "a.epl",
       "a.epl:12:8: error: パラメータが多すぎます。"},
      {"Mask(1,2);", 0, Error::warnning, "a.epl", "a.epl:12:1: warning: パラメータが多すぎます。"},
      {"Mask(1,2);", 9, Error::fatal, "a.epl", "a.epl:12:10: fatal error: パラメータが多すぎます。"},
      // Double-byte characters (漢字) count once each.
      {"$\x8A\xBF\x8E\x9A x\n", 6, Error::error, "a.epl", "a.epl:12:5: error: パラメータが多すぎます。"},
      {"DrawText(0,0,\"\x82\xA0\x82\xA2\",X);", 20, Error::error, "a.epl",
       "a.epl:12:19: error: パラメータが多すぎます。"},
      // Half-width katakana are single bytes; a TAB is one character.
      {"\t\"\xB1\xB2\"x", 5, Error::error, "a.epl", "a.epl:12:6: error: パラメータが多すぎます。"},
      // At the end of the line, and just past its line break at the end of
      // the text: the column after its last character.
      {"ab\n", 2, Error::error, "a.epl", "a.epl:12:3: error: パラメータが多すぎます。"},
      {"ab\n", 3, Error::error, "a.epl", "a.epl:12:3: error: パラメータが多すぎます。"},
      // The file by the name it was opened by: an include found beside.
      {"Line(0,0);", 9, Error::error, "shows/setup.epl",
       "shows/setup.epl:12:10: error: パラメータが多すぎます。"},
      {nullptr, 0, Error::error, "ignored", "plmc: error: パラメータが多すぎます。"},
      {nullptr, 0, Error::warnning, "ignored", "plmc: warning: パラメータが多すぎます。"},
      {nullptr, 0, Error::fatal, "ignored", "plmc: fatal error: パラメータが多すぎます。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    Error e;
    if (c.line != nullptr) e = At(c.line, c.point, "", c.type);
    e.msg = "パラメータが多すぎます。";
    e.type = c.type;
    EXPECT_EQ(FormatGnuReport(e, c.path), c.want);
  }
}

TEST(GnuReportTest, KindWords) {
  EXPECT_STREQ(GnuKindWord(Error::error), "error");
  EXPECT_STREQ(GnuKindWord(Error::fatal), "fatal error");
  EXPECT_STREQ(GnuKindWord(Error::warnning), "warning");
}

TEST(GnuReportTest, CutAsAReportsFirstLine) {
  const char text[] = "x";
  std::string msg;
  for (int i = 0; i < 400; ++i) msg += "漢";
  const std::string line = FormatGnuReport(At(text, 0, msg), "a.epl");
  EXPECT_LE(line.size(), kMaxFirstLine);
  EXPECT_TRUE(line.starts_with("a.epl:12:1: error: 漢"));
  EXPECT_TRUE(line.ends_with("漢"));
}

// The number of characters of UTF-8 text: what an editor counts.
std::size_t Utf8Chars(std::string_view text) {
  std::size_t chars = 0;
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars;
}

// Scripts read as UTF-8 are held converted to Shift-JIS; the column is
// still the one an editor shows on the UTF-8 line. Each case raises an
// error at the "9" of a line of an include found beside the script that
// names it (a digit, which no double-byte character holds).
TEST(GnuReportTest, ColumnOfAUtf8LineAsAnEditorShowsIt) {
  struct Case {
    std::string line;  // UTF-8
    ScriptEncoding encoding;
    int lineno;  // the line's number in the include
  };
  const Case cases[] = {
      {"DrawText(0, 0, \"日本語のテキスト\", 9);", ScriptEncoding::Utf8, 2},
      {"$ｱｲｳ　全角の空白 9", ScriptEncoding::Utf8, 2},
      // A character Shift-JIS cannot hold becomes one "?".
      {"$😀漢 9", ScriptEncoding::Utf8, 2},
      // The byte order mark starts the file, but not the line as shown.
      {"$日本語 9", ScriptEncoding::ByMark, 1},
      {"$日本語 9", ScriptEncoding::ByMark, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string include = c.encoding == ScriptEncoding::ByMark ? "\xEF\xBB\xBF" : "";
    if (c.lineno == 2) include += "// 設定\n";
    include += c.line + "\nLine();\n";
    const SourceFiles::FileMap files = {
        {"shows/show.epl", "PelmorWRD(2);\n#include \"setup.epl\"\n"},
        {"shows/setup.epl", include},
    };
    const SourceFiles script("shows/show.epl", files, c.encoding);
    const std::size_t x = script.Text().find('9');
    ASSERT_NE(x, std::string_view::npos);
    try {
      script.ErrorMessage("m", Error::error, static_cast<int>(x));
    } catch (const Error& e) {
      const std::string want = "shows/setup.epl:" + std::to_string(c.lineno) + ":" +
                               std::to_string(Utf8Chars(c.line.substr(0, c.line.find('9'))) + 1) +
                               ": error: m";
      EXPECT_EQ(FormatGnuReport(e, OpenedFileName(script, e.fname)), want);
    }
  }
}

// Files are named as they were opened: the script as named, an include by
// where it was found.
TEST(GnuReportTest, OpenedFileName) {
  const SourceFiles::FileMap files = {
      {"shows/show.epl", "#include \"setup.epl\"\n#include \"shows/setup.epl\"\n"},
      {"shows/setup.epl", "\n"},
  };
  const SourceFiles script("shows/show.epl", files);
  EXPECT_EQ(OpenedFileName(script, script.GetSourceFilename(0)), "shows/show.epl");
  EXPECT_STREQ(script.GetSourceFilename(1), "setup.epl");
  EXPECT_EQ(OpenedFileName(script, script.GetSourceFilename(1)), "shows/setup.epl");
  EXPECT_EQ(OpenedFileName(script, script.GetSourceFilename(2)), "shows/setup.epl");
  // A name the files do not hold is shown as it is.
  EXPECT_EQ(OpenedFileName(script, "other.epl"), "other.epl");
}

// An error met while the files are read names the "#include" line that led
// to it, by the name its file was opened by, at column 1; without one it
// has no place.
TEST(GnuReportTest, EndingErrorLineNamesTheIncludeLineAsOpened) {
  const SourceFiles::FileMap files = {
      {"shows/show.epl", "PelmorWRD(2);\n#include \"inc.epl\"\n"},
      {"shows/inc.epl", "// 設定\n\n#include \"nosuch.epl\"\n"},
  };
  try {
    SourceFiles script("shows/show.epl", files);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(GnuEndingErrorLine(e), "shows/inc.epl:3:1: error: ファイルが見つかりません 'nosuch.epl'");
    // The console report keeps the name as written.
    EXPECT_EQ(EndingErrorLine(e), "Error: inc.epl (3): ファイルが見つかりません 'nosuch.epl'");
  }
  try {
    SourceFiles script("none.epl", files);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(GnuEndingErrorLine(e), "plmc: error: ファイルが見つかりません 'none.epl'");
  }
  Error e;
  e.msg = "出力ファイルが作成できません 'a.plm'";
  e.fname = "gone.epl";  // an Error from a compilation that is gone: not used
  EXPECT_EQ(GnuEndingErrorLine(e), "plmc: error: 出力ファイルが作成できません 'a.plm'");
}

}  // namespace
}  // namespace plmc
