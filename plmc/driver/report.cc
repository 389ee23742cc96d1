#include "plmc/driver/report.h"

#include <cstring>

#include "common/console.h"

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
    std::size_t len = std::strcspn(err.line, "\n\r");
    lines.push_back("->" + console::SjisToUtf8({err.line, len}));
    std::string caret(2 + static_cast<std::size_t>(err.point > 0 ? err.point : 0), ' ');
    caret.push_back('^');
    lines.push_back(std::move(caret));
  }
  return lines;
}

}  // namespace plmc
