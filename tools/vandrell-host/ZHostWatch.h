#pragma once
// What the host sees of a thread from outside the module: the allocations
// it made through operator new and the times it yielded the processor
// (the module's spin locks yield while they wait for a held lock). The
// host replaces both functions and exports them, so the module's calls
// come here too.
namespace vhost {

long long ThreadAllocations();
long long ThreadYields();

// Work a host does on another thread of its own, done inline on the
// processing thread: what it allocates or waits for is not counted.
class UncountedScope {
public:
  UncountedScope() : mAllocations(ThreadAllocations()), mYields(ThreadYields()) {}
  ~UncountedScope();
  UncountedScope(const UncountedScope&) = delete;
  UncountedScope& operator=(const UncountedScope&) = delete;

private:
  long long mAllocations;
  long long mYields;
};

}  // namespace vhost
