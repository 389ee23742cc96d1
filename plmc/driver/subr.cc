/*
 * Replaces and reads the extension of a file name; both helpers find it through ExtensionDot, so
 * AddExt and GetExt agree on where an extension starts.
 */
#include "plmc/driver/subr.h"

namespace plm {

namespace {

// Position of the full stop that starts the extension, or npos.
std::size_t ExtensionDot(std::string_view fname) {
  const std::size_t slash = fname.rfind('/');
  const std::size_t dot = fname.rfind('.');
  if (dot == std::string_view::npos) return dot;
  // A full stop before the last slash lies in a folder name: "work.d/song" has its dot at 4 and
  // its slash at 6, so it has no extension.
  if (slash != std::string_view::npos && dot < slash) {
    return std::string_view::npos;
  }
  return dot;
}

}  // namespace

std::string AddExt(std::string_view fname, std::string_view ext) {
  std::string result(fname.substr(0, ExtensionDot(fname)));
  result += '.';
  result += ext;
  return result;
}

std::optional<std::string_view> GetExt(std::string_view fname) {
  const std::size_t dot = ExtensionDot(fname);
  if (dot == std::string_view::npos) return std::nullopt;
  return fname.substr(dot + 1);
}

}  // namespace plm
