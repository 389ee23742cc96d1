// Runs the built plmview: the example show's frames against the expected
// pictures (by their pixels), the outputs it writes, its messages and exit
// status.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/png_reader.h"
#include "plmc/writer/pwrdout.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"
#include "tools/plmview/testing/long_show.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemo = fs::path(SOURCE_DIR) / "examples" / "demo";
// The ticks of the example show compared against the expected pictures:
// the fade, lyrics in modes 3 and 2 and the title, the wipe, the end.
const int kDemoTicks[] = {0, 48, 96, 552, 808, 984, 1343};

plmtest::RunResult Plmview(const fs::path& cwd, const std::vector<std::string>& args) {
  return plmtest::RunProgram(PLMVIEW_PATH, args, cwd);
}

// The picture's pixels as RGB, whatever its colour type.
std::vector<uint8_t> Pixels(const fs::path& png, uint32_t& width, uint32_t& height) {
  picture::PngPicture pic = picture::ReadPng(png.string());
  width = pic.width;
  height = pic.height;
  if (!pic.indexed) return pic.pixels;
  std::vector<uint8_t> rgb;
  for (uint8_t i : pic.pixels) {
    picture::Rgb c = i < pic.palette.size() ? pic.palette[i] : picture::Rgb{0, 0, 0};
    rgb.insert(rgb.end(), c.begin(), c.end());
  }
  return rgb;
}

