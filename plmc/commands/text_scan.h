// Reading the text of text lines and lyrics: Shift-JIS characters and the
// step lengths of timed text.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/shift_jis.h"

namespace plmc {

using sjis::IsLeadByte;

// The length in bytes of the character at `pos`: a lead byte and the byte
// after it move together, so a trail byte such as 0x7C is never read as a
// character of its own. A lead byte that ends the text stands alone.
inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  return IsLeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

// Reads a step length at `pos` and moves `pos` past it: the length in
// ticks at 48 to the quarter note, or -1 when there is none there. A
// length n is the n-th part of a whole note of 192 ticks: 4 is 48, 8 is
// 24, 0 is 0 and any n above 192 is 0 too; a "." adds half the value
// before it (4. is 72, 4.. is 84), a "^" ties another length to it (4^8
// is 72; "^" without digits ties a whole note). `pos` stays on the byte
// that ended the length.
int GetStep(std::string_view text, std::size_t& pos);

}  // namespace plmc
