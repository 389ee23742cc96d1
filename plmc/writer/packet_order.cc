#include "plmc/writer/packet_order.h"

#include <algorithm>
#include <array>
#include <vector>

namespace plm {
namespace {

using Packet = PBinaryOut::Packet;

// Ticks are sorted a digit of kDigitBits at a time, least significant
// first (counting from the run's lowest tick, so a run that spans few
// ticks needs few passes). Each pass is stable, and the packets arrive in
// collection order, so packets of equal tick keep their sequence order.
constexpr int kDigitBits = 11;
constexpr uint32_t kBuckets = uint32_t{1} << kDigitBits;

// One stable pass by the digit at `shift` of (tick - low): from `src` to
// `dst`, both of `n` packets, indexed by operator[].
template <typename From, typename To>
void RadixPass(const From& src, To& dst, size_t n, uint32_t low, int shift) {
  std::array<size_t, kBuckets> start{};
  for (size_t i = 0; i < n; ++i) ++start[((src[i].tick - low) >> shift) & (kBuckets - 1)];
  size_t sum = 0;
  for (size_t& s : start) {
    size_t count = s;
    s = sum;
    sum += count;
  }
  for (size_t i = 0; i < n; ++i) {
    const Packet& p = src[i];
    dst[start[((p.tick - low) >> shift) & (kBuckets - 1)]++] = p;
  }
}

}  // namespace

// Already in order (the usual run): nothing moves. Otherwise a least
// significant digit radix sort by tick, through one scratch array.
void SortPackets(PBinaryOut::PacketList& packets) {
  size_t n = packets.size();
  size_t first = 1;
  while (first < n && !ComesBefore(packets[first], packets[first - 1])) ++first;
  if (first >= n) return;
  uint32_t low = packets[0].tick;
  uint32_t high = low;
  for (size_t i = 1; i < n; ++i) {
    low = std::min(low, packets[i].tick);
    high = std::max(high, packets[i].tick);
  }
  int passes = 0;
  for (uint32_t span = high - low; span != 0; span >>= kDigitBits) ++passes;
  std::vector<Packet> scratch(n);
  for (int pass = 0; pass < passes; ++pass) {
    if (pass % 2 == 0) {
      RadixPass(packets, scratch, n, low, pass * kDigitBits);
    } else {
      RadixPass(scratch, packets, n, low, pass * kDigitBits);
    }
  }
  if (passes % 2 == 1) {
    for (size_t i = 0; i < n; ++i) packets[i] = scratch[i];
  }
}

}  // namespace plm
