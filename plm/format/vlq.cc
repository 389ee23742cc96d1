/*
 * Encodes and decodes the 1-to-4-byte quantities of vlq.h; EncodeVlq sizes the value with VlqSize
 * and fills the bytes from the last one back.
 */
#include "plm/format/vlq.h"

#include <cassert>

namespace plm {

size_t VlqSize(uint32_t value) {
  size_t n = 1;
  while (value >>= 7) ++n;
  return n;
}

size_t EncodeVlq(uint32_t value, uint8_t out[kMaxVlqBytes]) {
  assert(value <= kMaxVlq);
  size_t n = VlqSize(value);
  // Example 200: n is 2; i=1 stores 0x48 with bit 7 clear as the last byte, then i=0 stores the
  // remaining 1 as 0x81.
  for (size_t i = n; i-- > 0;) {
    uint8_t group = value & 0x7F;
    out[i] = (i + 1 == n) ? group : static_cast<uint8_t>(group | 0x80);
    value >>= 7;
  }
  return n;
}

VlqStatus DecodeVlq(std::span<const uint8_t> in, size_t& pos, uint32_t& value) {
  uint32_t v = 0;
  // pos and value are written only on the Ok return, so a caller can report a failure at the
  // untouched position.
  for (size_t i = 0; i < kMaxVlqBytes; ++i) {
    if (pos + i >= in.size()) return VlqStatus::Truncated;
    uint8_t b = in[pos + i];
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      value = v;
      pos += i + 1;
      return VlqStatus::Ok;
    }
  }
  return VlqStatus::TooLong;
}

}  // namespace plm
