#pragma once
// The watch's replacements of the C functions for an executable that loads
// modules (the offline host): the executable defines and exports them, so
// the modules' calls come here, are counted for the calling thread and go
// on to the next definition (the sanitizer's or the C library's). Include
// in exactly one source, and export the names (ZHostExports.list).
//
// Everything is counted unless the environment variable VANDRELL_HOST_WATCH
// is "light" at start-up: then only sched_yield here (and the host's
// operator new), for looking at a module that is known to allocate or lock
// through the C library on its processing thread.
//
// A sanitizer runtime linked into the executable itself (clang's) would be
// hidden by these definitions: there only sched_yield is replaced, which
// goes straight to the kernel; so too under g++'s ThreadSanitizer.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "support/ZThreadWatch.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZWATCH_STATIC_SANITIZER 1
#endif
#endif
// g++'s ThreadSanitizer runtime does not start under replaced allocators
// either: that build (a race finder, not a counter) replaces sched_yield
// only.
#if defined(__SANITIZE_THREAD__) && !defined(ZWATCH_STATIC_SANITIZER)
#define ZWATCH_STATIC_SANITIZER 1
#endif

// The replacements run before a sanitizer's runtime has started (it calls
// them while it starts): they are not instrumented.
#if defined(__clang__)
#define ZWATCH_UNSANITIZED __attribute__((no_sanitize("address", "thread", "undefined")))
#else
#define ZWATCH_UNSANITIZED __attribute__((no_sanitize_address, no_sanitize_thread, no_sanitize_undefined))
#endif

namespace ZWatchInterpose {
// Set by the executable's constructors: before them (while the libraries
// and a sanitizer's runtime start) nothing is counted.
inline bool Ready = false, Everything = false;
// The dynamic loader's code: the blocks it allocates are a thread's first
// use of a module's thread storage (once per thread and module), not the
// module's doing, and are not counted.
inline std::uintptr_t LoaderStart = 0, LoaderEnd = 0;
inline int FindLoader(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name ? info->dlpi_name : "";
  if (!std::strstr(name, "/ld-linux")) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    LoaderStart = info->dlpi_addr + segment.p_vaddr;
    LoaderEnd = LoaderStart + segment.p_memsz;
  }
  return 1;
}
[[gnu::constructor]] static void MakeReady() {
  dl_iterate_phdr(FindLoader, nullptr);
  const char* watch = std::getenv("VANDRELL_HOST_WATCH");
  Everything = !watch || std::strcmp(watch, "light") != 0;
  __atomic_store_n(&Ready, true, __ATOMIC_RELAXED);
}
ZWATCH_UNSANITIZED inline void Count(ZWatchKind kind) {
  if (__atomic_load_n(&Ready, __ATOMIC_RELAXED) && (kind == ZWatchYield || Everything)) ZThreadWatchCountOne(kind);
}
ZWATCH_UNSANITIZED inline void CountAllocation(const void* caller) {
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  if (at < LoaderStart || at >= LoaderEnd) Count(ZWatchMalloc);
}
}  // namespace ZWatchInterpose

extern "C" ZWATCH_UNSANITIZED int sched_yield() noexcept {
  ZWatchInterpose::Count(ZWatchYield);
  return int(syscall(SYS_sched_yield));
}

#ifndef ZWATCH_STATIC_SANITIZER
namespace ZWatchInterpose {

// Memory handed out while the next malloc is still being looked up (the
// lookup itself may allocate); never freed.
alignas(64) inline unsigned char Bootstrap[16384];
inline std::size_t BootstrapUsed = 0;
ZWATCH_UNSANITIZED inline bool InBootstrap(const void* p) {
  return p >= static_cast<const void*>(Bootstrap) && p < static_cast<const void*>(Bootstrap + sizeof Bootstrap);
}
ZWATCH_UNSANITIZED inline void* FromBootstrap(std::size_t size) {
  const std::size_t start = (BootstrapUsed + 63) & ~std::size_t(63);
  if (start + size > sizeof Bootstrap) return nullptr;
  BootstrapUsed = start + size;
  return Bootstrap + start;
}

inline thread_local int Resolving = 0;
template <class F>
ZWATCH_UNSANITIZED F Next(const char* name, F& slot) {
  if (!slot) {
    ++Resolving;
    slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    --Resolving;
  }
  return slot;
}

}  // namespace ZWatchInterpose

