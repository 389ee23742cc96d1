// plmdump [--midi SONG.mid] FILE: lists a PLM event file as text (format
// in listing.h), with the song's measures beside the ticks when given.
// Damaged input gives one line on stderr and exit status 1. --help, -h and
// --version are answered as in every program of the tool chain.
#include <cstddef>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/program_text.h"
#include "common/version.h"
#include "tools/plmdump/listing.h"
#include "plm/format/reader.h"
#include "song/song.h"
#include "song/song_file.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "plmdump (PLM show tool chain) " PLM_VERSION "\n",
    .usage =
        "usage: plmdump [--midi SONG.mid] FILE\n"
        "  --midi SONG.mid  the song the show plays with: each data record's place\n"
        "                   in it (measure:beat:tick, as SetTime counts measures)\n"
        "                   follows its tick\n",
};

// The measure map of the song named by --midi; nothing, with the message
// printed, when it cannot be read.
std::optional<plm::song::MeasureMap> ReadMeasures(const std::string& name) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (plm::song::ReadSongFile(name, bytes, error)) {
    if (std::optional<plm::song::Song> song = plm::song::Song::Read(bytes))
      return song->measure_map();
    error = "not a MIDI file";
  }
  std::cerr << "plmdump: " << name << ": " << error << '\n';
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, kText)) return *status;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> midi;
  // --midi SONG stands before or after the file, as options do in plmview.
  for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {
    if (args.size() == 3 && args[i] == "--midi") {
      midi = args[i + 1];
      args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
      break;
    }
  }
  if (args.size() != 1) {
    std::cerr << kText.usage;
    return 1;
  }
  const std::string& name = args[0];
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok = false;
  try {
    std::optional<plm::song::MeasureMap> measures;
    if (midi && !(measures = ReadMeasures(*midi))) return 1;
    ok = plm::file::ReadFileBytes(name.c_str(), bytes, error) &&
         plm::dump::ListPlm(bytes, std::cout, error, measures ? &*measures : nullptr);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read the file";
  }
  std::cout.flush();
  if (ok && !std::cout) {
    ok = false;
    error = "cannot write the listing";
  }
  if (!ok) {
    std::cerr << "plmdump: " << name << ": " << error << '\n';
    return 1;
  }
  return 0;
}
