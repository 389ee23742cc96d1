// The video's parts without the encoder: which frame a change lands on, how
// many frames a video has, which frames are drawn, the sound rendered on a
// thread of its own, and the formats chosen by name.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "synth/testing/tiny_soundfont.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"
#include "tools/plmview/audio_feed.h"
#include "tools/plmview/audio_source.h"
#include "tools/plmview/song_audio.h"
#include "tools/plmview/testing/colour_show.h"
#include "tools/plmview/video_encoder.h"
#include "tools/plmview/video_output.h"
#include "tools/plmview/yuv.h"

namespace plm::view {
namespace {

TEST(VideoTest, AChangeLandsOnTheFrameItsTimeFallsIn) {
  struct Case {
    double seconds;
    double fps;
    int64_t frame;
  };
  const Case cases[] = {
      {0, 30, 0},         {0.5, 30, 15},         {0.0333, 30, 0},    {1.0 / 30, 30, 1},
      {1.0 / 3, 30, 10},  {0.7, 30, 21},         {2.0 / 3, 30, 20},  {1.0 - 1e-6, 30, 29},
      {-0.5, 30, 0},      {10, 29.97, 299},      {2.5, 0.1, 0},      {125.25, 24, 3006},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameAt(c.seconds, c.fps), c.frame) << c.seconds;
}

TEST(VideoTest, TheLastStateIsHeldASecondAndTheFramesLastAsLongAsTheSound) {
  struct Case {
    double last, sound, fps;
    int64_t frames;
  };
  const Case cases[] = {
      {0, 0, 30, 30},         // a show of one moment: its second
      {10, 0, 30, 330},       // silent: the last change and a second after it
      {10, 16, 30, 480},      // the sound outlasts the show
      {10, 16.01, 30, 481},   // ... to the frame it ends in
      {20, 16, 30, 630},      // the show outlasts the sound
      {1.0 / 3, 0, 30, 40},   // a rounding error is no frame more
      {0, 0, 0.1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VideoLength(c.last, c.sound, c.fps), c.frames) << c.last << " " << c.sound;
}

struct NoLog : Log {
  void Warn(const std::string&) override {}
};

// What the frames showed: for a new picture the change whose colour it has,
// "=" for the picture before again.
class Recorder : public FrameSink {
 public:
  void Picture(const Frame& frame) override {
    EXPECT_EQ(frame.width, width);
    const Rgb& c = frame.colors[frame.indices[0]];
    shown.push_back(std::to_string(testing::NearestColour(c.data())));
  }
  void Again() override { shown.push_back("="); }
  int width = 0;
  std::vector<std::string> shown;
};

std::vector<std::string> Frames(const std::vector<uint32_t>& ticks, double fps, double scale,
                                int64_t* pictures = nullptr) {
  Show show;
  std::string error;
  EXPECT_TRUE(LoadShow(testing::ColourShow(8, 6, ticks), false, show, error)) << error;
  NoLog log;
  Pictures none({}, log);
  Player player(none, nullptr, log);
  SongClock clock(48);
  Recorder recorder;
  recorder.width = int(8 * scale);
  VideoFrames frames(clock, fps, scale, VideoLength(clock.Seconds(show.last), 0, fps), recorder);
  Observer* observers[] = {&frames};
  Play(show, player, observers);
  if (pictures) *pictures = frames.pictures();
  EXPECT_EQ(int64_t(recorder.shown.size()), frames.total());
  return recorder.shown;
}

// At 120 beats a minute a tick is 1/96 s: at 30 frames a second tick t
// lies in frame floor(t x 0.3125).
TEST(VideoTest, EachChangeShowsFromItsFrameAndOnlyChangesAreDrawn) {
  int64_t pictures = 0;
  const std::vector<std::string> shown = Frames({0, 7, 8, 30, 31, 100}, 30, 2, &pictures);
  // Ticks 7 and 8 share frame 2, 30 and 31 frame 9: the later shows.
  std::vector<std::string> expected(62, "=");
  expected[0] = "0";
  expected[2] = "2";
  expected[9] = "4";
  expected[31] = "5";
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(pictures, 4);
}

TEST(VideoTest, AChangeBackToTheSamePictureIsNoNewPicture) {
  // At one frame a second, tick 0 lies in frame 0 and the others in frame
  // 1, whose last change, the ninth, has the first one's colour again.
  int64_t pictures = 0;
  const std::vector<std::string> shown =
      Frames({0, 100, 105, 110, 115, 120, 125, 130, 135}, 1, 1, &pictures);
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "=", "="}));
  EXPECT_EQ(pictures, 1);
}

