#pragma once
// Runs blocks on an audio thread of their own and counts what the
// processing calls allocate and how often they enter a lock waiting. The
// thread's first block is not counted (the thread's own first use), nor is
// the host's work before each block. Needs the counting operator new of
// support/ZAllocationCounter.h in the test executable.
#include <thread>

#include "core/ZLock.h"
#include "support/ZAllocationCount.h"

struct ZAudioThreadCount {
  long long Allocations = 0;
  int64 Waits = 0;
};

// prepare() is the host's work before a block, block() the counted call.
template <class Prepare, class Block>
ZAudioThreadCount ZCountOnAudioThread(int blocks, Prepare prepare, Block block) {
  ZAudioThreadCount count;
  std::thread audio([&] {
    prepare();
    block();
    for (int i = 0; i < blocks; ++i) {
      prepare();
      const long long allocations = ZTestThreadAllocations();
      const int64 waits = ZLockWaitCount();
      block();
      count.Allocations += ZTestThreadAllocations() - allocations;
      count.Waits += ZLockWaitCount() - waits;
    }
  });
  audio.join();
  return count;
}
