/*
 * Turns plmview's arguments into Options through one table whose rows pair an option name with a
 * setter that checks and stores the value. ParseOptions reads the arguments in one pass. An
 * argument not starting with '-', or '-' alone, is the file. A name found in the table takes the
 * next argument as its value unless its row is a flag. Values given twice keep the later one,
 * except --at, which collects them. Rules that join options are checked after the pass.
 */
#include "tools/plmview/options.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <type_traits>

#include "song/place.h"

namespace plm::view {
namespace {

// Accepts only text that is wholly a base-10 number within [low, high]. For example, "12x" stops
// strtoll at 'x' and "-1" falls below a low of 0. `value` is left alone on failure.
bool Integer(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
  // strtoll sets errno only on failure, so a value left over from earlier would make a good number
  // fail.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

bool Number(const std::string& text, double low, double high, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod reads "nan" and "inf", and isfinite turns both away.
  if (*end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
  value = v;
  return true;
}

// 2^40 bounds both --at and --every; the assert keeps it equal to the number the --at row's
// message spells out.
constexpr int64_t kMaxTick = int64_t{1} << 40;
static_assert(kMaxTick == 1099511627776, "the range --at's message names");

// How an option's value is stored; false for a value out of its range or
// no number at all.
using Setter = bool (*)(const std::string& value, Options& o);

template <auto kMember>
bool SetText(const std::string& value, Options& o) {
  o.*kMember = value;
  return true;
}

template <auto kMember>
bool SetFlag(const std::string&, Options& o) {
  o.*kMember = true;
  return true;
}

template <auto kMember, int64_t kLow, int64_t kHigh>
bool SetInteger(const std::string& value, Options& o) {
  int64_t n = 0;
  if (!Integer(value, kLow, kHigh, n)) return false;
  // The cast to the member's own type keeps the value only because each kHigh fits that type, such
  // as 1000 for the int --columns.
  o.*kMember = static_cast<std::remove_reference_t<decltype(o.*kMember)>>(n);
  return true;
}

// The range of a number option. Named objects rather than floating-point
// template arguments, which not every compiler of the fuzz build takes.
struct Range {
  double low;
  double high;
};
constexpr Range kThumbScale{0.01, 4.0};
constexpr Range kFps{0.1, 100.0};
constexpr Range kScale{0.01, 8.0};
constexpr Range kRelease{0.0, 60.0};

template <auto kMember, const Range& kRange>
bool SetNumber(const std::string& value, Options& o) {
  double n = 0;
  if (!Number(value, kRange.low, kRange.high, n)) return false;
  o.*kMember = n;
  return true;
}

bool SetSampleRate(const std::string& value, Options& o) {
  if (value != "44100" && value != "48000") return false;
  o.sample_rate = std::stoi(value);
  return true;
}

bool AddMoment(const std::string& value, Options& o) {
  // Text that ParsePlace accepts is kept with its own spelling for messages; any other text must
  // be a tick from 0 to 2^40.
  if (std::optional<song::MeasurePosition> place = song::ParsePlace(value)) {
    o.places.push_back({value, *place});
    return true;
  }
  int64_t tick = 0;
  if (!Integer(value, 0, kMaxTick, tick)) return false;
  o.at.push_back(tick);
  return true;
}

// Every option; each takes a value, the next argument, but a flag.
// `values`, when given, says what a bad value should have been.
struct OptionRow {
  std::string_view name;
  Setter set;
  std::string_view values = {};
  bool flag = false;  // takes no value
};

// OptionNames returns this order and the tests compare it with kUsage, so a new row needs a usage
// line in the same place.
constexpr OptionRow kOptions[] = {
    {"--at", AddMoment, "a moment is a song tick from 0 to 1099511627776"},
    {"--every", SetInteger<&Options::every, 1, kMaxTick>},
    {"-o", SetText<&Options::output>},
    {"--output", SetText<&Options::output>},
    {"--sheet", SetText<&Options::sheet>},
    {"--columns", SetInteger<&Options::columns, 1, 1000>},
    {"--thumb-scale", SetNumber<&Options::thumb_scale, kThumbScale>},
    {"--gif", SetText<&Options::gif>},
    {"--video", SetText<&Options::video>},
    {"--fps", SetNumber<&Options::fps, kFps>},
    {"--scale", SetNumber<&Options::scale, kScale>},
    {"--wav", SetText<&Options::wav>},
    {"--soundfont", SetText<&Options::soundfont>},
    {"--sample-rate", SetSampleRate, "44100 or 48000"},
    {"--release", SetNumber<&Options::release, kRelease>},
    {"--midi", SetText<&Options::midi>},
    {"--font", SetText<&Options::font>},
    {"--watch", SetFlag<&Options::watch>, {}, true},
};

// Only exact names match, so "--at=5" is unknown.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

std::span<const std::string_view> OptionNames() {
  static constexpr auto kNames = [] {
    std::array<std::string_view, std::size(kOptions)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kOptions[i].name;
    return names;
  }();
  return kNames;
}

// Whatever was set before a failure stays in `o`.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "-" alone, like any argument not starting with "-", is the file.
    if (a.size() < 2 || a[0] != '-') {
      if (!o.file.empty()) {
        error = "more than one file: '" + a + "'";
        return false;
      }
      o.file = a;
      continue;
    }
    const OptionRow* option = FindOption(a);
    if (option == nullptr) {
      error = "unknown option " + a;
      return false;
    }
    if (option->flag) {
      option->set("", o);
      continue;
    }
    if (i + 1 >= args.size()) {
      error = "option " + a + " needs a value";
      return false;
    }
    // Advancing i consumes the value, so it is never read as the file, even when it starts with
    // '-', as "-5" does.
    const std::string& v = args[++i];
    if (!option->set(v, o)) {
      error = "bad value for " + a + ": '" + v + "'";
      // A value with a colon was meant as a place.
      if (option->set == AddMoment && v.find(':') != std::string::npos)
        error += " (a place is MEASURE:BEAT or MEASURE:BEAT:TICK, measure and beat from 1)";
      else if (!option->values.empty())
        error += " (" + std::string(option->values) + ")";
      return false;
    }
  }
  // These checks run after the loop, so --midi may come after the place or the --wav that needs
  // it.
  if (o.file.empty()) {
    error = "no PLM file given";
    return false;
  }
  if (o.wav && !o.midi) {
    error = "--wav needs the song: --midi SONG.mid";
    return false;
  }
  if (!o.places.empty() && !o.midi) {
    error = "--at " + o.places.front().text + " is a place in the song's measures: it needs --midi SONG.mid";
    return false;
  }
  return true;
}

}  // namespace plm::view
