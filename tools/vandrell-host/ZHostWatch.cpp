#include "ZHostWatch.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// The tests' operator new that counts per thread; the host exports it, so
// the module's allocations are counted too.
#include "support/ZAllocationCounter.h"

namespace {
thread_local long long gHostThreadYields = 0;
}  // namespace

namespace vhost {
long long ThreadAllocations() { return ::ThreadAllocations; }
long long ThreadYields() { return gHostThreadYields; }
UncountedScope::~UncountedScope() {
  ::ThreadAllocations = mAllocations;
  gHostThreadYields = mYields;
}
}  // namespace vhost

extern "C" int sched_yield() noexcept {
  ++gHostThreadYields;
  return int(syscall(SYS_sched_yield));
}
