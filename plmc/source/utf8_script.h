// UTF-8 script files. A script file is Shift-JIS (CP932) unless it starts
// with the UTF-8 byte order mark or the compilation reads every file as
// UTF-8; such a file is converted to Shift-JIS a line at a time as it is
// read, so that everything after reading sees Shift-JIS bytes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/iconv_handle.h"

namespace plmc {

// The UTF-8 byte order mark.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Length of the well-formed UTF-8 character at the start of `text`, or 0
// when the bytes there are not one (a stray continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF, a character cut short).
std::size_t Utf8CharLength(std::string_view text);

// Length of the bytes at the start of `text` that stand for one bad
// character: the longest start of a well-formed character, at least one
// byte (a lead byte with the continuation bytes that still fit it).
std::size_t Utf8BadLength(std::string_view text);

// The code point of the well-formed character `ch`.
char32_t Utf8Decode(std::string_view ch);

// What bytes read as Shift-JIS look like as UTF-8: ASCII alone, UTF-8 that
// holds characters of more than one byte (a UTF-8 script read as Shift-JIS,
// most likely: Shift-JIS text is seldom well-formed UTF-8), or not UTF-8.
enum class Utf8Shape { Ascii, MultiByte, NotUtf8 };

// The shape of `text`; its ASCII bytes are skipped eight at a time.
Utf8Shape Utf8ShapeOf(std::string_view text);

// The shape of two pieces of text together.
inline Utf8Shape CombineUtf8Shapes(Utf8Shape a, Utf8Shape b) {
  return a > b ? a : b;
}

// Converts lines of UTF-8 to Shift-JIS (CP932) with iconv. A character that
// Shift-JIS cannot hold, and every run of bytes that is not UTF-8 (as
// Utf8BadLength counts it), becomes one "?", and the place is kept.
// iconv is asked once for each character of the Basic Multilingual Plane
// the file uses and the answer kept in a table, as a call of iconv a line
// would cost more than reading the line.
class Utf8ToSjis {
 public:
  // One "?" written in place of a bad character.
  struct Bad {
    std::size_t at;       // its offset in the converted line
    std::string message;  // the diagnostic, UTF-8
  };

  Utf8ToSjis();
  Utf8ToSjis(const Utf8ToSjis&) = delete;
  Utf8ToSjis& operator=(const Utf8ToSjis&) = delete;
  // False when iconv has no converter from UTF-8 to CP932.
  bool ok() const;

  // `line` converted; the result lives until the next call. A line of
  // ASCII alone is returned as it is, without a copy. The first `keep` bad
  // characters of the line are in bad() afterwards (all are replaced).
  std::string_view Convert(std::string_view line, std::size_t keep = SIZE_MAX);
  const std::vector<Bad>& bad() const { return bad_; }

 private:
  // What iconv makes of the character `ch` (UTF-8): kNone, or the
  // Shift-JIS bytes as a table entry.
  uint16_t Ask(std::string_view ch);
  // Writes the character `ch`, or "?" with a diagnostic.
  void Put(std::string_view ch, std::size_t keep);
  // Writes "?" for `bytes`, a character Shift-JIS lacks or bytes that are
  // not UTF-8, with its diagnostic when fewer than `keep` are kept.
  void PutBad(std::string_view bytes, bool unconvertible, std::size_t keep);

  console::IconvHandle cd_;  // UTF-8 to CP932
  // The Shift-JIS form of every character of the Basic Multilingual Plane
  // asked for so far: 0 not asked yet, kNone none, 0x100 + byte for one
  // byte, the two bytes (0x8140 and above) for two. Made at the first line
  // that is not ASCII.
  std::unique_ptr<uint16_t[]> table_;
  std::string out_;
  std::vector<Bad> bad_;
};

}  // namespace plmc
