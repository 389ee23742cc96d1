#include "plmc/source/utf8_script.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plmc {

namespace {

// The table entry of a character Shift-JIS cannot hold.
constexpr uint16_t kNone = 1;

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

Utf8Shape Utf8ShapeOf(std::string_view text) {
  Utf8Shape shape = Utf8Shape::Ascii;
  std::size_t i = 0;
  while (i < text.size()) {
    // The ASCII up to the next byte with its high bit set.
    for (uint64_t word; i + 8 <= text.size(); i += 8) {
      std::memcpy(&word, text.data() + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (i < text.size() && Byte(text, i) < 0x80) ++i;
    if (i == text.size()) break;
    std::size_t len = Utf8CharLength(text.substr(i));
    if (len == 0) return Utf8Shape::NotUtf8;
    shape = Utf8Shape::MultiByte;
    i += len;
  }
  return shape;
}

char32_t Utf8Decode(std::string_view ch) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = Byte(ch, 0) & kLeadMask[ch.size()];
  for (std::size_t i = 1; i < ch.size(); ++i) cp = (cp << 6) | (Byte(ch, i) & 0x3F);
  return cp;
}

Utf8ToSjis::Utf8ToSjis() : cd_("UTF-8", "CP932") {}

bool Utf8ToSjis::ok() const { return cd_.ok(); }

std::string_view Utf8ToSjis::Convert(std::string_view line, std::size_t keep) {
  bad_.clear();
  if (IsAscii(line)) return line;
  if (!table_) table_ = std::make_unique<uint16_t[]>(0x10000);
  out_.clear();
  // Shift-JIS never takes more bytes for a character than UTF-8, and a "?"
  // never more than the bytes it replaces.
  out_.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t ascii = i;
    while (ascii < line.size() && static_cast<unsigned char>(line[ascii]) < 0x80) ++ascii;
    out_.append(line.substr(i, ascii - i));
    if (ascii == line.size()) break;
    std::string_view rest = line.substr(ascii);
    std::size_t len = Utf8CharLength(rest);
    if (len == 0) {
      len = Utf8BadLength(rest);
      PutBad(rest.substr(0, len), false, keep);
    } else {
      Put(rest.substr(0, len), keep);
    }
    i = ascii + len;
  }
  return out_;
}

void Utf8ToSjis::Put(std::string_view ch, std::size_t keep) {
  char32_t cp = Utf8Decode(ch);
  uint16_t sjis = cp < 0x10000 ? table_[cp] : 0;
  if (sjis == 0) {
    sjis = Ask(ch);
    if (cp < 0x10000) table_[cp] = sjis;
  }
  if (sjis == kNone) {
    PutBad(ch, true, keep);
  } else if (sjis < 0x200) {
    out_.push_back(static_cast<char>(sjis & 0xFF));
  } else {
    out_.push_back(static_cast<char>(sjis >> 8));
    out_.push_back(static_cast<char>(sjis & 0xFF));
  }
}

void Utf8ToSjis::PutBad(std::string_view bytes, bool unconvertible, std::size_t keep) {
  if (bad_.size() < keep) {
    bad_.push_back({out_.size(), unconvertible ? Unconvertible(bytes) : NotUtf8(bytes)});
  }
  out_.push_back('?');
}

uint16_t Utf8ToSjis::Ask(std::string_view ch) {
  char in[4];
  char out[8];
  std::memcpy(in, ch.data(), ch.size());
  char* from = in;
  char* to = out;
  std::size_t inleft = ch.size();
  std::size_t outleft = sizeof out;
  std::size_t r = cd_.Convert(&from, &inleft, &to, &outleft);
  std::size_t n = static_cast<std::size_t>(to - out);
  cd_.Reset();
  if (r == static_cast<std::size_t>(-1) || n == 0 || n > 2) return kNone;
  auto byte = [&](std::size_t k) { return static_cast<uint16_t>(static_cast<unsigned char>(out[k])); };
  return n == 1 ? static_cast<uint16_t>(0x100 + byte(0))
                : static_cast<uint16_t>((byte(0) << 8) | byte(1));
}

}  // namespace plmc
