// Golden tests of plmc: compiles one script of tests/golden and compares
// what came out with the expected files beside it.
//
//   golden_runner PLMC PLMDUMP DIR/NAME.epl
//
// The script is copied into a fresh folder as NAME.epl and compiled there
// with `plmc NAME`, so the output is NAME.plm and the song NAME.mid. Two
// results are compared:
//   DIR/NAME.plmdump  plmdump's listing of NAME.plm ("(no output file)"
//                     when plmc wrote none);
//   DIR/NAME.out      plmc's standard output, then a line
//                     "-- exit status N".
// With the environment variable GOLDEN_UPDATE set (to anything but "" or
// "0") the expected files are written instead of compared: the way to
// re-record them after a deliberate change (`make golden-update`).
//
// Lines at the top of a script may configure the run; they are comments to
// plmc:
//   // golden-args: /D               more arguments after NAME
//   // golden-midi: division=480 sig=4/4@0 sig=3/4@7680 end=11520
//       writes NAME.mid: a format 0 file with that division whose one track
//       holds the time signatures at the given absolute ticks (numerator /
//       denominator) and ends (End of Track) at tick `end`. Without this
//       line there is no MIDI file.
//   // golden-include: setup.epl notes.epl
//       copies these files of DIR/include into the folder, for the
//       script's "#include" lines (DIR/include holds no golden scripts).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace {

namespace fs = std::filesystem;
using plm::smfbuild::Bytes;

constexpr const char* kArgsKey = "// golden-args:";
constexpr const char* kMidiKey = "// golden-midi:";
constexpr const char* kIncludeKey = "// golden-include:";

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

uint64_t Number(const std::string& text) {
  std::size_t used = 0;
  uint64_t v = std::stoull(text, &used);
  if (used != text.size()) throw std::runtime_error("not a number: " + text);
  return v;
}

// The song of a "golden-midi" line.
Bytes BuildMidi(const std::string& description) {
  uint64_t division = 480;
  uint64_t at = 0;  // absolute tick of the last event
  plm::smfbuild::Track track;
  std::string end;
  for (const std::string& item : Words(description)) {
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) throw std::runtime_error("bad item: " + item);
    std::string key = item.substr(0, eq);
    std::string value = item.substr(eq + 1);
    if (key == "division") {
      division = Number(value);
    } else if (key == "sig") {
      std::size_t slash = value.find('/');
      std::size_t mark = value.find('@');
      if (slash == std::string::npos || mark == std::string::npos || mark < slash) {
        throw std::runtime_error("bad signature: " + value);
      }
      uint64_t tick = Number(value.substr(mark + 1));
      uint64_t denominator = Number(value.substr(slash + 1, mark - slash - 1));
      uint8_t power = 0;
      while ((uint64_t{1} << power) < denominator) ++power;
      track.TimeSignature(tick - at, static_cast<uint8_t>(Number(value.substr(0, slash))),
                          power);
      at = tick;
    } else if (key == "end") {
      end = value;
    } else {
      throw std::runtime_error("unknown item: " + item);
    }
  }
  if (end.empty()) throw std::runtime_error("golden-midi needs end=TICK");
  track.EndOfTrack(Number(end) - at);
  return plm::smfbuild::SmfFile(0, static_cast<uint16_t>(division)).Add(track).Build();
}

struct Setup {
  std::vector<std::string> args;
  std::string midi;  // the golden-midi line's items; empty for no MIDI file
  std::vector<std::string> includes;  // files of DIR/include to copy
};

Setup ReadSetup(const std::string& script) {
  Setup setup;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(kArgsKey)) {
      setup.args = Words(line.substr(std::string(kArgsKey).size()));
    } else if (line.starts_with(kMidiKey)) {
      setup.midi = line.substr(std::string(kMidiKey).size());
    } else if (line.starts_with(kIncludeKey)) {
      setup.includes = Words(line.substr(std::string(kIncludeKey).size()));
    }
  }
  return setup;
}

// Line `n` (from 1) of `text`, or "(end of text)".
std::string LineOf(const std::string& text, int n) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < n; ++i) {
    if (!std::getline(in, line)) return "(end of text)";
  }
  return line;
}

int FirstDifferentLine(const std::string& a, const std::string& b) {
  int line = 1;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return line;
    if (a[i] == '\n') ++line;
  }
  return line;
}

// Compares `actual` with the file `expected`, or records it. True when
// they agree (or it was recorded).
bool Check(const fs::path& expected, const std::string& actual, bool update) {
  if (update) {
    WriteFile(expected, actual);
    std::printf("recorded %s\n", expected.string().c_str());
    return true;
  }
  if (!fs::exists(expected)) {
    std::printf("%s is missing; record it with GOLDEN_UPDATE=1\n",
                expected.string().c_str());
    return false;
  }
  std::string want = ReadFile(expected);
  if (want == actual) return true;
  int line = FirstDifferentLine(want, actual);
  std::printf("%s differs from line %d:\n  expected: %s\n  actual:   %s\n"
              "-- actual text:\n%s\n-- end\n",
              expected.string().c_str(), line, LineOf(want, line).c_str(),
              LineOf(actual, line).c_str(), actual.c_str());
  return false;
}

// Shows what a program wrote to standard error in the test log, as it
// would appear had it run there (the harness has already shown a
// sanitizer report).
void ShowErrors(const plmtest::RunResult& r) {
  if (r.status != plmtest::kSanitizerExit) std::fputs(r.err.c_str(), stderr);
}

bool UpdateRequested() {
  const char* v = std::getenv("GOLDEN_UPDATE");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

int Run(const std::string& plmc, const std::string& plmdump, const fs::path& script) {
  std::string name = script.stem().string();
  std::string text = ReadFile(script);
  Setup setup = ReadSetup(text);

  plmtest::TempDir dir;
  dir.Write(name + ".epl", text);
  for (const std::string& file : setup.includes) {
    dir.Write(file, ReadFile(script.parent_path() / "include" / file));
  }
  if (!setup.midi.empty()) {
    Bytes song = BuildMidi(setup.midi);
    dir.Write(name + ".mid", std::string(song.begin(), song.end()));
  }
  std::vector<std::string> args{name};
  args.insert(args.end(), setup.args.begin(), setup.args.end());
  plmtest::RunResult compiled = plmtest::RunProgram(plmc, args, dir.path());
  ShowErrors(compiled);
  std::string out = compiled.out + "\n-- exit status " + std::to_string(compiled.status) + "\n";

  std::string listing = "(no output file)\n";
  if (dir.Exists(name + ".plm")) {
    plmtest::RunResult dumped = plmtest::RunProgram(plmdump, {name + ".plm"}, dir.path());
    ShowErrors(dumped);
    listing = dumped.out;
    if (dumped.status != 0) listing += "-- plmdump exit status " + std::to_string(dumped.status) + "\n";
  }

  fs::path base = script.parent_path() / name;
  bool update = UpdateRequested();
  bool ok = Check(base.string() + ".plmdump", listing, update);
  ok = Check(base.string() + ".out", out, update) && ok;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: golden_runner PLMC PLMDUMP SCRIPT.epl\n");
    return 2;
  }
  try {
    return Run(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "golden_runner: %s\n", e.what());
    return 2;
  }
}
