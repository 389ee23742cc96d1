#include "plmc/writer/record_store.h"

#include <algorithm>

namespace plm {

uint8_t* RecordStore::AppendInNewChunk(size_t size) {
  size_t chunk = std::max(size, kChunkSize);  // at least kReadAhead
  // Not value-initialised: the pages are touched only when written. The
  // first chunk, which small shows fill alone, has ordinary pages.
  chunks_.push_back(MakeLargeBlock<uint8_t>(chunk, !chunks_.empty()));
  next_ = chunks_.back().get();
  left_ = chunk;
  capacity_ += chunk;
  if (chunks_.size() == 1) firstsize_ = chunk;
  uint8_t* room = next_;
  next_ += size;
  left_ -= size;
  return room;
}

void RecordStore::Clear() {
  chunks_.clear();
  chunks_.shrink_to_fit();
  next_ = nullptr;
  left_ = 0;
  capacity_ = 0;
}

void RecordStore::Reuse() {
  if (chunks_.empty()) return;
  chunks_.resize(1);
  next_ = chunks_[0].get();
  left_ = firstsize_;
  capacity_ = firstsize_;
}

}  // namespace plm
