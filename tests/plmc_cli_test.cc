// plmc as a program: banner, usage and argument errors, the file names it
// derives, the PLM file it writes, the inputs it refuses to overwrite, and
// the MIDI file's report line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/plmc_cli.h"
#include "tests/smf_builder.h"

namespace plmtest {
namespace {

const std::string kUsage =
    "\nusage: plmc <source filename *.EPL> [[<output filename *.PLM>] <smf "
    "filename *.MID>] [/D] [/U]\n\n/D : Add debug information\n"
    "/U : Read the scripts as UTF-8 (a file that starts with the UTF-8\n"
    "     byte order mark is read as UTF-8 without it)\n"
    "-D, --debug as /D;  -U, --utf8 as /U;  -h, --help;  --version\n"
    "--diagnostics=gnu : one line a diagnostic, FILE:LINE:COLUMN: error: MESSAGE\n"
    "                    (--diagnostics=human, the default: with echo and caret)\n"
    "--watch : compile again whenever the script, an include, a picture or\n"
    "          the song changes, one status line a compilation; Ctrl-C ends\n\n"
    "An argument starting with \"/\" is a switch when no other \"/\" follows;\n"
    "/home/me/show.plm is a file name.\n";

// The listing of a PLM file written for a script that is just the header.
const std::string kHeaderOnlyListing =
    "magic \"Pelmor WRD\" version 1\n"
    "-- header block\n"
    "CompilerName str=\"Pelmor WRD Easy Compiler ver.2.1.2 (beta) [28-Jul-1998]\"\n"
    "TimeBase tb=48\n"
    "End\n"
    "-- data block\n"
    "0 +0 AllocateScreen screens=[65535:640x480/0 65534:640x16/0 0:640x480/0 "
    "65531:640x16/0]\n"
    "0 +0 AllocatePalette pal=65534\n"
    "0 +0 AllocatePalette pal=0\n"
    "0 +0 SetPalette palnum=0 colors=[0:000000 1:0000FF 2:FF0000 3:FF00FF "
    "4:00FF00 5:00FFFF 6:FFFF00 7:FFFFFF]\n"
    "0 +0 StorePalette pal=0\n"
    "0 +0 End\n";

// What plmc prints after its banner for a script that is just the header,
// compiled into a.plm without a song.
const std::string kHeaderOnlyRun =
    "\nReading a.epl..."
    "\nRead SMF a.mid...failed. ignored time signature information."
    "\nCompiling a.plm..."
    "\nPelmor WRD mode."
    "\nコンパイル終了\n";

// The listing of a PLM file that holds no record of the script.
const std::string kEmptyListing =
    "magic \"Pelmor WRD\" version 1\n"
    "-- header block\n"
    "End\n"
    "-- data block\n"
    "0 +0 End\n";

using PlmcCliTest = PlmcTest;

TEST_F(PlmcCliTest, NoArgumentsPrintsUsage) {
  RunResult r = Plmc({});
  EXPECT_EQ(r.out, kBanner + kUsage);
  EXPECT_EQ(r.status, 0);
}

TEST_F(PlmcCliTest, ArgumentErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"/D"}, kBanner + "\nファイルを指定して下さい。\n"},
      {{"/", "/x"}, kBanner + "\nファイルを指定して下さい。\n"},
      {{"a", "b", "c", "d"}, kBanner + "\nパラメータが多すぎます。\n"},
      {{"a", "b", "c", "d", "/D"}, kBanner + "\nパラメータが多すぎます。\n"},
      {{"-D"}, kBanner + "\nファイルを指定して下さい。\n"},
      // Options are case-sensitive; the first of an unknown option and a
      // fourth name decides the message.
      {{"a", "-d"}, kBanner + "\nunknown option '-d'" + kUsage},
      {{"--DEBUG", "a"}, kBanner + "\nunknown option '--DEBUG'" + kUsage},
      {{"a", "b", "c", "-x", "d"}, kBanner + "\nunknown option '-x'" + kUsage},
      {{"a", "b", "c", "d", "-x"}, kBanner + "\nパラメータが多すぎます。\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Plmc(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.status, 1) << c.args[0];
  }
  EXPECT_FALSE(dir.Exists("a.plm"));
}

