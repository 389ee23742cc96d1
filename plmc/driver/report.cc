#include "plmc/driver/report.h"

#include <cstring>

#include "common/console.h"
#include "common/shift_jis.h"

namespace plmc {

const char* ReportPrefix(Error::ErrType type) {
  switch (type) {
    case Error::fatal:
      return "Fatal error: ";
    case Error::warnning:
      return "Warnning: ";
    case Error::error:
      break;
  }
  return "Error: ";
}

std::string CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t cut = limit;
  // Back up over at most three continuation bytes to a character start.
  for (int i = 0; i < 3 && cut > 0 &&
                  (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
       ++i) {
    --cut;
  }
  return std::string(text.substr(0, cut));
}

std::string CutForConsole(std::string_view text, std::size_t limit, console::Codeset cs) {
  if (cs == console::Codeset::Utf8) return CutUtf8(text, limit);
  // Shift-JIS takes one or two bytes for a character that takes one to four
  // in UTF-8: each character is measured as the console will print it.
  const console::Console con(cs);
  std::size_t printed = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
      ++next;
    }
    std::size_t width = con.FromUtf8(text.substr(pos, next - pos)).size();
    if (printed + width > limit) break;
    printed += width;
    pos = next;
  }
  return std::string(text.substr(0, pos));
}

