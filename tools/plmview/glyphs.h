// Glyphs for the text records: GNU Unifont in its .hex form (one line a
// character: four or more hex digits of the code point, ":", then 32 hex
// digits for a glyph 8 pixels wide or 64 for one 16 wide, 16 rows, the
// leftmost pixel the highest bit), and the Shift-JIS text of the records
// split into characters and converted to code points with iconv.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace plm::view {

// The .hex files looked for when no font is named, in this order: Debian's
// unifont package, its Japanese form first.
inline constexpr const char* kUnifontFiles[] = {
    "/usr/share/unifont/unifont_jp.hex",
    "/usr/share/unifont/unifont.hex",
};

struct Glyph {
  int width = 8;                   // 8 or 16
  std::array<uint16_t, 16> rows{};  // bit 15 the leftmost pixel
  bool Set(int x, int y) const { return (rows[size_t(y)] >> (15 - x)) & 1; }
};

class Font {
 public:
  // Reads a .hex file; false when it cannot be read, is larger than any
  // font (64 MiB: a device that never ends is given up there) or holds no
  // glyph.
  bool Load(const std::string& name);
  // The same for the text of a .hex file.
  bool LoadText(std::string text);
  bool loaded() const { return glyphs_ > 0; }
  // The glyph of `code`, or nothing when the font has none.
  std::optional<Glyph> Find(char32_t code) const;

 private:
  struct Entry {
    size_t offset = 0;  // of the glyph's hex digits in text_
    int width = 0;      // 0: no glyph
  };
  const Entry* EntryOf(char32_t code) const;

  std::string text_;
  size_t glyphs_ = 0;
  // The glyphs of the Basic Multilingual Plane, all of Unifont's .hex
  // files but its upper planes, by code point: a table is read in a few
  // milliseconds, where a map of its 57,000 glyphs took tens (the
  // players read the font while they start). The others in a map.
  std::vector<Entry> plane0_;
  std::unordered_map<char32_t, Entry> others_;
};

// One character of a text record: its bytes (1, or 2 for a double-byte
// Shift-JIS character) and its code point when it converts.
struct TextChar {
  size_t offset;
  int bytes;
  std::optional<char32_t> code;
};

// Splits Shift-JIS (CP932) text into characters: a lead byte (0x81-0x9F,
// 0xE0-0xFC) followed by a trail byte (0x40-0x7E, 0x80-0xFC) is one
// double-byte character, every other byte a character of its own.
std::vector<TextChar> SplitShiftJis(std::span<const uint8_t> text);

}  // namespace plm::view
