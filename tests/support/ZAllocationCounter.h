#pragma once
// Counts the allocations of a test executable per thread
// (ZTestThreadAllocations) by replacing every plain form of operator new and
// delete, so that each allocation is paired with its release, and adds the
// blocks the lists obtained (their storage bypasses operator new). The
// replacements are kept out of line, so that the compiler does not pair the
// new-expressions of a source with free. Include this header in exactly one
// source of an executable.
#include <cstdlib>
#include <new>

#include "core/ZListAllocations.h"

// Weak, so that a tool watching a loaded module (which carries its own
// lists) links without the framework; the count is then 0.
namespace ZPrivate {
long long ListThreadAllocations() __attribute__((weak));
}

namespace {
thread_local long long ThreadAllocations = 0;

void* CountedAllocation(std::size_t size) noexcept {
  ++ThreadAllocations;
  return std::malloc(size ? size : 1);
}
}  // namespace

// Declared in support/ZAllocationCount.h for the other sources.
long long ZTestThreadAllocations() {
  return ThreadAllocations + (ZPrivate::ListThreadAllocations ? ZPrivate::ListThreadAllocations() : 0);
}

[[gnu::noinline]] void* operator new(std::size_t size) {
  if (void* p = CountedAllocation(size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