TEST(VideoTest, ChangesBeforeTheSongStartFallOnTheFirstFrame) {
  // Records before the start record lie before the song's time 0.
  const std::vector<uint8_t> bytes = Written([](PBinaryOut& w) {
    w.AllocateScreen(PBinaryOut::VScreenDescription(kDisplayScreen, {4, 4}, 0));
    w.AllocatePalette(0);
    w.StorePalette(0);
    w.StoreVRAM(kDisplayScreen, {0, 0}, {0, 0}, {4, 4});
    const PBinaryOut::Palette early = {0, 30, 30, 230};  // change 2's colour
    w.SetPalette(0, &early, 1);
    w.SetTime(96);
    w.Start();
    w.SetTime(48);
    const PBinaryOut::Palette later = {0, 230, 230, 30};  // change 3's colour
    w.SetPalette(0, &later, 1);
  });
  Show show;
  std::string error;
  ASSERT_TRUE(LoadShow(bytes, true, show, error)) << error;
  NoLog log;
  Pictures none({}, log);
  Player player(none, nullptr, log);
  SongClock clock(48);
  Recorder recorder;
  recorder.width = 4;
  VideoFrames frames(clock, 4, 1, VideoLength(clock.Seconds(show.last), 0, 4), recorder);
  Observer* observers[] = {&frames};
  Play(show, player, observers);
  EXPECT_EQ(recorder.shown, (std::vector<std::string>{"2", "=", "3", "=", "=", "="}));
}

TEST(VideoTest, ToneRendersItsLengthAndThenNothing) {
  RendererAudio<ToneRenderer> tone(std::make_unique<ToneRenderer>(48000, 1000, 440, 0.5f));
  EXPECT_EQ(tone.sample_rate(), 48000);
  EXPECT_EQ(tone.total_frames(), 1000);
  std::vector<float> out(2 * 600);
  EXPECT_EQ(tone.Render(out.data(), 600), 600u);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2 * 27], out[2 * 27 + 1]);  // both channels
  EXPECT_NEAR(out[2 * 27], 0.5f * std::sin(2 * 3.14159265 * 440 * 27 / 48000), 1e-5);
  EXPECT_EQ(tone.Render(out.data(), 600), 400u);
  EXPECT_EQ(tone.Render(out.data(), 600), 0u);
}

TEST(VideoTest, ASongsSoundLastsToItsEndAndTheRelease) {
  using namespace plm::smfbuild;
  // 4 quarter notes at 120 beats a minute, then 4 at 60: 2 s + 4 s.
  Track conductor;
  conductor.Tempo(0, 500000).Tempo(1920, 1000000).EndOfTrack(1920);
  const Bytes smf = SmfFile(1, 480).Add(conductor).Build();
  plmtest::TempDir dir;
  const Bytes sf2 = synth::testing::TinySoundfont::Build();
  dir.Write("tiny.sf2", std::string_view(reinterpret_cast<const char*>(sf2.data()), sf2.size()));
  for (const int rate : {44100, 48000}) {
    const synth::Settings settings{(dir / "tiny.sf2").string(), rate, 1.5};
    std::unique_ptr<AudioSource> sound = SongAudio(smf, settings);
    EXPECT_EQ(sound->sample_rate(), rate);
    EXPECT_EQ(sound->total_frames(), int64_t((6 + 1.5) * rate));
  }
}

