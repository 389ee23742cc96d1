#include "tools/plmview/glyphs.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "common/iconv_handle.h"
#include "common/shift_jis.h"

namespace plm::view {
namespace {

// Unifont's .hex file of every plane is about 15 MB: a larger file is not
// a font, and a device that never ends is not read to its end.
constexpr size_t kMaxFontBytes = size_t(64) << 20;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A CP932 to UTF-32 converter, closed when it goes.
class Converter {
 public:
  Converter() : cd_("CP932", "UTF-32LE") {}
  bool ok() const { return cd_.ok(); }

  // The code point of one whole character, or nothing.
  std::optional<char32_t> Convert(std::span<const uint8_t> bytes) {
    if (!ok()) return std::nullopt;
    cd_.Reset();
    char in[2] = {};
    for (size_t i = 0; i < bytes.size(); ++i) in[i] = static_cast<char>(bytes[i]);
    unsigned char out[8] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inleft = bytes.size(), outleft = sizeof out;
    if (cd_.Convert(&inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0 ||
        sizeof out - outleft != 4)
      return std::nullopt;
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
  }

 private:
  console::IconvHandle cd_;
};

}  // namespace

bool Font::Load(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::string text;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(name, error);
  if (!error && size <= kMaxFontBytes) text.reserve(size_t(size));
  std::vector<char> buffer(size_t(1) << 16);
  while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
    text.append(buffer.data(), size_t(in.gcount()));
    // Not a font: a device that never ends, say.
    if (text.size() > kMaxFontBytes) return false;
  }
  return LoadText(std::move(text));
}

bool Font::LoadText(std::string text) {
  text_ = std::move(text);
  plane0_.assign(0x10000, Entry{});
  others_.clear();
  glyphs_ = 0;
  size_t pos = 0;
  while (pos < text_.size()) {
    size_t end = text_.find('\n', pos);
    if (end == std::string::npos) end = text_.size();
    // The code point: one to eight hex digits before the colon.
    char32_t code = 0;
    size_t colon = pos;
    bool valid = true;
    for (; colon < end && text_[colon] != ':' && colon - pos <= 8; ++colon) {
      const int d = HexDigit(text_[colon]);
      valid = valid && d >= 0;
      code = code << 4 | char32_t(d < 0 ? 0 : d);
    }
    if (valid && colon < end && text_[colon] == ':' && colon > pos && colon - pos <= 8) {
      size_t digits = end - colon - 1;
      if (digits > 0 && text_[end - 1] == '\r') --digits;
      // The first line of a code point counts, as it always has.
      Entry* entry = code < plane0_.size() ? &plane0_[code] : &others_[code];
      if ((digits == 32 || digits == 64) && entry->width == 0) {
        *entry = Entry{colon + 1, digits == 32 ? 8 : 16};
        ++glyphs_;
      }
    }
    pos = end + 1;
  }
  return loaded();
}

const Font::Entry* Font::EntryOf(char32_t code) const {
  if (code < plane0_.size()) return plane0_[code].width != 0 ? &plane0_[code] : nullptr;
  const auto it = others_.find(code);
  return it != others_.end() && it->second.width != 0 ? &it->second : nullptr;
}

std::optional<Glyph> Font::Find(char32_t code) const {
  const Entry* entry = EntryOf(code);
  if (entry == nullptr) return std::nullopt;
  const char* d = text_.data() + entry->offset;
  Glyph g;
  g.width = entry->width;
  const int perrow = g.width / 4;
  for (int y = 0; y < 16; ++y) {
    uint32_t bits = 0;
    for (int k = 0; k < perrow; ++k) {
      int v = HexDigit(d[y * perrow + k]);
      if (v < 0) return std::nullopt;
      bits = bits << 4 | uint32_t(v);
    }
    g.rows[size_t(y)] = static_cast<uint16_t>(g.width == 8 ? bits << 8 : bits);
  }
  return g;
}

std::vector<TextChar> SplitShiftJis(std::span<const uint8_t> text) {
  Converter convert;
  std::vector<TextChar> chars;
  for (size_t i = 0; i < text.size();) {
    const bool pair =
        sjis::IsLeadByte(text[i]) && i + 1 < text.size() && sjis::IsTrailByte(text[i + 1]);
    int n = pair ? 2 : 1;
    chars.push_back({i, n, convert.Convert(text.subspan(i, size_t(n)))});
    i += size_t(n);
  }
  return chars;
}

}  // namespace plm::view
