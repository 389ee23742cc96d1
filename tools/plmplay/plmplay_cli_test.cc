// Runs the built plmplay without a display or sound card (SDL's offscreen
// video driver, the disk and dummy audio drivers) on a small show and a
// song the tests build: the frames follow the sound, screenshots and seeks
// show what plmview draws, pause holds the tick, the first note sounds at
// its time, and bad input gives one line and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "picture/png_reader.h"
#include "synth/testing/tiny_soundfont.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"
#include "tools/plmplay/song_time.h"
#include "tools/plmview/testing/long_show.h"

namespace {

namespace fs = std::filesystem;
using plm::smfbuild::SmfFile;
using plm::smfbuild::Track;

constexpr int kRate = 48000;
constexpr int kBuffer = 1024;
// A frame is shown within 40 ms of the sound of its tick.
constexpr int64_t kBound = kRate * 40 / 1000;

struct FrameLine {
  int64_t heard = 0;
  int64_t tick = 0;
  int64_t micros = 0;
};

std::vector<FrameLine> ReadFrames(const fs::path& name) {
  std::vector<FrameLine> lines;
  std::ifstream in(name);
  for (FrameLine l; in >> l.heard >> l.tick >> l.micros;) lines.push_back(l);
  return lines;
}

// The frames as TICK@MICROSECONDS from the first, for messages.
std::string Shown(const std::vector<FrameLine>& frames) {
  std::string text;
  for (const FrameLine& f : frames)
    text += " " + std::to_string(f.tick) + "@" + std::to_string(f.micros - frames[0].micros);
  return text;
}

class PlmplayTest : public testing::Test {
 protected:
  PlmplayTest() {
    // 24 beats (6 measures of 4/4, 12 s at 120 a minute): a box drawn and
    // presented on every beat (48 ticks), a fade from tick 0 to 40 in steps
    // of 4, text every four beats.
    plm::view::testing::WriteLongShow((dir / "show.plm").string(), 24);
    // 120 a minute; a note on the second beat (0.5 s, show tick 48).
    Track conductor;
    conductor.Tempo(0, 500000).EndOfTrack(0);
    Track piano;
    piano.Note(480, 0, 69, 100, 480).EndOfTrack(1920);
    Write("song.mid", SmfFile(1, 480).Add(conductor).Add(piano).Build());
    Write("tiny.sf2", plm::synth::testing::TinySoundfont::Build());
    song = plm::song::Song::Read(SmfFile(1, 480).Add(conductor).Add(piano).Build());
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  plmtest::RunResult Play(std::vector<std::string> args, const std::string& audio = "dummy") {
    args.insert(args.begin(), "show.plm");
    return plmtest::RunProgram(
        PLMPLAY_PATH, args, dir.path(),
        {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=" + audio,
         "SDL_DISKAUDIOFILE=" + (dir / "sound.raw").string(),
         // In the sanitizer build: the libraries SDL loads and unloads
         // (drivers, D-Bus) leave allocations the leak checker cannot
         // name; the player's own code is checked in process by plmplay_test.
         "ASAN_OPTIONS=detect_leaks=0:exitcode=" + std::to_string(plmtest::kSanitizerExit)},
        {.kill_after_ms = 60000});
  }
  // The pixels and colours of a PNG file plmplay or plmview wrote.
  static std::string Pixels(const fs::path& name) {
    const picture::PngPicture p = picture::ReadPng(name.string());
    std::string s = std::to_string(p.width) + "x" + std::to_string(p.height);
    s.append(p.pixels.begin(), p.pixels.end());
    for (const picture::Rgb& c : p.palette) s.append(c.begin(), c.end());
    return s;
  }
  // plmview's frame at `tick`.
  std::string Plmview(int64_t tick) {
    const plmtest::RunResult r = plmtest::RunProgram(
        PLMVIEW_PATH, {"show.plm", "--at", std::to_string(tick), "-o", "view-"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    char name[32];
    std::snprintf(name, sizeof name, "view-%06lld.png", static_cast<long long>(tick));
    return Pixels(dir / name);
  }

  plmtest::TempDir dir;
  std::optional<plm::song::Song> song;
};

// Every record's tick is shown within the bound of the sound reaching it;
// the sound, the ticks and the wall time only go forward; the song's first
// note is in the sound written by the disk driver at its time.
TEST_F(PlmplayTest, FramesFollowTheSound) {
  const plmtest::RunResult r =
      Play({"--midi", "song.mid", "--soundfont", "tiny.sf2", "--frames-log", "frames.txt",
            "--until", "336"},
           "disk");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<FrameLine> frames = ReadFrames(dir / "frames.txt");
  ASSERT_GE(frames.size(), 15u);
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].heard, frames[i - 1].heard) << i;
    EXPECT_GE(frames[i].tick, frames[i - 1].tick) << i;
    EXPECT_GE(frames[i].micros, frames[i - 1].micros) << i;
  }
  EXPECT_GE(frames.back().tick, 336);
  const plm::play::SongTime time(48, kRate, &*song);
  std::vector<int64_t> records;
  for (int64_t t = 0; t <= 40; t += 4) records.push_back(t);
  for (int64_t t = 48; t <= 336; t += 48) records.push_back(t);
  // How late each record is shown: within a display frame (1/60 s) at the
  // median, and each within the bound.
  std::vector<int64_t> late;
  for (int64_t record : records) {
    const FrameLine* shown = nullptr;
    for (const FrameLine& f : frames)
      if (!shown && f.tick >= record) shown = &f;
    ASSERT_NE(shown, nullptr) << record;
    late.push_back(std::llabs(shown->heard - time.SampleOf(record)));
    EXPECT_LE(late.back(), kBound) << record;
  }
  std::sort(late.begin(), late.end());
  EXPECT_LE(late[late.size() / 2], kRate / 60);
  // Raw 32-bit float stereo from the song's start.
  const std::string sound = dir.Read("sound.raw");
  ASSERT_GE(sound.size(), size_t(kRate) * 8);
  size_t onset = 0;
  for (; onset * 4 < sound.size(); ++onset) {
    float v = 0;
    std::memcpy(&v, &sound[onset * 4], 4);
    if (std::fabs(v) > 1e-3f) break;
  }
  // The device plays a buffer of silence before the song's first; the
  // note's attack takes under 64 samples to pass the threshold.
  EXPECT_LE(std::llabs(int64_t(onset / 2) - time.SampleOf(48)), kBuffer + 64) << onset / 2;
}

// Screenshots at ticks (before, on and between records, and where a seek
// lands) are plmview's frames at those ticks, pixel for pixel.
TEST_F(PlmplayTest, ScreenshotsAreWhatPlmviewDraws) {
  const int64_t ticks[] = {0, 2, 20, 40, 48, 100};
  std::vector<std::string> args = {"--until", "110"};
  for (int64_t t : ticks) {
    args.push_back("--screenshot");
    args.push_back(std::to_string(t) + ":at" + std::to_string(t) + ".png");
  }
  const plmtest::RunResult r = Play(args);
  ASSERT_EQ(r.status, 0) << r.err;
  for (int64_t t : ticks)
    EXPECT_TRUE(Pixels(dir / ("at" + std::to_string(t) + ".png")) == Plmview(t)) << t;
}

// Right goes to the next measure's start, left to the start of the measure
// before the one playing; what is drawn there is plmview's frame.
TEST_F(PlmplayTest, SeekingShowsWhatPlmviewDraws) {
  struct Case {
    std::vector<std::string> args;
    int64_t landing;
  };
  const Case cases[] = {
      {{"--keys", "300:right,600:q"}, 192},
      {{"--start", "4", "--keys", "300:left,600:q"}, 384},
      {{"--start", "3", "--keys", "300:left,500:left,800:q"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    const std::string shot = std::to_string(c.landing) + ":shot.png";
    args.insert(args.end(), {"--screenshot", shot, "--frames-log", "frames.txt"});
    const plmtest::RunResult r = Play(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Pixels(dir / "shot.png") == Plmview(c.landing)) << c.landing;
    // The landing is shown at once: a frame at it comes within 0.9 s of
    // the first (keys count from there), far sooner than playing there.
    const std::vector<FrameLine> frames = ReadFrames(dir / "frames.txt");
    ASSERT_FALSE(frames.empty());
    bool landed = false;
    for (const FrameLine& f : frames)
      landed = landed || (f.tick == c.landing && f.micros - frames[0].micros < 900000);
    EXPECT_TRUE(landed) << c.landing << ":" << Shown(frames);
    fs::remove(dir / "shot.png");
  }
}

// A BMP file SDL's offscreen driver saved of the window: 24 bits a pixel,
// rows bottom first, each padded to 4 bytes.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<picture::Rgb> pixels;  // rows top first
};

WindowPicture ReadWindow(const std::string& bytes) {
  auto number = [&](size_t at, size_t size) {
    uint32_t n = 0;
    for (size_t i = size; i-- > 0;) n = n << 8 | uint8_t(bytes.at(at + i));
    return n;
  };
  WindowPicture w;
  w.width = int(number(18, 4));
  w.height = int(number(22, 4));
  EXPECT_EQ(number(28, 2), 24u);
  const size_t data = number(10, 4), stride = (size_t(w.width) * 3 + 3) / 4 * 4;
  for (int y = 0; y < w.height; ++y) {
    const size_t row = data + size_t(w.height - 1 - y) * stride;
    for (int x = 0; x < w.width; ++x) {
      const size_t at = row + size_t(x) * 3;
      w.pixels.push_back({uint8_t(bytes.at(at + 2)), uint8_t(bytes.at(at + 1)),
                          uint8_t(bytes.at(at))});
    }
  }
  return w;
}

// What the window shows, saved by the offscreen driver at each update:
// plmview's frame at the tick presented last, every pixel `factor` pixels
// wide and high, centred in the window, black around it. In a window of
// the show's size times --scale; full screen ('f') at the largest whole
// factor that fits the screen, with black bars.
TEST_F(PlmplayTest, TheWindowShowsPlmviewsFrameScaled) {
  struct Case {
    std::vector<std::string> args;
    bool full;
  };
  const Case cases[] = {
      {{"--scale", "2"}, false},
      {{"--scale", "3"}, false},
      {{"--scale", "2", "--keys", "300:f"}, true},
  };
  for (const Case& c : cases) {
    const std::string what = c.args[1] + (c.args.size() > 2 ? " " + c.args[3] : "");
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "../show.plm");
    args.insert(args.end(), {"--until", "60", "--frames-log", "frames.txt"});
    const fs::path saved = dir / "saved";
    fs::create_directories(saved);
    const plmtest::RunResult r = plmtest::RunProgram(
        PLMPLAY_PATH, args, saved.string(),
        {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "SDL_VIDEO_OFFSCREEN_SAVE_FRAMES=1",
         "ASAN_OPTIONS=detect_leaks=0:exitcode=" + std::to_string(plmtest::kSanitizerExit)},
        {.kill_after_ms = 60000});
    ASSERT_EQ(r.status, 0) << what << r.err;
    const std::vector<FrameLine> frames = ReadFrames(saved / "frames.txt");
    std::vector<fs::path> updates;
    for (const auto& entry : fs::directory_iterator(saved))
      if (entry.path().extension() == ".bmp") updates.push_back(entry.path());
    std::sort(updates.begin(), updates.end());
    // One update of the window for each frame presented.
    ASSERT_EQ(updates.size(), frames.size()) << what;
    std::ifstream in(updates.back(), std::ios::binary);
    const WindowPicture shown = ReadWindow(std::string(std::istreambuf_iterator<char>(in), {}));
    Plmview(frames.back().tick);
    char name[32];
    std::snprintf(name, sizeof name, "view-%06lld.png",
                  static_cast<long long>(frames.back().tick));
    const picture::PngPicture view = picture::ReadPng((dir / name).string());
    const int scale = std::stoi(c.args[1]);
    const int w = int(view.width), h = int(view.height);
    const int factor = std::max(1, std::min(shown.width / w, shown.height / h));
    const int left = (shown.width - w * factor) / 2, top = (shown.height - h * factor) / 2;
    if (c.full) {
      // The screen's size (the offscreen driver's is 1024 x 768): bars.
      EXPECT_NE(shown.width, 640 * scale) << what;
      EXPECT_TRUE(left > 0 || top > 0) << what;
    } else {
      EXPECT_EQ(shown.width, 640 * scale) << what;
      EXPECT_EQ(shown.height, 480 * scale) << what;
      EXPECT_EQ(factor, scale) << what;
    }
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const int vx = x - left, vy = y - top;
        const bool inside = vx >= 0 && vy >= 0 && vx < w * factor && vy < h * factor;
        const picture::Rgb want =
            inside ? view.palette.at(view.pixels[size_t(vy / factor) * size_t(w) +
                                                 size_t(vx / factor)])
                   : picture::Rgb{0, 0, 0};
        wrong += shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] != want;
      }
    }
    EXPECT_EQ(wrong, 0) << what << " at tick " << frames.back().tick;
    fs::remove_all(saved);
  }
}

