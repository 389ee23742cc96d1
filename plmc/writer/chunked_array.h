// ChunkedArray<T>: a growable array of trivially copyable values held in
// fixed chunks of 2^kShift elements. Growing never moves or copies what is
// held, so a large array costs its own size and no more.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "plmc/writer/large_block.h"

namespace plm {

template <typename T, int kShift = 16>
class ChunkedArray {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr size_t kChunk = size_t{1} << kShift;

 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t i) {
    assert(i < size_);
    return chunks_[i >> kShift][i & (kChunk - 1)];
  }
  const T& operator[](size_t i) const {
    assert(i < size_);
    return chunks_[i >> kShift][i & (kChunk - 1)];
  }
  T& back() { return (*this)[size_ - 1]; }

  void push_back(const T& value) {
    if ((size_ & (kChunk - 1)) == 0 && (size_ >> kShift) == chunks_.size()) AddChunk();
    chunks_[size_ >> kShift][size_ & (kChunk - 1)] = value;
    ++size_;
  }

  // Empties the array; `release` also frees the chunks.
  void clear(bool release) {
    size_ = 0;
    if (release) {
      chunks_.clear();
      chunks_.shrink_to_fit();
    }
  }

  // Empties the array and frees every chunk but the first, which the next
  // fill reuses.
  void Reuse() {
    size_ = 0;
    if (chunks_.size() > 1) chunks_.resize(1);
  }

 private:
  // Out of line, so that push_back stays small enough to be inlined.
  [[gnu::noinline]] void AddChunk() {
    chunks_.push_back(MakeLargeBlock<T>(kChunk, !chunks_.empty()));
  }

  std::vector<LargeBlock<T>> chunks_;
  size_t size_ = 0;
};

}  // namespace plm
