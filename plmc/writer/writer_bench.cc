// Writer benchmark (run by `make bench`): collects and writes 1,000,000
// mixed records of about 20 bytes in one run, some emitted ahead of their
// tick as fades do, and compares the time with writing the same number of
// bytes to a file directly, in large pieces and in record-sized pieces.
// Prints records per second, bytes per second and the peak memory of the
// process (VmHWM, taken after the first run, before any plain write).
// The first run is also reported alone: it is what a compilation, a fresh
// process, pays, page faults of its first touch of memory included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plm/format/plm_format.h"
#include "plmc/writer/pwrdout.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Peak resident set size of the process in kB (VmHWM), 0 when unknown.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

long FileSize(const char* name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  return static_cast<long>(in.tellg());
}

// Statements 12 ticks apart, each writing one drawing record; every 50th
// statement starts a fade of 16 steps that emits its records at the ticks
// ahead and then sets the time back.
void CollectShow(plm::PBinaryOut& out) {
  out.CompilerName("writer_bench");
  out.TimeBase(48);
  out.End();
  unsigned long time = 0;
  int written = 0;
  for (int statement = 0; written < kRecords; ++statement) {
    time += 12;
    out.SetTime(time);
    const uint16_t c = static_cast<uint16_t>(statement % 600);
    switch (statement % 4) {
      case 0: out.DrawBoxFill(0, 255, {c, c, static_cast<uint16_t>(c + 40), 99}, 2); break;
      case 1: out.Move(1, plm::kDisplayScreen, 255, {0, 0, 639, 479}, {c, 8}); break;
      case 2: out.DrawString(0, 255, plm::kDrawGlyph, 1, 0, {c, 16}, "lyric text"); break;
      case 3: out.DrawLine(0, 255, {0, c, 639, c}, 7); break;
    }
    ++written;
    if (statement % 50 == 0) {
      for (int step = 1; step <= 16 && written < kRecords; ++step) {
        out.SetTime(time + step * 6);
        out.MergePalette(0, 1, plm::kFadePalette, 0, 8, 0, 0, 8, 0, 100 - step * 6, step * 6);
        ++written;
      }
      out.SetTime(time);
    }
  }
}

// Writes `bytes` bytes to `name` in pieces of `piece` bytes through stdio.
double PlainWrite(const char* name, long bytes, size_t piece) {
  std::vector<char> chunk(piece, 'x');
  Clock::time_point start = Clock::now();
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return 0;
  for (long left = bytes; left > 0; left -= static_cast<long>(chunk.size()))
    std::fwrite(chunk.data(), 1, std::min<long>(left, static_cast<long>(chunk.size())), f);
  std::fclose(f);
  return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : "writer_bench";
  std::string plm = base + ".plm";
  std::string plain = base + ".bin";

  double best = 1e9, collect = 0, first = 0;
  long peak = 0;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    plm::PBinaryOut out(plm.c_str());
    CollectShow(out);
    Clock::time_point collected = Clock::now();
    if (!out.Close()) {
      std::fprintf(stderr, "writer_bench: %s\n", out.error().c_str());
      return 1;
    }
    double total = Seconds(Clock::now() - start);
    if (total < best) {
      best = total;
      collect = Seconds(collected - start);
    }
    if (run == 0) {
      peak = PeakKilobytes();
      first = total;
    }
  }
  long bytes = FileSize(plm.c_str());
  size_t record = static_cast<size_t>((bytes + kRecords / 2) / kRecords);
  double bulk = 1e9, pieces = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    bulk = std::min(bulk, PlainWrite(plain.c_str(), bytes, 1 << 16));
    pieces = std::min(pieces, PlainWrite(plain.c_str(), bytes, record));
  }
  std::remove(plm.c_str());
  std::remove(plain.c_str());

  std::printf("writer: %d records, %ld bytes (%.1f bytes a record), best of %d runs\n", kRecords,
              bytes, static_cast<double>(bytes) / kRecords, kRuns);
  std::printf("  time              %8.1f ms (collecting %.1f, sorting and writing %.1f)\n",
              best * 1e3, collect * 1e3, (best - collect) * 1e3);
  std::printf("  first run         %8.1f ms (a fresh process: %.2f M records/s)\n", first * 1e3,
              kRecords / first / 1e6);
  std::printf("  records/s         %8.2f M\n", kRecords / best / 1e6);
  std::printf("  bytes written/s   %8.1f MB/s\n", bytes / best / 1e6);
  std::printf("  peak memory       %8.1f MB (VmHWM after the first run; target < 100)\n",
              peak / 1024.0);
  std::printf("plain write of the same bytes in 64 kB pieces: %7.1f ms, %7.1f MB/s, writer %.1fx\n",
              bulk * 1e3, bytes / bulk / 1e6, best / bulk);
  std::printf("plain write of the same bytes in %zu-byte pieces: %5.1f ms, %7.1f MB/s, writer %.1fx\n",
              record, pieces * 1e3, bytes / pieces / 1e6, best / pieces);
  std::printf("(target: writer within 3x of a plain write)\n");
  return 0;
}
