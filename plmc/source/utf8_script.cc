#include "plmc/source/utf8_script.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plmc {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

unsigned char Byte(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// True when no byte of `text` has its high bit set, checked eight bytes at
// a time.
bool IsAscii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  uint64_t any = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    any |= word;
  }
  for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ULL) == 0;
}

// The well-formed start of a character: how many bytes of `text` belong to
// a character the lead byte opens, whether or not it is complete, and the
// length the character must have (0 for a byte that opens none).
struct CharStart {
  std::size_t have;
  std::size_t need;
};

CharStart ScanChar(std::string_view text) {
  unsigned char b0 = Byte(text, 0);
  if (b0 < 0x80) return {1, 1};
  // The range of the second byte, which rules out overlong forms,
  // surrogates and values past U+10FFFF; later bytes are 0x80 to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t need = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  }
  if (need == 0) return {0, 0};
  std::size_t have = 1;
  while (have < need && have < text.size()) {
    unsigned char b = Byte(text, have);
    if (b < lo || b > hi) break;
    lo = 0x80;
    hi = 0xBF;
    ++have;
  }
  return {have, need};
}

std::string Hex(const char* format, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

std::string Unconvertible(std::string_view ch) {
  return "Shift-JISに変換できない文字があります (" +
         Hex("U+%04X", static_cast<unsigned>(Utf8Decode(ch))) + ")";
}

std::string NotUtf8(std::string_view bytes) {
  std::string list;
  for (char c : bytes) {
    list += list.empty() ? "" : " ";
    list += Hex("0x%02X", static_cast<unsigned char>(c));
  }
  return "UTF-8として正しくないバイトがあります (" + list + ")";
}

}  // namespace

std::size_t Utf8CharLength(std::string_view text) {
  if (text.empty()) return 0;
  CharStart c = ScanChar(text);
  return c.need != 0 && c.have == c.need ? c.need : 0;
}

std::size_t Utf8BadLength(std::string_view text) {
  if (text.empty()) return 0;
  CharStart c = ScanChar(text);
  return c.have == 0 ? 1 : c.have;
}

char32_t Utf8Decode(std::string_view ch) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = Byte(ch, 0) & kLeadMask[ch.size()];
  for (std::size_t i = 1; i < ch.size(); ++i) cp = (cp << 6) | (Byte(ch, i) & 0x3F);
  return cp;
}

Utf8ToSjis::Utf8ToSjis() : cd_(iconv_open("CP932", "UTF-8")) {}

Utf8ToSjis::~Utf8ToSjis() {
  if (ok()) iconv_close(static_cast<iconv_t>(cd_));
}

bool Utf8ToSjis::ok() const { return static_cast<iconv_t>(cd_) != kNoConverter; }

std::string_view Utf8ToSjis::Convert(std::string_view line, std::size_t keep) {
  bad_.clear();
  if (IsAscii(line)) return line;
  // Shift-JIS never takes more bytes for a character than UTF-8, and a "?"
  // never more than the bytes it replaces.
  if (out_.size() < line.size()) out_.resize(line.size());
  auto cd = static_cast<iconv_t>(cd_);
  char* in = const_cast<char*>(line.data());
  std::size_t inleft = line.size();
  char* out = out_.data();
  std::size_t outleft = out_.size();
  while (inleft > 0) {
    if (iconv(cd, &in, &inleft, &out, &outleft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {  // cannot happen by the sizes above; kept safe
      std::size_t done = static_cast<std::size_t>(out - out_.data());
      out_.resize(out_.size() + inleft + 16);
      out = out_.data() + done;
      outleft = out_.size() - done;
      continue;
    }
    // A character iconv refuses (EILSEQ) or one cut short at the end of
    // the line (EINVAL): one "?" and one diagnostic.
    std::string_view rest(in, inleft);
    std::size_t len = Utf8CharLength(rest);
    bool unconvertible = len != 0;
    if (!unconvertible) len = Utf8BadLength(rest);
    std::size_t at = static_cast<std::size_t>(out - out_.data());
    if (bad_.size() < keep) {
      bad_.push_back({at, unconvertible ? Unconvertible(rest.substr(0, len))
                                        : NotUtf8(rest.substr(0, len))});
    }
    if (outleft == 0) {
      out_.resize(out_.size() + inleft + 16);
      out = out_.data() + at;
      outleft = out_.size() - at;
    }
    *out++ = '?';
    --outleft;
    in += len;
    inleft -= len;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return std::string_view(out_.data(), static_cast<std::size_t>(out - out_.data()));
}

}  // namespace plmc
