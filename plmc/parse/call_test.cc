// The reading of command calls, "name ( arguments ) ;", by the statement
// parser: the ways a call can be written, well formed or not, and where its
// arguments and diagnostics are located. Each body is compiled after the
// header; its data records and its diagnostics ("LINE:COLUMN: message") are
// compared with the expected ones. A diagnostic about a token points at its
// first byte, one about the statement as a whole (a missing argument) at
// its ")", one about a missing token just past the token before it. Then
// the look-up of the command by its name.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plmc/commands/comp_sf.h"
#include "plmc/commands/testing/handler_fixture.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/find_command.h"

namespace {

using plmtest::Case;

const std::vector<Case>& CallCases() {
  static const std::vector<Case> cases = {
      // Blanks, tabs and line breaks anywhere between the tokens.
      {"Wait(12);\nWait ( 12 ) ;\nWait(\n\t12\n)\n;\nLine(0, 0, 1, 1, 2);\n",
       {"36 +36 DrawLine scr=0 mask=255 line=(0,0)-(1,1) color=2",
        "36 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(1,1) destp=(0,0)",
        "36 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(2,2)"},
       {}},
      {"SetTime( 3 , 96 );Time(2,\t48);Delta(6);&\n&\nLine(0, 0, 1, 1, 2);\n",
       {"252 +252 DrawLine scr=0 mask=255 line=(0,0)-(1,1) color=2",
        "252 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(1,1) destp=(0,0)",
        "252 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(2,2)"},
       {}},
      // Empty places: first, between, last; a comma before ")"; "(,)" is one
      // empty place, "()" none.
      {"BoxFill(,0,99,99,2);\nBoxFill(0,,99,99,2);\nBoxFill(0,0,99,99,);\nBoxFill(0, 0, 99, 99, 2,);\nMask(,);\nMask();\n",
       {"0 +0 DrawBoxFill scr=0 mask=255 rect=(0,0)-(99,99) color=2",
        "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(99,99) destp=(0,0)",
        "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(100,100)"},
       {"2:8: パラメータがありません。",
        "3:10: パラメータがありません。",
        "4:18: パラメータがありません。",
        "6:5: パラメータがありません。",
        "7:5: パラメータがありません。"}},
      // Numbers of every base, saturating, and hexadecimal letters after a
      // decimal number (one token, read as far as its base allows).
      {"Wait(0x18);Wait(030);Wait(09);Wait(0x);Wait(12ab);Wait(99999999999);\nLine(0, 0, 1, 1, 2);\n",
       {"60 +60 DrawLine scr=0 mask=255 line=(0,0)-(1,1) color=2",
        "60 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(1,1) destp=(0,0)",
        "60 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(2,2)"},
       {"2:26: 値がオーバーしています 値域 = 1.000000～",
        "2:35: 値がオーバーしています 値域 = 1.000000～",
        "2:55: 時間がオーバーしています 値域 = 0～268435455"}},
      // A diagnostic about an argument is located at its first byte, past
      // the blanks and line breaks before it; one about an empty place at
      // the comma that ends it.
      {"Mask( 256);\nMask(\n300 );\nBoxFill(0, 0, 99, 99,  70000);\n",
       {},
       {"2:6: 値がオーバーしています 値域 = 0.000000～255.000000",
        "4:0: 値がオーバーしています 値域 = 0.000000～255.000000",
        "5:23: 値がオーバーしています 値域 = 0.000000～255.000000"}},
      {"Wait(\n  ,);\nDrawText(1,2,3,  ,);\n",
       {},
       {"3:2: パラメータがありません。",
        "4:17: パラメータがありません。"}},
      {"Wait( \"12\");\nMask(1, \"x\");\nDrawText(1, 2, 3,\n\t\"a\", 4);\n",
       {},
       {"2:6: パラメータがありません。",
        "3:8: パラメータが多すぎます。",
        "5:6: パラメータが多すぎます。"}},
      // Missing and surplus arguments: a missing one is located at the
      // statement's ")", also when that stands on a line of its own.
      {"Wait();\nMask(1, 2);\nBox(1, 2);\nSetTime(1, 2, 3);\nBox(1, 2,\n  3\n  );\n",
       {},
       {"2:5: パラメータがありません。",
        "3:8: パラメータが多すぎます。",
        "4:8: パラメータがありません。",
        "5:14: パラメータが多すぎます。",
        "8:2: パラメータがありません。"}},
      // Strings: escapes, Shift-JIS whose second byte is a backslash, an
      // empty string, a semicolon inside.
      {"DrawText(8, 8, 2, \"a\\\"b\\\\c\");\nDrawText(8, 8, 2, \"\x95\x5c\x83\x41\");\nDrawText(8, 8, 2, \"\");\nDrawLyrics(1, 2, 3, \"la;|8|li\");\n",
       {"0 +0 DrawString scr=0 mask=255 mode=3 color=2 bgcolor=0 p=(8,8) str=\"a\\\"b\\\\c\"",
        "0 +0 DrawString scr=0 mask=255 mode=3 color=2 bgcolor=0 p=(8,8) str=\"\\x95\\\\\\x83A\"",
        "0 +0 DrawString scr=0 mask=255 mode=3 color=2 bgcolor=0 p=(8,8) str=\"\"",
        "0 +0 AllocateScreen scr=65533 size=640x480 transparent=0",
        "0 +0 DrawString scr=0 mask=255 mode=3 color=3 bgcolor=0 p=(1,2) str=\"la;|8|li\"",
        "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(1,2)-(64,23) destp=(1,2)",
        "0 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=(1,2)-(64,23) destp=(1,2)",
        "0 +0 StoreVRAM scr=65535 p=(1,2) p2=(1,2) p3=(64,22)"},
       {}},
      // A number where a string is wanted, and the other way round.
      {"DrawText(8, 8, 2, 5);\nWait(\"12\");\n",
       {},
       {"2:18: パラメータがありません。",
        "3:5: パラメータがありません。"}},
      // Anything but numbers, strings and commas between the brackets; a
      // comment inside a call.
      {"Wait(12 // a comment\n);\nWait(/* */12);\nWait(-1);\nWait(1 2);\nWait(x);\n",
       {},
       {"4:5: 文法エラー /",
        "4:6: 文法エラー *",
        "4:8: 文法エラー *",
        "4:9: 文法エラー /",
        "4:10: 文法エラー ",
        "4:12: 文法エラー )",
        "4:13: 文法エラー ;",
        "5:5: 文法エラー -",
        "5:6: 文法エラー ",
        "5:7: 文法エラー )",
        "5:8: 文法エラー ;",
        "6:6: , or ) がありません。",
        "6:7: 文法エラー ",
        "6:8: 文法エラー )",
        "6:9: 文法エラー ;",
        "7:5: 文法エラー x",
        "7:6: 文法エラー )",
        "7:7: 文法エラー ;"}},
      // Whatever follows ")" but a semicolon; a comment before it.
      {"Wait(12) // after\n;\nWait(12)\n$text\nWait(12)&\n",
       {"12 +12 AllocateScreen scr=65533 size=640x480 transparent=0",
        "12 +0 DrawString scr=65533 mask=255 mode=3 color=7 bgcolor=0 p=(0,0) str=\"text\"",
        "12 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(31,15) destp=(0,0)",
        "12 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=(0,0)-(31,15) destp=(0,0)",
        "12 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(32,16)"},
       {"4:8: 文末のセミコロンが有りません。",
        "6:8: 文末のセミコロンが有りません。"}},
      // A call without ")" or "(".
      {"Wait(12;\nWait 12);\nWait(12,\n",
       {},
       {"2:7: , or ) がありません。",
        "2:7: 文法エラー ;",
        "3:4: '(' が見つかりません",
        "3:5: 文法エラー ",
        "3:7: 文法エラー )",
        "3:8: 文法エラー ;",
        "4:9: 文法エラー "}},
      // Unclosed strings, also one whose line ends in a backslash.
      {"DrawText(8, 8, 2, \"unclosed);\nWait(1);\n",
       {},
       {"2:29: 引用符が閉じていません"}},
      {"DrawText(8, 8, 2, \"a\\\n\");\n",
       {},
       {"2:21: 引用符が閉じていません",
        "3:3: 引用符が閉じていません"}},
      // An unknown command, "@" names, a name without brackets, any case.
      {"Foo(1, \"x\");\n@Wait(3);\nfoo;\nWAIT(3);\n",
       {},
       {"2:0: 関数 'Foo'が見つかりません",
        "4:3: '(' が見つかりません",
        "4:3: 文法エラー ;"}},
      // The script ends inside a call.
      {"Wait(",
       {},
       {"2:5: 文法エラー "}},
      {"Wait(1",
       {},
       {"2:6: , or ) がありません。"}},
      {"Wait(1,",
       {},
       {"2:7: 文法エラー "}},
      {"Wait(1)",
       {},
       {"2:7: 文末のセミコロンが有りません。"}},
      {"Wait(1) ",
       {},
       {"2:8: 文末のセミコロンが有りません。"}},
      {"DrawText(1, 2, 3, \"",
       {},
       {"2:19: 引用符が閉じていません"}},
  };
  return cases;
}

class CallTest : public plmtest::HandlerTest {};

TEST_F(CallTest, EveryWayOfWritingACall) { Run(CallCases()); }

// The debug switch adds records, never a diagnostic.
TEST_F(CallTest, DebugSwitchReportsTheSame) {
  for (const Case& c : CallCases()) {
    EXPECT_EQ(Compile(c.body, true).diagnostics, c.diagnostics) << c.body;
  }
}

// A compilation of a whole script, its diagnostics kept.
class ScriptCompiler : public Compiler {
 public:
  using Compiler::Compiler;
  using Compiler::DisplayMessage;
  void DisplayMessage(const char*) override {}
  void ErrorReport(const Error& err) override {
    diagnostics.push_back(std::to_string(err.lineno) + ":" + std::to_string(err.point) + ": " +
                          err.msg);
  }
  std::vector<std::string> diagnostics;
};

// Before the header, a call of any other command ends the compilation,
// pointing at the call's first byte; the header itself may have blanks and
// an empty place.
TEST_F(CallTest, OnlyTheHeaderBeforeTheHeader) {
  const std::string kNeedHeader = "ソースファイルの先頭には 関数 PelmorWRD() が必要です";
  struct Script {
    std::string text;
    int errors;
    std::vector<std::string> diagnostics;
  };
  const Script scripts[] = {
      {"Wait(1);\nPelmorWRD(2);\n", 1, {"1:0: " + kNeedHeader}},
      {"// a comment\n  & Wait(1);\n", 1, {"2:2: " + kNeedHeader}},
      {"PelmorWRD( 2 ,);\nWait(1);\n", 0, {}},
  };
  const std::filesystem::path script = dir() / "h.epl";
  for (const Script& s : scripts) {
    std::ofstream(script, std::ios::binary) << s.text;
    ScriptCompiler c(script.c_str(), (dir() / "h.plm").c_str(), (dir() / "h.mid").c_str(),
                     false);
    EXPECT_EQ(c.Execute(), s.errors) << s.text;
    EXPECT_TRUE(c.CloseOutput());
    EXPECT_EQ(c.diagnostics, s.diagnostics) << s.text;
  }
}

// Every name of the table finds its own row, in any case.
TEST(FindCommandTest, EveryNameInAnyCase) {
  for (std::size_t row = 0; row < sysfunctable.size(); ++row) {
    const std::string name = sysfunctable[row].name;
    std::string lower = name;
    std::string upper = name;
    std::string mixed = name;
    for (std::size_t i = 0; i < name.size(); ++i) {
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
      upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
      mixed[i] = i % 2 == 0 ? upper[i] : lower[i];
    }
    for (const std::string& spelling : {name, lower, upper, mixed}) {
      EXPECT_EQ(plmc::FindCommand(spelling), static_cast<int>(row)) << spelling;
    }
  }
}

// Names that are no command: near misses of the table's names, prefixes
// and extensions of them, and bytes that differ from a name's letters in
// a bit other than the case bit.
TEST(FindCommandTest, OtherNamesAreNotFound) {
  const char* const names[] = {
      "", "W", "Wai", "Waits", "Wiat", "@Wait", "Foo", "PelmorWRD2", "PelmorWR",
      "Pelmor_WRD", "DrawPictureTransparentX", "DrawLyricsRainbo", "TextPatternOF",
      "MOVE0", "Mov", "_",
      // Each a byte of a name with bit 6 cleared: "a" (0x61) to "!" (0x21).
      "W!it", "Wa)t",
  };
  for (const char* name : names) {
    EXPECT_EQ(plmc::FindCommand(name), -1) << name;
  }
}

}  // namespace
