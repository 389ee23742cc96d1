// The command line of plmplay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plm::play {

// The ranges and defaults stated here are those of the parser's table and of Options below. A
// change to one belongs in the others too.
inline constexpr const char kUsage[] =
    "usage: plmplay [OPTION]... FILE.plm\n"
    "Plays a PLM show in a window in step with its song, synthesised live.\n"
    "\n"
    "  --midi SONG.mid    the song the show plays with; without it the show plays\n"
    "                     silent at 120 beats a minute\n"
    "  --start M          start at measure M (from 1; default 1)\n"
    "  --scale N          the window N times the show's size (default: the largest\n"
    "                     that fits the screen)\n"
    "  --font FILE.hex    GNU Unifont glyphs (default: Debian's unifont package)\n"
    "Sound:\n"
    "  --soundfont FILE   a General MIDI soundfont (default: the first installed\n"
    "                     of Debian's fluid-soundfont-gm, timgm6mb-soundfont)\n"
    "  --sample-rate N    44100 or 48000 (default 48000)\n"
    "  --buffer N         samples an audio buffer, 64 to 8192 (default 1024)\n"
    "  --require-audio    exit when there is no sound device, instead of playing\n"
    "                     silent\n"
    "Keys: space pauses and resumes, left and right go a measure back and\n"
    "forward, Home to the start, f toggles full screen, q or Escape quits.\n"
    "\n"
    "For tests (run with SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=disk or\n"
    "dummy when there is no display or sound card):\n"
    "  --frames-log FILE  a line per frame shown: the sample heard, the tick drawn\n"
    "                     and the wall time in microseconds from the start\n"
    "  --until TICK       quit when the song reaches TICK\n"
    "  --screenshot TICK:FILE.png\n"
    "                     the display at TICK, as plmview --at TICK draws it\n"
    "                     (repeatable)\n"
    "  --keys MS:KEY,...  press keys MS milliseconds after playing starts: space,\n"
    "                     left, right, home, f, q, escape\n"
    "  --stats            times on standard error at the end: the first sound,\n"
    "                     drawing and the frames against the sound\n"
    "  --help, --version\n"
    "\n"
    "The show ends with the song (or its last record without --midi). Pictures\n"
    "of load records are PNG files looked up relative to FILE's folder, then the\n"
    "working directory.\n";

// From --screenshot: a tick from 0 to 2^40, and the text after the first colon, which is never
// empty.
struct Screenshot {
  int64_t tick = 0;
  std::string file;
};

// From --keys: milliseconds from 0 to 86400000, and one of the seven names the parser accepts.
struct KeyPress {
  int64_t ms = 0;
  std::string key;
};

// Each field holds its default until an option sets it. A value option given twice keeps its last
// value, except screenshots and keys, which collect every one.
struct Options {
  std::string file;
  // Set only by --midi; an empty value still counts as given.
  std::optional<std::string> midi;
  // A measure, from 1 to 1000000.
  int64_t start = 1;
  int scale = 0;  // 0: the largest that fits
  std::optional<std::string> font;
  // Empty when --soundfont is not given.
  std::string soundfont;
  // Only 44100 or 48000.
  int sample_rate = 48000;
  // Samples per audio buffer, from 64 to 8192.
  int buffer = 1024;
  bool require_audio = false;
  std::optional<std::string> frames_log;
  // A song tick, from 0 to 2^40.
  std::optional<int64_t> until;
  std::vector<Screenshot> screenshots;
  // In command-line order; neither list is sorted by time.
  std::vector<KeyPress> keys;
  bool stats = false;
};

// Reads the arguments after the program name (--help, -h and --version
// are answered before). On a bad command line returns false with a
// one-line message in `error`.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error);

}  // namespace plm::play
