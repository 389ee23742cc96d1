// Runs the built plmview for videos and looks at them with FFmpeg's own
// programs (ffprobe, ffmpeg; Debian's package ffmpeg): the streams and
// their lengths, the frames decoded against plmview's PNG frames, the frame
// each change lands on, and what a bad or stopped run leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "picture/png_reader.h"
#include "song/song.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"
#include "tools/plmview/testing/colour_show.h"
#include "tools/plmview/testing/long_show.h"
#include "tools/plmview/video_output.h"

namespace {

namespace fs = std::filesystem;
using plm::view::FrameAt;

const fs::path kDemo = fs::path(SOURCE_DIR) / "examples" / "demo";

// A program found on PATH, as a shell would find it.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  ADD_FAILURE() << name << " is not installed (Debian's package ffmpeg; make deps installs it)";
  return name;
}

plmtest::RunResult Run(const std::string& program, const plmtest::TempDir& dir,
                       const std::vector<std::string>& args) {
  return plmtest::RunProgram(program, args, dir.path());
}

plmtest::RunResult Plmview(const plmtest::TempDir& dir, const std::vector<std::string>& args) {
  return Run(PLMVIEW_PATH, dir, args);
}

struct Stream {
  std::string type;   // "video", "audio"
  std::string codec;  // "h264", "aac", ...
  int width = 0;
  int height = 0;
  double seconds = 0;  // the stream's duration (MP4) or DURATION tag (Matroska)
};

std::vector<Stream> Streams(const plmtest::TempDir& dir, const std::string& video) {
  const plmtest::RunResult probe =
      Run(OnPath("ffprobe"), dir,
          {"-v", "error", "-show_entries",
           "stream=codec_type,codec_name,width,height,duration:stream_tags=DURATION", "-of",
           "flat", video});
  EXPECT_EQ(probe.status, 0) << probe.err;
  // Lines like streams.stream.1.codec_type="audio".
  std::map<int, Stream> streams;
  std::stringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    int index = 0;
    char key[64] = {};
    char value[128] = {};
    if (std::sscanf(line.c_str(), "streams.stream.%d.%63[a-zA-Z_.]=%127s", &index, key, value) !=
        3)
      continue;
    std::string v = value;
    if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
    Stream& s = streams[index];
    const std::string k = key;
    if (k == "codec_type") s.type = v;
    if (k == "codec_name") s.codec = v;
    if (k == "width") s.width = std::atoi(v.c_str());
    if (k == "height") s.height = std::atoi(v.c_str());
    if (k == "duration" && v != "N/A") s.seconds = std::atof(v.c_str());
    int h = 0, m = 0;
    double sec = 0;
    if (k == "tags.DURATION" && std::sscanf(v.c_str(), "%d:%d:%lf", &h, &m, &sec) == 3)
      s.seconds = h * 3600 + m * 60 + sec;
  }
  std::vector<Stream> list;
  for (const auto& [index, s] : streams) list.push_back(s);
  return list;
}

// The frames of `video` with the numbers given (all when none), decoded to
// RGB: width x height x 3 bytes each.
std::vector<std::string> Decoded(const plmtest::TempDir& dir, const std::string& video,
                                 size_t frame_bytes, const std::vector<int64_t>& numbers = {}) {
  std::vector<std::string> args = {"-v", "error", "-i", video};
  // To RGB with the exact matrix and chroma taken for each pixel, as a
  // player shows it; FFmpeg's default conversion is off by up to 2.
  std::string filters = "scale=flags=accurate_rnd+full_chroma_int,format=rgb24";
  if (!numbers.empty()) {
    std::string select = "select=";
    for (size_t i = 0; i < numbers.size(); ++i)
      select += (i ? "+" : "") + std::string("eq(n\\,") + std::to_string(numbers[i]) + ")";
    filters = select + "," + filters;
  }
  args.insert(args.end(), {"-vf", filters});
  args.insert(args.end(), {"-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24",
                           "pipe:1"});
  const plmtest::RunResult decode = Run(OnPath("ffmpeg"), dir, args);
  EXPECT_EQ(decode.status, 0) << decode.err;
  EXPECT_EQ(decode.out.size() % frame_bytes, 0u);
  std::vector<std::string> frames;
  for (size_t at = 0; at + frame_bytes <= decode.out.size(); at += frame_bytes)
    frames.push_back(decode.out.substr(at, frame_bytes));
  return frames;
}

// The PNG's pixels as RGB.
std::string PngPixels(const fs::path& png, uint32_t& width, uint32_t& height) {
  picture::PngPicture pic = picture::ReadPng(png.string());
  width = pic.width;
  height = pic.height;
  std::string rgb;
  for (uint8_t i : pic.pixels) {
    const picture::Rgb c = i < pic.palette.size() ? pic.palette[i] : picture::Rgb{0, 0, 0};
    rgb.append(reinterpret_cast<const char*>(c.data()), 3);
  }
  return rgb;
}