// Space pauses and resumes: the frames shown at the two presses have the
// same tick, none in between goes further, and the song ends as much later.
TEST_F(PlmplayTest, PauseHoldsTheTick) {
  for (const char* midi : {"song.mid", ""}) {
    std::vector<std::string> args = {"--keys", "800:space,1800:space", "--frames-log",
                                     "frames.txt", "--until", "200"};
    if (*midi) args.insert(args.end(), {"--midi", midi, "--soundfont", "tiny.sf2"});
    const plmtest::RunResult r = Play(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<FrameLine> frames = ReadFrames(dir / "frames.txt");
    ASSERT_FALSE(frames.empty());
    std::optional<int64_t> paused;
    int64_t resumed_at = 0;
    for (const FrameLine& frame : frames) {
      FrameLine f = frame;
      f.micros -= frames[0].micros;  // keys count from the first frame
      if (f.micros >= 800000 && f.micros < 1800000) {
        if (!paused) paused = f.tick;
        EXPECT_LE(f.tick, *paused) << midi;
      }
      if (f.micros >= 1800000 && !resumed_at) {
        resumed_at = f.micros;
        ASSERT_TRUE(paused.has_value()) << midi;
        EXPECT_LE(f.tick - *paused, 1) << midi;
      }
    }
    EXPECT_NE(resumed_at, 0) << midi;
    // 200 ticks are 2.08 s of song; a second of pause on top.
    EXPECT_GE(frames.back().micros - frames.front().micros, 2900000) << midi;
  }
}

TEST_F(PlmplayTest, NoSoundDeviceSaysSoAndPlaysSilent) {
  plmtest::RunResult r =
      Play({"--midi", "song.mid", "--soundfont", "tiny.sf2", "--until", "20"}, "none");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.starts_with("plmplay: no sound device (")) << r.err;
  EXPECT_TRUE(r.err.ends_with("): playing silent\n")) << r.err;
  r = Play({"--midi", "song.mid", "--soundfont", "tiny.sf2", "--until", "20", "--require-audio"},
           "none");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("plmplay: no sound device: ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(PlmplayTest, BadInputGivesOneLine) {
  dir.Write("bad.plm", "PLM?");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--midi", "gone.mid"}, "plmplay: gone.mid: cannot open the song\n"},
      {{"--midi", "show.plm"}, "plmplay: show.plm: not a MIDI file\n"},
      {{"--midi", "song.mid", "--soundfont", "gone.sf2"},
       "plmplay: gone.sf2: cannot open the soundfont: No such file or directory\n"},
      {{"--scale", "0"},
       "plmplay: bad value for --scale: '0' (1 to 16)\nTry 'plmplay --help'.\n"},
      {{"--keys", "10:x"},
       "plmplay: bad value for --keys: '10:x' (MS:KEY,... with keys space, left, right, home, "
       "f, q, escape)\nTry 'plmplay --help'.\n"},
      {{"--screenshot", "12"},
       "plmplay: bad value for --screenshot: '12' (TICK:FILE.png)\nTry 'plmplay --help'.\n"},
      {{"--until"}, "plmplay: option --until needs a value\nTry 'plmplay --help'.\n"},
  };
  for (const Case& c : cases) {
    const plmtest::RunResult r = Play(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  const plmtest::RunResult r = plmtest::RunProgram(
      PLMPLAY_PATH, {"gone.plm"}, dir.path(), {"SDL_VIDEODRIVER=offscreen"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "plmplay: gone.plm: cannot open: No such file or directory\n");
  // A screenshot that cannot be written.
  const plmtest::RunResult w = Play({"--screenshot", "0:no/such/folder.png"});
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(std::count(w.err.begin(), w.err.end(), '\n'), 1) << w.err;
  EXPECT_TRUE(w.err.starts_with("plmplay: ")) << w.err;
}

}  // namespace
