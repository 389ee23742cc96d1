// plmc --diagnostics=gnu: each diagnostic on one line, FILE:LINE:COLUMN:
// KIND: MESSAGE, the other lines of a run as they are, and the PLM file the
// same as without the option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/console.h"
#include "tests/plmc_cli.h"

namespace plmtest {
namespace {

const std::string kMark = "\xEF\xBB\xBF";

// A script with two mistakes, the second after double-byte text on its
// line: a misspelt command and a surplus argument (the 5).
const std::string kTwoMistakes =
    "PelmorWRD(2);\n"
    "DisplayPgae(1);\n"
    "DrawText(0, 0, 7, \"\x8A\xBF\x8E\x9A\", 5);\n"  // 漢字
    "$\x93\xFA\x96\x7B\x8C\xEA\n";                    // 日本語

// What the run prints after its "Compiling" line.
const std::string kTwoMistakesLines =
    "\nPelmor WRD mode."
    "\na.epl:2:1: error: 関数 'DisplayPgae'が見つかりません"
    "\na.epl:3:25: error: パラメータが多すぎます。"
    "\nエラーが 2 個あります"
    "\nコンパイル終了\n";

using PlmcDiagnosticsTest = PlmcTest;

TEST_F(PlmcDiagnosticsTest, OneLineADiagnosticAndTheSamePlmFile) {
  const std::string utf8 = console::Convert(kTwoMistakes, "CP932", "UTF-8");
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> options;
  };
  // The columns are those an editor shows, for the Shift-JIS script and
  // for the same script in UTF-8.
  const Case cases[] = {
      {"Shift-JIS", kTwoMistakes, {}},
      {"UTF-8 under -U", utf8, {"-U"}},
      {"UTF-8 with the mark", kMark + utf8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult human = Compile(c.script, c.options);
    EXPECT_EQ(human.status, 1);
    ASSERT_TRUE(dir.Exists("a.plm"));
    const std::string plm = dir.Read("a.plm");
    std::filesystem::remove(dir / "a.plm");

    std::vector<std::string> options = c.options;
    options.push_back("--diagnostics=gnu");
    RunResult gnu = Compile(c.script, options);
    EXPECT_EQ(gnu.out, kBanner +
                           "\nReading a.epl..."
                           "\nRead SMF a.mid...failed. ignored time signature information."
                           "\nCompiling a.plm..." +
                           kTwoMistakesLines);
    EXPECT_EQ(gnu.status, 1);
    EXPECT_EQ(dir.Read("a.plm"), plm);

    // --diagnostics=human is the report without the option, byte for byte.
    options.back() = "--diagnostics=human";
    RunResult same = Compile(c.script, options);
    EXPECT_EQ(same.out, human.out);
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(dir.Read("a.plm"), plm);
  }
}

// Files are named by the path plmc opened: an include found beside the
// script that names it by the path that exists, from the working folder.
TEST_F(PlmcDiagnosticsTest, IncludeFoundBesideIsNamedByItsPath) {
  dir.Write("shows/show.epl", "PelmorWRD(2);\n#include \"setup.epl\"\nLine(0, 399, 639);\n");
  dir.Write("shows/setup.epl", "// \x90\xDD\x92\xE8\nMask(1,2);\n");  // 設定
  RunResult r = Plmc({"shows/show", "--diagnostics=gnu"});
  EXPECT_NE(r.out.find("\nCompiling shows/show.plm..."
                       "\nPelmor WRD mode."
                       "\nshows/setup.epl:2:8: error: パラメータが多すぎます。"
                       "\nshows/show.epl:3:17: error: パラメータがありません。"
                       "\nエラーが 2 個あります"
                       "\nコンパイル終了\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 1);
}

// Errors that end the run before the compilation: one reading a file names
// the "#include" line that led to it at column 1; one with no place at all
// is said in GNU's program form.
TEST_F(PlmcDiagnosticsTest, ErrorsThatEndTheRun) {
  dir.Write("shows/show.epl", "PelmorWRD(2);\n#include \"inc.epl\"\n");
  dir.Write("shows/inc.epl", "\n\n#include \"nosuch.epl\"\n");
  dir.Write("a.epl", "PelmorWRD(2);\n");
  struct Case {
    std::vector<std::string> args;
    std::string last;  // the last line printed
  };
  const Case cases[] = {
      {{"shows/show", "--diagnostics=gnu"},
       "shows/inc.epl:3:1: error: ファイルが見つかりません 'nosuch.epl'"},
      {{"--diagnostics=gnu", "none"}, "plmc: error: ファイルが見つかりません 'none.epl'"},
      {{"a", "a.plm", "none.mid", "--diagnostics=gnu"},
       "plmc: error: MIDIファイルが読めません 'none.mid'"},
      {{"a", "a.epl", "--diagnostics=gnu"},
       "plmc: error: 出力ファイル 'a.epl' は入力ファイル 'a.epl' と同じファイルです"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    const std::vector<std::string> before = dir.List();
    RunResult r = Plmc(c.args);
    EXPECT_TRUE(r.out.ends_with("\n" + c.last + "\n")) << r.out;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.List(), before);
  }
  // A lexical error in the script's first token keeps its place.
  RunResult r = Compile("'PelmorWRD(2);\n", {"--diagnostics=gnu"});
  EXPECT_EQ(Messages(r), "\na.epl:1:1: error: 文法エラー\n");
  EXPECT_EQ(r.status, 1);
}

// A warning and a fatal error by their kind words; the lines plmc prints
// about them stay.
TEST_F(PlmcDiagnosticsTest, WarningAndFatalError) {
  // A UTF-8 script read as Shift-JIS: an unclosed string, then the hint,
  // which names a file but no place.
  RunResult r = Compile(console::Convert(kTwoMistakes, "CP932", "UTF-8"), {"--diagnostics=gnu"});
  EXPECT_EQ(Messages(r),
            "\nPelmor WRD mode."
            "\na.epl:2:1: error: 関数 'DisplayPgae'が見つかりません"
            "\na.epl:3:29: error: 引用符が閉じていません"
            "\nplmc: warning: UTF-8のスクリプトのようです 'a.epl' "
            "(UTF-8のスクリプトは /U を付けてコンパイルして下さい)"
            "\nエラーが 2 個あります"
            "\nコンパイル終了\n");
  r = Compile("  Mask(1);\n", {"--diagnostics=gnu"});
  EXPECT_NE(Messages(r).find("\na.epl:1:3: fatal error: "), std::string::npos) << r.out;
  EXPECT_NE(Messages(r).find("\n致命的エラーによりコンパイルを中断します。"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace plmtest