// The mean absolute difference of each channel between two RGB pictures of
// one size; the largest of the three.
double MeanDifference(const std::string& a, const std::string& b) {
  double sum[3] = {0, 0, 0};
  for (size_t i = 0; i < a.size(); ++i)
    sum[i % 3] += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
  const double pixels = double(a.size() / 3);
  return std::max({sum[0], sum[1], sum[2]}) / pixels;
}

std::vector<uint8_t> FileBytes(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The example show's video with its song: one H.264 and one AAC stream of
// one length (within a frame); its frames at ticks of the fade, the lyrics,
// the title, the wipe and the end equal plmview's PNG frames there within
// the codec's loss.
TEST(PlmviewVideoTest, ExampleShowStreamsAndFrames) {
  plmtest::TempDir dir;
  for (const char* name : {"demo.epl", "demo.mid", "demo.bmp"})
    fs::copy_file(kDemo / name, dir / name);
  ASSERT_EQ(plmtest::RunProgram(PLMC_PATH, {"demo"}, dir.path()).status, 0);
  const plmtest::RunResult run =
      Plmview(dir, {"demo.plm", "--midi", "demo.mid", "--video", "demo.mp4"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no progress bar off a terminal, nothing from the libraries
  EXPECT_EQ(run.out.rfind("wrote demo.mp4 (", 0), 0u) << run.out;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"demo.bmp", "demo.epl", "demo.mid",
                                                  "demo.mp4", "demo.plm", "demo.png"}));

  const std::vector<Stream> streams = Streams(dir, "demo.mp4");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].type, "video");
  EXPECT_EQ(streams[0].codec, "h264");
  EXPECT_EQ(streams[0].width, 640);
  EXPECT_EQ(streams[0].height, 480);
  EXPECT_EQ(streams[1].type, "audio");
  EXPECT_EQ(streams[1].codec, "aac");
  EXPECT_GT(streams[0].seconds, 10.0);
  EXPECT_NEAR(streams[0].seconds, streams[1].seconds, 1.0 / 30);

  // Frame k shows the display after every record of the ticks whose time
  // falls in frames 0 to k: the moment of the last of those ticks.
  const std::optional<plm::song::Song> song = plm::song::Song::Read(FileBytes(dir / "demo.mid"));
  ASSERT_TRUE(song);
  auto frame_of = [&](int64_t tick) { return FrameAt(song->tempo_map().Seconds(tick, 48), 30); };
  std::vector<int64_t> frames, moments;
  for (int64_t tick : {0, 48, 96, 552, 808, 984, 1343}) {
    const int64_t k = frame_of(tick);
    int64_t moment = tick;
    while (frame_of(moment + 1) == k) ++moment;
    frames.push_back(k);
    moments.push_back(moment);
  }
  std::vector<std::string> args = {"demo.plm", "--midi", "demo.mid", "-o", "frames/"};
  for (int64_t t : moments) args.insert(args.end(), {"--at", std::to_string(t)});
  ASSERT_EQ(Plmview(dir, args).status, 0);
  const std::vector<std::string> decoded = Decoded(dir, "demo.mp4", 640 * 480 * 3, frames);
  ASSERT_EQ(decoded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "demo-%06lld.png", static_cast<long long>(moments[i]));
    uint32_t w = 0, h = 0;
    const std::string expected = PngPixels(dir / "frames" / leaf, w, h);
    ASSERT_EQ(expected.size(), decoded[i].size()) << leaf;
    EXPECT_LT(MeanDifference(decoded[i], expected), 3.0)
        << "frame " << frames[i] << " against " << leaf;
  }
}

