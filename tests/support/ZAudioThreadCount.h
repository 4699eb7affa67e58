#pragma once
// Runs blocks on an audio thread of their own and counts, through the
// thread watch (support/ZThreadWatch.h), what the processing calls
// allocate and how often they wait (locks, spins, mutexes, conditions,
// yields, sleeps). The thread's first block is not counted (the thread's
// own first use), nor is the host's work before each block. Needs the
// counting operator new of support/ZAllocationCounter.h in the test
// executable.
#include <thread>

#include "core/ZLock.h"
#include "support/ZAllocationCount.h"
#include "support/ZThreadWatch.h"

struct ZAudioThreadCount {
  long long Allocations = 0;
  int64 Waits = 0;
  // Per kind, for the failure message.
  ZThreadWatchCount Watch;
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
      const ZThreadWatchCount before = ZThreadWatchRead();
      block();
      const ZThreadWatchCount during = ZThreadWatchRead() - before;
      for (int k = 0; k < ZWatchKinds; ++k) count.Watch.Kinds[k] += during.Kinds[k];
    }
  });
  audio.join();
  count.Allocations = count.Watch.Allocations();
  count.Waits = count.Watch.Waits();
  return count;
}