// The example show compiled by the built plmc in `dir`.
void CompileDemo(const plmtest::TempDir& dir) {
  for (const char* name : {"demo.epl", "demo.mid", "demo.bmp"})
    fs::copy_file(kDemo / name, dir / name);
  plmtest::RunResult run = plmtest::RunProgram(PLMC_PATH, {"demo"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
}

// Set PLMVIEW_EXPECTED_UPDATE=1 to record the expected pictures anew
// (examples/demo/expected/), then look at them before committing.
TEST(PlmviewCliTest, ExampleShowFramesMatchTheExpectedPictures) {
  plmtest::TempDir dir;
  CompileDemo(dir);
  std::vector<std::string> args = {"demo.plm", "--midi", "demo.mid", "-o", "frames/"};
  for (int tick : kDemoTicks) {
    args.push_back("--at");
    args.push_back(std::to_string(tick));
  }
  plmtest::RunResult run = Plmview(dir.path(), args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const bool update = std::getenv("PLMVIEW_EXPECTED_UPDATE") != nullptr;
  for (int tick : kDemoTicks) {
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "demo-%06d.png", tick);
    const fs::path got = dir / "frames" / leaf;
    const fs::path expected = kDemo / "expected" / leaf;
    if (update) {
      fs::create_directories(expected.parent_path());
      fs::copy_file(got, expected, fs::copy_options::overwrite_existing);
      continue;
    }
    uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> a = Pixels(got, w1, h1);
    std::vector<uint8_t> b = Pixels(expected, w2, h2);
    EXPECT_EQ(w1, w2) << leaf;
    EXPECT_EQ(h1, h2) << leaf;
    EXPECT_TRUE(a == b) << leaf << " differs from the expected picture";
  }
}

TEST(PlmviewCliTest, SheetAndGifOfTheExampleShow) {
  plmtest::TempDir dir;
  CompileDemo(dir);
  plmtest::RunResult run =
      Plmview(dir.path(), {"demo.plm", "--midi", "demo.mid", "--sheet", "sheet.png", "--gif",
                           "show.gif", "--fps", "20", "--scale", "0.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Standard error is no terminal here: no progress bar.
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("wrote sheet.png ("), std::string::npos) << run.out;
  uint32_t w = 0, h = 0;
  Pixels(dir / "sheet.png", w, h);
  EXPECT_GT(w, 160u);
  int error = 0;
  GifFileType* gif = DGifOpenFileName((dir / "show.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 320);
  EXPECT_EQ(gif->SHeight, 240);
  EXPECT_GT(gif->ImageCount, 2);
  // The frames last as long as the show (1343 ticks at 120 beats a minute,
  // 13.99 s) and the last one's second.
  int total = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
    total += gcb.DelayTime;
  }
  EXPECT_NEAR(total, 1399 + 100, 2);
  DGifCloseFile(gif, &error);
}

TEST(PlmviewCliTest, DefaultIsTheContactSheetBesideTheFile) {
  plmtest::TempDir dir;
  CompileDemo(dir);
  plmtest::RunResult run = Plmview(dir.path(), {"demo.plm"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.Exists("demo-sheet.png"));
}

TEST(PlmviewCliTest, MissingPictureWarnsOnceAndSkippedRecordsAreCounted) {
  plmtest::TempDir dir;
  {
    plm::PBinaryOut w((dir / "show.plm").c_str());
    w.End();
    w.AllocateScreen(plm::PBinaryOut::VScreenDescription(-1, {8, 8}, 0));
    w.AllocateScreenWithLoad(1, 1, "nowhere.png");
    w.AllocateScreenWithLoad(2, 1, "nowhere.png");
    w.Move(7, -1, 255, {0, 0, 7, 7}, {0, 0});
    w.StoreVRAM(-1, {0, 0}, {0, 0}, {8, 8});
    ASSERT_TRUE(w.Close());
  }
  plmtest::RunResult run = Plmview(dir.path(), {"show.plm", "--at", "0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "plmview: warning: picture 'nowhere.png': not found; a placeholder is drawn\n"
            "plmview: 1 records skipped: they name a screen or palette not allocated\n");
  EXPECT_EQ(run.out, "wrote show-000000.png\n");
  EXPECT_TRUE(dir.Exists("show-000000.png"));
}

// A font named that is not one (missing, a folder, a file without glyphs,
// a device that never ends) is said once; text is then drawn with the
// installed Unifont or as boxes, and the frame is written. The device is
// given up after 64 MiB instead of read forever.
TEST(PlmviewCliTest, AFontThatIsNotOneIsSaidAndTheFrameDrawn) {
  plmtest::TempDir dir;
  CompileDemo(dir);
  dir.Write("empty.hex", "no glyphs here\n");
  fs::create_directory(dir / "folder.hex");
  fs::create_symlink("/dev/zero", dir / "zero.hex");
  for (const char* font : {"gone.hex", "folder.hex", "empty.hex", "zero.hex"}) {
    SCOPED_TRACE(font);
    plmtest::RunResult run = plmtest::RunProgram(
        PLMVIEW_PATH, {"demo.plm", "--at", "984", "--font", font}, dir.path(), {},
        {.kill_after_ms = 60000});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with("plmview: warning: cannot read the font '" +
                                    std::string(font) + "'\n"))
        << run.err;
    EXPECT_EQ(run.out, "wrote demo-000984.png\n");
  }
}

// A show that copies a square from the middle of a missing picture at
// tick 100: the placeholder is of the screen's size, so the square shows
// magenta. A moment past the end is drawn as the last state, with a note.
TEST(PlmviewCliTest, PlaceholderInsideAndAMomentPastTheEnd) {
  plmtest::TempDir dir;
  {
    plm::PBinaryOut w((dir / "show.plm").c_str());
    w.End();
    w.AllocateScreen(plm::PBinaryOut::VScreenDescription(-1, {32, 32}, 0));
    w.AllocatePalette(1);
    w.AllocateScreenWithLoad(1, 1, "gone.png");
    w.StorePalette(1);
    w.SetTime(100);
    w.Move(1, -1, 255, {320, 16, 351, 47}, {0, 0});
    w.StoreVRAM(-1, {0, 0}, {0, 0}, {32, 32});
    ASSERT_TRUE(w.Close());
  }
  plmtest::RunResult run =
      Plmview(dir.path(), {"show.plm", "--at", "500", "--at", "100", "-o", "f-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "plmview: warning: picture 'gone.png': not found; a placeholder is drawn\n"
            "plmview: tick 500 lies past the end of the show (tick 100): the last state is "
            "drawn\n");
  EXPECT_EQ(run.out, "wrote f-000100.png\nwrote f-000500.png\n");
  uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<uint8_t> last = Pixels(dir / "f-000100.png", w1, h1);
  const std::vector<uint8_t> past = Pixels(dir / "f-000500.png", w2, h2);
  EXPECT_EQ(w2, 32u);
  EXPECT_EQ(h2, 32u);
  EXPECT_EQ(past, last);
  // (320, 16) lies in a square of index 1; 16 pixels on, index 0.
  ASSERT_EQ(past.size(), 32u * 32u * 3u);
  EXPECT_EQ(std::vector<uint8_t>(past.begin(), past.begin() + 3),
            (std::vector<uint8_t>{255, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(past.begin() + 16 * 3, past.begin() + 17 * 3),
            (std::vector<uint8_t>{0, 0, 0}));
}

TEST(PlmviewCliTest, EveryNTicksGivesFramesOrThumbnails) {
  plmtest::TempDir dir;
  {
    plm::PBinaryOut w((dir / "show.plm").c_str());
    w.End();
    w.AllocateScreen(plm::PBinaryOut::VScreenDescription(-1, {4, 4}, 0));
    w.SetTime(100);
    w.StoreVRAM(-1, {0, 0}, {0, 0}, {4, 4});
    ASSERT_TRUE(w.Close());
  }
  plmtest::RunResult frames = Plmview(dir.path(), {"show.plm", "--every", "50", "-o", "f-"});
  EXPECT_EQ(frames.status, 0) << frames.err;
  EXPECT_EQ(frames.out, "wrote f-000000.png\nwrote f-000050.png\nwrote f-000100.png\n");
  plmtest::RunResult sheet =
      Plmview(dir.path(), {"show.plm", "--every", "50", "--at", "7", "--sheet", "s.png"});
  EXPECT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(sheet.out, "wrote s.png (4 pictures)\n");
}

TEST(PlmviewCliTest, OutputThatCannotBeWrittenIsOneLineAndExitOne) {
  plmtest::TempDir dir;
  {
    plm::PBinaryOut w((dir / "show.plm").c_str());
    w.End();
    ASSERT_TRUE(w.Close());
  }
  dir.Write("song.mid", "not a song");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"show.plm", "--gif", "no/x.gif"},
       "plmview: Cannot write no/x.gif: Failed to open given file.\n"},
      {{"show.plm", "--sheet", "no/x.png"},
       "plmview: Cannot write no/x.png: No such file or directory.\n"},
      {{"show.plm", "--at", "5", "-o", "no/f-"},
       "plmview: Cannot write no/f-000005.png: No such file or directory.\n"},
      {{"show.plm", "--midi", "song.mid"}, "plmview: song.mid: not a MIDI file\n"},
      {{"show.plm", "--midi", "none.mid"}, "plmview: none.mid: cannot open the song\n"},
      {{"show.plm", "--midi", "/dev/zero"}, "plmview: /dev/zero: not a MIDI file\n"},
  };
  for (const Case& c : cases) {
    plmtest::RunResult run = Plmview(dir.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST(PlmviewCliTest, BadInputGivesOneLineAndExitOne) {
  plmtest::TempDir dir;
  dir.Write("bad.plm", std::string("Pelmor WRD\0\0\1\0\0\0\x01\x00\x00\x05\x52\x00", 22));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"bad.plm"}, "plmview: bad.plm: truncated record at offset 18\n"},
      {{"none.plm"}, "plmview: none.plm: cannot open: No such file or directory\n"},
      {{"/dev/zero"}, "plmview: /dev/zero: not a PLM file (wrong magic)\n"},
      {{"--midi", "song.mid"}, "plmview: no PLM file given\nTry 'plmview --help'.\n"},
      {{"a.plm", "--every", "0"}, "plmview: bad value for --every: '0'\nTry 'plmview --help'.\n"},
      {{"a.plm", "--at"}, "plmview: option --at needs a value\nTry 'plmview --help'.\n"},
      {{"a.plm", "--fast"}, "plmview: unknown option --fast\nTry 'plmview --help'.\n"},
  };
  for (const Case& c : cases) {
    plmtest::RunResult run = Plmview(dir.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

// Two 4/4 measures, then four of 3/4, at 480 ticks a quarter note.
std::string MeterSong() {
  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(3840, 3, 2).EndOfTrack(5760);
  const Bytes bytes = SmfFile(0, 480).Add(conductor).Build();
  return std::string(bytes.begin(), bytes.end());
}

// Moments given as places in the song's measures are the ticks the
// compiler's SetTime gives them, across the change from 4/4 to 3/4.
TEST(PlmviewCliTest, MomentsAsPlacesOfTheSong) {
  plmtest::TempDir dir;
  dir.Write("song.mid", MeterSong());
  dir.Write("show.epl",
            "PelmorWRD(2);\nStart();\nSetTime(2, 120);\nBoxFill(0, 0, 9, 9, 2);\n"
            "SetTime(3, 48);\nBoxFill(0, 0, 9, 9, 4);\nSetTime(4);\nBoxFill(0, 0, 9, 9, 6);\n");
  plmtest::RunResult run =
      plmtest::RunProgram(PLMC_PATH, {"show.epl", "show.plm", "song.mid"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  // 2:3:24 is SetTime(2, 120), 3:2 SetTime(3, 48), 4:1:0 SetTime(4).
  run = Plmview(dir.path(), {"show.plm", "--midi", "song.mid", "-o", "f-", "--at", "2:3:24",
                             "--at", "3:2", "--at", "4:1:0", "--at", "100"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "wrote f-000100.png\nwrote f-000312.png\nwrote f-000432.png\nwrote f-000528.png\n");
  // Each frame shows the box of its SetTime.
  const std::pair<const char*, uint8_t> colours[] = {
      {"f-000312.png", 255}, {"f-000432.png", 0}, {"f-000528.png", 255}};
  for (const auto& [leaf, red] : colours) {
    uint32_t w = 0, h = 0;
    EXPECT_EQ(Pixels(dir / leaf, w, h)[0], red) << leaf;
  }

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--at", "3:4"}, "plmview: --at 3:4: measure 3 has 3 beats\n"},
      {{"--at", "1:5"}, "plmview: --at 1:5: measure 1 has 4 beats\n"},
      {{"--at", "1:1:48"}, "plmview: --at 1:1:48: beat 1 of measure 1 is 48 ticks long\n"},
      {{"--at", "7:1"}, "plmview: --at 7:1: the song has 6 measures\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"show.plm", "--midi", "song.mid"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run = Plmview(dir.path(), args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  run = Plmview(dir.path(), {"show.plm", "--at", "3:2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "plmview: --at 3:2 is a place in the song's measures: it needs --midi SONG.mid\n"
            "Try 'plmview --help'.\n");
}

// Runs plmview with its standard output and standard error on a terminal
// (a pseudo-terminal) and returns what it wrote there.
std::string OnATerminal(const fs::path& cwd, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(PLMVIEW_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(cwd.c_str()) == 0) execv(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, size_t(n));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  return seen;
}

TEST(PlmviewCliTest, ProgressBarOnATerminalForALongRender) {
  plmtest::TempDir dir;
  // Ten minutes of show: well over the moment (0.3 s) before the bar shows.
  plm::view::testing::WriteLongShow((dir / "long.plm").string(), 1200);
  const std::string seen = OnATerminal(dir.path(), {"long.plm", "--gif", "long.gif"});
  EXPECT_NE(seen.find("\r[#"), std::string::npos) << seen;
  EXPECT_NE(seen.find("%"), std::string::npos) << seen;
  // The bar is wiped before the summary line.
  EXPECT_NE(seen.find("\rwrote long.gif ("), std::string::npos) << seen;
}

TEST(PlmviewCliTest, AVideosProgressBarCountsFramesAndSoundAndTimeLeft) {
  plmtest::TempDir dir;
  // Two minutes of show at a quarter size: a few seconds to encode.
  plm::view::testing::WriteLongShow((dir / "long.plm").string(), 240);
  using namespace plm::smfbuild;
  Track conductor;
  conductor.Tempo(0, 500000).EndOfTrack(240 * 480);
  const Bytes song = SmfFile(1, 480).Add(conductor).Build();
  dir.Write("long.mid", std::string(song.begin(), song.end()));
  const std::string seen = OnATerminal(
      dir.path(), {"long.plm", "--midi", "long.mid", "--video", "long.mkv", "--scale", "0.25"});
  EXPECT_NE(seen.find("\r[#"), std::string::npos) << seen;
  EXPECT_NE(seen.find("/3660, sound "), std::string::npos) << seen;  // 120 s + 2 s, 30 a second
  EXPECT_NE(seen.find("/122 s, "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" left"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\rwrote long.mkv (3660 frames, "), std::string::npos) << seen;
}

TEST(PlmviewCliTest, WithoutArgumentsTheUsageText) {
  plmtest::TempDir dir;
  plmtest::RunResult run = Plmview(dir.path(), {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("usage: plmview [OPTION]... FILE.plm\n", 0), 0u) << run.err;
}

}  // namespace