// A show whose whole display changes colour at ticks on both sides of
// frame boundaries, with a song whose tempo changes: every frame shows
// the last change whose time falls in it or before, in each container.
TEST(PlmviewVideoTest, EachChangeLandsOnItsFrameInEachContainer) {
  plmtest::TempDir dir;
  const std::vector<uint32_t> ticks = {0, 5, 47, 48, 49, 95, 100, 150, 151, 200, 290};
  const std::vector<uint8_t> show = plm::view::testing::ColourShow(15, 9, ticks);
  dir.Write("show.plm", std::string(show.begin(), show.end()));
  using namespace plm::smfbuild;
  Track conductor;  // 120, then 150, then 80 beats a minute
  conductor.Tempo(0, 500000).Tempo(480, 400000).Tempo(960, 750000).EndOfTrack(2400);
  const Bytes smf = SmfFile(1, 480).Add(conductor).Build();
  dir.Write("song.mid", std::string(smf.begin(), smf.end()));
  const std::optional<plm::song::Song> song = plm::song::Song::Read(smf);
  ASSERT_TRUE(song);

  struct Case {
    std::string name;
    std::string video_codec, audio_codec;  // no audio codec: silent
    bool with_song;
  };
  const Case cases[] = {
      {"song.mp4", "h264", "aac", true},
      {"song.mkv", "h264", "aac", true},
      {"song.webm", "vp9", "opus", true},
      {"silent.mp4", "h264", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"show.plm", "--video", c.name, "--fps", "24"};
    if (c.with_song) args.insert(args.end(), {"--midi", "song.mid"});
    const plmtest::RunResult run = Plmview(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<Stream> streams = Streams(dir, c.name);
    ASSERT_EQ(streams.size(), c.audio_codec.empty() ? 1u : 2u);
    EXPECT_EQ(streams[0].codec, c.video_codec);
    // 15 x 9 made even.
    EXPECT_EQ(streams[0].width, 16);
    EXPECT_EQ(streams[0].height, 10);
    if (!c.audio_codec.empty()) {
      EXPECT_EQ(streams[1].codec, c.audio_codec);
      EXPECT_NEAR(streams[0].seconds, streams[1].seconds, 1.0 / 24);
    }
    auto seconds = [&](int64_t tick) {
      return c.with_song ? song->tempo_map().Seconds(tick, 48) : double(tick) / 96;
    };
    const std::vector<std::string> frames = Decoded(dir, c.name, 16 * 10 * 3);
    // As long as the song and its release, or a second past the last change.
    const double length =
        c.with_song ? song->tempo_map().Seconds(song->length()) + 2.0 : seconds(290) + 1;
    EXPECT_EQ(int64_t(frames.size()), int64_t(std::ceil(length * 24 - 1e-9)));
    size_t change = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
      while (change + 1 < ticks.size() && FrameAt(seconds(ticks[change + 1]), 24) <= int64_t(k))
        ++change;
      const auto* centre = reinterpret_cast<const uint8_t*>(&frames[k][(4 * 16 + 7) * 3]);
      EXPECT_EQ(plm::view::testing::NearestColour(centre), change % 8) << "frame " << k;
    }
  }
}

TEST(PlmviewVideoTest, BadVideoNamesGiveOneLineAndWriteNothing) {
  plmtest::TempDir dir;
  const std::vector<uint32_t> ticks = {0};
  const std::vector<uint8_t> show = plm::view::testing::ColourShow(4, 4, ticks);
  dir.Write("show.plm", std::string(show.begin(), show.end()));
  plm::smfbuild::Track track;
  track.Note(0, 0, 60, 100, 480).EndOfTrack(0);
  const plm::smfbuild::Bytes song = plm::smfbuild::SmfFile(0, 480).Add(track).Build();
  dir.Write("song.mid", std::string(song.begin(), song.end()));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"show.plm", "--video", "show.avi"},
       "plmview: show.avi: unknown video type (.mp4, .mkv or .webm)\n"},
      {{"show.plm", "--video", "mp4"}, "plmview: mp4: unknown video type (.mp4, .mkv or .webm)\n"},
      {{"show.plm", "--video", "show.gif", "--sheet", "s.png"},
       "plmview: show.gif: unknown video type (.mp4, .mkv or .webm)\n"},
      {{"show.plm", "--video", "no/show.mp4"},
       "plmview: Cannot write no/show.mp4: No such file or directory.\n"},
      {{"show.plm", "--video", "show.mp4", "--midi", "none.mid"},
       "plmview: none.mid: cannot open the song\n"},
      {{"show.plm", "--video", "show.mp4", "--midi", "show.plm"},
       "plmview: show.plm: not a MIDI file\n"},
      // The song's sound needs a soundfont: refused before the video starts.
      {{"show.plm", "--video", "show.mp4", "--midi", "song.mid", "--soundfont", "none.sf2"},
       "plmview: none.sf2: cannot open the soundfont: No such file or directory\n"},
      {{"show.plm", "--video", "show.webm", "--midi", "song.mid", "--soundfont", "song.mid"},
       "plmview: song.mid: not a soundfont\n"},
  };
  for (const Case& c : cases) {
    const plmtest::RunResult run = Plmview(dir, c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"show.plm", "song.mid"})) << c.err;
  }
}

// A run stopped midway (killed) leaves the old file under the name; a run
// that completes replaces it whole.
TEST(PlmviewVideoTest, AStoppedRunLeavesTheOldFile) {
  plmtest::TempDir dir;
  plm::view::testing::WriteLongShow((dir / "long.plm").string(), 1200);
  dir.Write("long.mp4", "the old video");
  const plmtest::RunResult killed = plmtest::RunProgram(
      PLMVIEW_PATH, {"long.plm", "--video", "long.mp4"}, dir.path(), {}, {.kill_after_ms = 700});
  EXPECT_EQ(killed.status, 128 + 9) << killed.err;
  EXPECT_EQ(dir.Read("long.mp4"), "the old video");

  const std::vector<uint32_t> ticks = {0, 10};
  const std::vector<uint8_t> show = plm::view::testing::ColourShow(4, 4, ticks);
  dir.Write("short.plm", std::string(show.begin(), show.end()));
  const plmtest::RunResult run = Plmview(dir, {"short.plm", "--video", "long.mp4"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Streams(dir, "long.mp4").size(), 1u);
}

}  // namespace
