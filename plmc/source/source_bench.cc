// Reads and tokenizes a generated script of one million statements and
// prints how long each step took; then reads the same script saved in UTF-8
// (with the byte order mark), converted to Shift-JIS as it is read.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/console.h"
#include "plmc/source/source.h"

namespace {

constexpr int kStatements = 1000000;

// Starts with one header line, then cycles four statement shapes by i % 4; for example, i = 5
// gives a LoadPicture line naming pict5.bmp.
std::string Script() {
  std::string s = "PelmorWRD(\"bench\", 0);\n";
  for (int i = 0; i < kStatements; ++i) {
    std::string n = std::to_string(i);
    switch (i % 4) {
      case 0: s += "BoxFill(0, 0, 639, 479, " + n + ");\n"; break;
      case 1: s += "LoadPicture(1, \"pict" + n + ".bmp\"); // x\n"; break;
      case 2: s += "&\n"; break;
      default: s += "$\x82\xa0\x82\xa2 lyrics line\n"; break;
    }
  }
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since)
      .count();
}

}  // namespace

int main() {
  // The process id in the name keeps benchmarks that run at the same time from writing the same
  // file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("plmc_source_bench_" + std::to_string(getpid()) + ".epl"))
                         .string();
  std::string script = Script();
  // The temporary stream is flushed and closed at the end of this statement, so the whole file is
  // on disk before it is read.
  std::ofstream(path, std::ios::binary) << script;

  auto start = std::chrono::steady_clock::now();
  SourceFiles files(path.c_str());
  double read = Seconds(start);
  start = std::chrono::steady_clock::now();
  long tokens = 0;
  while (files.GetToken() != nullptr) ++tokens;
  double scan = Seconds(start);

  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << "\xEF\xBB\xBF" + console::Convert(script, "CP932", "UTF-8");
  start = std::chrono::steady_clock::now();
  SourceFiles utf8(path.c_str());
  double readutf8 = Seconds(start);
  std::filesystem::remove(path);

  std::printf("source: %d statements, %.1f MB, %ld tokens\n", kStatements,
              script.size() / 1e6, tokens);
  std::printf("source: read %.3f s, tokenize %.3f s\n", read, scan);
  // The ratio is how many times longer the UTF-8 read took than the plain read.
  std::printf("source: read as UTF-8 %.3f s (x%.2f)%s\n", readutf8, readutf8 / read,
              utf8.Text() == files.Text() ? "" : ", TEXT DIFFERS");
  return 0;
}
