// The bytes of Shift-JIS (code page 932) text: a lead byte followed by a
// trail byte is one double-byte character; every other byte stands alone.
#pragma once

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

}  // namespace sjis
