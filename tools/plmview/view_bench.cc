// plmview benchmark: writes a 5-minute show (120 beats a minute, 640 x 480)
// with a box drawn and presented on every beat, a line of text every
// measure and a fade every eight measures, then times the built plmview
// on it: the contact sheet, and a GIF at 10 frames a second. Prints the
// wall time and the peak memory of each run.
//
//   view_bench PLMVIEW
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plmc/writer/pwrdout.h"

namespace {

namespace fs = std::filesystem;
using plm::PBinaryOut;

void WriteShow(const std::string& name) {
  PBinaryOut w(name.c_str());
  w.TimeBase(48);
  w.End();
  const PBinaryOut::VScreenDescription screens[] = {{65535, {640, 480}, 0}, {0, {640, 480}, 0}};
  w.AllocateScreen(screens, 2);
  w.AllocatePalette(0);
  w.AllocatePalette(1);
  w.AllocatePalette(65534);
  std::vector<PBinaryOut::Palette> colors;
  for (int i = 0; i < 256; ++i)
    colors.push_back({uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  w.SetPalette(0, colors.data(), 256);
  w.StorePalette(0);
  w.Start();
  const int beats = 600;  // 5 minutes at 120 beats a minute
  for (int beat = 0; beat < beats; ++beat) {
    const uint32_t tick = uint32_t(beat) * 48;
    w.SetTime(tick);
    const uint16_t x = uint16_t(beat * 37 % 600), y = uint16_t(beat * 53 % 440);
    w.DrawBoxFill(0, 255, {x, y, uint16_t(x + 39), uint16_t(y + 39)}, beat % 256);
    if (beat % 4 == 0)
      w.DrawString(0, 255, 3, 255, 0, {8, uint16_t(400 + beat / 4 % 4 * 16)},
                   "Measure \x82\xA0\x82\xA2 lyrics line");
    w.Move(0, -1, 255, {0, 0, 639, 479}, {0, 0});
    w.StoreVRAM(-1, {0, 0}, {0, 0}, {640, 480});
    if (beat % 32 == 0) {
      for (int step = 0; step <= 10; ++step) {
        w.SetTime(tick + uint32_t(step) * 4);
        w.MergePalette(1, 0, 65534, 0, 8, 0, 0, 8, 0, 100 - step * 10, step * 10);
        w.StorePalette(65534);
      }
    }
  }
  w.Close();
}

void Time(const std::string& what, const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-40s %6.2f s, peak memory %5.1f MiB, exit %d\n", what.c_str(), seconds,
              usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: view_bench PLMVIEW\n");
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("view_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string show = (dir / "show.plm").string();
  WriteShow(show);
  Time("contact sheet, 5-minute show", {argv[1], show, "--sheet", (dir / "s.png").string()});
  Time("GIF at 10 fps, 5-minute show", {argv[1], show, "--gif", (dir / "s.gif").string()});
  std::printf("GIF size: %.1f MiB\n", double(fs::file_size(dir / "s.gif")) / (1 << 20));
  if (!std::getenv("VIEW_BENCH_KEEP")) fs::remove_all(dir);
  return 0;
}
