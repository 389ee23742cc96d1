// `make bench`: plmplay on a generated 5-minute show and song, in real time
// under SDL's offscreen video driver and dummy audio driver, at twice the
// show's 640 x 480: prints plmplay's own figures (first sound, drawing a
// frame) and, from its frames log, how far each frame lay from the sound
// (median and 99th percentile, over the whole song and its first and last
// minute); and how long a seek takes on that show (60 seeks to random ticks
// after playing it through, from the snapshots kept on the way).
//
//   play_bench PLMPLAY [SECONDS]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/smf_builder.h"
#include "tools/plmplay/scene.h"
#include "tools/plmplay/song_time.h"
#include "tools/plmview/testing/long_show.h"

namespace {

namespace fs = std::filesystem;
using plm::smfbuild::SmfFile;
using plm::smfbuild::Track;

constexpr int kBeats = 600;  // 5 minutes at 120 a minute

std::vector<uint8_t> Song() {
  Track conductor;
  conductor.Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(kBeats * 480);
  Track piano;
  for (int beat = 0; beat < kBeats; ++beat) piano.Note(0, 0, 60 + beat % 12, 90, 480);
  piano.EndOfTrack(0);
  return SmfFile(1, 480).Add(conductor).Add(piano).Build();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

class NoLog : public plm::view::Log {
 public:
  void Warn(const std::string&) override {}
};

// Plays the show through as plmplay does, then seeks to random ticks:
// prints the median and longest seek.
void TimeSeeks(const fs::path& plm) {
  std::vector<uint8_t> bytes;
  std::string error;
  plm::view::Show show;
  if (!plm::file::ReadFileBytes(plm.c_str(), bytes, error) ||
      !plm::view::LoadShow(std::move(bytes), false, show, error)) {
    std::fprintf(stderr, "play_bench: %s\n", error.c_str());
    return;
  }
  NoLog log;
  plm::view::Pictures pictures({}, log);
  plm::play::Scene scene(show, pictures, nullptr, log);
  scene.AdvanceTo(show.last);
  std::mt19937 random(7);
  std::vector<double> seeks;
  for (int i = 0; i < 60; ++i) {
    const int64_t tick = int64_t(random() % uint32_t(show.last + 1));
    const auto start = std::chrono::steady_clock::now();
    scene.SeekTo(tick);
    seeks.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::printf("seek on the 5-minute show (%zu snapshots): median %.2f ms, longest %.2f ms\n",
              scene.snapshots(), Percentile(seeks, 0.5), Percentile(seeks, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: play_bench PLMPLAY [SECONDS]\n");
    return 1;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 300;
  const fs::path dir = fs::temp_directory_path() / ("play_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  plm::view::testing::WriteLongShow((dir / "show.plm").string(), kBeats);
  const std::vector<uint8_t> song = Song();
  std::ofstream((dir / "song.mid").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
  const std::string log = (dir / "frames.txt").string();
  const std::string until = std::to_string(int64_t(seconds) * 96);
  std::printf("plmplay: %d s of a 5-minute show and song, offscreen at 640 x 480 x 2\n", seconds);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string show = (dir / "show.plm").string(), mid = (dir / "song.mid").string();
    execl(argv[1], argv[1], show.c_str(), "--midi", mid.c_str(), "--scale", "2", "--frames-log",
          log.c_str(), "--until", until.c_str(), "--stats", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::optional<plm::song::Song> read = plm::song::Song::Read(song);
  const plm::play::SongTime time(48, 48000, &*read);
  std::vector<double> all, first, last;
  std::ifstream in(log);
  int64_t heard = 0, tick = 0, micros = 0;
  while (in >> heard >> tick >> micros) {
    const double at = double(heard) / 48000;
    const double error = std::fabs(time.Seconds(time.TickAt(heard)) - time.Seconds(tick)) * 1000;
    all.push_back(error);
    if (at < 60) first.push_back(error);
    if (at >= seconds - 60) last.push_back(error);
  }
  std::printf("frame against sound (ms): all %zu frames median %.2f, 99th %.2f; first minute "
              "%.2f / %.2f; last minute %.2f / %.2f\n", all.size(), Percentile(all, 0.5),
              Percentile(all, 0.99), Percentile(first, 0.5), Percentile(first, 0.99),
              Percentile(last, 0.5), Percentile(last, 0.99));
  TimeSeeks(dir / "show.plm");
  if (!std::getenv("PLAY_BENCH_KEEP")) fs::remove_all(dir);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
