// RecordStore: the bytes of the records a run holds, appended one record
// after another into large chunks. A record never moves once stored, so
// packets can point at it, and a record costs its own size: no per-record
// allocation and no copying when the store grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plmc/writer/large_block.h"

namespace plm {

class RecordStore {
 public:
  // Size of a chunk; a record larger than this gets a chunk of its own.
  static constexpr size_t kChunkSize = kLargeBlockAlign;

  // The first kReadAhead bytes from the start of any record lie in its
  // chunk (a short record is followed by at least what it lacks of them),
  // so a short record may be copied out as a block of that fixed size.
  static constexpr size_t kReadAhead = 32;

  // Returns room for `size` bytes that stays valid until Clear().
  uint8_t* Append(size_t size) {
    if ((size < kReadAhead ? kReadAhead : size) > left_) return AppendInNewChunk(size);
    uint8_t* room = next_;
    next_ += size;
    left_ -= size;
    return room;
  }
  // Releases every chunk.
  void Clear();
  // Empties the store and releases every chunk but the first, which the
  // next records reuse.
  void Reuse();
  // Bytes held by the chunks (for tests and measurements).
  size_t Capacity() const { return capacity_; }

 private:
  uint8_t* AppendInNewChunk(size_t size);

  std::vector<LargeBlock<uint8_t>> chunks_;
  uint8_t* next_ = nullptr;  // free room in the last chunk
  size_t left_ = 0;
  size_t capacity_ = 0;
  size_t firstsize_ = 0;  // bytes of chunks_[0]
};

}  // namespace plm
