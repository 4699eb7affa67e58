// The shared test kit: the settable clock, the hand-driven user-interface
// tick and the recorders of message boxes and fatal reports.
#include <gtest/gtest.h>

#include <chrono>

#include "core/ZMessageBox.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZTestClock.h"
#include "support/ZUiTick.h"

namespace {

// Gives the wall-clock time on the same scale as CFAbsoluteTimeGetCurrent, which counts seconds
// from 2001 rather than 1970. The test can then check the real clock without going through the
// test clock.
double SystemAbsoluteTime() {
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since1970).count() - kCFAbsoluteTimeIntervalSince1970;
}

TEST(TestKit, ClockStandsStillUntilMovedAndThenReturnsToTheSystemClock) {
  // Before any ZTestClock exists, the time must follow the system clock; 5 s of slack allows for
  // scheduling.
  EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), SystemAbsoluteTime(), 5.0);
  {
    // While this object lives, CFAbsoluteTimeGetCurrent returns its value, and the two equal reads
    // show it does not move by itself. 250 ms adds 0.25 s (1000.25), 2 s more gives 1002.25, and
    // Set replaces the value outright.
    ZTestClock clock(1000.0);
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), 1000.0);
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), 1000.0);
    clock.AdvanceMilliseconds(250);
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), 1000.25);
    clock.AdvanceSeconds(2);
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), 1002.25);
    clock.Set(5);
    EXPECT_EQ(clock.Now(), 5.0);
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), 5.0);
  }
  // Once the clock is destroyed, the time follows the system clock again.
  EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), SystemAbsoluteTime(), 5.0);
}

TEST(TestKit, UiTickRunsWhatWasQueuedBeforeIt) {
  struct Requeuer : ZEventTarget {
    ZEvent<ZOnNotifyParams> Event;
    int Runs = 0;
    void OnRun(ZOnNotifyParams&) {
      // The handler requeues its own event from inside the run until the third run, so each run
      // queues the next.
      if (++Runs < 3) Event.Execute(ZEventProcessor::Global, ZOnNotifyParams());
    }
  } r;
  r.Event.Add(&r, &Requeuer::OnRun);
  r.Event.Execute(ZEventProcessor::Global, ZOnNotifyParams());
  // One tick runs only what was queued before it, so the event queued during the run waits.
  ZTestUiTick();
  EXPECT_EQ(r.Runs, 1);  // the requeued run waits for the next tick
  // Draining ticks until the queue is empty runs the two requeued events, leaving nothing queued.
  ZTestDrainUi();
  EXPECT_EQ(r.Runs, 3);
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 0);
}

TEST(TestKit, RecordersTakeMessageBoxesAndFatalReports) {
  {
    ZMessageBoxRecorder boxes;
    ZFatalExceptionRecorder fatal;
    ZShowMessageBox(ZStringT<60>("Could not create plugin."));
    ZShowFatalError(ZStringT<60>("Fatal."));
    // Fatal errors also show a box, hence two boxes; the system exception reaches only the fatal
    // recorder, prefixed.
    ZReportSystemException("Somewhere");
    ASSERT_EQ(boxes.GetCount(), 2u);
    EXPECT_EQ(boxes.GetTexts(), (std::vector<std::string>{"Could not create plugin.", "Fatal."}));
    EXPECT_EQ(fatal.GetTexts(), std::vector<std::string>{"SYSTEM EXCEPTION! Somewhere"});
    boxes.Clear();
    EXPECT_EQ(boxes.GetCount(), 0u);
  }
  // Without a recorder nothing is recorded and nothing breaks.
  ZReportSystemException("Nowhere");
}

}  // namespace
