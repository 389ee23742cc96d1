// The table of bad inputs (docs/bad-input.md): what every program answers
// to each class of bad input. Each test is one row of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_harness.h"

namespace plmtest {
namespace {

using namespace std::string_literals;

const std::string kPlmc = PLMC_PATH;
const std::string kPlmdump = PLMDUMP_PATH;
const std::string kPlmview = PLMVIEW_PATH;
const std::string kIdxroll = IDXROLL_PATH;
const std::string kHueprint = HUEPRINT_PATH;
const std::string kBmp2png = BMP2PNG_PATH;
const std::string kGif2png = GIF2PNG_PATH;
const std::string kPlmnotes = PLMNOTES_PATH;
const std::string kPlmplay = PLMPLAY_PATH;

// One program's answer: its exit status and a text its output (standard
// output and standard error together) ends with.
struct Answer {
  std::string program;
  std::vector<std::string> args;
  int status;
  std::string ending;
};

class BadInputTest : public testing::Test {
 protected:
  void Expect(const std::vector<Answer>& answers) {
    for (const Answer& a : answers) {
      RunResult r = RunProgram(a.program, a.args, dir.path(), Environment(a.program));
      const std::string what = std::filesystem::path(a.program).filename().string() + " " +
                               (a.args.empty() ? "" : a.args[0]);
      EXPECT_EQ(r.status, a.status) << what << "\n" << r.out << r.err;
      EXPECT_TRUE((r.out + r.err).ends_with(a.ending)) << what << "\n" << r.out << r.err;
      // Nothing is left behind: no output, no temporary file.
      EXPECT_EQ(dir.List(), inputs) << what;
    }
  }
  // plmplay runs without a display or sound card; in the sanitizer build
  // the libraries SDL loads leave allocations the leak checker cannot name
  // (its own code is leak-checked by plmplay_test).
  static std::vector<std::string> Environment(const std::string& program) {
    if (program != kPlmplay) return {};
    return {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
            "ASAN_OPTIONS=detect_leaks=0:exitcode=" + std::to_string(kSanitizerExit)};
  }
  void Input(const std::string& name, std::string_view bytes) {
    dir.Write(name, bytes);
    inputs.push_back(name);
    std::sort(inputs.begin(), inputs.end());
  }
  void Link(const std::string& name, const std::string& to) {
    std::filesystem::create_symlink(to, dir / name);
    inputs.push_back(name);
    std::sort(inputs.begin(), inputs.end());
  }

