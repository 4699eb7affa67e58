#pragma once
// The tests' watch of a thread (the audio thread): everything it did that a
// processing call must not do, counted per kind for the calling thread.
//
// Allocations: operator new in every form (support/ZAllocationCounter.h
// replaces it), the lists' own storage, and the malloc family. Waits: the
// framework's waiting lock entries (ZLockWaitCount), spin-lock words that
// were not free at the first attempt, pthread mutex and read/write lock
// entries, condition waits, semaphore waits, yields and sleeps.
//
// The test executables link with the C functions wrapped (--wrap, set up by
// vandrell_test in the build), so every call from the framework's and the
// tests' own code comes here first and then goes on unchanged (to the
// sanitizer's interceptors where there are any). The offline host instead
// exports replacements of the C functions (support/ZThreadWatchInterpose.h)
// for the modules it loads. Counting never allocates, waits or throws.
#include <string>

enum ZWatchKind : int {
  ZWatchNew,         // operator new, plain and array
  ZWatchAlignedNew,  // operator new with an alignment
  ZWatchMalloc,      // malloc, calloc, realloc and their aligned kin, strdup
  ZWatchList,        // storage the lists obtained themselves
  ZWatchMutexFree,   // pthread mutex and read/write lock entries that found them free (no wait)
  ZWatchLock,        // waiting entries of the framework's locks
  ZWatchSpin,        // spin-lock words taken only after spinning
  ZWatchMutex,       // pthread mutex, read/write lock and spin lock entries
  ZWatchCondition,   // condition and semaphore waits
  ZWatchYield,       // sched_yield and the standard yield
  ZWatchSleep,       // nanosleep, usleep, sleep, the standard sleep_for
  ZWatchKinds
};

struct ZThreadWatchCount {
  long long Kinds[ZWatchKinds] = {};

  long long Allocations() const;
  long long Waits() const;
  // Lock entries that did not wait (counted only by the offline host's
  // watch, which tries a lock before it takes it).
  long long Uncontended() const { return Kinds[ZWatchMutexFree]; }
  // What happened between two readings.
  ZThreadWatchCount operator-(const ZThreadWatchCount& earlier) const;
  // "2 malloc, 1 mutex" (the kinds that are not 0), or "nothing".
  std::string Describe() const;
};

// The calling thread's counts so far.
ZThreadWatchCount ZThreadWatchRead();
// Sets the calling thread's counts (a host undoing what its own work on the
// processing thread counted).
void ZThreadWatchRestore(const ZThreadWatchCount& count);
// Adds to the calling thread's count of a kind; for the replacements.
void ZThreadWatchCountOne(ZWatchKind kind) noexcept;
// While one lives, the calling thread's C functions are not counted: the
// replaced operator new counts itself once, not also the malloc beneath.
class ZThreadWatchInside {
public:
  ZThreadWatchInside() noexcept;
  ~ZThreadWatchInside();
  ZThreadWatchInside(const ZThreadWatchInside&) = delete;
  ZThreadWatchInside& operator=(const ZThreadWatchInside&) = delete;
};
// The kind's name as Describe prints it.
const char* ZThreadWatchKindName(ZWatchKind kind);
// While one lives, what the calling thread counts is also traced when the
// environment variable VANDRELL_WATCH_TRACE is a number N at start-up: the
// first N counted calls of the process under such a scope print the kind and
// a stack trace to the standard error (the names need -rdynamic or a
// symboliser; addresses otherwise). The host puts one around each
// processing call it watches. Tracing itself is not counted.
class ZThreadWatchTraceScope {
public:
  ZThreadWatchTraceScope() noexcept;
  ~ZThreadWatchTraceScope();
  ZThreadWatchTraceScope(const ZThreadWatchTraceScope&) = delete;
  ZThreadWatchTraceScope& operator=(const ZThreadWatchTraceScope&) = delete;
};
