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
#include "plmc/source/source.h"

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

// How a compilation prints its diagnostics: as the console report above,
// or as one line each that editors and tools read (--diagnostics=gnu):
//
//   show.epl:12:10: error: パラメータが多すぎます。
//
// Either way the other lines of a run (the count of errors, the closing
// line) are printed as they are.
enum class ReportForm { Human, Gnu };

// The kind of a diagnostic in the line form: "error", "fatal error" or
// "warning".
const char* GnuKindWord(Error::ErrType type);

// The line form of `err`, UTF-8: "FILE:LINE:COLUMN: KIND: MESSAGE", where
// FILE is `path`, the name the error's file was opened by, UTF-8, LINE the
// error's line number and COLUMN the characters of its line before the
// byte it points at, plus one: a double-byte Shift-JIS character counts
// once, so the column is the one an editor shows, also on the UTF-8 line a
// script read as UTF-8 had before it was converted. Without a line,
// "plmc: KIND: MESSAGE". Cut to kMaxFirstLine bytes as printed on a console
// of codeset `cs`, never inside a character.
std::string FormatGnuReport(const Error& err, std::string_view path,
                            console::Codeset cs = console::Codeset::Utf8);

// The line form of EndingErrorLine, for an Error whose file and line are
// gone: "FILE:LINE:1: KIND: MESSAGE" naming the "#include" line that led
// to it (FILE the name its file was opened by, Error::sitepath), else
// "plmc: KIND: MESSAGE". Cut as FormatGnuReport's line.
std::string GnuEndingErrorLine(const Error& err, console::Codeset cs = console::Codeset::Utf8);

// The name, UTF-8, that the file an Error names (`fname`, borrowed from
// `files`) was opened by: as written, or where it was found beside the
// file that includes it, so that an editor can open it. A name `files`
// does not hold is taken as script text.
std::string OpenedFileName(const SourceFiles& files, const char* fname);

}  // namespace plmc
