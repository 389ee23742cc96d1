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
// ascending), into writing order. One look at each packet when they arrive
// in tick order; otherwise a stable radix sort by tick, O(n) with a pass
// for every 11 bits of the run's span of ticks (at most 3), and a scratch
// copy of the packets.
void SortPackets(PBinaryOut::PacketList& packets);

}  // namespace plm
