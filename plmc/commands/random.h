// The random numbers of the transition effects: a linear congruential
// generator with a 64-bit state. It starts from 1 in every compilation and
// is never reseeded, so a given script always compiles to the same file.
#pragma once

#include <cstdint>

namespace plmc {

class Random {
 public:
  // 0 when n is 0, otherwise the next value modulo n.
  uint32_t operator()(uint32_t n) { return n == 0 ? 0 : Next() % n; }

  // The next value, 0 to 2^31 - 1: the state becomes state * kMultiplier + 1
  // (modulo 2^64) and yields its upper 32 bits with bit 31 cleared.
  uint32_t Next() {
    state_ = state_ * kMultiplier + 1;
    return static_cast<uint32_t>(state_ >> 32) & 0x7FFFFFFF;
  }

 private:
  static constexpr uint64_t kMultiplier = (uint64_t{0x15A} << 32) + 0x4E35;
  uint64_t state_ = 1;
};

}  // namespace plmc