// Counts, finds the next definition once, calls it. spec is the C
// library's exception specification of the function (none for the
// cancellation points).
#define ZWATCH_INTERPOSE_SPEC(kind, result, name, params, args, spec)      \
  extern "C" ZWATCH_UNSANITIZED result name params spec {                 \
    ZWatchInterpose::Count(kind);                                         \
    static result(*next) params = nullptr;                                \
    return ZWatchInterpose::Next(#name, next) args;                       \
  }
#define ZWATCH_INTERPOSE(kind, result, name, params, args) \
  ZWATCH_INTERPOSE_SPEC(kind, result, name, params, args, noexcept)
#define ZWATCH_INTERPOSE_WAIT(kind, result, name, params, args) \
  ZWATCH_INTERPOSE_SPEC(kind, result, name, params, args, )
// The allocators serve the lookup from the bootstrap block.
#define ZWATCH_INTERPOSE_ALLOCATOR(result, name, params, args, bytes)     \
  extern "C" ZWATCH_UNSANITIZED result name params noexcept {             \
    static result(*next) params = nullptr;                                \
    if (!next && ZWatchInterpose::Resolving)                              \
      return (result)ZWatchInterpose::FromBootstrap(bytes);               \
    ZWatchInterpose::CountAllocation(__builtin_return_address(0));        \
    return ZWatchInterpose::Next(#name, next) args;                       \
  }

ZWATCH_INTERPOSE_ALLOCATOR(void*, malloc, (size_t size), (size), size)
ZWATCH_INTERPOSE_ALLOCATOR(void*, calloc, (size_t count, size_t size), (count, size), count * size)
ZWATCH_INTERPOSE_ALLOCATOR(void*, aligned_alloc, (size_t alignment, size_t size), (alignment, size), size)
ZWATCH_INTERPOSE_ALLOCATOR(void*, memalign, (size_t alignment, size_t size), (alignment, size), size)
ZWATCH_INTERPOSE(ZWatchMalloc, void*, valloc, (size_t size), (size))
ZWATCH_INTERPOSE(ZWatchMalloc, int, posix_memalign, (void** p, size_t alignment, size_t size), (p, alignment, size))

extern "C" ZWATCH_UNSANITIZED void* realloc(void* p, size_t size) noexcept {
  static void* (*next)(void*, size_t) = nullptr;
  if (ZWatchInterpose::InBootstrap(p)) {
    void* moved = malloc(size);
    const std::size_t left = std::size_t(ZWatchInterpose::Bootstrap + sizeof ZWatchInterpose::Bootstrap -
                                         static_cast<unsigned char*>(p));
    if (moved) __builtin_memcpy(moved, p, size < left ? size : left);
    return moved;
  }
  ZWatchInterpose::CountAllocation(__builtin_return_address(0));
  return ZWatchInterpose::Next("realloc", next)(p, size);
}
extern "C" ZWATCH_UNSANITIZED void free(void* p) noexcept {
  static void (*next)(void*) = nullptr;
  // What the look-up itself frees (its old error texts) is left: the look-up
  // would recurse.
  if (ZWatchInterpose::InBootstrap(p) || (!next && ZWatchInterpose::Resolving)) return;
  ZWatchInterpose::Next("free", next)(p);
}

// A lock is a wait only when it finds the lock held: the entry tries first,
// and one that gets the lock at once counts apart (a free mutex).
#define ZWATCH_INTERPOSE_LOCK(result, name, tryname, type)                \
  extern "C" ZWATCH_UNSANITIZED result name(type* l) noexcept {           \
    static result (*next)(type*) = nullptr;                               \
    static result (*tryNext)(type*) = nullptr;                            \
    if (ZWatchInterpose::Next(#tryname, tryNext)(l) == 0) {               \
      ZWatchInterpose::Count(ZWatchMutexFree);                            \
      return 0;                                                           \
    }                                                                     \
    ZWatchInterpose::Count(ZWatchMutex);                                  \
    return ZWatchInterpose::Next(#name, next)(l);                         \
  }
ZWATCH_INTERPOSE_LOCK(int, pthread_mutex_lock, pthread_mutex_trylock, pthread_mutex_t)
ZWATCH_INTERPOSE_LOCK(int, pthread_rwlock_rdlock, pthread_rwlock_tryrdlock, pthread_rwlock_t)
ZWATCH_INTERPOSE_LOCK(int, pthread_rwlock_wrlock, pthread_rwlock_trywrlock, pthread_rwlock_t)
ZWATCH_INTERPOSE_WAIT(ZWatchCondition, int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
ZWATCH_INTERPOSE_WAIT(ZWatchCondition, int, pthread_cond_timedwait,
                 (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t), (c, m, t))
ZWATCH_INTERPOSE_WAIT(ZWatchCondition, int, pthread_cond_clockwait,
                 (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
ZWATCH_INTERPOSE_WAIT(ZWatchSleep, int, nanosleep, (const timespec* t, timespec* rest), (t, rest))
ZWATCH_INTERPOSE_WAIT(ZWatchSleep, int, clock_nanosleep, (clockid_t c, int flags, const timespec* t, timespec* rest),
                 (c, flags, t, rest))
ZWATCH_INTERPOSE_WAIT(ZWatchSleep, int, usleep, (useconds_t us), (us))
#endif
