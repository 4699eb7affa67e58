/*
 * Out-of-line list helpers: the range exception and a realloc wrapper that counts, per thread,
 * each call with a nonzero size.
 */
#include "core/ZList.h"

#include "core/ZException.h"
#include "core/ZListAllocations.h"

namespace ZPrivate {

void ThrowIndexOutOfRange() { throw ZException("", "Index out of range.", 0); }

namespace {
thread_local long long ListAllocations = 0;
}

long long ListThreadAllocations() { return ListAllocations; }

void* ListRealloc(void* block, std::size_t bytes) {
  if (bytes == 0) {
    std::free(block);
    return nullptr;
  }
  // Counted before realloc, so failed attempts count too.
  ++ListAllocations;
  void* grown = std::realloc(block, bytes);
  if (!grown) throw std::bad_alloc();
  return grown;
}

}  // namespace ZPrivate
