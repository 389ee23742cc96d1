/*
 * Converts console text with iconv. The locale's codeset picks UTF-8 or CP932 as the console side,
 * and each Console method chooses the direction. Convert walks the input through a fixed buffer
 * and turns each refused byte into '?'.
 */
#include "common/console.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "common/iconv_handle.h"

namespace console {

bool IsShiftJisName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  return upper == "SHIFT_JIS" || upper == "SJIS" || upper == "CP932" ||
         upper == "WINDOWS-31J";
}

Codeset DetectCodeset() {
  const char* name = nl_langinfo(CODESET);
  return name != nullptr && IsShiftJisName(name) ? Codeset::ShiftJis
                                                 : Codeset::Utf8;
}

std::string Convert(std::string_view text, const char* from, const char* to) {
  IconvHandle cd(from, to);
  if (!cd.ok()) return std::string(text);
  std::string out;
  out.reserve(text.size() * 3 / 2 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inleft = text.size();
  char buf[1024];
  // Each pass drains up to 1024 output bytes. E2BIG only means the buffer filled, so the loop
  // continues from where iconv stopped.
  while (inleft > 0) {
    char* o = buf;
    size_t oleft = sizeof buf;
    size_t r = cd.Convert(&in, &inleft, &o, &oleft);
    out.append(buf, o - buf);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL: the byte at `in` starts no convertible sequence.
      out.push_back('?');
      // Skipping one byte and resetting the converter lets conversion resume at the next byte, so
      // each byte that cannot start a sequence yields its own '?'.
      ++in;
      --inleft;
      cd.Reset();
    }
  }
  char* o = buf;
  size_t oleft = sizeof buf;
  // A call with null input flushes any final shift sequence the target encoding needs.
  cd.Convert(nullptr, nullptr, &o, &oleft);
  out.append(buf, o - buf);
  return out;
}

std::string Console::FromUtf8(std::string_view text) const {
  if (codeset_ == Codeset::Utf8) return std::string(text);
  return Convert(text, "UTF-8", "CP932");
}

std::string Console::FromSjis(std::string_view text) const {
  // Control bytes are masked before conversion, so they reach the console as '?' even on a
  // CP932-to-CP932 pass.
  return Convert(MaskControls(text), "CP932", codeset_ == Codeset::Utf8 ? "UTF-8" : "CP932");
}

std::string Console::ToUtf8(std::string_view text) const {
  if (codeset_ == Codeset::Utf8) return std::string(text);
  return Convert(text, "CP932", "UTF-8");
}

std::string SjisToUtf8(std::string_view text) {
  return Convert(MaskControls(text), "CP932", "UTF-8");
}

std::string MaskControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) c = '?';
  }
  return out;
}

}  // namespace console
