// The console report of one diagnostic:
//
//   Error: a.epl (12): パラメータが多すぎます。
//   ->Mask(1,2);
//          ^
//
// The first line is the kind's prefix, the file name, the line number and
// the message; it is cut to kMaxFirstLine bytes as the console prints it
// (UTF-8 or Shift-JIS). The second echoes the
// source line; the third puts a caret under the byte the diagnostic points
// at, counting the script's own bytes (Shift-JIS), so that "->" and the two
// blanks in front of the caret stand at the same width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "plmc/diag/error.h"

namespace plmc {

inline constexpr std::size_t kMaxFirstLine = 1023;

// "Error: ", "Fatal error: " or "Warnning: ".
const char* ReportPrefix(Error::ErrType type);

// `text` (UTF-8) cut to at most `limit` bytes, never inside a character.
std::string CutUtf8(std::string_view text, std::size_t limit);

// `text` (UTF-8) cut, never inside a character, so that printed on a
// console of codeset `cs` it takes at most `limit` bytes.
std::string CutForConsole(std::string_view text, std::size_t limit, console::Codeset cs);

// The lines of the report of `err`, UTF-8, each without its line break.
// `fname` is the name of the error's file, already UTF-8; it is used only
// when the error names a file. Without a source line, only the first line.
// `cs` is the codeset of the console the lines are printed on.
std::vector<std::string> FormatReport(const Error& err, std::string_view fname,
                                      console::Codeset cs = console::Codeset::Utf8);

}  // namespace plmc
