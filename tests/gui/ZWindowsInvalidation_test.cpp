// Repaints asked for by other threads: queued once, taken out on the
// user-interface tick or when the control dies, and on the processing
// thread without allocating or waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZAllocationCounter.h"

namespace ZWindowsInvalidationTests {
namespace {

class Counting : public ZControl {
public:
  explicit Counting(ZControl* parent) : ZControl(*parent, ZStringT<60>("Counting")) {}
  void Invalidate() override { Invalidated.fetch_add(1); }
  std::atomic<int> Invalidated{0};
};

class ThreadSafeInvalidation : public ::testing::Test {
protected:
  ZWindowsModule Module;
  void SetUp() override { ZWindows::InvalidateQueuedControls(); }
};

TEST_F(ThreadSafeInvalidation, TwoRequestsBeforeATickQueueOnce) {
  Counting window(&Module.GetRootControl());
  auto* child = new Counting(&window);
  child->InvalidateThreadSafe();
  child->InvalidateThreadSafe();
  window.InvalidateThreadSafe();
  EXPECT_TRUE(child->ThreadSafeInvalidateQueued);
  EXPECT_EQ(child->Invalidated, 0);
  // The user-interface tick runs the invalidation step.
  Module.GetWindows()->OnTimer();
  EXPECT_EQ(child->Invalidated, 1);
  EXPECT_EQ(window.Invalidated, 1);
  // Taken out: the next tick has nothing; a new request queues again.
  Module.GetWindows()->OnTimer();
  EXPECT_EQ(child->Invalidated, 1);
  child->InvalidateThreadSafe();
  Module.GetWindows()->ProcessInvalidations();
  EXPECT_EQ(child->Invalidated, 2);
  EXPECT_TRUE(child->ThreadSafeInvalidateQueued);  // stays set for life
}

TEST_F(ThreadSafeInvalidation, ADyingControlLeavesTheQueueAndTheOthersStay) {
  Counting window(&Module.GetRootControl());
  auto* a = new Counting(&window);
  auto* b = new Counting(&window);
  auto* c = new Counting(&window);
  a->InvalidateThreadSafe();
  b->InvalidateThreadSafe();
  c->InvalidateThreadSafe();
  delete b;  // under ASan a later visit of b would be a use after free
  Module.GetWindows()->ProcessInvalidations();
  EXPECT_EQ(a->Invalidated, 1);
  EXPECT_EQ(c->Invalidated, 1);
}

TEST_F(ThreadSafeInvalidation, TheProcessingThreadNeitherAllocatesNorWaits) {
  Counting window(&Module.GetRootControl());
  std::vector<Counting*> controls;
  for (int i = 0; i < 8; ++i) controls.push_back(new Counting(&window));
  long long allocations = -1;
  int64 waits = -1;
  std::thread audio([&] {
    const long long before = ZTestThreadAllocations();
    const int64 waitsBefore = ZLockWaitCount();
    for (int i = 0; i < 2000; ++i) controls[i % 8]->InvalidateThreadSafe();
    allocations = ZTestThreadAllocations() - before;
    waits = ZLockWaitCount() - waitsBefore;
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  Module.GetWindows()->ProcessInvalidations();
  for (Counting* c : controls) EXPECT_EQ(c->Invalidated, 1);
}

// Requests race ticks and the destruction of other controls (the
// ThreadSanitizer build checks the queue's ordering).
TEST_F(ThreadSafeInvalidation, RequestsRaceTicksAndDestruction) {
  Counting window(&Module.GetRootControl());
  std::vector<Counting*> stable;
  for (int i = 0; i < 4; ++i) stable.push_back(new Counting(&window));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed) || i < 1000; ++i) stable[i % 4]->InvalidateThreadSafe();
  });
  for (int round = 0; round < 300; ++round) {
    auto* doomed = new Counting(&window);
    doomed->InvalidateThreadSafe();
    if (round % 2) Module.GetWindows()->ProcessInvalidations();
    delete doomed;
  }
  stop = true;
  audio.join();
  Module.GetWindows()->ProcessInvalidations();
  for (Counting* c : stable) EXPECT_GE(c->Invalidated.load(), 1);
}

}  // namespace
}  // namespace ZWindowsInvalidationTests
