#pragma once
// Counts the allocations of a test executable per thread through the watch
// (support/ZThreadWatch.h) by replacing every form of operator new and
// delete, plain and aligned, so that each allocation is paired with its
// release. The replacements are kept out of line, so that the compiler
// does not pair the new-expressions of a source with free. Include this
// header in exactly one source of an executable.
#include <cstdlib>
#include <new>

#include "support/ZThreadWatch.h"

namespace {
void* CountedAllocation(std::size_t size, ZWatchKind kind, std::size_t alignment = 0) noexcept {
  ZThreadWatchCountOne(kind);
  // Counted once, as new, not also as the malloc beneath.
  const ZThreadWatchInside inside;
  if (!alignment) return std::malloc(size ? size : 1);
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, size ? size : 1) == 0 ? p : nullptr;
}
}  // namespace

// Declared in support/ZAllocationCount.h for the other sources.
long long ZTestThreadAllocations() { return ZThreadWatchRead().Allocations(); }

[[gnu::noinline]] void* operator new(std::size_t size) {
  if (void* p = CountedAllocation(size, ZWatchNew)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size, ZWatchNew);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size, ZWatchNew);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = CountedAllocation(size, ZWatchAlignedNew, std::size_t(alignment))) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return CountedAllocation(size, ZWatchAlignedNew, std::size_t(alignment));
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return CountedAllocation(size, ZWatchAlignedNew, std::size_t(alignment));
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
