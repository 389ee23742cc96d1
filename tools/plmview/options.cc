#include "tools/plmview/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <algorithm>

namespace plm::view {
namespace {

bool Integer(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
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
  if (*end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
  value = v;
  return true;
}

constexpr int64_t kMaxTick = int64_t{1} << 40;

// The options that take a value, the next argument.
constexpr std::string_view kValueOptions[] = {
    "--at",  "--every", "-o",    "--output", "--sheet", "--columns", "--thumb-scale",
    "--gif", "--fps",   "--scale", "--midi", "--font",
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
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), a) ==
        std::end(kValueOptions)) {
      error = "unknown option " + a;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = "option " + a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    int64_t n = 0;
    bool ok = true;
    if (a == "--at") {
      ok = Integer(v, -kMaxTick, kMaxTick, n);
      o.at.push_back(n);
    } else if (a == "--every") {
      ok = Integer(v, 1, kMaxTick, o.every);
    } else if (a == "-o" || a == "--output") {
      o.output = v;
    } else if (a == "--sheet") {
      o.sheet = v;
    } else if (a == "--columns") {
      ok = Integer(v, 1, 1000, n);
      o.columns = int(n);
    } else if (a == "--thumb-scale") {
      ok = Number(v, 0.01, 4, o.thumb_scale);
    } else if (a == "--gif") {
      o.gif = v;
    } else if (a == "--fps") {
      ok = Number(v, 0.1, 100, o.fps);
    } else if (a == "--scale") {
      ok = Number(v, 0.01, 8, o.scale);
    } else if (a == "--midi") {
      o.midi = v;
    } else if (a == "--font") {
      o.font = v;
    }
    if (!ok) {
      error = "bad value for " + a + ": '" + v + "'";
      return false;
    }
  }
  if (o.file.empty()) {
    error = "no PLM file given";
    return false;
  }
  return true;
}

}  // namespace plm::view
