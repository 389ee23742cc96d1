// Compiles a generated script of 1,000,000 statements with the built plmc,
// plain and with the debug switch, and compares the time with `wc -l` on the
// same script: reading the file once is the floor of any compilation.
//
//   compile_bench PLMC PLMDUMP
//
// Prints the compile time, script MB/s, records per second, the peak memory
// of the compiler (its maximum resident set) against script + output size,
// the time of `wc -l` and the ratios. Each program runs kRuns times; the
// fastest run counts. The script mixes every command the compiler knows,
// with comments and blank lines as real scripts have them.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/smf_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStatements = 1000000;
constexpr int kRuns = 3;
constexpr int kDivision = 480;
// Measures of the song: 100 of 4/4, then 3/4.
constexpr int kMeasures = 100000;

// The commands that write records, used in turn wherever the cycle below
// holds a command. Pictures are PNG names, so that no converter is started.
const char* const kCommands[] = {
    // Pages.
    "AllocatePage(3, 320, 200);", "DisplayPage(0, 3);", "ActivePage(3);",
    "APage(0);", "DPage(0);", "FreePage(3);",
    // Palettes.
    "AllocatePalette(4);", "SetPalette(4, 16, 0xFF0000, 0x00FF00, 0x0000FF);",
    "ChangePalette(4);", "CopyPalette(5, 4);", "PaletteMix(5, 4, 0, 30);",
    "PMix(5, 0, 4, 70);", "PaletteContrast(4, 0, 50);", "PALCHG(0);",
    "Fade(0, 4, 48, 12);", "FreePalatte(4);",
    // Pictures.
    "LoadPicture(2, 1, \"title.png\");",
    "DrawPicture(\"logo.png\", 0, 0, 99, 49, 10, 20);",
    "DrawPictureTransparent(\"logo.png\", 0, 0, 99, 49, 300, 200, 2);",
    "FreePage(2);",
    // Drawing.
    "Line(10, 10, 630, 470, 7);", "BoxFill(0, 0, 99, 99, 2);", "Box(20, 20, 200, 100, 6);",
    "Mask(170);", "Move(0, 0, 319, 239, 320, 240, 1, 0);",
    "TMove(0, 0, 319, 239, 0, 0, 1, 2);", "Mask(255);",
    // Transition effects, of each family, 4 to 12 steps.
    "MoveEffect(0, 48, 4, 0, 0, 639, 479, 0, 0, 1, 0, 0);",
    "MoveEffect(3, 48, 4, 0, 0, 639, 479, 0, 0, 1, 0, 1);",
    "MoveEffect(20, 48, 4, 0, 0, 639, 479, 0, 0, 1, 0, 0);",
    "MoveEffect(26, 48, 4, 0, 0, 639, 479, 0, 0, 1, 0, 0);",
    "MoveEffect(40, 48, 4, 0, 0, 31, 23, 0, 0, 1, 0, 0);",
    "MoveEffect(42, 48, 4, 0, 0, 127, 63, 0, 0, 1, 0, 0);",
    "MoveEffect(44, 48, 4, 0, 0, 639, 479, 0, 0, 1, 0, 0);",
    "MoveEffect(47, 48, 4, 0, 0, 639, 479, 0, 0, 1, 0, 0);",
};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];

// Now and then, in place of a command: a large row-by-row slide, whose
// steps write a copy per pixel row (480 rows x 48 steps).
constexpr const char* kLargeSlide = "MoveEffect(43, 192, 4, 0, 0, 639, 479, 0, 0, 1, 0, 0);";
constexpr int kLargeSlideEvery = 50000;

// The statements after the header: a cycle of ten statements, eight timing
// statements and two commands, that moves on by one measure, as a show
// moves on with its song, a Start every 5,000 statements and End 100
// statements before the last. Each cycle also goes back to the measure
// before for one statement, as a script does that lays an effect over the
// last measure: the writer sorts the records of that statement into place.
std::string Script() {
  std::string s =
      "// Compile benchmark: generated script.\n"
      "PelmorWRD(2);\n";
  int command = 0;
  for (int i = 1; i < kStatements; ++i) {
    if (i % 20 == 0) s += "// scene " + std::to_string(i / 20) + "\n";
    if (i % 50 == 0) s += "\n";
    if (i % 5000 == 0) {
      s += "Start();\n";
      continue;
    }
    if (i == kStatements - 100) {
      s += "End();\n";
      continue;
    }
    // Measure 1 + i / 10, within the song.
    int m = 1 + (i / 10) % kMeasures;
    std::string measure = std::to_string(m);
    std::string before = std::to_string(m > 1 ? m - 1 : m);
    switch (i % 10) {
      case 0: s += "Time(" + measure + ");\n"; break;
      case 2: s += "\tWait(12);\n"; break;
      case 3: s += "Delta(24);   // eighths\n"; break;
      case 5: s += "SetTime(" + before + ", 96);\n"; break;
      case 6: s += "Time(" + measure + ", 96);\n"; break;
      case 7: s += "@Wait(3);\n"; break;
      case 8: s += "SetDelta(6);\n"; break;
      case 9: s += "&\n"; break;
      default:  // 1 and 4
        if (i % kLargeSlideEvery == 1) {
          s += kLargeSlide;
          s += "\n";
          break;
        }
        s += kCommands[command];
        s += "\n";
        command = (command + 1) % kCommandCount;
        break;
    }
  }
  return s;
}