namespace {

bool EndsLine(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// The start of the character at or after byte `want` of a line, for a
// window that must not begin inside a character; `point`, the caret, starts
// a character and bounds the result. Found from nearby bytes only, so that
// the cost does not grow with the line: a byte that cannot open a
// double-byte character ends the character it belongs to (alone, or as its
// second byte), so the next byte starts one, and from there each lead byte
// takes the byte after it.
std::size_t CharacterStartFrom(const char* line, std::size_t want, std::size_t point) {
  constexpr std::size_t kLookBack = 1024;
  const std::size_t stop = want > kLookBack ? want - kLookBack : 0;
  std::size_t from = want;
  while (from > stop && sjis::IsLeadByte(line[from - 1])) --from;
  if (from == 0 || !sjis::IsLeadByte(line[from - 1])) {
    std::size_t start = from;
    while (start < want) start += sjis::IsLeadByte(line[start]) ? 2 : 1;
    return start < point ? start : point;
  }
  // Lead bytes as far as was looked: the first byte after `want` that
  // cannot open a character ends one; with none up to the caret, the
  // characters run in pairs of bytes up to it.
  for (std::size_t at = want; at < point; ++at) {
    if (!sjis::IsLeadByte(line[at])) return at + 1;
  }
  return want + (point - want) % 2;
}

}  // namespace

Echo EchoLine(const char* line, std::size_t point) {
  // A short line is echoed whole, up to its line break; only its first
  // kEchoWhole + 1 bytes are looked at, so the cost never grows with the line.
  std::size_t len = 0;
  while (len <= kEchoWhole && !EndsLine(line[len])) ++len;
  // A caret beyond a CR early in a long line (one made of CR-ended lines)
  // takes the long way, or every report would print `point` blanks.
  if (len <= kEchoWhole && point <= len + 1) return {std::string(line, len), point};

  // A long one: kEchoWindow bytes from half a window before the caret, so
  // that the bytes on both sides of it show. The bytes before `point`
  // belong to the line (a diagnostic points into its line or at its end).
  std::size_t want = point > kEchoWindow / 2 ? point - kEchoWindow / 2 : 0;
  std::size_t start = CharacterStartFrom(line, want, point);
  std::size_t end = start;
  while (end < start + kEchoWindow) {
    // A CR before the caret is shown (as "?"), since the caret is beyond it.
    if (line[end] == '\n' || line[end] == '\0' || (end >= point && line[end] == '\r')) break;
    std::size_t next = end + (sjis::IsLeadByte(line[end]) && !EndsLine(line[end + 1]) ? 2 : 1);
    if (next > start + kEchoWindow) break;
    end = next;
  }
  Echo echo;
  if (start > 0) echo.text = "...";
  echo.caret = echo.text.size() + (point - start);
  echo.text.append(line + start, end - start);
  if (!EndsLine(line[end])) echo.text += "...";
  return echo;
}

std::vector<std::string> FormatReport(const Error& err, std::string_view fname,
                                      console::Codeset cs) {
  std::string first = ReportPrefix(err.type);
  if (err.fname != nullptr) {
    first.append(fname);
    first.append(" (");
    first.append(std::to_string(err.lineno));
    first.append("): ");
  }
  first.append(err.msg);
  std::vector<std::string> lines;
  lines.push_back(CutForConsole(first, kMaxFirstLine, cs));
  if (err.line != nullptr) {
    Echo echo = EchoLine(err.line, static_cast<std::size_t>(err.point > 0 ? err.point : 0));
    lines.push_back("->" + console::SjisToUtf8(echo.text));
    std::string caret(2 + echo.caret, ' ');
    caret.push_back('^');
    lines.push_back(std::move(caret));
  }
  return lines;
}

std::string EndingErrorLine(const Error& err, console::Codeset cs) {
  if (err.sitefname.empty()) return err.msg;
  std::string first = ReportPrefix(err.type);
  first.append(err.sitefname);
  first.append(" (");
  first.append(std::to_string(err.sitelineno));
  first.append("): ");
  first.append(err.msg);
  return CutForConsole(first, kMaxFirstLine, cs);
}

const char* GnuKindWord(Error::ErrType type) {
  switch (type) {
    case Error::fatal:
      return "fatal error";
    case Error::warnning:
      return "warning";
    case Error::error:
      break;
  }
  return "error";
}

namespace {

// "FILE:LINE:COLUMN: KIND: MESSAGE", or "plmc: KIND: MESSAGE" without a
// file, cut as printed.
std::string GnuLine(const Error& err, std::string_view path, int lineno, std::size_t column,
                    console::Codeset cs) {
  std::string text;
  if (lineno > 0) {
    text.append(path);
    text += ':';
    text += std::to_string(lineno);
    text += ':';
    text += std::to_string(column);
  } else {
    text = "plmc";
  }
  text += ": ";
  text += GnuKindWord(err.type);
  text += ": ";
  text += err.msg;
  return CutForConsole(text, kMaxFirstLine, cs);
}

}  // namespace

std::string FormatGnuReport(const Error& err, std::string_view path, console::Codeset cs) {
  if (err.fname == nullptr || err.line == nullptr) return GnuLine(err, path, 0, 0, cs);
  // The bytes before the point belong to its line, but for the line break
  // when the point lies just past it (at the end of the text): then the
  // column is the one at the end of the line.
  const std::size_t point = err.point > 0 ? static_cast<std::size_t>(err.point) : 0;
  std::string_view before(err.line, point);
  if (const void* lf = std::memchr(before.data(), '\n', before.size())) {
    before = before.substr(0, static_cast<std::size_t>(static_cast<const char*>(lf) - err.line));
  }
  const std::size_t column = sjis::CharCount(before) + 1;
  return GnuLine(err, path, err.lineno > 0 ? err.lineno : 1, column, cs);
}

std::string GnuEndingErrorLine(const Error& err, console::Codeset cs) {
  if (err.sitepath.empty()) return GnuLine(err, "", 0, 0, cs);
  return GnuLine(err, err.sitepath, err.sitelineno > 0 ? err.sitelineno : 1, 1, cs);
}

std::string OpenedFileName(const SourceFiles& files, const char* fname) {
  for (int i = 0; i < files.GetSources(); ++i) {
    if (files.GetSourceFilename(i) == fname) {
      // The main script is named on the command line, includes in the script.
      return SourceFiles::NameForMessage(files.GetSourcePath(i), i != 0);
    }
  }
  return SourceFiles::NameForMessage(fname, true);
}

}  // namespace plmc
