// `make bench`: drawing a frame in plmplay's window under SDL's offscreen
// video driver, at the show's 640 x 480 times 1 and 2: a frame whose every
// row changed (the colours changed, as in a fade, or the window was
// uncovered) and the frames of a show's records as they come (a box on
// every beat, a line of text every four, a fade). Prints the median and the
// 99th percentile in milliseconds.
//
//   window_bench
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plm/format/reader.h"
#include "tools/plmplay/scene.h"
#include "tools/plmplay/window.h"
#include "tools/plmview/testing/long_show.h"

namespace {

namespace fs = std::filesystem;
namespace view = plm::view;
using Clock = std::chrono::steady_clock;

class Quiet : public view::Log {
 public:
  void Warn(const std::string&) override {}
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Milliseconds `draw` took.
template <typename Draw>
double Time(Draw draw) {
  const auto before = Clock::now();
  draw();
  return double(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before)
                    .count()) / 1000.0;
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const fs::path name = fs::temp_directory_path() / "window_bench.plm";
  constexpr int kBeats = 64;
  view::testing::WriteLongShow(name.string(), kBeats);
  std::vector<uint8_t> bytes;
  std::string error;
  view::Show show;
  if (!plm::file::ReadFileBytes(name.c_str(), bytes, error) ||
      !view::LoadShow(std::move(bytes), false, show, error)) {
    std::fprintf(stderr, "window_bench: %s\n", error.c_str());
    return 1;
  }
  fs::remove(name);
  Quiet log;
  view::Pictures pictures({}, log);
  view::Font font;
  for (const char* file : view::kUnifontFiles)
    if (font.Load(file)) break;
  std::printf("plmplay: drawing a frame in the window, %s video driver, 640 x 480\n",
              std::getenv("SDL_VIDEODRIVER"));
  for (int scale : {1, 2}) {
    plm::play::Scene scene(show, pictures, font.loaded() ? &font : nullptr, log);
    plm::play::Window window("window_bench", scale);
    std::vector<double> whole, records;
    scene.SeekTo(48);
    window.Draw(scene.player());
    for (int i = 0; i < 200; ++i) {
      window.Refresh();
      whole.push_back(Time([&] { window.Draw(scene.player()); }));
    }
    scene.SeekTo(0);
    window.Refresh();
    window.Draw(scene.player());
    while (std::optional<int64_t> next = scene.NextTick()) {
      scene.AdvanceTo(*next);
      records.push_back(Time([&] { window.Draw(scene.player()); }));
    }
    std::printf("x%d: every row %.3f ms at the median, %.3f ms at the 99th percentile; the %zu "
                "frames of a show %.3f / %.3f ms\n", scale, Percentile(whole, 0.5),
                Percentile(whole, 0.99), records.size(), Percentile(records, 0.5),
                Percentile(records, 0.99));
  }
  SDL_Quit();
  return 0;
}