// A song of 4/4 and 3/4 sections, long enough for every measure used.
plm::smfbuild::Bytes Song() {
  using namespace plm::smfbuild;
  Track conductor;
  conductor.TimeSignature(0, 4, 2)
      .TimeSignature(100 * 4 * kDivision, 3, 2)
      .EndOfTrack((kMeasures - 100) * 3 * kDivision);
  return SmfFile(0, kDivision).Add(conductor).Build();
}

struct Run {
  double seconds = 0;
  long maxrss_kb = 0;  // peak resident set of the child
  std::string out;     // standard output, when captured
};

// Runs `args` (the program found on PATH when it has no "/") in `cwd`,
// standard output to a pipe when `capture`, else to /dev/null.
Run Spawn(const std::vector<std::string>& args, const fs::path& cwd, bool capture) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (capture && pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::string dir = cwd.string();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = capture ? fds[1] : open("/dev/null", O_WRONLY);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    if (capture) close(fds[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Run r;
  if (capture) {
    close(fds[1]);
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, n);
    close(fds[0]);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) < 0) throw std::runtime_error("wait4 failed");
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxrss_kb = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed with status " + std::to_string(status));
  }
  return r;
}

// The fastest of kRuns runs; the peak memory is the largest seen.
Run Best(const std::vector<std::string>& args, const fs::path& cwd) {
  Run best;
  for (int i = 0; i < kRuns; ++i) {
    Run r = Spawn(args, cwd, false);
    if (i == 0 || r.seconds < best.seconds) best.seconds = r.seconds;
    if (r.maxrss_kb > best.maxrss_kb) best.maxrss_kb = r.maxrss_kb;
  }
  return best;
}

// Records of a PLM file: the lines of plmdump's listing that are records.
long CountRecords(const std::string& plmdump, const fs::path& cwd, const std::string& plm) {
  std::string listing = Spawn({plmdump, plm}, cwd, true).out;
  long lines = 0;
  for (char c : listing) lines += c == '\n';
  return lines - 3;  // the magic line and the two block headings
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compile_bench PLMC PLMDUMP\n");
    return 2;
  }
  try {
    fs::path dir = fs::temp_directory_path() / ("plmc_compile_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string script = Script();
    std::ofstream(dir / "bench.epl", std::ios::binary) << script;
    plm::smfbuild::SmfFile::WriteFile((dir / "bench.mid").string(), Song());

    // Names relative to the folder the benchmark runs in.
    Run plain = Best({argv[1], "bench"}, dir);
    double plainsize = static_cast<double>(fs::file_size(dir / "bench.plm"));
    long records = CountRecords(argv[2], dir, "bench.plm");
    Run debug = Best({argv[1], "bench", "debug.plm", "bench.mid", "/D"}, dir);
    double debugsize = static_cast<double>(fs::file_size(dir / "debug.plm"));
    long debugrecords = CountRecords(argv[2], dir, "debug.plm");
    Run wc = Best({"wc", "-l", "bench.epl"}, dir);
    fs::remove_all(dir);

    double mb = script.size() / 1e6;
    double limit = 2 * (script.size() + plainsize) / 1024;
    double debuglimit = 2 * (script.size() + debugsize) / 1024;
    std::printf("compile: %d statements, script %.1f MB, best of %d runs\n", kStatements, mb,
                kRuns);
    std::printf("compile: plain %.3f s, %.1f MB/s, %.2f M statements/s, %ld records, "
                "output %.0f bytes\n",
                plain.seconds, mb / plain.seconds, kStatements / plain.seconds / 1e6, records,
                plainsize);
    std::printf("compile: peak memory %ld KB = %.2f x (script + output) (target < 2x, "
                "%.0f KB)\n",
                plain.maxrss_kb, plain.maxrss_kb / (limit / 2), limit);
    std::printf("compile: wc -l %.3f s; plain compile / wc -l = %.1fx (target <= 20x)\n",
                wc.seconds, plain.seconds / wc.seconds);
    std::printf("compile: /D %.3f s, %ld records (%.2f M records/s), output %.0f bytes, "
                "peak memory %ld KB = %.2f x (script + output)\n",
                debug.seconds, debugrecords, debugrecords / debug.seconds / 1e6, debugsize,
                debug.maxrss_kb, debug.maxrss_kb / (debuglimit / 2));
    std::printf("compile: /D / plain = %.2fx (target <= 1.3x)\n", debug.seconds / plain.seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compile_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
