// Compiles generated scripts with the built plmc, plain and with the debug
// switch, and compares the time with the floor of any compilation: reading
// the script and writing as many bytes as the PLM file holds.
//
//   compile_bench PLMC PLMDUMP            the whole benchmark
//   compile_bench --write DIR [N]         writes the scripts of N statements
//                                         (default 1,000,000) and the song
//                                         into DIR, for profiling
//
// Two scripts of 1,000,000 statements: the mix of every command, with
// comments and blank lines as real scripts have them, and a timing-heavy
// script whose times jump back and forth across 400 measures. For each it
// prints the floor, the floor with one table look-up of every script byte
// (the least a reader of statements does), plmc plain and with /D (time
// and processor time, their ratios to the floor's, peak memory against
// script + output); then a scaling
// line: the mixed script of 100,000, 1,000,000 and 10,000,000 statements
// (the largest generated into a temporary folder and removed). Each
// program runs kRuns times; the fastest run counts, the peak memory is the
// largest seen.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
constexpr int kRuns = 5;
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
    // Text: a text line in each mode, Latin and Japanese (Shift-JIS bytes),
    // with step lists, a pause and a group; it scrolls once it reaches the
    // bottom of the screen. Drawn text and lyrics.
    "TextMode(2);", "$la|8,8|la_|li|lu", "TextMode(3);",
    "$\x89\xCC\x8E\x8C|\x82\xA0\x82\xA2|_\x82\xA4;", "TextMode(0);",
    "$caption text", "TextMode(1);", "$\x89\xCC\x8E\x8C", "TextLocate(0, 29, 7);",
    "DrawText(8, 460, 2, \"caption\");", "DrawLyrics(100, 400, 7, \"la|16|li\");",
    "DrawLyricsRainbow(100, 420, 1, 4, 12, \"rainbow\");",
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
std::string Script(int statements) {
  std::string s =
      "// Compile benchmark: generated script.\n"
      "PelmorWRD(2);\n";
  int command = 0;
  for (int i = 1; i < statements; ++i) {
    if (i % 20 == 0) s += "// scene " + std::to_string(i / 20) + "\n";
    if (i % 50 == 0) s += "\n";
    if (i % 5000 == 0) {
      s += "Start();\n";
      continue;
    }
    if (i == statements - 100) {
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

// The timing-heavy script: timing statements only, the time jumping back
// and forth across 400 measures (a measure forward, then back into the one
// before, as scripts that lay several layers over the same measures do),
// a Start every 100,000 statements.
std::string TimingScript(int statements) {
  std::string s = "PelmorWRD(2);\n";
  for (int i = 1; i < statements; ++i) {
    if (i % 100000 == 0) {
      s += "Start();\n";
      continue;
    }
    int m = 1 + (i / 8) % 400;
    switch (i % 8) {
      case 0: s += "SetTime(" + std::to_string(m) + ");\n"; break;
      case 1: s += "Wait(24);\n"; break;
      case 2: s += "&\n"; break;
      case 3: s += "SetTime(" + std::to_string(m > 1 ? m - 1 : 1) + ", 120);\n"; break;
      case 4: s += "Delta(12);\n"; break;
      case 5: s += "&\n"; break;
      case 6: s += "Time(" + std::to_string(m) + ", 48);\n"; break;
      default: s += "Wait(6);\n"; break;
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
  double cpu = 0;      // processor time of the child, user and system
  long lines = 0;      // lines of standard output, when captured
};

double CpuSeconds(const struct rusage& usage) {
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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
    // Counted, not kept: the benchmark holds no more than it must, since a
    // child it forks starts with its resident memory counted in the
    // child's peak.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
      r.lines += std::count(buf, buf + n, '\n');
    }
    close(fds[0]);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) < 0) throw std::runtime_error("wait4 failed");
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxrss_kb = usage.ru_maxrss;
  r.cpu = CpuSeconds(usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed with status " + std::to_string(status));
  }
  return r;
}

// The fastest of `runs` runs (elapsed and processor time each at their
// least); the peak memory is the largest seen.
Run Best(const std::vector<std::string>& args, const fs::path& cwd, int runs = kRuns) {
  Run best;
  for (int i = 0; i < runs; ++i) {
    Run r = Spawn(args, cwd, false);
    if (i == 0 || r.seconds < best.seconds) best.seconds = r.seconds;
    if (i == 0 || r.cpu < best.cpu) best.cpu = r.cpu;
    if (r.maxrss_kb > best.maxrss_kb) best.maxrss_kb = r.maxrss_kb;
  }
  return best;
}

// Records of a PLM file: the lines of plmdump's listing that are records.
long CountRecords(const std::string& plmdump, const fs::path& cwd, const std::string& plm) {
  long lines = Spawn({plmdump, plm}, cwd, true).lines;
  return lines - 3;  // the magic line and the two block headings
}

// A class for every byte: 1 for the bytes that end a statement or a line.
struct ByteClasses {
  unsigned char of[256] = {};
  ByteClasses() { of[static_cast<unsigned char>(';')] = of[static_cast<unsigned char>('\n')] = 1; }
};

// The floor, in a child process as plmc runs in one: reads `script` to
// its end and writes a copy of `plm` (the bytes plmc wrote) to floor.out,
// 64 KB at a time. With `look`, it also looks every byte of the script up
// in a table of 256 classes and counts the statement ends, as little as
// any reader of a script's statements does: the part of the floor's
// budget that one look at each byte takes.
Run Floor(const fs::path& dir, const std::string& script, const std::string& plm,
          bool look = false) {
  static const ByteClasses classes;
  Run best;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      static unsigned char buf[65536];
      unsigned long ends = 0;
      int in = open((dir / script).c_str(), O_RDONLY);
      for (ssize_t n; in >= 0 && (n = read(in, buf, sizeof buf)) > 0;) {
        if (!look) continue;
        for (ssize_t k = 0; k < n; ++k) ends += classes.of[buf[k]];
      }
      int src = open((dir / plm).c_str(), O_RDONLY);
      int out = open((dir / "floor.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      for (ssize_t n; src >= 0 && (n = read(src, buf, sizeof buf)) > 0;) {
        if (write(out, buf, n) != n) _exit(1);
      }
      // The count is used, so that the look-ups are not left out.
      _exit(close(out) == 0 && ends != 1 ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) throw std::runtime_error("wait4 failed");
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (i == 0 || t < best.seconds) best.seconds = t;
    if (i == 0 || CpuSeconds(usage) < best.cpu) best.cpu = CpuSeconds(usage);
    best.maxrss_kb = std::max(best.maxrss_kb, usage.ru_maxrss);
  }
  fs::remove(dir / "floor.out");
  return best;
}

// One script compiled plain and with /D against the floor.
void Measure(const std::string& plmc, const std::string& plmdump, const fs::path& dir,
             const std::string& name, std::size_t scriptsize) {
  Run plain = Best({plmc, name}, dir);
  double plainsize = static_cast<double>(fs::file_size(dir / (name + ".plm")));
  Run debug = Best({plmc, name, "debug.plm", "bench.mid", "/D"}, dir);
  double debugsize = static_cast<double>(fs::file_size(dir / "debug.plm"));
  long records = CountRecords(plmdump, dir, name + ".plm");
  long debugrecords = CountRecords(plmdump, dir, "debug.plm");
  Run floor = Floor(dir, name + ".epl", name + ".plm");
  Run debugfloor = Floor(dir, name + ".epl", "debug.plm");
  Run looked = Floor(dir, name + ".epl", name + ".plm", true);
  double mb = scriptsize / 1e6;
  std::printf("%s: %d statements, script %.1f MB\n", name.c_str(), kStatements, mb);
  auto line = [&](const char* what, const Run& r, const Run& f, double out, long recs,
                  double target) {
    double mem = r.maxrss_kb * 1024.0 / (scriptsize + out);
    std::printf("%s:   %-5s %.3f s  floor %.3f s  = %4.1fx floor (target <= %.0fx)  "
                "cpu %.3f s, floor %.3f s = %4.1fx  "
                "%8ld records  output %5.1f MB  peak %6.1f MB = %.2f x (script + output) "
                "(target <= 1.5x)\n",
                name.c_str(), what, r.seconds, f.seconds, r.seconds / f.seconds, target, r.cpu,
                f.cpu, r.cpu / f.cpu, recs, out / 1e6, r.maxrss_kb / 1024.0, mem);
  };
  std::printf("%s:   one look per script byte: %.3f s = %4.1fx floor, cpu %.3f s = %4.1fx "
              "(the floor plus a table look-up of every byte of the script)\n",
              name.c_str(), looked.seconds, looked.seconds / floor.seconds, looked.cpu,
              looked.cpu / floor.cpu);
  line("plain", plain, floor, plainsize, records, 4);
  line("/D", debug, debugfloor, debugsize, debugrecords, 5);
  std::printf("%s:   /D / plain = %.2fx (target <= 1.3x)\n", name.c_str(),
              debug.seconds / plain.seconds);
  fs::remove(dir / "debug.plm");
}

// The mixed script at 100,000, 1,000,000 and 10,000,000 statements (the
// largest run 3 times): time and memory should grow with the script, 10
// times the statements at most 11 times the time and memory. Processor
// time is shown beside the elapsed time, which the file system's work on
// hundreds of megabytes of output makes vary from run to run.
void Scaling(const std::string& plmc, const fs::path& dir) {
  std::printf("scaling (mixed script, plain):");
  Run last;
  for (int n : {100000, 1000000, 10000000}) {
    std::string script = Script(n);
    std::ofstream(dir / "scale.epl", std::ios::binary) << script;
    script.clear();
    script.shrink_to_fit();
    malloc_trim(0);
    Run r = Best({plmc, "scale", "scale.plm", "bench.mid"}, dir, n < 10000000 ? kRuns : 3);
    std::printf("  %dk: %.3f s (cpu %.3f s) %.1f MB", n / 1000, r.seconds, r.cpu,
                r.maxrss_kb / 1024.0);
    if (last.seconds > 0) {
      std::printf(" (x%.1f time, x%.1f cpu, x%.1f memory)", r.seconds / last.seconds,
                  r.cpu / last.cpu, static_cast<double>(r.maxrss_kb) / last.maxrss_kb);
    }
    last = r;
    std::fflush(stdout);
    fs::remove(dir / "scale.epl");
    fs::remove(dir / "scale.plm");
  }
  std::printf("\n");
}

// Writes the scripts and the song for a profiler.
void WriteScripts(const fs::path& dir, int statements) {
  fs::create_directories(dir);
  std::ofstream(dir / "bench.epl", std::ios::binary) << Script(statements);
  std::ofstream(dir / "timing.epl", std::ios::binary) << TimingScript(statements);
  plm::smfbuild::SmfFile::WriteFile((dir / "bench.mid").string(), Song());
  fs::copy_file(dir / "bench.mid", dir / "timing.mid", fs::copy_options::overwrite_existing);
  // A forked child starts with the benchmark's resident memory counted in
  // its peak: give back what the scripts took.
  malloc_trim(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--write") {
    WriteScripts(argv[2], argc > 3 ? std::atoi(argv[3]) : kStatements);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: compile_bench PLMC PLMDUMP\n"
                         "       compile_bench --write DIR [STATEMENTS]\n");
    return 2;
  }
  try {
    fs::path dir = fs::temp_directory_path() / ("plmc_compile_bench_" + std::to_string(getpid()));
    WriteScripts(dir, kStatements);
    std::printf("compile benchmark: best of %d runs; the floor reads the script and writes "
                "the output's bytes\n", kRuns);
    // Names relative to the folder the benchmark runs in.
    Measure(argv[1], argv[2], dir, "bench", fs::file_size(dir / "bench.epl"));
    Measure(argv[1], argv[2], dir, "timing", fs::file_size(dir / "timing.epl"));
    Scaling(argv[1], dir);
    fs::remove_all(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compile_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
