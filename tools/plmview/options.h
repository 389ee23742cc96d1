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
    "  --video FILE       the whole show in real time as a video with the song's\n"
    "                     sound (with --midi; silent without): FILE.mp4 or .mkv\n"
    "                     (H.264 and AAC) or FILE.webm (VP9 and Opus)\n"
    "  --fps N            frames a second (default 10 for a GIF, 30 for a video)\n"
    "  --scale F          size of frames, GIF and video pictures (default 1;\n"
    "                     nearest pixel)\n"
    "Sound (with --midi; for --wav and a video):\n"
    "  --wav FILE.wav     the song synthesised, alone: stereo 32-bit float\n"
    "  --soundfont FILE   a General MIDI soundfont (default: the first installed\n"
    "                     of Debian's fluid-soundfont-gm, timgm6mb-soundfont)\n"
    "  --sample-rate N    44100 or 48000 (default 48000)\n"
    "  --release SECONDS  sound past the song's end, 0 to 60 (default 2)\n"
    "Input:\n"
    "  --midi SONG.mid    the song the show plays with\n"
    "  --font FILE.hex    GNU Unifont glyphs (default: Debian's unifont package)\n"
    "Watching:\n"
    "  --watch            draw again whenever FILE, the song, a picture or the font\n"
    "                     changes (plmc --watch rewriting FILE, say), with one\n"
    "                     status line each time, until Ctrl-C\n"
    "  --help, --version\n"
    "\n"
    "Without --sheet, --gif, --video, --wav or a moment, plmview writes the\n"
    "contact sheet FILE-sheet.png beside FILE. Pictures of load records are PNG\n"
    "files looked up relative to FILE's folder, then the working directory.\n";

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
  std::optional<std::string> video;
  std::optional<double> fps;  // the output's own default when not given
  double scale = 1;
  std::optional<std::string> midi;
  std::optional<std::string> font;
  std::optional<std::string> wav;
  std::string soundfont;  // empty: the first of Debian's that is installed
  int sample_rate = 48000;
  double release = 2;
  bool watch = false;
};

// Reads the arguments after the program name (--help, -h and --version
// are answered before). On a bad command line returns false with a
// one-line message in `error`. The options come from one table, in which
// every option but --watch takes a value. A place given to --at needs --midi.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error);

// The names of the options of that table, in kUsage's order.
std::span<const std::string_view> OptionNames();

}  // namespace plm::view
