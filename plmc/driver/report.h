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

// A source line as a report echoes it (Shift-JIS, not yet converted) and
// the caret's column under it.
struct Echo {
  std::string text;
  std::size_t caret = 0;
};

// Lines of at most kEchoWhole bytes are echoed whole. A longer line is
// echoed as at most kEchoWindow bytes around the caret, starting and ending
// on whole characters, with "..." at each end that was cut: many
// diagnostics on one very long line then print in proportion to their
// number, not to their number times the line's length.
inline constexpr std::size_t kEchoWhole = 512;
inline constexpr std::size_t kEchoWindow = 256;

// The echo of the line starting at `line` (ended by LF, CR or NUL) for a
// caret at byte `point` of it. On a long line `point` must lie inside the
// line or at its end, as every diagnostic's does.
Echo EchoLine(const char* line, std::size_t point);

// The lines of the report of `err`, UTF-8, each without its line break.
// `fname` is the name of the error's file, already UTF-8; it is used only
// when the error names a file. Without a source line, only the first line.
// `cs` is the codeset of the console the lines are printed on.
std::vector<std::string> FormatReport(const Error& err, std::string_view fname,
                                      console::Codeset cs = console::Codeset::Utf8);

// The line the entry point prints for an Error that ends a run before its
// compilation runs (the script files cannot be read, the output cannot be
// made): the message alone, or, when the error names the "#include" line
// that led to it, "Error: FILE (LINE): " and the message, cut as a
// report's first line. UTF-8.
std::string EndingErrorLine(const Error& err, console::Codeset cs = console::Codeset::Utf8);

}  // namespace plmc
