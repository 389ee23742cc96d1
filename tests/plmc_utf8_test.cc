// plmc on UTF-8 scripts: the same PLM file as from the Shift-JIS script,
// with the byte order mark, under /U, mixed with Shift-JIS includes, and
// the diagnostics of characters that do not convert.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/console.h"
#include "tests/plmc_cli.h"

namespace plmtest {
namespace {

const std::string kMark = "\xEF\xBB\xBF";

std::string ToUtf8(const std::string& sjis) { return console::Convert(sjis, "CP932", "UTF-8"); }
std::string ToSjis(const std::string& utf8) { return console::Convert(utf8, "UTF-8", "CP932"); }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Err(int line, const std::string& msg, const std::string& echo, int point) {
  return "\nError: a.epl (" + std::to_string(line) + "): " + msg + "\n->" + echo + "\n" +
         std::string(2 + point, ' ') + "^";
}
const std::string kEmoji = "Shift-JISに変換できない文字があります (U+1F600)";
const std::string kDone = "\nコンパイル終了\n";

class PlmcUtf8Test : public PlmcTest {
 protected:
  // Compiles `name` in the folder `sub` with /D and `extra`, which must
  // succeed without a diagnostic; the PLM file.
  std::string CompileIn(const std::string& sub, const std::string& name,
                        const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{name, "/D"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = Plmc(args, sub);
    EXPECT_EQ(r.status, 0) << sub << r.out;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << sub << r.out;
    return ReadFile(dir.path() / sub / (name + ".plm"));
  }
};

// The example show, its script converted to UTF-8, compiles to the same
// PLM file as the Shift-JIS original: with the mark, and under /U without.
TEST_F(PlmcUtf8Test, ExampleShowInUtf8GivesTheSamePlmFile) {
  const std::filesystem::path demo = PLM_EXAMPLES_DIR "/demo";
  const std::string sjis = ReadFile(demo / "demo.epl");
  ASSERT_FALSE(sjis.empty());
  const std::string utf8 = ToUtf8(sjis);
  ASSERT_EQ(ToSjis(utf8), sjis);  // every character has its UTF-8 form
  ASSERT_NE(utf8, sjis);          // the lyrics are Japanese
  const struct {
    const char* sub;
    std::string script;
    std::vector<std::string> extra;
  } cases[] = {{"sjis", sjis, {}}, {"mark", kMark + utf8, {}}, {"switch", utf8, {"/U"}}};
  std::string expected;
  for (const auto& c : cases) {
    dir.Write(std::string(c.sub) + "/demo.epl", c.script);
    dir.Write(std::string(c.sub) + "/demo.bmp", ReadFile(demo / "demo.bmp"));
    dir.Write(std::string(c.sub) + "/demo.mid", ReadFile(demo / "demo.mid"));
    std::string plm = CompileIn(c.sub, "demo", c.extra);
    if (expected.empty()) expected = plm;
    EXPECT_FALSE(plm.empty());
    EXPECT_EQ(plm, expected) << c.sub;
  }
}

// A show with Japanese text in a comment, a string, a text line and the name
// of an include (with /D the names of the files are in the PLM file): the
// Shift-JIS original and its UTF-8 forms give the same file, an include
// keeping its own encoding unless /U is given.
TEST_F(PlmcUtf8Test, JapaneseScriptInUtf8GivesTheSamePlmFile) {
  const std::string main =
      "// 歌詞の例\r\nPelmorWRD(2);\n#include \"歌詞.epl\"\n"
      "LoadPicture(2, 1, \"絵①～.png\");\n$春の歌ｱｲｳ\n";
  const std::string include = "$桜、さくら\nWait(48);\n";
  const std::string includename = ToSjis("歌詞.epl");
  const struct {
    const char* sub;
    std::string main;     // a.epl
    std::string include;  // 歌詞.epl, its name in Shift-JIS
    std::vector<std::string> extra;
  } cases[] = {
      {"sjis", ToSjis(main), ToSjis(include), {}},
      {"marks", kMark + main, kMark + include, {}},
      {"switch", main, include, {"/u"}},
      {"switch and marks", kMark + main, kMark + include, {"/U"}},
      {"utf8 main, sjis include", kMark + main, ToSjis(include), {}},
      {"sjis main, utf8 include", ToSjis(main), kMark + include, {}},
  };
  std::string expected;
  for (const auto& c : cases) {
    dir.Write(std::string(c.sub) + "/a.epl", c.main);
    dir.Write(std::string(c.sub) + "/" + includename, c.include);
    std::string plm = CompileIn(c.sub, "a", c.extra);
    if (expected.empty()) {
      expected = plm;
      // The Shift-JIS bytes of the picture's and the include's names.
      EXPECT_NE(plm.find(ToSjis("絵①～.png")), std::string::npos);
      EXPECT_NE(plm.find(includename), std::string::npos);
    }
    EXPECT_EQ(plm, expected) << c.sub;
  }
}

// A character Shift-JIS lacks and bytes that are not UTF-8: one error each,
// on its line (the "#" line not counted), the caret under the "?" counted
// in Shift-JIS bytes; the rest compiles, and the errors are counted with
// those of compiling.
TEST_F(PlmcUtf8Test, BadCharactersGiveOneErrorEach) {
  RunResult r = Compile(kMark + "PelmorWRD(2);\n#x\n$歌😀x\n$\xFF\nFoo();\n");
  EXPECT_EQ(Messages(r),
            Err(3, kEmoji, "$歌?x", 3) +
                Err(4, "UTF-8として正しくないバイトがあります (0xFF)", "$?", 1) +
                "\nPelmor WRD mode." + Err(5, "関数 'Foo'が見つかりません", "Foo();", 0) +
                "\nエラーが 3 個あります" + kDone);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(dir.Exists("a.plm"));
}

// Under /U a Shift-JIS script is not UTF-8: each run of bad bytes is one
// error.
TEST_F(PlmcUtf8Test, ShiftJisScriptUnderTheSwitch) {
  RunResult r = Compile("PelmorWRD(2);\n$" + ToSjis("歌") + "\n", {"/U"});
  EXPECT_EQ(Messages(r), Err(2, "UTF-8として正しくないバイトがあります (0x89)", "$??", 1) +
                             Err(2, "UTF-8として正しくないバイトがあります (0xCC)", "$??", 2) +
                             "\nPelmor WRD mode.\nエラーが 2 個あります" + kDone);
  EXPECT_EQ(r.status, 1);
}

// A script read as Shift-JIS that is UTF-8 holding characters of more than
// one byte, whose compilation reports errors: one warning before the
// count suggests /U. Not without errors, not for Shift-JIS, not for files
// read as UTF-8.
TEST_F(PlmcUtf8Test, ErrorsOfAUtf8ScriptReadAsShiftJisSuggestTheSwitch) {
  const std::string hint = [](const std::string& name) {
    return "\nWarnning: UTF-8のスクリプトのようです '" + name +
           "' (UTF-8のスクリプトは /U を付けてコンパイルして下さい)";
  }("a.epl");
  const std::string end = "\nエラーが 1 個あります" + kDone;
  const std::string utf8 = "PelmorWRD(2);\n$歌う\n";
  const std::string sjis = "PelmorWRD(2);\n$" + ToSjis("歌う") + "\n";
  struct Case {
    std::string script;
    std::vector<std::string> args;
    bool hinted;
  };
  const Case cases[] = {
      {utf8 + "Foo();\n", {}, true},
      {utf8 + "Foo();\n", {"/U"}, false},
      {kMark + utf8 + "Foo();\n", {}, false},
      {sjis + "Foo();\n", {}, false},
      {"PelmorWRD(2);\nFoo();\n", {}, false},
  };
  for (const Case& c : cases) {
    RunResult r = Compile(c.script, c.args);
    EXPECT_TRUE(r.out.ends_with(c.hinted ? hint + end : end)) << c.script << "\n" << r.out;
    EXPECT_EQ(r.out.find("Warnning") != std::string::npos, c.hinted) << r.out;
    EXPECT_EQ(r.status, 1);
  }
  // Without errors, nothing is suggested.
  RunResult ok = Compile(utf8);
  EXPECT_EQ(Messages(ok), "\nPelmor WRD mode." + kDone);
  EXPECT_EQ(ok.status, 0);
  // An include that looks like UTF-8 is named, once, whatever the number
  // of errors.
  dir.Write("b.epl", "$歌う\nBar();\n");
  RunResult r = Compile(sjis + "#include \"b.epl\"\nFoo();\n");
  EXPECT_TRUE(r.out.ends_with("\nWarnning: UTF-8のスクリプトのようです 'b.epl' "
                              "(UTF-8のスクリプトは /U を付けてコンパイルして下さい)"
                              "\nエラーが 2 個あります" + kDone))
      << r.out;
  EXPECT_EQ(r.status, 1);
}

// The 21st error of reading stops the compilation before it starts.
TEST_F(PlmcUtf8Test, TwentyFiveBadCharactersStopAtTwentyOne) {
  std::string script = kMark + "PelmorWRD(2);\n$";
  std::string echo = "$";
  for (int i = 0; i < 25; ++i) {
    script += "😀";
    echo += "?";
  }
  std::string expected;
  for (int i = 0; i < 21; ++i) expected += Err(2, kEmoji, echo, 1 + i);
  RunResult r = Compile(script + "\n");
  EXPECT_EQ(Messages(r), expected + "\nエラーが多すぎるのでコンパイルを中断します。" +
                             "\nエラーが 21 個あります" + kDone);
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace plmtest
