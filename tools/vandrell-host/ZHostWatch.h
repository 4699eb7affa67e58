#pragma once
// What the host sees of a thread from outside the module, through the
// tests' thread watch: the allocations it made (operator new, the malloc
// family) and the times it waited (mutexes, conditions, sleeps, yields: the
// module's spin locks yield while they wait for a held lock). The host
// replaces those functions and exports them, so the module's calls come
// here too.
#include "support/ZThreadWatch.h"

namespace vhost {

long long ThreadAllocations();
long long ThreadYields();
// Lock entries that found the lock free (no wait, but a lock all the same).
long long ThreadUncontendedLocks();

// Brackets the host's own work on a call's records (true before, false
// after): what the calling thread waits for in between is not counted.
void HostRecordsWork(bool entering);

// Work a host does on another thread of its own, done inline on the
// processing thread: what it allocates or waits for is not counted.
class UncountedScope {
public:
  UncountedScope();
  ~UncountedScope();
  UncountedScope(const UncountedScope&) = delete;
  UncountedScope& operator=(const UncountedScope&) = delete;

private:
  ZThreadWatchCount mCount;
  // Nor traced.
  ZThreadWatchInside mInside;
};

}  // namespace vhost