  TempDir dir;
  std::vector<std::string> inputs;
};

TEST_F(BadInputTest, MissingFiles) {
  Expect({
      {kPlmc, {"gone"}, 1, "\nファイルが見つかりません 'gone.epl'\n"},
      {kPlmdump, {"gone.plm"}, 1, "plmdump: gone.plm: cannot open: No such file or directory\n"},
      {kPlmview, {"gone.plm"}, 1, "plmview: gone.plm: cannot open: No such file or directory\n"},
      {kPlmplay, {"gone.plm"}, 1, "plmplay: gone.plm: cannot open: No such file or directory\n"},
      {kIdxroll, {"gone", "1", "o"}, 1, "\nCannot read a file.\n"},
      {kHueprint, {"gone"}, 1, "\nCannot read a file.\n"},
      {kBmp2png, {"gone.bmp"}, 1, "bmp2png: gone.bmp: Cannot read the file: No such file or directory.\n"},
      {kGif2png, {"gone.gif"}, 1, "gif2png: gone.gif: Not a readable GIF file: Failed to open given file.\n"},
      {kPlmnotes, {"gone.mid"}, 1, "plmnotes: gone.mid: cannot open: No such file or directory\n"},
  });
}

TEST_F(BadInputTest, FolderGivenAsAFile) {
  for (const char* name : {"d.epl", "d.plm", "d.bmp", "d.gif", "d.mid"}) {
    std::filesystem::create_directory(dir / name);
    inputs.push_back(name);
  }
  std::sort(inputs.begin(), inputs.end());
  Expect({
      {kPlmc, {"d"}, 1, "\nフォルダはファイルとして読めません 'd.epl'\n"},
      {kPlmdump, {"d.plm"}, 1, "plmdump: d.plm: cannot read: Is a directory\n"},
      {kPlmview, {"d.plm"}, 1, "plmview: d.plm: cannot read: Is a directory\n"},
      {kPlmplay, {"d.plm"}, 1, "plmplay: d.plm: cannot read: Is a directory\n"},
      {kIdxroll, {"d.bmp", "1", "o"}, 1, "\nCannot read a folder as a file.\n"},
      {kHueprint, {"d.bmp"}, 1, "\nCannot read a folder as a file.\n"},
      {kBmp2png, {"d.bmp"}, 1, "bmp2png: d.bmp: Cannot read a folder as a file.\n"},
      {kGif2png, {"d.gif"}, 1, "gif2png: d.gif: Cannot read a folder as a file.\n"},
      {kPlmnotes, {"d.mid"}, 1, "plmnotes: d.mid: cannot read: Is a directory\n"},
  });
}

// A folder named by a script: as an include it stops the compilation like
// a missing one; as a picture it is an error of its statement, and the
// converter is not started. A folder as the MIDI file is a song that
// cannot be read, as a missing one is, and compiling goes on.
TEST_F(BadInputTest, FolderNamedByAScript) {
  for (const char* name : {"inc.epl", "pic.bmp", "pic.gif", "a.mid"}) {
    std::filesystem::create_directory(dir / name);
  }
  const std::string header = "PelmorWRD(2);\n";
  dir.Write("i.epl", header + "#include \"inc.epl\"\n");
  RunResult r = RunProgram(kPlmc, {"i"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("\nError: i.epl (2): フォルダはファイルとして読めません 'inc.epl'\n"))
      << r.out;

  dir.Write("a.epl", header + "LoadPicture(1, 1, \"pic.bmp\");\nLoadPicture(2, 2, \"pic.gif\");\n");
  r = RunProgram(kPlmc, {"a"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nRead SMF a.mid...failed. ignored time signature information."),
            std::string::npos)
      << r.out;
  for (const char* name : {"pic.bmp", "pic.gif"}) {
    EXPECT_NE(r.out.find("): フォルダはファイルとして読めません '"s + name + "'"),
              std::string::npos)
        << r.out;
  }
  EXPECT_EQ(r.err, "");  // no converter was started
}

TEST_F(BadInputTest, EmptyFiles) {
  for (const char* name : {"e.plm", "e.bmp", "e.gif", "e.mid"}) Input(name, "");
  Expect({
      {kPlmdump, {"e.plm"}, 1, "plmdump: e.plm: not a PLM file (wrong magic)\n"},
      {kPlmview, {"e.plm"}, 1, "plmview: e.plm: not a PLM file (wrong magic)\n"},
      {kPlmplay, {"e.plm"}, 1, "plmplay: e.plm: not a PLM file (wrong magic)\n"},
      {kIdxroll, {"e.bmp", "1", "o"}, 1, "\nNot a BMP file: shorter than its headers.\n"},
      {kHueprint, {"e.bmp"}, 1, "\nNot a BMP file: shorter than its headers.\n"},
      {kBmp2png, {"e.bmp"}, 1, "bmp2png: e.bmp: Not a BMP file: shorter than its headers.\n"},
      {kGif2png, {"e.gif"}, 1, "gif2png: e.gif: Not a readable GIF file: Failed to read from given file.\n"},
      {kPlmnotes, {"e.mid"}, 1, "plmnotes: e.mid: not a MIDI file\n"},
  });
  // An empty script compiles to a PLM file of no records.
  Input("e.epl", "");
  RunResult r = RunProgram(kPlmc, {"e"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.ends_with("\nコンパイル終了\n")) << r.out;
}

// Every byte value, twelve times over: refused with one line, and the
// compiler's reports print no control byte.
TEST_F(BadInputTest, BinaryGarbage) {
  std::string garbage;
  for (int i = 0; i < 12 * 256; ++i) garbage.push_back(static_cast<char>(i % 256));
  for (const char* name : {"g.epl", "g.plm", "g.bmp", "g.gif", "g.mid"}) Input(name, garbage);
  Expect({
      {kPlmdump, {"g.plm"}, 1, "plmdump: g.plm: not a PLM file (wrong magic)\n"},
      {kPlmview, {"g.plm"}, 1, "plmview: g.plm: not a PLM file (wrong magic)\n"},
      {kPlmplay, {"g.plm"}, 1, "plmplay: g.plm: not a PLM file (wrong magic)\n"},
      {kIdxroll, {"g.bmp", "1", "o"}, 1, "\nNot a BMP file: no \"BM\" signature.\n"},
      {kHueprint, {"g.bmp"}, 1, "\nNot a BMP file: no \"BM\" signature.\n"},
      {kBmp2png, {"g.bmp"}, 1, "bmp2png: g.bmp: Not a BMP file: no \"BM\" signature.\n"},
      {kGif2png, {"g.gif"}, 1, "gif2png: g.gif: Not a readable GIF file: Data is not in GIF format.\n"},
      {kPlmnotes, {"g.mid"}, 1, "plmnotes: g.mid: not a MIDI file\n"},
  });
  RunResult r = RunProgram(kPlmc, {"g"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find_first_of(std::string("\0\x1b\x07\r\x7f", 5)), std::string::npos);
}

// A device that never ends (/dev/zero, reached through links: a name
// starting with "/" is a plmc switch).
TEST_F(BadInputTest, DeviceThatNeverEnds) {
  for (const char* name : {"z.epl", "z.plm", "z.bmp", "z.gif", "z.mid"}) Link(name, "/dev/zero");
  Expect({
      {kPlmc, {"z"}, 1, "\nファイルが大きすぎます 'z.epl' (スクリプトとインクルードファイルは合わせて 1 GiB まで)\n"},
      {kPlmdump, {"z.plm"}, 1, "plmdump: z.plm: not a PLM file (wrong magic)\n"},
      {kPlmview, {"z.plm"}, 1, "plmview: z.plm: not a PLM file (wrong magic)\n"},
      {kPlmplay, {"z.plm"}, 1, "plmplay: z.plm: not a PLM file (wrong magic)\n"},
      {kIdxroll, {"z.bmp", "1", "o"}, 1, "\nNot a BMP file: no \"BM\" signature.\n"},
      {kHueprint, {"z.bmp"}, 1, "\nNot a BMP file: no \"BM\" signature.\n"},
      {kBmp2png, {"z.bmp"}, 1, "bmp2png: z.bmp: Not a BMP file: no \"BM\" signature.\n"},
      {kGif2png, {"z.gif"}, 1, "gif2png: z.gif: Not a readable GIF file: Data is not in GIF format.\n"},
      {kPlmnotes, {"z.mid"}, 1, "plmnotes: z.mid: not a MIDI file\n"},
  });
}

// A moment before the show's start: plmview refuses it before it reads
// the show, and writes nothing.
TEST_F(BadInputTest, MomentBeforeTheShow) {
  dir.Write("show.epl", "PelmorWRD(2);\n");
  ASSERT_EQ(RunProgram(kPlmc, {"show"}, dir.path()).status, 0);
  inputs = dir.List();
  Expect({
      {kPlmview, {"show.plm", "--at", "-5"}, 1,
       "plmview: bad value for --at: '-5' (a moment is a song tick from 0 to 1099511627776)\n"
       "Try 'plmview --help'.\n"},
  });
}

// What plmplay is given beside the show: a song (missing, a folder, empty,
// a device that never ends), a soundfont (missing, a folder, not one) and a
// frames log it cannot write. Each is one line, before anything is played
// or written.
TEST_F(BadInputTest, WhatPlmplayPlaysTheShowWith) {
  dir.Write("show.epl", "PelmorWRD(2);\n");
  ASSERT_EQ(RunProgram(kPlmc, {"show"}, dir.path()).status, 0);
  std::filesystem::remove(dir / "show.epl");
  // One note.
  dir.Write("s.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c"
                                 "\0\x90\x3c\x64\x60\x80\x3c\0\0\xff\x2f\0",
                                 34));
  Input("e.mid", "");
  Link("z.mid", "/dev/zero");
  for (const char* name : {"d.mid", "d.sf2"}) std::filesystem::create_directory(dir / name);
  inputs = dir.List();
  const std::vector<std::string> show = {"show.plm", "--midi", "s.mid"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), show.begin(), show.end());
    return more;
  };
  Expect({
      {kPlmplay, {"show.plm", "--midi", "gone.mid"}, 1, "plmplay: gone.mid: cannot open the song\n"},
      {kPlmplay, {"show.plm", "--midi", "d.mid"}, 1, "plmplay: d.mid: cannot read: Is a directory\n"},
      {kPlmplay, {"show.plm", "--midi", "e.mid"}, 1, "plmplay: e.mid: not a MIDI file\n"},
      {kPlmplay, {"show.plm", "--midi", "z.mid"}, 1, "plmplay: z.mid: not a MIDI file\n"},
      {kPlmplay, with({"--soundfont", "gone.sf2"}), 1,
       "plmplay: gone.sf2: cannot open the soundfont: No such file or directory\n"},
      {kPlmplay, with({"--soundfont", "d.sf2"}), 1,
       "plmplay: d.sf2: cannot open the soundfont: Is a directory\n"},
      {kPlmplay, with({"--soundfont", "s.mid"}), 1, "plmplay: s.mid: not a soundfont\n"},
      {kPlmplay, with({"--frames-log", "no/frames.txt"}), 1,
       "plmplay: no/frames.txt: cannot write the frames log\n"},
  });
}

// Scripts of odd shape: each compiles to the end with the answer shown.
TEST_F(BadInputTest, ScriptsOfOddShape) {
  const std::string header = "PelmorWRD(2);\n";
  struct Case { const char* what; std::string script; int status; std::string ending; };
  const Case cases[] = {
      {"NUL byte cuts its line", header + "Wait(1);\0\x1b[2J junk\nWait(2);\n"s, 0,
       "\nPelmor WRD mode.\nコンパイル終了\n"},
      {"CR-only line ends are one line", "PelmorWRD(2);\r&\rWait(1);\r", 1,
       "\nエラーが 2 個あります\nコンパイル終了\n"},
      {"line of 100,000 bytes", header + "Wait(1);" + std::string(100000, ' ') + "Foo(1);\n", 1,
       "\nエラーが 1 個あります\nコンパイル終了\n"},
      {"a million statements on one line", "PelmorWRD(2);" + std::string(1000000, '&') + "\n", 0,
       "\nPelmor WRD mode.\nコンパイル終了\n"},
  };
  for (const Case& c : cases) {
    dir.Write("s.epl", c.script);
    RunResult r = RunProgram(kPlmc, {"s"}, dir.path());
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(r.out.ends_with(c.ending)) << c.what << "\n" << r.out.substr(0, 2000);
  }
}

// A warning for each of 20,000 statements on one line of 120,000 bytes:
// each report echoes a window of the line, so the console output grows with
// the number of reports, not with their number times the line's length
// (that would be 2.4 GB here).
TEST_F(BadInputTest, ManyWarningsOnAHugeLinePrintInProportion) {
  std::string line;
  for (int i = 0; i < 20000; ++i) line += "End();";
  dir.Write("s.epl", "PelmorWRD(2);\n" + line + "\n");
  RunResult r = RunProgram(kPlmc, {"s"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.ends_with("\nコンパイル終了\n"));
  std::size_t reports = 0;
  for (std::size_t at = r.out.find("\nWarnning: "); at != std::string::npos;
       at = r.out.find("\nWarnning: ", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 20000u);
  EXPECT_LT(r.out.size(), reports * 700);
}

// An include cycle reads files until the hundred-and-first read, which
// the 100th, b.epl, asks for on its line 1.
TEST_F(BadInputTest, IncludeCycle) {
  Input("a.epl", "PelmorWRD(2);\n#include \"b.epl\"\n");
  Input("b.epl", "#include \"a.epl\"\n");
  Expect({{kPlmc, {"a"}, 1, "\nError: b.epl (1): #includeするファイル数が多すぎます\n"}});
}

// Names with blanks and shell characters are file names like any other:
// the programs start no shell.
TEST_F(BadInputTest, NamesWithBlanksAndShellCharacters) {
  const std::string name = "a b;$(touch x)'`c`";
  dir.Write(name + ".epl", "PelmorWRD(2);\n");
  RunResult r = RunProgram(kPlmc, {name}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(dir.Exists(name + ".plm"));
  EXPECT_FALSE(dir.Exists("x"));
}

}  // namespace
}  // namespace plmtest
