#include "plmc/writer/packet_order.h"

#include <algorithm>
#include <vector>

namespace plm {

// The packets that keep a non-decreasing tick, taken greedily from the
// front, stay in place (moved up to close the gaps); the others are set
// aside, sorted, and merged back from the end. Both parts are in writing
// order, and as sequence numbers are unique the merge is exact.
void SortPackets(PBinaryOut::PacketList& packets) {
  using Packet = PBinaryOut::Packet;
  size_t n = packets.size();
  size_t first = 1;
  while (first < n && !ComesBefore(packets[first], packets[first - 1])) ++first;
  if (first >= n) return;
  // Room for every packet that may move: only the pages used are touched.
  std::vector<Packet> aside;
  aside.reserve(n - first);
  size_t kept = first;
  for (size_t i = first; i < n; ++i) {
    const Packet p = packets[i];
    if (!ComesBefore(p, packets[kept - 1]))
      packets[kept++] = p;
    else
      aside.push_back(p);
  }
  // A lambda, not the function's address, so that the comparison is inlined.
  std::sort(aside.begin(), aside.end(),
            [](const Packet& a, const Packet& b) { return ComesBefore(a, b); });
  size_t out = n;
  size_t a = aside.size();
  while (a > 0) {
    if (kept > 0 && ComesBefore(aside[a - 1], packets[kept - 1]))
      packets[--out] = packets[--kept];
    else
      packets[--out] = aside[--a];
  }
}

}  // namespace plm
