// Fuzz entry point: the conversion of UTF-8 script files to Shift-JIS, a
// line at a time and as the source reader stores a whole file. It checks
// what the conversion promises, not only that it runs:
//   - every character of a line becomes one character of the result, in
//     order: an ASCII byte itself, a well-formed character its Shift-JIS
//     form (one byte below 0x80 or a half-width kana 0xA1 to 0xDF, neither
//     a lead byte, or a lead byte and a trail byte), and a character
//     Shift-JIS lacks or a run of bytes that is not UTF-8 a "?" with its
//     diagnostic, at that "?", in order, with the message of its kind;
//   - so the line breaks are kept: the result has as many LF bytes;
//   - a line without diagnostics converted back to UTF-8 by iconv gives the
//     line, or, where CP932 maps several characters to one (U+00A5 and
//     U+005C both to 0x5C, U+2016 and U+2225 both to 0x8161, ...), text
//     that converts to the same Shift-JIS again;
//   - read as a UTF-8 script, the file keeps its lines (those that are not
//     "#" directives), and its diagnostics come in text order, each on the
//     "?" it stands for, inside its line, at most 21 of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/iconv_handle.h"
#include "common/shift_jis.h"
#include "plmc/source/source.h"
#include "plmc/source/utf8_script.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "utf8_fuzz: %s\n", what);
  std::abort();
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// The length of the Shift-JIS character at `at` of `sjis`, 0 when there is
// none.
std::size_t SjisLength(std::string_view sjis, std::size_t at) {
  const auto b = static_cast<unsigned char>(sjis[at]);
  if (b < 0x80 || IsKana(b)) return 1;
  if (sjis::IsLeadByte(b) && at + 1 < sjis.size() && sjis::IsTrailByte(sjis[at + 1]))
    return 2;
  return 0;
}

// Shift-JIS text back to UTF-8 with iconv; false when iconv refuses it.
bool BackToUtf8(std::string_view sjis, std::string& utf8) {
  static console::IconvHandle cd("CP932", "UTF-8");
  Check(cd.ok(), "no converter from CP932");
  utf8.assign(sjis.size() * 3 + 4, '\0');
  char* from = const_cast<char*>(sjis.data());
  std::size_t inleft = sjis.size();
  char* to = utf8.data();
  std::size_t outleft = utf8.size();
  std::size_t r = cd.Convert(&from, &inleft, &to, &outleft);
  cd.Reset();
  utf8.resize(utf8.size() - outleft);
  return r != static_cast<std::size_t>(-1) && inleft == 0;
}

// One line: the walk of input and result side by side.
void CheckLine(plmc::Utf8ToSjis& utf8, std::string_view line) {
  const std::string out(utf8.Convert(line));
  const std::vector<plmc::Utf8ToSjis::Bad> bad = utf8.bad();
  std::size_t in = 0, at = 0, next = 0;
  while (in < line.size()) {
    Check(at < out.size(), "the result ends before the line");
    std::string_view rest = line.substr(in);
    std::size_t len = plmc::Utf8CharLength(rest);
    const bool wellformed = len != 0;
    if (!wellformed) len = plmc::Utf8BadLength(rest);
    const bool replaced = next < bad.size() && bad[next].at == at;
    if (replaced) {
      Check(out[at] == '?', "a diagnostic not at a ?");
      Check(StartsWith(bad[next].message, wellformed ? "Shift-JISに変換できない文字があります (U+"
                                                     : "UTF-8として正しくないバイトがあります (0x"),
            "a diagnostic of the wrong kind");
      ++next;
      ++at;
    } else {
      Check(wellformed, "bytes that are not UTF-8 kept without a diagnostic");
      std::size_t n = SjisLength(out, at);
      Check(n != 0, "a byte that is no Shift-JIS character");
      // CP932 holds U+00A5 and U+203E as the ASCII bytes 0x5C and 0x7E.
      if (len == 1) Check(n == 1 && out[at] == line[in], "an ASCII byte changed");
      at += n;
    }
    in += len;
  }
  Check(at == out.size(), "the result runs on past the line");
  Check(next == bad.size(), "a diagnostic that stands for no character");
  if (bad.empty()) {
    std::string back;
    Check(BackToUtf8(out, back), "iconv cannot read the result back");
    if (back != line) {
      Check(std::string(utf8.Convert(back)) == out, "the result read back converts otherwise");
    }
  }
}

// The lines of a file as the source reader takes them, each with its LF.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::size_t len = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(0, len));
    text.remove_prefix(len);
  }
  return lines;
}

// Whether the converted line `sjis` is a "#" directive, which the reader
// does not store.
bool IsDirective(std::string_view sjis) {
  std::size_t nul = sjis.find('\0');
  if (nul != std::string_view::npos) sjis = sjis.substr(0, nul);
  std::size_t first = sjis.find_first_not_of(" \t\n\v\f\r");
  return first != std::string_view::npos && sjis[first] == '#';
}

void CheckFile(std::string_view text) {
  // A directive would read other files: the file is read only without.
  std::vector<std::string_view> lines = Lines(text);
  if (!lines.empty() && StartsWith(lines[0], plmc::kByteOrderMark)) {
    lines[0].remove_prefix(plmc::kByteOrderMark.size());
    if (lines[0].empty()) lines.erase(lines.begin());
  }
  // One converter for all inputs: iconv is opened once and the table of
  // characters asked for is kept, as it is over the lines of a file.
  static plmc::Utf8ToSjis utf8;
  std::size_t stored = 0;
  for (std::string_view line : lines) {
    CheckLine(utf8, line);
    if (IsDirective(utf8.Convert(line))) return;
    ++stored;
  }
  const SourceFiles::FileMap files = {{"a.epl", std::string(text)}};
  SourceFiles source("a.epl", files, ScriptEncoding::Utf8);
  Check(source.GetLines().size() == stored, "lines lost or added");
  const std::vector<Error> errors = source.ReadErrors();
  Check(errors.size() <= SourceFiles::kMaxReadErrors, "more diagnostics than are kept");
  const std::string_view stext = source.Text();
  int last = -1;
  for (const Error& e : errors) {
    Check(e.line != nullptr && e.fname != nullptr, "a diagnostic without its line");
    const int at = static_cast<int>(e.line - stext.data()) + e.point;
    Check(at > last, "diagnostics out of order");
    last = at;
    std::string_view rest = stext.substr(e.line - stext.data());
    Check(e.point >= 0 && static_cast<std::size_t>(e.point) < rest.find('\n'),
          "a column outside its line");
    Check(rest[e.point] == '?', "a diagnostic not at its ?");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckFile(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
