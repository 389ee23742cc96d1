// plmview benchmark: writes a 5-minute show (testing/long_show.h: 120
// beats a minute, 640 x 480, a box drawn and presented on every beat, a
// line of text every measure and a fade every eight measures), then times
// the built plmview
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

#include "tools/plmview/testing/long_show.h"

namespace {

namespace fs = std::filesystem;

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
  plm::view::testing::WriteLongShow(show);
  Time("contact sheet, 5-minute show", {argv[1], show, "--sheet", (dir / "s.png").string()});
  Time("GIF at 10 fps, 5-minute show", {argv[1], show, "--gif", (dir / "s.gif").string()});
  std::printf("GIF size: %.1f MiB\n", double(fs::file_size(dir / "s.gif")) / (1 << 20));
  if (!std::getenv("VIEW_BENCH_KEEP")) fs::remove_all(dir);
  return 0;
}