// A tone that fails after `good` frames.
class Failing : public AudioSource {
 public:
  explicit Failing(int64_t good) : good_(good) {}
  int sample_rate() const override { return 48000; }
  int64_t total_frames() const override { return 1 << 20; }
  size_t Render(float* out, size_t frames) override {
    if (done_ >= good_) throw std::runtime_error("the synthesiser failed");
    const size_t n = size_t(std::min<int64_t>(good_ - done_, int64_t(frames)));
    std::fill_n(out, 2 * n, 0.25f);
    done_ += int64_t(n);
    return n;
  }

 private:
  int64_t good_;
  int64_t done_ = 0;
};

TEST(VideoTest, TheFeedGivesTheSourcesSamplesInOrder) {
  // 50,000 frames through a ring of 4096, read 777 at a time: the ring
  // wraps many times over.
  ToneRenderer direct(48000, 50000, 440, 0.5f);
  std::vector<float> expected(2 * 50000);
  ASSERT_EQ(direct.Render(expected.data(), 50000), 50000u);
  RendererAudio<ToneRenderer> tone(std::make_unique<ToneRenderer>(48000, 50000, 440, 0.5f));
  AudioFeed feed(tone, 4096);
  EXPECT_EQ(feed.sample_rate(), 48000);
  EXPECT_EQ(feed.total_frames(), 50000);
  std::vector<float> got;
  std::vector<float> chunk(2 * 777);
  for (size_t n; (n = feed.Read(chunk.data(), 777)) > 0;)
    got.insert(got.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(2 * n));
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(feed.Read(chunk.data(), 777), 0u);
}

TEST(VideoTest, TheSourcesFailureReachesTheReaderAfterWhatItRendered) {
  Failing failing(10000);
  AudioFeed feed(failing);
  std::vector<float> out(2 * 20000);
  size_t read = 0;
  try {
    for (size_t n; (n = feed.Read(out.data(), 3000)) > 0;) read += n;
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the synthesiser failed");
  }
  EXPECT_EQ(read, 10000u);
}

TEST(VideoTest, AFeedStopsWhenItsReaderGoesMidway) {
  // The thread waits for room in a full ring; the feed's end stops it.
  RendererAudio<ToneRenderer> tone(std::make_unique<ToneRenderer>(48000, 1 << 24, 440, 0.5f));
  {
    AudioFeed feed(tone, 4096);
    std::vector<float> out(2 * 100);
    EXPECT_EQ(feed.Read(out.data(), 100), 100u);
  }
  SUCCEED();
}

TEST(VideoTest, TheFormatComesFromTheExtension) {
  struct Case {
    std::string name;
    std::string muxer;  // empty: refused
  };
  const Case cases[] = {
      {"show.mp4", "mp4"},       {"out/SHOW.MKV", "matroska"}, {"a.b.webm", "webm"},
      {"show.avi", ""},          {"mp4", ""},                  {"show.mp4/", ""},
      {"show.mp4.part", ""},     {"dir.mp4/show", ""},         {"", ""},
  };
  for (const Case& c : cases) {
    if (c.muxer.empty()) {
      try {
        FormatOf(c.name);
        ADD_FAILURE() << c.name << " taken";
      } catch (const VideoError& e) {
        EXPECT_EQ(std::string(e.what()), c.name + ": unknown video type (.mp4, .mkv or .webm)");
      }
    } else {
      EXPECT_EQ(FormatOf(c.name).muxer, c.muxer) << c.name;
    }
  }
}

TEST(VideoTest, EveryEncoderIsInTheLibraryAndAMissingOneIsNamed) {
  for (const VideoFormat& f : VideoFormats())
    EXPECT_NO_THROW(RequireEncoders(f, true, "x" + std::string(f.extension)));
  const VideoFormat lacking = {".mp4", "mp4", {"libx264", "H.264"}, {"libnone", "Nothing"}};
  EXPECT_NO_THROW(RequireEncoders(lacking, false, "x.mp4"));
  try {
    RequireEncoders(lacking, true, "x.mp4");
    ADD_FAILURE() << "no error";
  } catch (const VideoError& e) {
    EXPECT_STREQ(e.what(), "x.mp4: this FFmpeg library has no Nothing encoder (libnone)");
  }
}

