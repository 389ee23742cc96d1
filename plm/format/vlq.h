// Variable-length quantities, as in Standard MIDI Files: the value in
// groups of 7 bits, most significant group first, bit 7 set on every byte
// but the last. 1 to 4 bytes, so the values 0 to 2^28 - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace plm {

inline constexpr uint32_t kMaxVlq = (1u << 28) - 1;
inline constexpr size_t kMaxVlqBytes = 4;

// Writes `value` (at most kMaxVlq) to `out` and returns the number of
// bytes written, 1 to 4.
size_t EncodeVlq(uint32_t value, uint8_t out[kMaxVlqBytes]);

// Number of bytes EncodeVlq writes for `value`.
size_t VlqSize(uint32_t value);

enum class VlqStatus { Ok, Truncated, TooLong };

// Reads one quantity from `in` at `pos`. On Ok, `value` holds it and `pos`
// is moved past it; otherwise both are left alone. Truncated: the input
// ends inside the quantity; TooLong: its first 4 bytes all have bit 7 set.
VlqStatus DecodeVlq(std::span<const uint8_t> in, size_t& pos, uint32_t& value);

}  // namespace plm
