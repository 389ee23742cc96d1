// The bytes of Shift-JIS (code page 932) text: a lead byte followed by a
// trail byte is one double-byte character; every other byte stands alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace sjis {

// The first byte of a double-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsLeadByte(char c) { return IsLeadByte(static_cast<unsigned char>(c)); }

// The second byte of a double-byte character: 0x40-0x7E or 0x80-0xFC.
constexpr bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
constexpr bool IsTrailByte(char c) { return IsTrailByte(static_cast<unsigned char>(c)); }

// The characters of `text`, a double-byte character counting once: the
// column an editor shows for the byte that follows `text`. A lead byte at
// the very end (a character cut in two) counts as one character.
constexpr std::size_t CharCount(std::string_view text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++chars) {
    if (IsLeadByte(text[i]) && i + 1 < text.size()) ++i;
  }
  return chars;
}

}  // namespace sjis