TEST(VideoTest, ColoursBecomeTheLumaAndChromaThatShowThemMostNearly) {
  const YuvColor black = ToYuv({0, 0, 0});
  EXPECT_EQ(black.y, 16);
  EXPECT_EQ(black.cb, 128 << 8);
  EXPECT_EQ(black.cr, 128 << 8);
  const YuvColor white = ToYuv({255, 255, 255});
  EXPECT_EQ(white.y, 235);
  EXPECT_EQ(white.cb, 128 << 8);
  // Over the colour cube, no channel is shown off by more than 2, and
  // the three together by less than 1 on average (rounding each value to
  // the nearest gives 1.17).
  int worst = 0;
  double total = 0;
  int count = 0;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const Rgb c = {uint8_t(r), uint8_t(g), uint8_t(b)};
        const YuvColor v = ToYuv(c);
        const Rgb shown = Shown(v.y, v.cb >> 8, v.cr >> 8);
        for (size_t k = 0; k < 3; ++k) {
          worst = std::max(worst, std::abs(int(shown[k]) - int(c[k])));
          total += std::abs(int(shown[k]) - int(c[k]));
        }
        ++count;
      }
  EXPECT_LE(worst, 2);
  EXPECT_LT(total / count, 1.0);
}

// Pictures drawn into planes of 4 x 4 (chroma 2 x 2).
struct Planes {
  uint8_t y[16], cb[4], cr[4];
  YuvPlanes planes() { return {{y, cb, cr}, {4, 2, 2}, 4, 4}; }
};

Frame Picture(int width, int height, std::vector<uint8_t> indices) {
  Frame f;
  f.width = width;
  f.height = height;
  f.indices = std::move(indices);
  f.colors[1] = {255, 255, 255};
  f.colors[2] = {255, 0, 0};
  return f;
}

TEST(VideoTest, APictureOfOddSidesHasItsLastColumnAndRowDoubled) {
  YuvConverter converter;
  Planes p;
  converter.Draw(Picture(3, 3, {1, 0, 2,  //
                                0, 1, 0,  //
                                1, 1, 1}),
                 3, 3, p.planes());
  const uint8_t w = 235, k = 16, r = ToYuv({255, 0, 0}).y;
  EXPECT_EQ(std::vector<uint8_t>(p.y, p.y + 16),
            (std::vector<uint8_t>{w, k, r, r, k, w, k, k, w, w, w, w, w, w, w, w}));
  // Chroma: the mean of each square of four; only red has any.
  const int red_cr = ToYuv({255, 0, 0}).cr;
  EXPECT_EQ(p.cr[0], 128);
  EXPECT_EQ(p.cr[1], (2 * red_cr + 2 * (128 << 8) + 512) >> 10);
  EXPECT_EQ(p.cr[2], 128);
  EXPECT_EQ(p.cr[3], 128);
}

TEST(VideoTest, APictureSmallerThanTheVideoIsBlackAroundAndALargerOneIsCut) {
  YuvConverter converter;
  Planes p;
  // The video's pictures were 4 x 4; this one is 2 x 1.
  converter.Draw(Picture(2, 1, {1, 1}), 4, 4, p.planes());
  std::vector<uint8_t> luma(16, 16);
  luma[0] = luma[1] = 235;
  EXPECT_EQ(std::vector<uint8_t>(p.y, p.y + 16), luma);
  // 5 x 5: its first four columns of its first four rows.
  std::vector<uint8_t> big(25, 1);
  for (int x = 0; x < 5; ++x) big[size_t(x)] = 0;
  converter.Draw(Picture(5, 5, big), 4, 4, p.planes());
  luma.assign(16, 235);
  for (int x = 0; x < 4; ++x) luma[size_t(x)] = 16;
  EXPECT_EQ(std::vector<uint8_t>(p.y, p.y + 16), luma);
}

}  // namespace
}  // namespace plm::view
