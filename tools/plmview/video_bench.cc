// plmview's video benchmark on the 5-minute show of testing/long_show.h
// (640 x 480, a picture presented on every beat, text every measure, a
// fade every eight measures):
//   - drawing the video's frames: the show played, each frame taken when
//     the display changed and turned into the video's Y'CbCr, no encoder;
//     the time a frame and a drawn picture;
//   - the built plmview writing the silent video to MP4, and the video with
//     the benchmarks' 5-minute song synthesised (synth/testing), with the
//     soundfont plmview finds;
//   - the video written with a stand-in for the song's synthesiser that
//     takes SYNTH seconds (default 18) of processor time over the song,
//     rendered on its own thread while the video is encoded, as plmview
//     does with the song: the whole must stay under a minute on 2 cores.
// Prints wall time, processor time and peak memory.
//
//   video_bench PLMVIEW [SYNTH]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "synth/testing/five_minute_song.h"
#include "tools/plmview/audio_source.h"
#include "tools/plmview/glyphs.h"
#include "tools/plmview/playback.h"
#include "tools/plmview/player.h"
#include "tools/plmview/testing/long_show.h"
#include "tools/plmview/video_output.h"
#include "tools/plmview/yuv.h"

namespace {

namespace fs = std::filesystem;
using namespace plm::view;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// A tone that costs `cost` seconds of processor time a second of sound,
// spent as it renders, like a synthesiser.
class Burning : public AudioSource {
 public:
  Burning(int64_t frames, double cost) : tone_(48000, frames, 440, 0.1f), cost_(cost) {}
  int sample_rate() const override { return tone_.sample_rate(); }
  int64_t total_frames() const override { return tone_.total_frames(); }
  size_t Render(float* out, size_t frames) override {
    const size_t n = tone_.Render(out, frames);
    const double until = ThreadSeconds() + cost_ * double(n) / tone_.sample_rate();
    volatile double sink = 0;
    while (ThreadSeconds() < until)
      for (int i = 0; i < 1000; ++i) sink = sink + std::sqrt(double(i));
    return n;
  }

 private:
  ToneRenderer tone_;
  double cost_;
};

struct NoLog : Log {
  void Warn(const std::string&) override {}
};

struct Played {
  Show show;
  NoLog log;
  Pictures pictures{{}, log};
  Font font;
  std::unique_ptr<Player> player;

  explicit Played(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    std::string error;
    if (!LoadShow(std::move(bytes), false, show, error)) {
      std::fprintf(stderr, "video_bench: %s\n", error.c_str());
      std::exit(1);
    }
    bool loaded = false;
    for (const char* file : kUnifontFiles)
      if (!loaded) loaded = font.Load(file);
    player = std::make_unique<Player>(pictures, loaded ? &font : nullptr, log);
  }
};

// The frames drawn into the encoder's picture, without the encoder.
class Drawn : public FrameSink {
 public:
  void Picture(const Frame& frame) override {
    if (y_.empty()) {
      width_ = frame.width;
      height_ = frame.height;
      y_.resize(size_t(width_) * size_t(height_));
      c_.resize(y_.size() / 2);
    }
    converter_.Draw(frame, width_, height_,
                    {{y_.data(), c_.data(), c_.data() + c_.size() / 2},
                     {width_, width_ / 2, width_ / 2},
                     width_,
                     height_});
  }
  void Again() override {}

 private:
  YuvConverter converter_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> y_, c_;
};

// The show played alone, then played with the video's frames drawn: what
// the frames add, a frame and a drawn picture.
void DrawFrames(const std::string& show_name) {
  double played = 0;
  {
    Played p(show_name);
    const double start = Now();
    Play(p.show, *p.player, {});
    played = Now() - start;
  }
  Played p(show_name);
  SongClock clock(p.show.timebase);
  Drawn drawn;
  const int64_t total = VideoLength(clock.Seconds(p.show.last), 0, 30);
  VideoFrames frames(clock, 30, 1, total, drawn);
  Observer* observers[] = {&frames};
  const double start = Now();
  Play(p.show, *p.player, observers);
  const double seconds = Now() - start - played;
  std::printf("%-44s %6.2f s\n", "playing the show alone", played);
  std::printf("%-44s %6.2f s: %.3f ms a frame (%lld), %.3f ms a drawn picture (%lld)\n",
              "drawing its frames, 640 x 480 at 30 fps", seconds, seconds * 1000 / double(total),
              static_cast<long long>(total), seconds * 1000 / double(frames.pictures()),
              static_cast<long long>(frames.pictures()));
}

void TimeProgram(const std::string& what, const std::vector<std::string>& args) {
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, WUNTRACED, &usage);
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  std::printf("%-44s %6.2f s, processor %6.2f s, peak memory %5.1f MiB, exit %d\n", what.c_str(),
              Now() - start, cpu, usage.ru_maxrss / 1024.0,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void WithSynthesis(const std::string& show_name, const std::string& video, double synth) {
  Played p(show_name);
  SongClock clock(p.show.timebase);
  // The song lasts as long as the show, and its release 2 s more.
  const auto frames = int64_t(std::llround((clock.Seconds(p.show.last) + 2) * 48000));
  const double cost = synth / (double(frames) / 48000);
  const double start = Now(), cpu = ProcessSeconds();
  VideoOutput output(video, clock, p.show.last, 30, 1, std::make_unique<Burning>(frames, cost),
                     nullptr);
  Observer* observers[] = {&output};
  Play(p.show, *p.player, observers);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  char what[64];
  std::snprintf(what, sizeof what, "MP4 with %.0f s of synthesis beside", synth);
  std::printf("%-44s %6.2f s, processor %6.2f s, peak memory %5.1f MiB\n", what, Now() - start,
              ProcessSeconds() - cpu, usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: video_bench PLMVIEW [SYNTH]\n");
    return 1;
  }
  const double synth = argc == 3 ? std::atof(argv[2]) : 18.0;
  const fs::path dir = fs::temp_directory_path() / ("video_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string show = (dir / "show.plm").string();
  plm::view::testing::WriteLongShow(show);
  DrawFrames(show);
  TimeProgram("plmview --video, silent MP4",
              {argv[1], show, "--video", (dir / "silent.mp4").string()});
  {
    const std::vector<uint8_t> song = plm::synth::testing::FiveMinuteSong();
    std::ofstream((dir / "song.mid").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
  }
  TimeProgram("plmview --video, MP4 with the song",
              {argv[1], show, "--midi", (dir / "song.mid").string(), "--video",
               (dir / "with-song.mp4").string()});
  try {
    WithSynthesis(show, (dir / "song.mp4").string(), synth);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "video_bench: %s\n", e.what());
    return 1;
  }
  std::printf("MP4 size: %.1f MiB\n", double(fs::file_size(dir / "song.mp4")) / (1 << 20));
  if (!std::getenv("VIEW_BENCH_KEEP")) fs::remove_all(dir);
  return 0;
}
