/*
 * Reads plmplay's command line into Options through a table of rows. Each row names an option, the
 * setter that checks and stores its value, and the hint added to a bad value's message.
 * ParseOptions takes an argument that does not start with '-' (or is just "-") as the file, and
 * looks the rest up by exact name. Flags are set through SetFlag; for the others, the following
 * argument goes to the row's setter. The setters are templates over pointers to members, and every
 * number passes through Integer's bounds.
 */
#include "tools/plmplay/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <type_traits>

namespace plm::play {
namespace {

// 2^40, the bound on song ticks for --until and --screenshot.
constexpr int64_t kMaxTick = int64_t{1} << 40;

// Parses base 10 with strtoll. It fails on empty text, trailing characters, a value outside long
// long (errno) or one outside [low, high], and leaves `value` unchanged on failure. strtoll itself
// allows leading spaces and a sign, so "+5" passes.
bool Integer(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

using Setter = bool (*)(const std::string& value, Options& o);

// kMember points to a string or optional string member; any text, even empty, is stored.
template <auto kMember>
bool SetText(const std::string& value, Options& o) {
  o.*kMember = value;
  return true;
}

// For optional members: *(o.*kMember) names the contained type, so n is converted to it and the
// assignment engages the optional.
template <auto kMember, int64_t kLow, int64_t kHigh>
bool SetInteger(const std::string& value, Options& o) {
  int64_t n = 0;
  if (!Integer(value, kLow, kHigh, n)) return false;
  o.*kMember = static_cast<std::remove_cvref_t<decltype(*(o.*kMember))>>(n);
  return true;
}

// For plain members, n is converted to the member's own type. The bounds keep the value within an
// int for the int fields.
template <auto kMember, int64_t kLow, int64_t kHigh>
bool SetPlain(const std::string& value, Options& o) {
  int64_t n = 0;
  if (!Integer(value, kLow, kHigh, n)) return false;
  o.*kMember = static_cast<std::remove_reference_t<decltype(o.*kMember)>>(n);
  return true;
}

// Takes exact strings only, so "048000" is refused.
bool SetSampleRate(const std::string& value, Options& o) {
  if (value != "44100" && value != "48000") return false;
  o.sample_rate = std::stoi(value);
  return true;
}

bool AddScreenshot(const std::string& value, Options& o) {
  const size_t colon = value.find(':');
  Screenshot s;
  // Splits at the first colon, so "0:b:c.png" is tick 0 and file "b:c.png". A missing colon, an
  // empty file name or a bad tick refuses the value; each accepted use appends one screenshot.
  if (colon == std::string::npos || colon + 1 == value.size() ||
      !Integer(value.substr(0, colon), 0, kMaxTick, s.tick))
    return false;
  s.file = value.substr(colon + 1);
  o.screenshots.push_back(s);
  return true;
}

bool AddKeys(const std::string& value, Options& o) {
  size_t at = 0;
  // The `<=` lets a trailing comma yield an empty press, which has no colon and refuses the value,
  // as "100:space," shows. Presses already added stay in o.keys when a later one fails.
  while (at <= value.size()) {
    size_t comma = value.find(',', at);
    if (comma == std::string::npos) comma = value.size();
    const std::string press = value.substr(at, comma - at);
    const size_t colon = press.find(':');
    KeyPress k;
    if (colon == std::string::npos || !Integer(press.substr(0, colon), 0, 86400000, k.ms))
      return false;
    k.key = press.substr(colon + 1);
    // Names must match exactly, in lower case.
    static constexpr std::string_view kKeys[] = {"space", "left", "right", "home",
                                                 "f",     "q",    "escape"};
    bool known = false;
    for (std::string_view name : kKeys) known = known || name == k.key;
    if (!known) return false;
    o.keys.push_back(k);
    at = comma + 1;
  }
  return true;
}

struct OptionRow {
  std::string_view name;
  Setter set;  // null: an option without a value
  // Empty for options that take any text, whose message then gets no parenthesis.
  std::string_view values = {};
};

// Returns true whatever the name; a flag row with no case here would set nothing.
bool SetFlag(std::string_view name, Options& o) {
  if (name == "--require-audio") o.require_audio = true;
  if (name == "--stats") o.stats = true;
  return true;
}

constexpr OptionRow kOptions[] = {
    {"--midi", SetText<&Options::midi>},
    {"--start", SetPlain<&Options::start, 1, 1000000>, "a measure from 1"},
    {"--scale", SetPlain<&Options::scale, 1, 16>, "1 to 16"},
    {"--font", SetText<&Options::font>},
    {"--soundfont", SetText<&Options::soundfont>},
    {"--sample-rate", SetSampleRate, "44100 or 48000"},
    {"--buffer", SetPlain<&Options::buffer, 64, 8192>, "64 to 8192 samples"},
    {"--require-audio", nullptr},
    {"--frames-log", SetText<&Options::frames_log>},
    {"--until", SetInteger<&Options::until, 0, kMaxTick>, "a song tick"},
    {"--screenshot", AddScreenshot, "TICK:FILE.png"},
    {"--keys", AddKeys, "MS:KEY,... with keys space, left, right, home, f, q, escape"},
    {"--stats", nullptr},
};

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      if (!o.file.empty()) {
        error = "more than one file: '" + a + "'";
        return false;
      }
      o.file = a;
      continue;
    }
    const OptionRow* option = nullptr;
    // Names in the table are distinct, so at most one row matches.
    for (const OptionRow& row : kOptions)
      if (row.name == a) option = &row;
    if (option == nullptr) {
      error = "unknown option " + a;
      return false;
    }
    if (!option->set) {
      SetFlag(a, o);
      continue;
    }
    if (i + 1 >= args.size()) {
      error = "option " + a + " needs a value";
      return false;
    }
    // The next argument is taken as the value even when it starts with '-', so "--until -1"
    // reaches the range check.
    const std::string& v = args[++i];
    if (!option->set(v, o)) {
      error = "bad value for " + a + ": '" + v + "'";
      if (!option->values.empty()) error += " (" + std::string(option->values) + ")";
      return false;
    }
  }
  // Checked after every argument, so a bad option is reported before a missing file.
  if (o.file.empty()) {
    error = "no PLM file given";
    return false;
  }
  return true;
}

}  // namespace plm::play
