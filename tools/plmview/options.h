// The command line of plmview.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/measures.h"

namespace plm::view {

inline constexpr const char kUsage[] =
    "usage: plmview [OPTION]... FILE.plm\n"
    "Draws what a player shows for a PLM file.\n"
    "\n"
    "Moments (song ticks; with --midi counted from the show's first start record):\n"
    "  --at MOMENT        the display at MOMENT (repeatable): a TICK, or with --midi\n"
    "                     a place MEASURE:BEAT or MEASURE:BEAT:TICK (measure and\n"
    "                     beat from 1, as SetTime counts measures)\n"
    "  --every N          the display every N ticks from 0 to the end\n"
    "  -o, --output PATH  frames at the moments go to PATH: a folder (existing, or\n"
    "                     ending in /) or a name prefix; default FILE without .plm\n"
    "                     and a '-'; each frame is PREFIX + tick (6 digits) + .png\n"
    "Contact sheet:\n"
    "  --sheet FILE.png   one thumbnail per display change (or per moment, when\n"
    "                     --at or --every is given), labelled with its tick and,\n"
    "                     with --midi, measure:beat\n"
    "  --columns N        thumbnails a row (default 5)\n"
    "  --thumb-scale F    size of a thumbnail (default 0.25)\n"
    "Animation:\n"
    "  --gif FILE.gif     the whole show in real time (the song's tempo map with\n"
    "                     --midi, else 120 beats a minute)\n"
    "  --fps N            frames a second (default 10)\n"
    "  --scale F          size of frames and GIF pictures (default 1)\n"
    "Input:\n"
    "  --midi SONG.mid    the song the show plays with\n"
    "  --font FILE.hex    GNU Unifont glyphs (default: Debian's unifont package)\n"
    "  --help, --version\n"
    "\n"
    "Without --sheet, --gif or a moment, plmview writes the contact sheet\n"
    "FILE-sheet.png beside FILE. Pictures of load records are PNG files looked\n"
    "up relative to FILE's folder, then the working directory.\n";

// A moment of --at given as a place in the song's measures.
struct AtPlace {
  std::string text;                // as given: "5:2", "5:2:24"
  song::MeasurePosition position;  // measure and beat from 0
};

struct Options {
  std::string file;
  std::vector<int64_t> at;
  std::vector<AtPlace> places;  // ticks once the song is read
  int64_t every = 0;
  std::optional<std::string> output;
  std::optional<std::string> sheet;
  int columns = 5;
  double thumb_scale = 0.25;
  std::optional<std::string> gif;
  double fps = 10;
  double scale = 1;
  std::optional<std::string> midi;
  std::optional<std::string> font;
};

// Reads the arguments after the program name (--help, -h and --version
// are answered before). On a bad command line returns false with a
// one-line message in `error`. The options come from one table, in which
// every option takes a value. A place given to --at needs --midi.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error);

// The names of the options of that table, in kUsage's order.
std::span<const std::string_view> OptionNames();

}  // namespace plm::view
