/*
 * Detects, names and converts the encodings of lyric text, and splits it into characters in the
 * script's encoding. GuessEncoding tries strict UTF-8, then Shift-JIS, and falls back to CP1252.
 * ConvertText always passes through CP932, so UTF-8 output holds only what Shift-JIS can, and each
 * character lost on the way is counted. The validators and CharLength share Utf8Length and the
 * sjis lead and trail byte tests, so text is split into characters the same way it was checked.
 */
#include "tools/plmlyrics/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "common/iconv_handle.h"
#include "common/shift_jis.h"

namespace plm::lyrics {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The length of the UTF-8 sequence at text[i], or 0 when it is none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  // The top bits of the lead byte give 1 to 4 bytes. C0 and C1, which could only start overlong
  // pairs, are refused, as are leads above F4, a sequence cut off by the end, and a following byte
  // outside 80 to BF. For example, C3 A9 gives 2.
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
                               : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || (n == 2 && b < 0xC2) || (n == 4 && b > 0xF4) || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Every lead byte needs a trail byte right after it, and the pair is stepped over as one. Of the
// bytes standing alone, 0x80, 0xA0 and 0xFD and above are refused.
bool IsShiftJis(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(b)) {
      if (i + 1 >= text.size() || !sjis::IsTrailByte(text[i + 1])) return false;
      ++i;
    } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
      return false;
    }
  }
  return true;
}

bool IsShiftJisName(const std::string& name) {
  const std::string n = Lower(name);
  return n == "cp932" || n == "shift_jis" || n == "shift-jis" || n == "sjis" ||
         n == "windows-31j" || n == "ms932";
}

// Converts with iconv, one character at a time where it fails: a character
// that does not convert becomes "?".
std::string Iconv(std::string_view text, const char* from, const char* to, int* replaced) {
  // When no converter opens for this pair, every input byte becomes "?" and is counted.
  console::IconvHandle cd(from, to);
  if (!cd.ok()) {
    *replaced += static_cast<int>(text.size());
    return std::string(text.size(), '?');
  }
  std::string out;
  char* in = const_cast<char*>(text.data());
  std::size_t inleft = text.size();
  char buf[1024];
  while (inleft > 0) {
    char* o = buf;
    std::size_t oleft = sizeof buf;
    const std::size_t r = cd.Convert(&in, &inleft, &o, &oleft);
    out.append(buf, o - buf);
    // E2BIG only means buf is full: what fit was appended, and the loop calls again with the rest.
    // Any other failure stops at a character that cannot be read or converted.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // The character at `in` does not convert: skip the whole of it.
      const std::string_view rest(in, inleft);
      std::size_t skip = 1;
      // The skip follows the source: a whole UTF-8 sequence (one byte when it is not valid), a
      // Shift-JIS lead byte with the byte after it, otherwise one byte.
      if (std::string_view(from) == "UTF-8") {
        skip = std::max<std::size_t>(1, Utf8Length(rest, 0));
      } else if (IsShiftJisName(from) && sjis::IsLeadByte(rest[0]) && rest.size() > 1) {
        skip = 2;
      }
      out.push_back('?');
      ++*replaced;
      in += skip;
      inleft -= skip;
      cd.Reset();
    }
  }
  char* o = buf;
  std::size_t oleft = sizeof buf;
  // A call with null input, as in iconv itself, writes whatever bytes the output still needs to
  // end in its initial state.
  cd.Convert(nullptr, nullptr, &o, &oleft);
  out.append(buf, o - buf);
  return out;
}

}  // namespace

std::optional<std::string> InputEncodingName(std::string_view name) {
  const std::string n = Lower(name);
  // A known alias gets its iconv spelling; any other name goes to iconv as given, case kept, and
  // is returned only if a converter from it to UTF-8 opens.
  std::string iconv_name(name);
  if (IsShiftJisName(n)) {
    iconv_name = "CP932";
  } else if (n == "utf-8" || n == "utf8") {
    iconv_name = "UTF-8";
  } else if (n == "cp1252" || n == "windows-1252") {
    iconv_name = "CP1252";
  } else if (n == "latin1" || n == "latin-1" || n == "iso-8859-1" || n == "iso8859-1") {
    iconv_name = "ISO-8859-1";
  }
  console::IconvHandle cd(iconv_name.c_str(), "UTF-8");
  if (!cd.ok()) return std::nullopt;
  return iconv_name;
}

std::string GuessEncoding(std::string_view text) {
  // Plain ASCII is also valid Shift-JIS, so UTF-8 must be tried first. CP1252 is returned without
  // any check.
  if (IsUtf8(text)) return "UTF-8";
  if (IsShiftJis(text)) return "CP932";
  return "CP1252";
}

std::string ConvertText(std::string_view text, const std::string& from, ScriptEncoding to,
                        int* replaced) {
  if (to == ScriptEncoding::kShiftJis) {
    // Valid Shift-JIS from a Shift-JIS source skips iconv and comes back byte for byte.
    if (IsShiftJisName(from) && IsShiftJis(text)) return std::string(text);
    return Iconv(text, from.c_str(), "CP932", replaced);
  }
  // UTF-8: what Shift-JIS cannot hold becomes "?" first, so that the script
  // compiles as the Shift-JIS one does.
  const std::string sjis = ConvertText(text, from, ScriptEncoding::kShiftJis, replaced);
  // The first pass already counted everything lost, so the second pass keeps its count apart.
  int ignored = 0;
  return Iconv(sjis, "CP932", "UTF-8", &ignored);
}

std::size_t CharLength(std::string_view text, std::size_t i, ScriptEncoding encoding) {
  if (encoding == ScriptEncoding::kShiftJis) {
    // A lead byte takes the next byte with it, valid trail or not, unless it is the last byte, so
    // the walk never runs past the end.
    return sjis::IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
  }
  // A byte that starts no valid UTF-8 sequence is taken alone.
  return std::max<std::size_t>(1, Utf8Length(text, i));
}

}  // namespace plm::lyrics
