// plmc on scripts: every syntax and lexical diagnostic in its report
// format and the point where compiling resumes, the header rule, the error
// limit, includes and line numbers, and the debug records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plmc_cli.h"

namespace plmtest {
namespace {

// One report as printed: the first line, the echoed line, the caret.
std::string Report(const std::string& prefix, const std::string& file, int line,
                   const std::string& msg, const std::string& echo, int point) {
  return "\n" + prefix + file + " (" + std::to_string(line) + "): " + msg +
         "\n->" + echo + "\n" + std::string(2 + point, ' ') + "^";
}
std::string Err(int line, const std::string& msg, const std::string& echo,
                int point, const std::string& file = "a.epl") {
  return Report("Error: ", file, line, msg, echo, point);
}
std::string Fatal(int line, const std::string& msg, const std::string& echo,
                  int point, const std::string& file = "a.epl") {
  return Report("Fatal error: ", file, line, msg, echo, point);
}
std::string Count(int n) {
  return "\nエラーが " + std::to_string(n) + " 個あります";
}

const std::string kMode = "\nPelmor WRD mode.";
const std::string kDone = "\nコンパイル終了\n";
const std::string kNeedHeader = "ソースファイルの先頭には 関数 PelmorWRD() が必要です";
const std::string kFatalStop = "\n致命的エラーによりコンパイルを中断します。";

using PlmcScriptTest = PlmcTest;

// Syntax errors after the header. Line 1 is the header; every case is line
// 2 (and on). A diagnostic about a token points at its first byte; one
// about a missing token just past the token before it.
TEST_F(PlmcScriptTest, SyntaxErrorsAndWhereCompilingResumes) {
  struct Case {
    std::string body;      // after the header line
    std::string expected;  // the reports
    int errors;
  };
  const std::string nf = "関数 'Foo'が見つかりません";
  const Case cases[] = {
      // Not in the table: located at the name; the next statement compiles.
      {"Foo(1);\nBar();\n",
       Err(2, nf, "Foo(1);", 0) + Err(3, "関数 'Bar'が見つかりません", "Bar();", 0), 2},
      // No "(": at the token after the name, which then starts a statement.
      {"Foo 1;\n",
       Err(2, "'(' が見つかりません", "Foo 1;", 3) + Err(2, "文法エラー ", "Foo 1;", 4) +
           Err(2, "文法エラー ;", "Foo 1;", 5), 3},
      // Neither "," nor ")" after an argument: resumes at that token.
      {"Foo(1 2);\n",
       Err(2, ", or ) がありません。", "Foo(1 2);", 5) + Err(2, "文法エラー ", "Foo(1 2);", 6) +
           Err(2, "文法エラー )", "Foo(1 2);", 7) + Err(2, "文法エラー ;", "Foo(1 2);", 8), 4},
      // A token that cannot be an argument: resumes after it.
      {"Foo(x);\n",
       Err(2, "文法エラー x", "Foo(x);", 4) + Err(2, "文法エラー )", "Foo(x);", 5) +
           Err(2, "文法エラー ;", "Foo(x);", 6), 3},
      {"Foo(-1);\n",
       Err(2, "文法エラー -", "Foo(-1);", 4) + Err(2, "文法エラー ", "Foo(-1);", 5) +
           Err(2, "文法エラー )", "Foo(-1);", 6) + Err(2, "文法エラー ;", "Foo(-1);", 7), 4},
      // No ";": at the token after ")", where compiling resumes.
      {"Foo(1,2,3)\nBar(\"%s%d\");\n",
       Err(2, "文末のセミコロンが有りません。", "Foo(1,2,3)", 10) +
           Err(3, "関数 'Bar'が見つかりません", "Bar(\"%s%d\");", 0), 2},
      // A statement of a stray token.
      {";\n}\n",
       Err(2, "文法エラー ;", ";", 0) + Err(3, "文法エラー }", "}", 0), 2},
      {"Foo(1)  ;  ==\n",
       Err(2, nf, "Foo(1)  ;  ==", 0) + Err(2, "文法エラー ==", "Foo(1)  ;  ==", 11), 2},
      // The script ends inside a statement: at the end of the text.
      {"Foo", Err(2, "'(' が見つかりません", "Foo", 3), 1},
      {"Foo(", Err(2, "文法エラー ", "Foo(", 4), 1},
      {"Foo(1", Err(2, ", or ) がありません。", "Foo(1", 5), 1},
      {"Foo(1)", Err(2, "文末のセミコロンが有りません。", "Foo(1)", 6), 1},
      // Empty arguments, strings and a "$" line are all well formed.
      {"Foo(,\"a;b\",,);\n$ text, (with) ; brackets\n&\n&\n",
       Err(2, nf, "Foo(,\"a;b\",,);", 0), 1},
      // A per-cent sign is echoed as it stands.
      {"Foo(\"%s%d%n\");\n", Err(2, nf, "Foo(\"%s%d%n\");", 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    RunResult r = Compile(kHeader + c.body);
    EXPECT_EQ(Messages(r), kMode + c.expected + Count(c.errors) + kDone);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(PlmcScriptTest, PercentSignOnTheReportedLine) {
  RunResult r = Compile(kHeader + "Foo(1); Bar(\"%s%d%n\");\n");
  EXPECT_EQ(Messages(r), kMode + Err(2, "関数 'Foo'が見つかりません", "Foo(1); Bar(\"%s%d%n\");", 0) +
                             Err(2, "関数 'Bar'が見つかりません", "Foo(1); Bar(\"%s%d%n\");", 8) +
                             Count(2) + kDone);
}

// Control bytes of the script (here a sequence that would set the
// terminal's title) are echoed as "?", one for one, so the caret stays
// under its byte; the PLM file keeps the bytes of the include's name.
TEST_F(PlmcScriptTest, ControlBytesAreNotSentToTheTerminal) {
  dir.Write("b\x1b.epl", "Foo(\"\x1b]0;t\x07\"); Bar(1);\n");
  RunResult r = Compile(kHeader + "#include \"b\x1b.epl\"\n", {"/D"});
  EXPECT_EQ(Messages(r),
            kMode + Err(1, "関数 'Foo'が見つかりません", "Foo(\"?]0;t?\"); Bar(1);", 0,
                        "b?.epl") +
                Err(1, "関数 'Bar'が見つかりません", "Foo(\"?]0;t?\"); Bar(1);", 15,
                    "b?.epl") +
                Count(2) + kDone);
  EXPECT_EQ(r.out.find_first_of(std::string("\x1b\x07", 2)), std::string::npos);
  EXPECT_NE(Dump("a.plm").find("SourceFilename n=1 str=\"b\\x1B.epl\""), std::string::npos)
      << Dump("a.plm");
}

// Lexical errors are reported once and compiling goes on past the
// offending character.
TEST_F(PlmcScriptTest, LexicalErrorsAndWhereCompilingResumes) {
  struct Case {
    std::string body;
    std::string expected;
    int errors;
  };
  const Case cases[] = {
      // The error comes while the statement before it takes its next token,
      // which abandons that statement too.
      {"Foo(1); ' Bar(2);\n",
       Err(2, "文法エラー", "Foo(1); ' Bar(2);", 8) +
           Err(2, "関数 'Bar'が見つかりません", "Foo(1); ' Bar(2);", 10), 2},
      // A Shift-JIS character outside a string: one diagnostic.
      {"&\n\x8A\xBF&\nFoo();\n",
       Err(3, "文法エラー", "漢&", 0) + Err(4, "関数 'Foo'が見つかりません", "Foo();", 0), 2},
      // A CR alone is no line break.
      {"&\r&\n", Err(2, "文法エラー", "&", 1), 1},
      // The number 1 is dropped with the statement it starts: the error at
      // the full stop comes while that statement takes its next token.
      {"&1.5;\n",
       Err(2, "文法エラー", "&1.5;", 2) + Err(2, "文法エラー ", "&1.5;", 3) +
           Err(2, "文法エラー ;", "&1.5;", 4), 3},
      // An unclosed string resumes at its line feed.
      {"Foo(\"abc\nBar(1);\n",
       Err(2, "引用符が閉じていません", "Foo(\"abc", 8) +
           Err(3, "関数 'Bar'が見つかりません", "Bar(1);", 0), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    RunResult r = Compile(kHeader + c.body);
    EXPECT_EQ(Messages(r), kMode + c.expected + Count(c.errors) + kDone);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(PlmcScriptTest, HeaderRuleIsFatal) {
  struct Case {
    std::string script;
    std::string expected;  // between "Compiling" and the count line
  };
  const Case cases[] = {
      // The statement that is not the header is pointed at by its first byte.
      {"Foo(1);\nPelmorWRD(2);\n", Fatal(1, kNeedHeader, "Foo(1);", 0)},
      {"&\n", Fatal(1, kNeedHeader, "&", 0)},
      {"$text\n", Fatal(1, kNeedHeader, "$text", 0)},
      {"@@PelmorWRD(2);", Fatal(1, kNeedHeader, "@@PelmorWRD(2);", 0)},
      {"PelmorWRD(3);\nFoo(1);\n",
       "\nPelmor WRD mode." +
           Err(1, "値がオーバーしています 値域 = 2.000000～2.000000", "PelmorWRD(3);", 10) +
           Fatal(2, kNeedHeader, "Foo(1);", 0)},
      {"PelmorWRD();\n&\n",
       "\nPelmor WRD mode." + Err(1, "パラメータがありません。", "PelmorWRD();", 10) +
           Fatal(2, kNeedHeader, "&", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunResult r = Compile(c.script);
    std::string count = c.expected.find("\nError:") != std::string::npos ? Count(2) : Count(1);
    EXPECT_EQ(Messages(r), c.expected + kFatalStop + count + kDone);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.Exists("a.plm"));
  }
}

TEST_F(PlmcScriptTest, HeaderSpellingsAccepted) {
  for (const char* header : {"pelmorwrd(2);", "PELMORWRD(2, 100);", "@PelmorWRD(2);",
                             "PelmorWRD(,);", "@pELMORwrd(2,);"}) {
    RunResult r = Compile(std::string(header) + "\n&\n");
    EXPECT_EQ(Messages(r), kMode + kDone) << header;
    EXPECT_EQ(r.status, 0) << header;
  }
}

TEST_F(PlmcScriptTest, SecondHeaderIsAnError) {
  RunResult r = Compile(kHeader + "PelmorWRD(2);\n&\n");
  EXPECT_EQ(Messages(r),
            kMode + Err(2, "@PelmorWRDは複数個使えません", "PelmorWRD(2);", 11) + Count(1) + kDone);
}

TEST_F(PlmcScriptTest, HeaderWithSurplusArgumentKeepsTheHeaderBlockOpen) {
  RunResult r = Compile("PelmorWRD(2, 0, 1);\nFoo(1);\n", {"/D"});
  EXPECT_EQ(Messages(r), kMode + Err(1, "パラメータが多すぎます。", "PelmorWRD(2, 0, 1);", 16) +
                             Err(2, "関数 'Foo'が見つかりません", "Foo(1);", 0) +
                             Count(2) + kDone);
  // No header record, no start-up record and no debug record was written.
  EXPECT_EQ(Dump("a.plm"),
            "magic \"Pelmor WRD\" version 1\n-- header block\nEnd\n-- data block\n0 +0 End\n");
}

// 48 * 5,592,405 is the last step below 2^28: the next one is refused and
// the time stays, so later records still fit the file.
TEST_F(PlmcScriptTest, StepPastTheGreatestTickIsRefused) {
  std::string script = kHeader;
  const std::string line = "&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&\n";  // 50
  for (int i = 0; i < 5592400 / 50; ++i) script += line;
  script += "&&&&&\n&\n&\n";
  RunResult r = Compile(script);
  EXPECT_EQ(Messages(r), kMode +
                             Err(111851, "時間がオーバーしています 値域 = 0～268435455", "&", 0) +
                             Err(111852, "時間がオーバーしています 値域 = 0～268435455", "&", 0) +
                             Count(2) + kDone);
  EXPECT_EQ(r.status, 1);
}

TEST_F(PlmcScriptTest, TwentyFiveErrorsStopAtTwentyOne) {
  std::string script = kHeader;
  std::string expected = kMode;
  for (int i = 0; i < 25; ++i) script += "Foo" + std::to_string(i) + "();\n";
  for (int i = 0; i < 21; ++i) {
    expected += Err(i + 2, "関数 'Foo" + std::to_string(i) + "'が見つかりません",
                    "Foo" + std::to_string(i) + "();", 0);
  }
  RunResult r = Compile(script);
  EXPECT_EQ(Messages(r), expected + "\nエラーが多すぎるのでコンパイルを中断します。" + Count(21) + kDone);
  EXPECT_EQ(r.status, 1);
}

TEST_F(PlmcScriptTest, TwentyErrorsAreAllReported) {
  std::string script = kHeader;
  for (int i = 0; i < 20; ++i) script += ";\n";
  RunResult r = Compile(script);
  EXPECT_TRUE(Messages(r).ends_with(Count(20) + kDone));
  EXPECT_EQ(Messages(r).find("中断"), std::string::npos);
}

// Includes: reports name the file and the line within it; every line
// counts, "#" lines too.
TEST_F(PlmcScriptTest, IncludedFilesAndTheirLineNumbers) {
  dir.Write("b.epl", "#define X\nFoo(1);\n#INCLUDE \"sub/c.epl\"\nBar(1); Qux(1);\n");
  dir.Write("sub/c.epl", "// c\nBaz(1); Baz2(1);");  // no line feed at the end
  // b.epl's lines run before the header.
  RunResult r = Compile("#include \"b.epl\"\n" + kHeader);
  EXPECT_EQ(Messages(r),
            Fatal(2, kNeedHeader, "Foo(1);", 0, "b.epl") + kFatalStop + Count(1) + kDone);

  // A diagnostic names the line of its token's first byte; c.epl's last
  // line runs on into b.epl's next line.
  r = Compile(kHeader + "#Include \"b.epl\"\n");
  EXPECT_EQ(Messages(r),
            kMode + Err(2, "関数 'Foo'が見つかりません", "Foo(1);", 0, "b.epl") +
                Err(2, "関数 'Baz'が見つかりません", "Baz(1); Baz2(1);Bar(1); Qux(1);", 0,
                    "sub/c.epl") +
                Err(2, "関数 'Baz2'が見つかりません", "Baz(1); Baz2(1);Bar(1); Qux(1);", 8,
                    "sub/c.epl") +
                Err(4, "関数 'Bar'が見つかりません", "Bar(1); Qux(1);", 0, "b.epl") +
                Err(4, "関数 'Qux'が見つかりません", "Bar(1); Qux(1);", 8, "b.epl") +
                Count(5) + kDone);
}

// An error met while the files are read ends the run before anything is
// compiled or written. It names the innermost "#include" line that led to
// it, the file as written and the line as an editor numbers it, every "#"
// line counted: for a malformed line that line, else the line that named
// the file that could not be read. No echo, no caret.
TEST_F(PlmcScriptTest, IncludeErrorsStopBeforeCompiling) {
  dir.Write("inc/b.epl", "// b\n#define B\n#include \"none.epl\"\n");
  dir.Write("c.epl", "#include \"c.epl\"\n");
  dir.Write("d.epl", "#include \"inc/b.epl\"\n");
  dir.Write("e.epl", "x\n#include e2.epl\n");
  struct Case {
    std::string script, message;
  };
  const Case cases[] = {
      // The 101st read: a file that includes itself.
      {"#include \"a.epl\"\n", "Error: a.epl (1): #includeするファイル数が多すぎます"},
      {"&\n#include \"c.epl\"\n", "Error: c.epl (1): #includeするファイル数が多すぎます"},
      {"#include \"none.epl\"\n", "Error: a.epl (1): ファイルが見つかりません 'none.epl'"},
      {"#include none.epl\n", "Error: a.epl (1): #includeの構文が違います。"},
      {"&\n\n#x\n#include \"none.epl\n", "Error: a.epl (4): #includeの構文が違います。"},
      // Nested: the innermost "#include" line, in the file that holds it.
      {"// a\n#include \"inc/b.epl\"\n", "Error: inc/b.epl (3): ファイルが見つかりません 'none.epl'"},
      {"#include \"d.epl\"\n", "Error: inc/b.epl (3): ファイルが見つかりません 'none.epl'"},
      {"&\n#include \"e.epl\"\n", "Error: e.epl (2): #includeの構文が違います。"},
      // A folder named by an include.
      {"\n\n#include \"inc\"\n", "Error: a.epl (3): フォルダはファイルとして読めません 'inc'"},
  };
  for (const Case& c : cases) {
    RunResult r = Compile(c.script);
    EXPECT_EQ(r.out, kBanner + "\nReading a.epl...\n" + c.message + "\n") << c.script;
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.Exists("a.plm"));
  }
  // The script itself not found: its message alone, as before.
  RunResult r = Plmc({"none"});
  EXPECT_EQ(r.out, kBanner + "\nReading none.epl...\nファイルが見つかりません 'none.epl'\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(PlmcScriptTest, HundredFilesReadAndTheHundredAndFirstRefused) {
  // a.epl includes f1 ... f99: 100 files in all.
  std::string script = kHeader;
  for (int i = 1; i <= 99; ++i) {
    std::string name = "f" + std::to_string(i) + ".epl";
    dir.Write(name, "&\n");
    script += "#include \"" + name + "\"\n";
  }
  RunResult r = Compile(script);
  EXPECT_EQ(r.status, 0) << r.out;
  r = Compile(script + "#include \"f1.epl\"\n");
  EXPECT_EQ(r.out,
            kBanner + "\nReading a.epl...\nError: a.epl (101): #includeするファイル数が多すぎます\n");
}

// An include that is not found relative to the working folder is looked
// for relative to the folder of the file that names it, so that a show
// compiles from any folder; the working folder comes first. Reports and
// the debug listing name the files as written.
TEST_F(PlmcScriptTest, IncludesAreFoundBesideTheFileThatNamesThem) {
  // Each included file holds a stray "'", a lexical error reported at it,
  // so that the reports show which file was read.
  dir.Write("shows/show.epl", kHeader + "&\n#include \"lyrics.epl\"\n#include \"inc/a.epl\"\n");
  dir.Write("shows/lyrics.epl", "'\n");
  dir.Write("shows/inc/a.epl", "#include \"b.epl\"\n");
  dir.Write("shows/inc/b.epl", "&'\n");
  const std::string head =
      kBanner + "\nReading shows/show.epl...\nRead SMF shows/show.mid..."
                "failed. ignored time signature information.\nCompiling show.plm..." +
      kMode + Err(1, "文法エラー", "'", 0, "lyrics.epl");
  RunResult r = Plmc({"shows/show", "show.plm"});
  EXPECT_EQ(r.out, head + Err(1, "文法エラー", "&'", 1, "b.epl") + Count(2) + kDone);
  // From the show's own folder the same files are read.
  r = Plmc({"show"}, "shows");
  EXPECT_NE(r.out.find(Err(1, "文法エラー", "&'", 1, "b.epl")), std::string::npos) << r.out;
  // The working folder comes first.
  dir.Write("b.epl", "&&'\n");
  r = Plmc({"shows/show", "show.plm"});
  EXPECT_EQ(r.out, head + Err(1, "文法エラー", "&&'", 2, "b.epl") + Count(2) + kDone);
  // A name found nowhere is reported as written.
  dir.Write("shows/inc/a.epl", "\n#include \"nowhere.epl\"\n");
  r = Plmc({"shows/show", "show.plm"});
  EXPECT_EQ(r.out, kBanner +
                       "\nReading shows/show.epl...\n"
                       "Error: inc/a.epl (2): ファイルが見つかりません 'nowhere.epl'\n");
}

TEST_F(PlmcScriptTest, LongLineIsOneLine) {
  // A 5,000-byte line with a "#" at byte 2048: one line, and the "#" is a
  // stray character in it, not a directive. The echo is the 256 bytes
  // around the caret.
  std::string lng = "Foo(1);" + std::string(2048 - 7, ' ') + "#";
  lng += std::string(5000 - lng.size(), ' ');
  RunResult r = Compile(kHeader + lng + "\n&\nBar(2);\n");
  EXPECT_EQ(Messages(r), kMode + Err(2, "文法エラー", "..." + lng.substr(2048 - 128, 256) + "...",
                                     3 + 128) +
                             Err(4, "関数 'Bar'が見つかりません", "Bar(2);", 0) + Count(2) + kDone);
}

TEST_F(PlmcScriptTest, DebugRecords) {
  dir.Write("b.epl", "&\nFoo(1);\n");
  RunResult r = Compile(kHeader + "&\n#include \"b.epl\"\n$lyric\n;\nBar(", {"/D"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Dump("a.plm"),
            "magic \"Pelmor WRD\" version 1\n"
            "-- header block\n"
            "CompilerName str=\"Pelmor WRD Easy Compiler ver.2.1.2 (beta) [28-Jul-1998]\"\n"
            "TimeBase tb=48\n"
            "SourceFilename n=0 str=\"a.epl\"\n"
            "SourceFilename n=1 str=\"b.epl\"\n"
            "End\n"
            "-- data block\n"
            "0 +0 AllocateScreen screens=[65535:640x480/0 65534:640x16/0 0:640x480/0 "
            "65531:640x16/0]\n"
            "0 +0 AllocatePalette pal=65534\n"
            "0 +0 AllocatePalette pal=0\n"
            "0 +0 SetPalette palnum=0 colors=[0:000000 1:0000FF 2:FF0000 3:FF00FF "
            "4:00FF00 5:00FFFF 6:FFFF00 7:FFFFFF]\n"
            "0 +0 StorePalette pal=0\n"
            // "&" of a.epl line 2 (time 0), then b.epl's "&" at time 48.
            "0 +0 Debug file=0 line=2\n"
            "48 +48 Debug file=1 line=1\n"
            // Foo(1); fails; the text line's record names its own line,
            // the "#include" line counted, and so do the ";" and "Bar(".
            // The text is drawn after its record and repainted at the end.
            "96 +48 Debug file=1 line=2\n"
            "96 +0 Debug file=0 line=4\n"
            "96 +0 AllocateScreen scr=65533 size=640x480 transparent=0\n"
            "96 +0 DrawString scr=65533 mask=255 mode=3 color=7 bgcolor=0 p=(0,0) "
            "str=\"lyric\"\n"
            "96 +0 Debug file=0 line=5\n"
            "96 +0 Debug file=0 line=6\n"
            "96 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(39,15) destp=(0,0)\n"
            "96 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=(0,0)-(39,15) destp=(0,0)\n"
            "96 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(40,16)\n"
            "96 +0 End\n");
}

// "&" moves the time on before it takes the next token: a lexical error in
// that token costs a diagnostic, not the step.
TEST_F(PlmcScriptTest, StepIsKeptWhenTheNextTokenIsALexicalError) {
  RunResult r = Compile(kHeader + "&'\nDelta(1);\n", {"/D"});
  EXPECT_EQ(Messages(r), kMode + Err(2, "文法エラー", "&'", 1) + Count(1) + kDone);
  std::string listing = Dump("a.plm");
  EXPECT_NE(listing.find("\n0 +0 Debug file=0 line=2\n48 +48 Debug file=0 line=3\n"),
            std::string::npos)
      << listing;
}

}  // namespace
}  // namespace plmtest
