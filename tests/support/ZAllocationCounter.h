#pragma once
// Counts the allocations of a test executable per thread (ThreadAllocations)
// by replacing every plain form of operator new and delete, so that each
// allocation is paired with its release, and realloc, through which the
// lists grow. The replacements are kept out of line, so that the compiler
// does not pair the new-expressions of a source with free. Include this
// header in exactly one source of an executable.
#include <cstdlib>
#include <new>

namespace {
thread_local long long ThreadAllocations = 0;

void* CountedAllocation(std::size_t size) noexcept {
  ++ThreadAllocations;
  return std::malloc(size ? size : 1);
}
}  // namespace

// ThreadSanitizer's realloc cannot be reached this way from threads of
// the test's own (it faults there), so under it realloc goes uncounted.
#if defined(__SANITIZE_THREAD__)
#define ZALLOCATION_COUNTER_REALLOC 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZALLOCATION_COUNTER_REALLOC 0
#endif
#endif
#ifndef ZALLOCATION_COUNTER_REALLOC
#define ZALLOCATION_COUNTER_REALLOC 1
#endif
#if ZALLOCATION_COUNTER_REALLOC
extern "C" {
// The sanitizer's own realloc when the executable runs under one (its
// runtime exports it beside the realloc it interposes), else the C
// library's.
void* __interceptor_realloc(void* block, std::size_t size) __attribute__((weak));
void* __libc_realloc(void* block, std::size_t size);

// Every growth or first allocation counts; a release (size 0) does not.
[[gnu::noinline]] void* realloc(void* block, std::size_t size) noexcept {
  if (size) ++ThreadAllocations;
  return __interceptor_realloc ? __interceptor_realloc(block, size) : __libc_realloc(block, size);
}
}
#endif
#undef ZALLOCATION_COUNTER_REALLOC

// Declared in support/ZAllocationCount.h for the other sources.
long long ZTestThreadAllocations() { return ThreadAllocations; }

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
