#include "plmc/writer/large_block.h"

#include <sys/mman.h>

#include <new>

namespace plm {

void* AllocateLargeBlock(size_t bytes, bool huge) {
  if (bytes == 0) bytes = 1;
  void* p = nullptr;
  if (!huge || bytes < kLargeBlockAlign) {
    p = std::malloc(bytes);
  } else {
    // aligned_alloc wants a size that is a multiple of the alignment.
    size_t rounded = (bytes + kLargeBlockAlign - 1) & ~(kLargeBlockAlign - 1);
    if (rounded < bytes) throw std::bad_alloc();
    p = std::aligned_alloc(kLargeBlockAlign, rounded);
#ifdef MADV_HUGEPAGE
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
  }
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace plm
