// The console rule on a Shift-JIS console: the programs' own Japanese text
// comes out in Shift-JIS, and script text quoted in a diagnostic keeps its
// Shift-JIS bytes. A Shift-JIS locale is built for the test with localedef
// into a temporary folder (LOCPATH), so the machine needs none installed.
#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "tests/cli_harness.h"

namespace {

using plmtest::RunProgram;
using plmtest::RunResult;
using plmtest::TempDir;

class ShiftJisConsoleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new TempDir;
    RunResult made = RunProgram(
        "/usr/bin/localedef",
        {"--no-warnings=ascii", "-f", "SHIFT_JIS", "-i", "ja_JP",
         (locales_->path() / "ja_JP.SJIS").string()},
        locales_->path());
    ASSERT_EQ(made.status, 0) << "localedef could not build ja_JP.SJIS";
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }

  RunResult RunSjis(const std::string& program,
                    const std::vector<std::string>& args) {
    return RunProgram(program, args, dir_.path(),
                      {"LOCPATH=" + locales_->path().string(),
                       "LC_ALL=ja_JP.SJIS"});
  }

  static std::string Sjis(const std::string& utf8) {
    return console::Convert(utf8, "UTF-8", "CP932");
  }

  static TempDir* locales_;
  TempDir dir_;
};

TempDir* ShiftJisConsoleTest::locales_ = nullptr;

TEST_F(ShiftJisConsoleTest, CompilerMessagesAndScriptTextAreShiftJis) {
  // "テ" in Shift-JIS inside a string literal; the unknown command's name
  // and the echoed line are script text. Foo stands on the header's line.
  dir_.Write("s.epl", "PelmorWRD(2); Foo(\"\x83\x65\");\n");
  RunResult r = RunSjis(PLMC_PATH, {"s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(Sjis("Error: s.epl (1): 関数 'Foo'が見つかりません")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n->PelmorWRD(2); Foo(\"\x83\x65\");\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(Sjis("エラーが 1 個あります\nコンパイル終了\n")),
            std::string::npos)
      << r.out;
}

TEST_F(ShiftJisConsoleTest, CompilerArgumentErrorIsShiftJis) {
  RunResult r = RunSjis(PLMC_PATH, {"a", "b", "c", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with(Sjis("\nパラメータが多すぎます。\n"))) << r.out;
}

TEST_F(ShiftJisConsoleTest, ScriptNameTypedInShiftJisIsPrintedAsTyped) {
  // The script "テ" (Shift-JIS, as typed on this console) does not exist:
  // the progress line and the message both show the name's own bytes.
  RunResult r = RunSjis(PLMC_PATH, {"\x83\x65"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nReading \x83\x65.epl..."), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with(Sjis("\nファイルが見つかりません '") + "\x83\x65.epl'\n"))
      << r.out;
}

TEST_F(ShiftJisConsoleTest, BmpToolRefusalsAreShiftJis) {
  // A 1x1 24-bit BMP: file header, 40-byte info header, one padded row.
  std::string bmp("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14);
  bmp += std::string("\x28\0\0\0\1\0\0\0\1\0\0\0\1\0\x18\0", 16);
  bmp += std::string(24, '\0');
  bmp += std::string("\x10\x20\x30\0", 4);
  dir_.Write("full.bmp", bmp);
  RunResult r = RunSjis(HUEPRINT_PATH, {"full.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("BMP:1x1 16777216colors\n" +
                              Sjis("フルカラーBMPは扱えません\n")))
      << r.out;
  r = RunSjis(IDXROLL_PATH, {"full.bmp", "16", "out.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("BMP:1x1 16777216colors\n" +
                              Sjis("\nフルカラーＢＭＰは扱えません")))
      << r.out;
}

}  // namespace
