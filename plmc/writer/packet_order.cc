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

using Counts = std::array<uint32_t, kBuckets>;

// Turns the counts of each digit into the first place of its packets.
void StartsFromCounts(Counts& start) {
  uint32_t sum = 0;
  for (uint32_t& s : start) {
    uint32_t count = s;
    s = sum;
    sum += count;
  }
}

// One stable pass by the digit at `shift` of (tick - low): from `src` to
// `dst`, both of `n` packets, indexed by operator[]; `start` holds the
// first place of each digit's packets.
template <typename From, typename To>
void RadixPass(const From& src, To& dst, size_t n, uint32_t low, int shift, Counts& start) {
  for (size_t i = 0; i < n; ++i) {
    const Packet p = src[i];
    dst[start[((p.tick - low) >> shift) & (kBuckets - 1)]++] = p;
  }
}

constexpr int kMaxPasses = (32 + kDigitBits - 1) / kDigitBits;

// Counts the packets of each digit of (tick - low), for kPasses digits at
// once.
template <int kPasses>
void CountDigits(const PBinaryOut::PacketList& packets, size_t n, uint32_t low,
                 std::array<Counts, kMaxPasses>& counts) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t key = packets[i].tick - low;
    for (int pass = 0; pass < kPasses; ++pass)
      ++counts[pass][(key >> (pass * kDigitBits)) & (kBuckets - 1)];
  }
}

}  // namespace

// Already in order (the usual run): nothing moves. Otherwise a least
// significant digit radix sort by tick, through one scratch array; the
// counts of every digit are taken in one look at the packets.
void SortPackets(PBinaryOut::PacketList& packets) {
  size_t n = packets.size();
  size_t first = 1;
  while (first < n && !ComesBefore(packets[first], packets[first - 1])) ++first;
  if (first >= n) return;
  // The packets before `first` ascend.
  uint32_t low = packets[0].tick;
  uint32_t high = packets[first - 1].tick;
  for (size_t i = first; i < n; ++i) {
    low = std::min(low, packets[i].tick);
    high = std::max(high, packets[i].tick);
  }
  int passes = 0;
  for (uint32_t span = high - low; span != 0; span >>= kDigitBits) ++passes;
  std::array<Counts, kMaxPasses> start{};
  switch (passes) {
    case 1: CountDigits<1>(packets, n, low, start); break;
    case 2: CountDigits<2>(packets, n, low, start); break;
    default: CountDigits<kMaxPasses>(packets, n, low, start); break;
  }
  std::vector<Packet> scratch(n);
  for (int pass = 0; pass < passes; ++pass) {
    StartsFromCounts(start[pass]);
    if (pass % 2 == 0) {
      RadixPass(packets, scratch, n, low, pass * kDigitBits, start[pass]);
    } else {
      RadixPass(scratch, packets, n, low, pass * kDigitBits, start[pass]);
    }
  }
  if (passes % 2 == 1) {
    for (size_t i = 0; i < n; ++i) packets[i] = scratch[i];
  }
}

}  // namespace plm
