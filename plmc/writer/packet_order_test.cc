#include "plmc/writer/packet_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plmc/writer/record_store.h"

namespace plm {
namespace {

using Packet = PBinaryOut::Packet;

PBinaryOut::PacketList ListOf(const std::vector<uint32_t>& ticks) {
  PBinaryOut::PacketList list;
  for (uint32_t i = 0; i < ticks.size(); ++i) list.push_back(Packet{nullptr, ticks[i], i});
  return list;
}

// Sorts with SortPackets and checks the result against a stable sort of
// the ticks, sequence numbers included.
void ExpectSortedLikeStableSort(const std::vector<uint32_t>& ticks, const char* name) {
  PBinaryOut::PacketList list = ListOf(ticks);
  SortPackets(list);
  std::vector<uint32_t> order(ticks.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return ticks[a] < ticks[b]; });
  ASSERT_EQ(list.size(), ticks.size()) << name;
  for (size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(list[i].count, order[i]) << name << " at " << i;
    ASSERT_EQ(list[i].tick, ticks[order[i]]) << name << " at " << i;
  }
}

TEST(PacketOrderTest, MatchesAStableSortOnTypicalAndHostileRuns) {
  std::mt19937 random(12345);
  struct Case {
    const char* name;
    std::vector<uint32_t> ticks;
  };
  std::vector<Case> cases = {{"empty", {}}, {"one", {5}}, {"sorted", {1, 1, 2, 3, 3}},
                             {"descending", {9, 7, 7, 5, 1, 0}},
                             {"first largest", {100, 1, 2, 3, 4}},
                             {"last smallest", {1, 2, 3, 4, 0}}};
  Case fades{"fades", {}};
  for (uint32_t t = 0; t < 100000; t += 12) {
    fades.ticks.push_back(t);
    if (t % 600 == 0)
      for (uint32_t step = 1; step <= 16; ++step) fades.ticks.push_back(t + step * 6);
  }
  cases.push_back(fades);
  Case noise{"random, few ticks", {}};
  for (int i = 0; i < 70000; ++i) noise.ticks.push_back(random() % 50);
  cases.push_back(noise);
  Case wide{"random, wide ticks", {}};
  for (int i = 0; i < 70000; ++i) wide.ticks.push_back(random() % (1u << 28));
  cases.push_back(wide);
  // Steps back a measure now and then, then jumps anywhere, many packets
  // on the same ticks throughout.
  Case back{"back a little, then anywhere", {}};
  for (uint32_t i = 0; i < 60000; ++i) {
    uint32_t t = i / 4 * 10;
    if (i % 40 == 7) t -= std::min<uint32_t>(t, 1920);
    if (i >= 50000) t = random() % 3000;
    back.ticks.push_back(t);
  }
  cases.push_back(back);
  Case saw{"sawtooth", {}};
  for (int i = 0; i < 70000; ++i) saw.ticks.push_back(i % 1000);
  cases.push_back(saw);
  for (const Case& c : cases) ExpectSortedLikeStableSort(c.ticks, c.name);
}

// Runs of 1 to 1,000,000 packets as a script makes them: ticks that move
// on, jump back by a random amount (an effect laid over an earlier
// measure), repeat (many records at one tick), over spans that take one,
// two and three digits of the radix sort.
TEST(PacketOrderTest, RandomRunsOfEverySizeMatchAStableSort) {
  std::mt19937 random(2026);
  const size_t sizes[] = {1, 2, 3, 17, 2048, 2049, 65536, 65537, 300000, 1000000};
  const uint32_t spans[] = {1, 2047, 2048, 1u << 22, (1u << 28) - 1};
  for (size_t n : sizes) {
    for (uint32_t span : spans) {
      std::vector<uint32_t> ticks;
      ticks.reserve(n);
      uint32_t t = random() % span;
      while (ticks.size() < n) {
        switch (random() % 8) {
          case 0: t = random() % span; break;                        // a jump anywhere
          case 1: t -= std::min<uint32_t>(t, random() % 500); break;  // back a little
          case 2: case 3: break;                                      // the same tick
          default: t = std::min<uint32_t>(span - 1, t + random() % 50); break;
        }
        ticks.push_back(t);
      }
      std::string name = std::to_string(n) + " packets over " + std::to_string(span);
      ExpectSortedLikeStableSort(ticks, name.c_str());
    }
  }
}

TEST(ChunkedArrayTest, GrowsAcrossChunksWithoutMovingValues) {
  ChunkedArray<uint32_t, 4> array;  // chunks of 16
  std::vector<const uint32_t*> addresses;
  for (uint32_t i = 0; i < 100; ++i) {
    array.push_back(i * 3);
    addresses.push_back(&array[i]);
  }
  ASSERT_EQ(array.size(), 100u);
  for (uint32_t i = 0; i < 100; ++i) {
    EXPECT_EQ(array[i], i * 3);
    EXPECT_EQ(&array[i], addresses[i]);
  }
  array.clear(false);
  EXPECT_TRUE(array.empty());
  array.push_back(7);
  EXPECT_EQ(array.back(), 7u);
  array.clear(true);
  EXPECT_EQ(array.size(), 0u);
}

TEST(ChunkedArrayTest, ReuseKeepsTheFirstChunk) {
  ChunkedArray<uint32_t, 4> array;
  for (uint32_t i = 0; i < 40; ++i) array.push_back(i);
  const uint32_t* first = &array[0];
  array.Reuse();
  EXPECT_TRUE(array.empty());
  for (uint32_t i = 0; i < 20; ++i) array.push_back(i + 100);
  EXPECT_EQ(&array[0], first);
  EXPECT_EQ(array[19], 119u);
}

TEST(RecordStoreTest, RecordsStayPutAndCostTheirSize) {
  RecordStore store;
  std::vector<uint8_t*> rooms;
  // One and a half chunks of 20-byte records: two chunks.
  const int records = static_cast<int>(RecordStore::kChunkSize * 3 / 2 / 20);
  for (int i = 0; i < records; ++i) {
    uint8_t* room = store.Append(20);
    std::fill(room, room + 20, static_cast<uint8_t>(i));
    rooms.push_back(room);
  }
  for (int i = 0; i < records; ++i) ASSERT_EQ(rooms[i][19], static_cast<uint8_t>(i)) << i;
  EXPECT_EQ(store.Capacity(), 2 * RecordStore::kChunkSize);
  uint8_t* big = store.Append(3 * RecordStore::kChunkSize);
  big[3 * RecordStore::kChunkSize - 1] = 1;
  EXPECT_EQ(store.Capacity(), 5 * RecordStore::kChunkSize);
  store.Clear();
  EXPECT_EQ(store.Capacity(), 0u);
}

// Short records are copied out as blocks of kReadAhead bytes: for every
// record, the block from its start lies in its chunk (the sanitizer build
// reports a read past it), whatever the sizes around a chunk's end.
TEST(RecordStoreTest, TheBlockAheadOfEveryRecordCanBeRead) {
  RecordStore store;
  uint8_t block[RecordStore::kReadAhead];
  size_t size = 1;
  while (store.Capacity() < 3 * RecordStore::kChunkSize) {
    uint8_t* room = store.Append(size);
    std::fill(room, room + size, static_cast<uint8_t>(size));
    std::memcpy(block, room, sizeof block);
    ASSERT_EQ(block[std::min(size, sizeof block) - 1], static_cast<uint8_t>(size));
    size = size % (RecordStore::kReadAhead + 3) + 1;
  }
}

TEST(RecordStoreTest, ReuseKeepsTheFirstChunkWhateverItsSize) {
  RecordStore store;
  store.Reuse();  // nothing held yet
  EXPECT_EQ(store.Capacity(), 0u);
  uint8_t* big = store.Append(2 * RecordStore::kChunkSize);
  store.Append(10);
  store.Reuse();
  EXPECT_EQ(store.Capacity(), 2 * RecordStore::kChunkSize);
  // The whole first chunk is room again, in place.
  EXPECT_EQ(store.Append(2 * RecordStore::kChunkSize), big);
  EXPECT_EQ(store.Capacity(), 2 * RecordStore::kChunkSize);
}

}  // namespace
}  // namespace plm
