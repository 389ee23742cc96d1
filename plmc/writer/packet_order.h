// The order in which a run's packets are written: ascending by tick, and
// between equal ticks ascending by sequence number, so records of equal
// tick keep the order in which they were collected.
#pragma once

#include "plmc/writer/pwrdout.h"

namespace plm {

inline bool ComesBefore(const PBinaryOut::Packet& a, const PBinaryOut::Packet& b) {
  return a.tick != b.tick ? a.tick < b.tick : a.count < b.count;
}

// Sorts `packets`, which must be in collection order (sequence numbers
// ascending), into writing order. O(n) when they arrive in tick order,
// O(n + k log k) when k of them must move (records emitted ahead of their
// tick, as fades do), O(n log n) at worst; extra memory for the k.
void SortPackets(PBinaryOut::PacketList& packets);

}  // namespace plm
