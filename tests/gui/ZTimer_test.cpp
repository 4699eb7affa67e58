#include "gui/ZTimer.h"

#include <gtest/gtest.h>

#include "appkit/NSApplication.h"
#include "corefoundation/CFDate.h"

namespace ZTimerTests {
namespace {

// A timer whose ticks are counted, with or without the notify event.
class Counting : public ZTimer, public ZEventTarget {
public:
  explicit Counting(bool callBase) : CallBase(callBase) { OnTick.Add(this, &Counting::OnTicked); }
  void OnTimer() override {
    ++Ticks;
    if (CallBase) ZTimer::OnTimer();
  }
  void OnTicked(ZOnNotifyParams&) { ++Notified; }
  bool CallBase;
  int Ticks = 0, Notified = 0;
};

class Timers : public ::testing::Test {
protected:
  NSApplication& App = *NSApplication::sharedApplication();
  void SetUp() override {
    App.resetForTesting();
    ZSetAbsoluteTimeForTesting(1000.0);
  }
  void TearDown() override {
    App.resetForTesting();
    ZReleaseAbsoluteTimeForTesting();
  }
  // Moves the fixed clock to t and runs everything due by then.
  void RunUntil(double t) {
    ZSetAbsoluteTimeForTesting(t);
    while (App.runOnce()) {
    }
  }
};

TEST_F(Timers, ARestartedTimerTicksAFullPeriodLater) {
  Counting timer(true);
  timer.Start(100);
  EXPECT_TRUE(timer.IsRunning());
  RunUntil(1000.05);
  timer.Start(100);  // restart at 1000.05: next tick at 1000.15
  RunUntil(1000.12);
  EXPECT_EQ(timer.Ticks, 0);
  RunUntil(1000.15);
  EXPECT_EQ(timer.Ticks, 1);
  EXPECT_EQ(timer.Notified, 1);
  RunUntil(1000.35);
  EXPECT_EQ(timer.Ticks, 3);
  timer.Stop();
  timer.Stop();  // stopped: nothing
  RunUntil(1001.0);
  EXPECT_EQ(timer.Ticks, 3);
  EXPECT_FALSE(timer.IsRunning());
}

TEST_F(Timers, DestroyingARunningTimerStopsItAndOwnTicksNeedNotNotify) {
  {
    Counting timer(false);
    timer.Start(10);
    RunUntil(1000.025);
    EXPECT_EQ(timer.Ticks, 2);
    EXPECT_EQ(timer.Notified, 0);
  }
  EXPECT_TRUE(App.timers().empty());
  RunUntil(1001.0);
}

}  // namespace
}  // namespace ZTimerTests
