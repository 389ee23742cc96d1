// LargeBlock: an owned block of memory for the writer's record and packet
// stores, which fill megabytes one record at a time. A store's first block
// is ordinary memory, whose pages cost only as they are touched, so a small
// show stays small. Later blocks are aligned to 2 MiB and the kernel is
// advised to back them with huge pages where it can: a large show then takes
// one page fault per 2 MiB instead of one per 4 kB as it first touches its
// records. The advice is only a hint; where it is not followed the block is
// ordinary memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace plm {

struct FreeBlock {
  void operator()(void* p) const { std::free(p); }
};

template <typename T>
using LargeBlock = std::unique_ptr<T[], FreeBlock>;

// Granule of huge pages: blocks of this size or more are aligned to it.
inline constexpr size_t kLargeBlockAlign = size_t{1} << 21;

// Uninitialised room for `bytes` bytes (at least 1), advised for huge pages
// when `huge` and `bytes` is at least kLargeBlockAlign; throws
// std::bad_alloc when memory is exhausted.
void* AllocateLargeBlock(size_t bytes, bool huge);

template <typename T>
LargeBlock<T> MakeLargeBlock(size_t count, bool huge) {
  return LargeBlock<T>(static_cast<T*>(AllocateLargeBlock(count * sizeof(T), huge)));
}

}  // namespace plm
