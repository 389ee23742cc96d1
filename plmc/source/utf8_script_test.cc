#include "plmc/source/utf8_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plmc/source/source.h"

namespace {

using namespace std::string_literals;

TEST(Utf8CharTest, LengthsOfWellFormedAndBadBytes) {
  struct Case {
    std::string bytes;
    std::size_t length;  // Utf8CharLength
    std::size_t bad;     // Utf8BadLength
  };
  const Case cases[] = {
      {"a", 1, 1},
      {"\0"s, 1, 1},
      {"\xC3\xA9x", 2, 2},
      {"\xE3\x81\x82", 3, 3},
      {"\xF0\x9F\x98\x80", 4, 4},
      {"\xF4\x8F\xBF\xBF", 4, 4},  // U+10FFFF
      // A stray continuation byte, bytes no character starts with.
      {"\x80", 0, 1},
      {"\xFF\xFF", 0, 1},
      {"\xC0\xAF", 0, 1},  // overlong "/"
      {"\xC1\xBF", 0, 1},
      // Cut short: the lead byte with the continuation bytes that fit it.
      {"\xE3\x81", 0, 2},
      {"\xE3\x81" "a", 0, 2},
      {"\xF0\x9F\x98", 0, 3},
      {"\xC3", 0, 1},
      // Overlong, surrogate and past U+10FFFF: the second byte is refused.
      {"\xE0\x80\x80", 0, 1},
      {"\xED\xA0\x80", 0, 1},
      {"\xF4\x90\x80\x80", 0, 1},
      {"\xF5\x80\x80\x80", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plmc::Utf8CharLength(c.bytes), c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(plmc::Utf8BadLength(c.bytes), c.bad) << testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(plmc::Utf8Decode("\xF0\x9F\x98\x80"), U'\U0001F600');
  EXPECT_EQ(plmc::Utf8Decode("\xE6\xAD\x8C"), U'\u6B4C');
}

TEST(Utf8CharTest, ShapeOfBytesReadAsShiftJis) {
  using plmc::Utf8Shape;
  const std::pair<std::string, Utf8Shape> cases[] = {
      {"", Utf8Shape::Ascii},
      {"PelmorWRD(2);\n$abc\n", Utf8Shape::Ascii},
      {"$\xE3\x81\x82\n", Utf8Shape::MultiByte},  // あ
      {std::string(20, 'a').append("\xC3\xA9").append(20, 'b'), Utf8Shape::MultiByte},
      {"$\xF0\x9F\x98\x80", Utf8Shape::MultiByte},  // an emoji
      {"$\x82\xA0\n", Utf8Shape::NotUtf8},  // あ in Shift-JIS
      {"$\xE3\x81\x82\x82\xA0", Utf8Shape::NotUtf8},
      {"$\xE3\x81", Utf8Shape::NotUtf8},  // cut short
      {std::string(30, 'a').append("\xFF"), Utf8Shape::NotUtf8},
  };
  for (const auto& [text, shape] : cases) EXPECT_EQ(plmc::Utf8ShapeOf(text), shape) << text;
  EXPECT_EQ(plmc::CombineUtf8Shapes(Utf8Shape::Ascii, Utf8Shape::MultiByte), Utf8Shape::MultiByte);
  EXPECT_EQ(plmc::CombineUtf8Shapes(Utf8Shape::MultiByte, Utf8Shape::NotUtf8), Utf8Shape::NotUtf8);
  EXPECT_EQ(plmc::CombineUtf8Shapes(Utf8Shape::Ascii, Utf8Shape::Ascii), Utf8Shape::Ascii);
}

TEST(Utf8ToSjisTest, ConvertsAndReplacesEachBadCharacterByOneMark) {
  struct Case {
    std::string utf8;
    std::string sjis;
    std::vector<std::size_t> bad;  // offsets of the "?" marks
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"", "", {}, {}},
      {"Text(1);\r\n", "Text(1);\r\n", {}, {}},
      {"$あ歌ｱ～〜①\n", "$\x82\xA0\x89\xCC\xB1\x81\x60\x81\x60\x87\x40\n", {}, {}},
      {"$a😀b\n", "$a?b\n", {2}, {"Shift-JISに変換できない文字があります (U+1F600)"}},
      {"$é\n", "$?\n", {1}, {"Shift-JISに変換できない文字があります (U+00E9)"}},
      // A character met again is answered from the table, the same way.
      {"歌😀歌😀éé", "\x89\xCC?\x89\xCC???", {2, 5, 6, 7},
       {"Shift-JISに変換できない文字があります (U+1F600)",
        "Shift-JISに変換できない文字があります (U+1F600)",
        "Shift-JISに変換できない文字があります (U+00E9)",
        "Shift-JISに変換できない文字があります (U+00E9)"}},
      {"\xFF" "あ\xE3\x81" "b", "?\x82\xA0?b", {0, 3},
       {"UTF-8として正しくないバイトがあります (0xFF)",
        "UTF-8として正しくないバイトがあります (0xE3 0x81)"}},
      // Cut short at the end of the line, and a Shift-JIS line read as UTF-8.
      {"ab\xE3\x81", "ab?", {2}, {"UTF-8として正しくないバイトがあります (0xE3 0x81)"}},
      {"$\x82\xA0\n", "$??\n", {1, 2},
       {"UTF-8として正しくないバイトがあります (0x82)",
        "UTF-8として正しくないバイトがあります (0xA0)"}},
      {"\xED\xA0\x80!", "??" "?!", {0, 1, 2}, {}},
  };
  plmc::Utf8ToSjis utf8;
  ASSERT_TRUE(utf8.ok());
  for (const Case& c : cases) {
    EXPECT_EQ(utf8.Convert(c.utf8), c.sjis) << c.utf8;
    std::vector<std::size_t> at;
    std::vector<std::string> messages;
    for (const plmc::Utf8ToSjis::Bad& b : utf8.bad()) {
      at.push_back(b.at);
      messages.push_back(b.message);
    }
    EXPECT_EQ(at, c.bad) << c.utf8;
    if (!c.messages.empty()) {
      EXPECT_EQ(messages, c.messages) << c.utf8;
    }
  }
}

TEST(Utf8ToSjisTest, AsciiLineIsNotCopied) {
  plmc::Utf8ToSjis utf8;
  const std::string line = "Wait(48);\n";
  EXPECT_EQ(utf8.Convert(line).data(), line.data());
}

// A line of bad characters from start to end: every one gets its mark, also
// when the converted line is as long as the line read.
TEST(Utf8ToSjisTest, LineOfBadBytesOnly) {
  plmc::Utf8ToSjis utf8;
  const std::string line(5000, '\x80');
  EXPECT_EQ(utf8.Convert(line), std::string(5000, '?'));
  EXPECT_EQ(utf8.bad().size(), 5000u);
  // Only the first ones asked for are kept; all are replaced.
  EXPECT_EQ(utf8.Convert(line, 3), std::string(5000, '?'));
  ASSERT_EQ(utf8.bad().size(), 3u);
  EXPECT_EQ(utf8.bad()[2].at, 2u);
}

// The script and its includes, read from memory; the text read and the
// diagnostics as "line:point message" lines.
struct ReadCase {
  const char* name;
  SourceFiles::FileMap files;
  ScriptEncoding encoding;
  std::string text;
  std::vector<std::string> diagnostics;
};

std::vector<std::string> Describe(const std::vector<Error>& errors) {
  std::vector<std::string> out;
  for (const Error& e : errors) {
    EXPECT_EQ(e.type, Error::error);
    std::string line = e.line == nullptr ? "" : std::string(e.line, std::strcspn(e.line, "\n"));
    out.push_back(std::string(e.fname == nullptr ? "-" : e.fname) + ":" +
                  std::to_string(e.lineno) + ":" + std::to_string(e.point) + " " + line +
                  " " + e.msg);
  }
  return out;
}

TEST(Utf8ScriptTest, FilesAreConvertedAsTheyAreRead) {
  const std::string bom(plmc::kByteOrderMark);
  const ReadCase cases[] = {
      {"mark", {{"a.epl", bom + "$歌\r\n$x\n"}}, ScriptEncoding::ByMark,
       "$\x89\xCC\n$x\n", {}},
      {"switch without mark", {{"a.epl", "$歌\n"}}, ScriptEncoding::Utf8, "$\x89\xCC\n", {}},
      {"switch and mark", {{"a.epl", bom + "$歌"}}, ScriptEncoding::Utf8, "$\x89\xCC", {}},
      {"mark alone", {{"a.epl", bom}}, ScriptEncoding::ByMark, "", {}},
      {"mark and LF", {{"a.epl", bom + "\n"}}, ScriptEncoding::ByMark, "\n", {}},
      // Without the mark and the switch the bytes are kept, UTF-8 or not.
      {"no mark", {{"a.epl", "$歌\n"}}, ScriptEncoding::ByMark, "$歌\n", {}},
      {"mark not first", {{"a.epl", "\n" + bom + "$歌"}}, ScriptEncoding::ByMark,
       "\n" + bom + "$歌", {}},
      // A UTF-8 main file including a Shift-JIS file, and the other way.
      {"mixed",
       {{"a.epl", bom + "$歌\n#include \"b.epl\"\n$あ\n"}, {"b.epl", "$\x82\xA0\n"}},
       ScriptEncoding::ByMark, "$\x89\xCC\n$\x82\xA0\n$\x82\xA0\n", {}},
      {"include with mark",
       {{"a.epl", "$\x82\xA0\n#include \"b.epl\"\n"}, {"b.epl", bom + "$歌\n"}},
       ScriptEncoding::ByMark, "$\x82\xA0\n$\x89\xCC\n", {}},
      // An include named in UTF-8 is found under its Shift-JIS name.
      {"include name", {{"a.epl", bom + "#include \"歌.epl\"\n"}, {"\x89\xCC.epl", "x\n"}},
       ScriptEncoding::ByMark, "x\n", {}},
      // One diagnostic a bad character, on its line, under its "?"; the
      // "#" lines count.
      {"bad characters",
       {{"a.epl", bom + "Text(1);\n#x\n$あ😀x\xFF\r\n#include \"b.epl\"\n\xE3\x81"},
        {"b.epl", bom + "$\xC3\n"}},
       ScriptEncoding::ByMark, "Text(1);\n$\x82\xA0?x?\n$?\n?",
       {"a.epl:3:3 $\x82\xA0?x? Shift-JISに変換できない文字があります (U+1F600)",
        "a.epl:3:5 $\x82\xA0?x? UTF-8として正しくないバイトがあります (0xFF)",
        "b.epl:1:1 $? UTF-8として正しくないバイトがあります (0xC3)",
        "a.epl:5:0 ? UTF-8として正しくないバイトがあります (0xE3 0x81)"}},
      // Bytes after a NUL and "#" lines are not stored, nor reported.
      {"not stored", {{"a.epl", "a\0\xFF\n#\xFF\nb"s}}, ScriptEncoding::Utf8, "ab", {}},
  };
  for (const ReadCase& c : cases) {
    SourceFiles files("a.epl", c.files, c.encoding);
    EXPECT_EQ(files.Text(), c.text) << c.name;
    EXPECT_EQ(Describe(files.ReadErrors()), c.diagnostics) << c.name;
  }
}

TEST(Utf8ScriptTest, ShiftJisFileReadAsUtf8GivesOneDiagnosticPerBadByteRun) {
  SourceFiles files("a.epl", SourceFiles::FileMap{{"a.epl", "$\x89\xCC\n"}},
                    ScriptEncoding::Utf8);
  EXPECT_EQ(files.Text(), "$??\n");
  EXPECT_EQ(files.ReadErrors().size(), 2u);
}

// A file of nothing but bad bytes: every one is replaced, and no more
// diagnostics are kept than a compilation can report, across lines too.
TEST(Utf8ScriptTest, DiagnosticsKeptAreBounded) {
  std::string file;
  for (int i = 0; i < 1000; ++i) file.append(999, '\xFF').append("\n");
  SourceFiles files("a.epl", SourceFiles::FileMap{{"a.epl", file}}, ScriptEncoding::Utf8);
  std::string text;
  for (int i = 0; i < 1000; ++i) text.append(999, '?').append("\n");
  EXPECT_EQ(files.Text(), text);
  const std::vector<Error> errors = files.ReadErrors();
  ASSERT_EQ(errors.size(), SourceFiles::kMaxReadErrors);
  EXPECT_EQ(errors.back().point, 20);
  EXPECT_EQ(errors.back().lineno, 1);
}

}  // namespace
