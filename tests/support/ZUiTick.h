#pragma once
// The user-interface tick by hand: runs what is queued on
// ZEventProcessor::Global, as the tick does.
#include <gtest/gtest.h>

#include "core/ZEvent.h"

// One tick: the executions queued before the call (those queued meanwhile
// wait for the next tick).
inline void ZTestUiTick() { ZEventProcessor::Global.ExecuteEvents(); }

// Ticks until the queue is empty; fails the test after maxTicks ticks (an
// event that keeps requeueing itself).
inline void ZTestDrainUi(int maxTicks = 100) {
  for (int i = 0; i < maxTicks; ++i) {
    if (ZEventProcessor::Global.GetQueueCount() == 0) return;
    ZTestUiTick();
  }
  ADD_FAILURE() << "the global event queue did not drain in " << maxTicks << " ticks";
}

// Starts and ends a test with an empty global queue, so that leftovers of one
// test never run in another.
class ZTestUiQueueScope {
public:
  ZTestUiQueueScope() { ZTestDrainUi(); }
  ~ZTestUiQueueScope() { ZTestDrainUi(); }
  ZTestUiQueueScope(const ZTestUiQueueScope&) = delete;
  ZTestUiQueueScope& operator=(const ZTestUiQueueScope&) = delete;
};
