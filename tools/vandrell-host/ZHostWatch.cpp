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
}  // namespace vhost
