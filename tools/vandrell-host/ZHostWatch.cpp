#include "ZHostWatch.h"

// The tests' operator new and C functions that count per thread; the host
// exports them, so the module's calls are counted too.
#include "support/ZAllocationCounter.h"
#include "support/ZThreadWatchInterpose.h"

namespace vhost {
long long ThreadAllocations() { return ZThreadWatchRead().Allocations(); }
long long ThreadYields() { return ZThreadWatchRead().Waits(); }
long long ThreadUncontendedLocks() { return ZThreadWatchRead().Uncontended(); }
UncountedScope::UncountedScope() : mCount(ZThreadWatchRead()) {}
UncountedScope::~UncountedScope() { ZThreadWatchRestore(mCount); }

namespace {
thread_local ZThreadWatchCount tRecordsCount;
thread_local int tRecordsDepth = 0;
}  // namespace

void HostRecordsWork(bool entering) {
  if (entering) {
    if (tRecordsDepth++ == 0) tRecordsCount = ZThreadWatchRead();
  } else if (tRecordsDepth > 0 && --tRecordsDepth == 0) {
    ZThreadWatchRestore(tRecordsCount);
  }
}

}  // namespace vhost
