// `make bench`: how soon a save is compiled and drawn in watch mode. A
// 2,000-line script is saved 20 times (a new file renamed over it, as
// editors save) under plmc --watch, with plmview --watch drawing a
// frame beside it; the time from each save to plmc's status line
// and to plmview's is measured (aim: the compilation within 200 ms).
//
//   watch_bench PLMC PLMVIEW
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// Boxes, lines and waits; `variant` moves one box.
std::string Script(int lines, int variant) {
  std::string text = "PelmorWRD(2);\nStart();\n";
  for (int i = 2; i < lines; ++i) {
    if (i % 3 == 0) {
      text += "Wait(2);\n";
    } else {
      const int x = (i * 13 + (i == lines / 2 ? variant : 0)) % 600;
      text += "BoxFill(" + std::to_string(x) + ", 20, 630, 460, " + std::to_string(i % 16) +
              ");\n";
    }
  }
  return text;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%s: %5.1f ms median, %5.1f ms largest over %zu saves\n", what,
              times[times.size() / 2], times.back(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: watch_bench PLMC PLMVIEW\n");
    return 2;
  }
  constexpr int kLines = 2000;
  constexpr int kSaves = 20;
  constexpr int kWaitMs = 20000;
  // The programs run in the bench's folder: named by absolute paths.
  const std::string plmc_path = std::filesystem::absolute(argv[1]).string();
  const std::string plmview_path = std::filesystem::absolute(argv[2]).string();
  plmtest::TempDir dir;
  dir.Write("show.epl", Script(kLines, 0));
  plmtest::Background plmc(plmc_path, {"--watch", "show"}, dir.path());
  if (!plmc.WaitForOutput("show.plm written (", 1, kWaitMs)) {
    std::fprintf(stderr, "watch_bench: plmc --watch did not compile\n%s", plmc.out().c_str());
    return 1;
  }
  plmtest::Background plmview(plmview_path, {"--watch", "show.plm", "--at", "96", "-o", "frames/"},
                              dir.path());
  if (!plmview.WaitForOutput(" written (", 1, kWaitMs)) {
    std::fprintf(stderr, "watch_bench: plmview --watch did not draw\n%s", plmview.out().c_str());
    return 1;
  }
  std::vector<double> compiled, drawn;
  for (int i = 1; i <= kSaves; ++i) {
    dir.Write("show.epl.new", Script(kLines, i));
    const auto saved = Clock::now();
    std::filesystem::rename(dir / "show.epl.new", dir / "show.epl");
    if (!plmc.WaitForOutput("show.plm written (", i + 1, kWaitMs)) {
      std::fprintf(stderr, "watch_bench: no compilation after save %d\n", i);
      return 1;
    }
    compiled.push_back(Ms(Clock::now() - saved));
    // One compilation writes the PLM file once: one drawing a save.
    if (!plmview.WaitForOutput(" written (", i + 1, kWaitMs)) {
      std::fprintf(stderr, "watch_bench: no drawing after save %d\n", i);
      return 1;
    }
    drawn.push_back(Ms(Clock::now() - saved));
  }
  std::printf("watch mode, a %d-line script saved by renaming:\n", kLines);
  Report("  save to plmc --watch's status line  ", compiled);
  Report("  save to plmview --watch's frame line", drawn);
  return 0;
}