// --version names the tool chain's version after the banner.
TEST_F(PlmcCliTest, VersionNamesTheToolChainsVersion) {
  RunResult r = Plmc({"--version"});
  EXPECT_EQ(r.out, kBanner + "plmc (PLM show tool chain) " PLM_VERSION "\n");
  EXPECT_EQ(r.status, 0);
}

// The options as on Linux: -D and --debug as /D, -U and --utf8 as /U; an
// unknown option writes nothing, whatever else the command line names.
TEST_F(PlmcCliTest, DashOptions) {
  dir.Write("show.epl", kHeader);
  RunResult r = Plmc({"show", "-D"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nCompiling show.plm..."), std::string::npos) << r.out;
  EXPECT_NE(Dump("show.plm").find("SourceFilename n=0 str=\"show.epl\""), std::string::npos);
  EXPECT_FALSE(dir.Exists("-D"));

  // A Shift-JIS script is read as UTF-8 with -U or --utf8 only.
  dir.Write("u.epl", kHeader + "$\x89\xCC\n");
  EXPECT_EQ(Plmc({"u"}).status, 0);
  for (const char* option : {"-U", "--utf8"}) {
    SCOPED_TRACE(option);
    r = Plmc({"u", "--debug", option});
    EXPECT_NE(r.out.find("UTF-8として正しくないバイトがあります (0x89)"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(Dump("u.plm").find("SourceFilename"), std::string::npos);
  }

  const std::vector<std::string> before = dir.List();
  r = Plmc({"show", "out.plm", "-x"});
  EXPECT_EQ(r.out, kBanner + "\nunknown option '-x'" + kUsage);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.List(), before);

  // A lone "-" is a name; a file starting with "-" is named ./-name.
  dir.Write("-s.epl", kHeader);
  r = Plmc({"./-s"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Dump("-s.plm"), kHeaderOnlyListing);
  dir.Write("-.epl", kHeader);
  r = Plmc({"-"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Dump("-.plm"), kHeaderOnlyListing);
}

// A song named on the command line must be read: when it cannot be, the
// run ends after its report line, and an old PLM file stays as it was.
// An empty third name names no song; the derived song stays optional.
TEST_F(PlmcCliTest, SongNamedOnTheCommandLineMustBeRead) {
  dir.Write("a.epl", kHeader);
  dir.Write("a.plm", "old");
  dir.Write("text.mid", "not a song");
  dir.Write("folder.mid/x", "");
  for (const std::string name : {"none.mid", "text.mid", "folder.mid"}) {
    SCOPED_TRACE(name);
    RunResult r = Plmc({"a", "a.plm", name});
    EXPECT_EQ(r.out, kBanner + "\nReading a.epl...\nRead SMF " + name +
                         "...failed. ignored time signature information."
                         "\nMIDIファイルが読めません '" + name + "'\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.Read("a.plm"), "old");
  }
  // Named with the derived name, a.mid is required too.
  RunResult r = Plmc({"a", "", "a.mid", "-D"});
  EXPECT_TRUE(r.out.ends_with("\nMIDIファイルが読めません 'a.mid'\n")) << r.out;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.Read("a.plm"), "old");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a", "a.plm", ""}, std::vector<std::string>{"a"}}) {
    SCOPED_TRACE(args.size());
    dir.Write("a.plm", "old");
    r = Plmc(args);
    EXPECT_EQ(r.out, kBanner + kHeaderOnlyRun);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Dump("a.plm"), kHeaderOnlyListing);
  }
}

TEST_F(PlmcCliTest, SuccessfulRunPrintsEveryLineInOrder) {
  RunResult r = Compile(kHeader);
  EXPECT_EQ(r.out, kBanner + kHeaderOnlyRun);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Dump("a.plm"), kHeaderOnlyListing);
}

TEST_F(PlmcCliTest, NamesDerivedFromTheScriptName) {
  struct Case {
    std::string arg, cwd, script, plm, mid;
  };
  const Case cases[] = {
      {"song", "", "song.epl", "song.plm", "song.mid"},
      {"song.txt", "", "song.epl", "song.plm", "song.mid"},
      {"song.live.epl", "", "song.live.epl", "song.live.plm", "song.live.mid"},
      {"work.d/song", "", "work.d/song.epl", "work.d/song.plm", "work.d/song.mid"},
      {"./song", "", "./song.epl", "./song.plm", "./song.mid"},
      {"../song", "sub", "../song.epl", "../song.plm", "../song.mid"},
  };
  dir.Write("sub/keep", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::string file = c.script.starts_with("../") ? c.script.substr(3) : c.script;
    std::string plm = c.plm.starts_with("../") ? c.plm.substr(3) : c.plm;
    dir.Write(file, kHeader);
    RunResult r = Plmc({c.arg}, c.cwd);
    EXPECT_EQ(r.out, kBanner + "\nReading " + c.script + "...\nRead SMF " + c.mid +
                         "...failed. ignored time signature information."
                         "\nCompiling " + c.plm + "...\nPelmor WRD mode.\nコンパイル終了\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Dump(plm), kHeaderOnlyListing);
  }
}

TEST_F(PlmcCliTest, OutputAndMidiNamesAreTakenAsTyped) {
  dir.Write("a.epl", kHeader);
  RunResult r = Plmc({"a", "b"});
  EXPECT_NE(r.out.find("\nRead SMF a.mid...failed."), std::string::npos);
  EXPECT_NE(r.out.find("\nCompiling b..."), std::string::npos);
  EXPECT_EQ(Dump("b"), kHeaderOnlyListing);
  EXPECT_FALSE(dir.Exists("a.plm"));

  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 4, 2).EndOfTrack(0);
  Track piano;
  piano.Note(0, 0, 60, 100, 480).EndOfTrack(0);
  Bytes smf = SmfFile(1, 480).Add(conductor).Add(piano).Build();
  dir.Write("c", std::string(smf.begin(), smf.end()));
  r = Plmc({"a", "b", "c", "/d"});
  EXPECT_NE(r.out.find("\nRead SMF c...ok."), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(Dump("b").find("SourceFilename n=0 str=\"a.epl\""), std::string::npos);
}

// An argument starting with "/" is a switch only when no further "/"
// follows; absolute paths are file names wherever they stand.
TEST_F(PlmcCliTest, SwitchesAndAbsoluteNames) {
  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(0);
  Track piano;
  piano.Note(0, 0, 60, 100, 480).EndOfTrack(0);
  Bytes smf = SmfFile(1, 480).Add(conductor).Add(piano).Build();
  dir.Write("abs/dir/song.mid", std::string(smf.begin(), smf.end()));
  dir.Write("a.epl", kHeader);
  dir.Write("abs/s.epl", kHeader);
  const std::string abs = (dir.path() / "abs").string();
  struct Case {
    std::vector<std::string> args;
    std::string plm;    // the output as the Compiling line names it
    std::string smf;    // the MIDI file as the report line names it
    bool read_smf;
    bool debug;
  };
  const Case cases[] = {
      {{"a", "/D"}, "a.plm", "a.mid", false, true},
      {{"/d", "a"}, "a.plm", "a.mid", false, true},
      {{"a", "/Debug"}, "a.plm", "a.mid", false, true},
      {{"/X", "a"}, "a.plm", "a.mid", false, false},
      {{"a", "/"}, "a.plm", "a.mid", false, false},
      {{"/U", "a"}, "a.plm", "a.mid", false, false},
      {{"a", abs + "/dir/out.plm"}, abs + "/dir/out.plm", "a.mid", false, false},
      {{"a", abs + "/dir/out.plm", abs + "/dir/song.mid", "/D"}, abs + "/dir/out.plm",
       abs + "/dir/song.mid", true, true},
      {{abs + "/s"}, abs + "/s.plm", abs + "/s.mid", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
    std::filesystem::remove(dir.path() / "a.plm");
    std::filesystem::remove(dir.path() / c.plm);
    RunResult r = Plmc(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string report = "\nRead SMF " + c.smf + (c.read_smf ? "...ok." : "...failed.");
    EXPECT_NE(r.out.find(report), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nCompiling " + c.plm + "..."), std::string::npos) << r.out;
    EXPECT_EQ(Dump(c.plm).find("SourceFilename") != std::string::npos, c.debug);
    if (c.plm != "a.plm") {
      EXPECT_FALSE(dir.Exists("a.plm"));
    }
  }
}

TEST_F(PlmcCliTest, MissingScriptCreatesNoOutput) {
  RunResult r = Plmc({"nothere"});
  EXPECT_EQ(r.out, kBanner + "\nReading nothere.epl...\nファイルが見つかりません 'nothere.epl'\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(dir.Exists("nothere.plm"));
}

TEST_F(PlmcCliTest, FolderAsScriptIsSaidToBeAFolder) {
  dir.Write("d.epl/x", "");
  RunResult r = Plmc({"d"});
  EXPECT_EQ(r.out, kBanner + "\nReading d.epl...\nフォルダはファイルとして読めません 'd.epl'\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(PlmcCliTest, EmptyScriptCompilesWithoutDiagnostic) {
  RunResult r = Compile("  // nothing but a comment\n\n\t\n");
  EXPECT_EQ(Messages(r), "\nコンパイル終了\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Dump("a.plm"), kEmptyListing);
}

TEST_F(PlmcCliTest, LexicalErrorInTheFirstTokenPrintsTheMessageOnly) {
  RunResult r = Compile("'PelmorWRD(2);\n");
  EXPECT_EQ(Messages(r), "\n文法エラー\n");
  EXPECT_EQ(r.status, 1);
  // The compilation was complete: its output file holds no record.
  EXPECT_EQ(Dump("a.plm"), kEmptyListing);
}

TEST_F(PlmcCliTest, RefusesToOverwriteAnInput) {
  dir.Write("b.epl", "// included\n");
  dir.Write("m.mid", "MThd");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"a", "a.epl"}, "出力ファイル 'a.epl' は入力ファイル 'a.epl' と同じファイルです"},
      {{"a", "./a.epl"}, "出力ファイル './a.epl' は入力ファイル 'a.epl' と同じファイルです"},
      {{"a", "b.epl"}, "出力ファイル 'b.epl' は入力ファイル 'b.epl' と同じファイルです"},
      {{"a", "m.mid", "m.mid"}, "出力ファイル 'm.mid' は入力ファイル 'm.mid' と同じファイルです"},
  };
  const std::string script = "#include \"b.epl\"\n" + kHeader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    RunResult r = Compile(script, {c.args.begin() + 1, c.args.end()});
    EXPECT_EQ(r.out, kBanner + "\nReading a.epl...\n" + c.message + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.Read("a.epl"), script);
    EXPECT_EQ(dir.Read("b.epl"), "// included\n");
    EXPECT_EQ(dir.Read("m.mid"), "MThd");
  }
  // A hard link is the same file under another name.
  std::filesystem::create_hard_link(dir.path() / "a.epl", dir.path() / "link.plm");
  RunResult r = Plmc({"a", "link.plm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.Read("a.epl"), script);
}

TEST_F(PlmcCliTest, OutputThatCannotBeCreated) {
  RunResult r = Compile(kHeader, {"nodir/a.plm"});
  EXPECT_EQ(r.out, kBanner + "\nReading a.epl...\n出力ファイルが作成できません 'nodir/a.plm'\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(PlmcCliTest, OutputThatCannotBeWritten) {
  // The device by its own name, and through a link.
  RunResult r = Compile(kHeader, {"/dev/full"});
  EXPECT_TRUE(r.out.ends_with("\nコンパイル終了\n出力ファイルに書き込めません '/dev/full'\n"))
      << r.out;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(dir.Exists("a.plm"));

  std::filesystem::create_symlink("/dev/full", dir.path() / "full.plm");
  r = Compile(kHeader, {"full.plm"});
  EXPECT_NE(r.out.find("\nCompiling full.plm..."), std::string::npos);
  EXPECT_TRUE(r.out.ends_with(
      "\nPelmor WRD mode.\nコンパイル終了\n出力ファイルに書き込めません 'full.plm'\n"))
      << r.out;
  EXPECT_EQ(r.status, 1);

  // A compilation cut short by an error in the script's first token still
  // completes its file, and says when that fails.
  r = Compile("'PelmorWRD(2);\n", {"full.plm"});
  EXPECT_TRUE(r.out.ends_with("\n文法エラー\n出力ファイルに書き込めません 'full.plm'\n")) << r.out;
  EXPECT_EQ(r.status, 1);
}

// The PLM file is written beside the old one and put in its place when
// complete: a failed write, and a run killed while it waits for a MIDI
// file that never comes (a pipe no one writes), keep the old file and
// leave no temporary file.
TEST_F(PlmcCliTest, OldOutputSurvivesAFailedOrKilledRun) {
  const std::string old(3000, 'o');
  dir.Write("a.plm", old);
  RunResult r = Compile(kHeader + "Foo(1);\n", {}, {.filesize = 100});
  EXPECT_TRUE(r.out.ends_with("\n出力ファイルに書き込めません 'a.plm'\n")) << r.out;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.Read("a.plm"), old);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.epl", "a.plm"}));

  ASSERT_EQ(mkfifo((dir / "song.mid").c_str(), 0600), 0);
  r = Compile(kHeader, {"a.plm", "song.mid"}, {.kill_after_ms = 300});
  EXPECT_EQ(r.status, 128 + SIGKILL) << r.out;
  EXPECT_EQ(dir.Read("a.plm"), old);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.epl", "a.plm", "song.mid"}));

  // A finished run replaces the file, script errors or not.
  r = Compile(kHeader + "Foo(1);\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Dump("a.plm"), kHeaderOnlyListing);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.epl", "a.plm", "song.mid"}));
}

// An include that never ends is read up to the bound on the text and
// refused, costing neither the memory nor the time it would take.
TEST_F(PlmcCliTest, IncludeOfADeviceThatNeverEndsIsRefused) {
  RunResult r = Compile(kHeader + "#include \"/dev/zero\"\n");
  EXPECT_EQ(r.out, kBanner + "\nReading a.epl...\nError: a.epl (2): ファイルが大きすぎます "
                             "'/dev/zero' (スクリプトとインクルードファイルは合わせて 1 GiB まで)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.epl"});
}

#ifdef PLM_MEMORY_LIMIT_TESTS
// Out of memory (here a 40 MB script in 32 MB of address space), plmc
// prints what it printed so far and one line, exits 1 and keeps the old
// PLM file. Only in the normal build: AddressSanitizer reserves terabytes
// of address space at start, so no such limit can hold under it.
TEST_F(PlmcCliTest, OutOfMemoryIsOneMessage) {
  std::string script = kHeader;
  for (int i = 0; i < 20'000'000; ++i) script += "&\n";
  dir.Write("a.plm", "old");
  RunResult r = Compile(script, {}, {.memory = 32ul << 20});
  EXPECT_EQ(r.out, kBanner + "\nReading a.epl...\nメモリが足りません\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.Read("a.plm"), "old");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.epl", "a.plm"}));
}
#endif

// Statements that ask for more data than the bound of a compilation (64 MiB
// for a small script) are refused at once, at their closing parenthesis,
// and stop the compilation; the PLM file holds what came before. In the
// normal build the runs are held to 300 MB of address space.
TEST_F(PlmcCliTest, StatementsAskingForTooMuchDataAreRefused) {
  const std::string many = "Fade(0, 1, 1000000, 1);\nStart();\n";
  struct Case {
    std::string what;
    std::string body;
    int line;
    std::string echo;  // the statement that passes the bound, pointed at by its ")"
  };
  const Case cases[] = {
      {"fade of step 1 over the longest span", "Fade(0, 1, 268435455, 1);\n", 2,
       "Fade(0, 1, 268435455, 1);"},
      {"8 x 8 blocks over the largest rectangle",
       "MoveEffect(40, 192, 4, 0, 0, 65535, 65535, 0, 0, 1, 2, 0);\n", 2,
       "MoveEffect(40, 192, 4, 0, 0, 65535, 65535, 0, 0, 1, 2, 0);"},
      {"row by row slide of a screen, step 1, over the longest span",
       "MoveEffect(43, 268435455, 1, 0, 0, 639, 479, 0, 0, 1, 0, 0);\n", 2,
       "MoveEffect(43, 268435455, 1, 0, 0, 639, 479, 0, 0, 1, 0, 0);"},
      {"wipe of step 1 over the longest span",
       "MoveEffect(30, 268435455, 1, 0, 0, 65535, 0, 0, 0, 1, 2, 0);\n", 2,
       "MoveEffect(30, 268435455, 1, 0, 0, 65535, 0, 0, 0, 1, 2, 0);"},
      {"smaller statements adding up across runs", many + many + many, 6,
       "Fade(0, 1, 1000000, 1);"},
  };
  ChildLimits limits{.kill_after_ms = 60000};
#ifdef PLM_MEMORY_LIMIT_TESTS
  limits.memory = 300ul << 20;
#endif
  Compile(kHeader);
  const auto empty = std::filesystem::file_size(dir / "a.plm");
  for (const Case& c : cases) {
    RunResult r = Compile(kHeader + c.body, {}, limits);
    EXPECT_EQ(Messages(r), "\nPelmor WRD mode.\nFatal error: a.epl (" + std::to_string(c.line) +
                               "): 出力するデータが多すぎます (67108864 バイトまで)\n->" +
                               c.echo + "\n  " + std::string(c.echo.rfind(')'), ' ') +
                               "^\n致命的エラーによりコンパイルを中断します。\n"
                               "エラーが 1 個あります\nコンパイル終了\n")
        << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    const auto size = std::filesystem::file_size(dir / "a.plm");
    if (c.line == 2) {
      EXPECT_EQ(size, empty) << c.what;
    } else {
      EXPECT_GT(size, empty) << c.what;
      EXPECT_LE(size, std::uintmax_t{64} << 20) << c.what;
    }
  }
}

// Song files: the report line says whether the timing could be read; no
// file, however damaged, stops or crashes the compilation.
TEST_F(PlmcCliTest, MidiFileReadOrIgnored) {
  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(7680, 3, 2).EndOfTrack(0);
  Track piano;
  piano.Note(0, 0, 60, 100, 480).EndOfTrack(0);
  Bytes good = SmfFile(1, 480).Add(conductor).Add(piano).Build();
  const std::string ok = "\nRead SMF a.mid...ok.";
  const std::string failed = "\nRead SMF a.mid...failed. ignored time signature information.";

  auto run = [&](const Bytes& smf) {
    dir.Write("a.mid", std::string(smf.begin(), smf.end()));
    return Compile(kHeader);
  };
  RunResult r = run(good);
  EXPECT_NE(r.out.find(ok), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);

  Bytes zero_division = SmfFile(1, 0).Add(conductor).Build();
  EXPECT_NE(run(zero_division).out.find(failed), std::string::npos);
  EXPECT_NE(run(Bytes{'R', 'I', 'F', 'F'}).out.find(failed), std::string::npos);

  // Damaged in other ways: a delta of 30 bytes, more tracks counted than
  // present, a thousand signatures, a signature without data.
  Track huge;
  huge.Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100});
  Track many;
  for (int i = 0; i < 1000; ++i) many.TimeSignature(7, 3 + i % 5, 2);
  many.EndOfTrack(0);
  Track empty_signature;
  empty_signature.Meta(0, 0x58, std::initializer_list<std::uint8_t>{}).Meta(10, 0x58, {4}).EndOfTrack(0);
  for (const Bytes& smf : {SmfFile(1, 480).Add(huge).Build(),
                           SmfFile(1, 480).Add(conductor).SetTrackCount(65535).Build(),
                           SmfFile(1, 480).Add(many).Build(),
                           SmfFile(0, 96).Add(empty_signature).Build()}) {
    r = run(smf);
    EXPECT_TRUE(r.out.find(ok) != std::string::npos ||
                r.out.find(failed) != std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
  }

  // Cut anywhere: either line, exit 0, never a crash.
  for (std::size_t n = 0; n < good.size(); ++n) {
    r = run(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_TRUE(r.out.find(ok) != std::string::npos ||
                r.out.find(failed) != std::string::npos) << n;
    EXPECT_EQ(r.status, 0) << n;
  }

  // A device that never ends is read no further than its first bytes.
  std::filesystem::remove(dir.path() / "a.mid");
  std::filesystem::create_symlink("/dev/zero", dir.path() / "a.mid");
  r = Compile(kHeader);
  EXPECT_NE(r.out.find(failed), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace plmtest
