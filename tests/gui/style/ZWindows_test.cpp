// The shared user-interface object: its life with the modules, the tick on
// the main event loop, the repaint queue under load and the style registry.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "appkit/NSApplication.h"
#include "corefoundation/CFDate.h"
#include "gui/ZControl.h"
#include "gui/ZTimer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZRecordingStyle.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZWindowsTests {
namespace {

// A fixed clock over an empty main loop, and no shared object left over.
class WindowsLoop : public ::testing::Test {
protected:
  NSApplication& App = *NSApplication::sharedApplication();
  void SetUp() override {
    ASSERT_EQ(ZWindows::GetUsers(), 0);
    App.resetForTesting();
    ZSetAbsoluteTimeForTesting(1000.0);
  }
  void TearDown() override {
    App.resetForTesting();
    ZReleaseAbsoluteTimeForTesting();
  }
  // Moves the clock on by seconds and runs what falls due.
  void Advance(double seconds) {
    Now += seconds;
    ZSetAbsoluteTimeForTesting(Now);
    while (App.runOnce()) {
    }
  }
  double Now = 1000.0;
};

class Counting : public ZControl {
public:
  explicit Counting(ZControl* parent) : ZControl(*parent, ZStringT<60>("Counting")) {}
  void Invalidate() override { Invalidated.fetch_add(1); }
  std::atomic<int> Invalidated{0};
};

struct Counter : ZEventTarget {
  void On(ZOnNotifyParams&) { ++Count; }
  int Count = 0;
};

class CountingTimer : public ZTimer {
public:
  void OnTimer() override { ++Ticks; }
  int Ticks = 0;
};

TEST_F(WindowsLoop, TwoModulesShareOneObjectDeletedWithTheSecond) {
  auto first = std::make_unique<ZWindowsModule>();
  ZWindows* shared = ZWindows::Get();
  ASSERT_NE(shared, nullptr);
  auto second = std::make_unique<ZWindowsModule>();
  EXPECT_EQ(second->GetWindows(), shared);
  EXPECT_EQ(ZWindows::GetUsers(), 2);
  first.reset();
  EXPECT_EQ(ZWindows::Get(), shared);
  EXPECT_EQ(ZWindows::GetUsers(), 1);
  second.reset();
  EXPECT_EQ(ZWindows::Get(), nullptr);
  EXPECT_EQ(ZWindows::GetUsers(), 0);
  EXPECT_TRUE(App.timers().empty());  // the tick stopped with it
}

TEST_F(WindowsLoop, TheLoopRunsATickEvery25MillisecondsAndTheQueuedWork) {
  ZTestUiQueueScope queue;
  ZWindowsModule module;
  ZWindows& windows = *module.GetWindows();
  EXPECT_EQ(windows.GetInterval(), 25);
  CountingTimer facade;
  facade.Start(100);
  // A plug-in window's tick handler, and an event queued from anywhere.
  Counter handlers, queued;
  windows.OnTick.Add(&handlers, &Counter::On);
  ZEvent<ZOnNotifyParams> event;
  event.Add(&queued, &Counter::On);
  event.Execute(ZEventProcessor::Global, ZOnNotifyParams());
  Counting window(&module.GetRootControl());
  window.InvalidateThreadSafe();

  const int64 before = windows.Ticks;
  Advance(0.1);
  EXPECT_EQ(windows.Ticks - before, 4);
  EXPECT_EQ(handlers.Count, 4);
  EXPECT_EQ(facade.Ticks, 1);
  EXPECT_EQ(queued.Count, 1);
  EXPECT_EQ(window.Invalidated, 1);

  // Stopped processing: queued work waits for the first tick after.
  ZWindows::StopProcessingEvents = true;
  event.Execute(ZEventProcessor::Global, ZOnNotifyParams());
  window.InvalidateThreadSafe();
  Advance(0.05);
  EXPECT_EQ(queued.Count, 1);
  EXPECT_EQ(window.Invalidated, 1);
  ZWindows::StopProcessingEvents = false;
  Advance(0.025);
  EXPECT_EQ(queued.Count, 2);
  EXPECT_EQ(window.Invalidated, 2);
}

TEST_F(WindowsLoop, AControlQueuedFiveTimesFromAWorkerRepaintsOnceAndADestroyedOneNever) {
  ZWindowsModule module;
  Counting window(&module.GetRootControl());
  auto* kept = new Counting(&window);
  auto* doomed = new Counting(&window);
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      kept->InvalidateThreadSafe();
      doomed->InvalidateThreadSafe();
    }
  });
  worker.join();
  delete doomed;  // under ASan a visit of it would be a use after free
  Advance(0.025);
  EXPECT_EQ(kept->Invalidated, 1);
}

// Four threads queue repaints while the loop ticks (the ThreadSanitizer
// build checks the queue against the tick).
TEST_F(WindowsLoop, TicksRunWhileFourThreadsQueueRepaints) {
  ZWindowsModule module;
  Counting window(&module.GetRootControl());
  std::vector<Counting*> controls;
  for (int i = 0; i < 8; ++i) controls.push_back(new Counting(&window));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; !stop.load(std::memory_order_relaxed) || i < 500; ++i)
        controls[(i + t) % 8]->InvalidateThreadSafe();
    });
  for (int tick = 0; tick < 200; ++tick) Advance(0.025);
  stop = true;
  for (std::thread& t : threads) t.join();
  Advance(0.025);
  for (Counting* c : controls) EXPECT_GE(c->Invalidated.load(), 1);
}

// --- Style registry -------------------------------------------------------------

class StyleRegistry : public WindowsLoop {
protected:
  void SetUp() override {
    WindowsLoop::SetUp();
    Saved = ZWindows::MakeStyle;
    ZWindows::MakeStyle = &ZRecordingStyle::Make;
    ZRecordingStyle::Living = 0;
    Settings.SetAttribute(ZStringAndHashT<24>("Name"), ZVariant(ZStringT<60>("Dark")));
  }
  void TearDown() override {
    ZWindows::MakeStyle = Saved;
    ZRecordingStyle::FailInitialize = false;
    WindowsLoop::TearDown();
  }
  ZStyle* (*Saved)() = nullptr;
  ZXmlItem Settings{ZStringT<60>("StyleConfiguration")};
};

TEST_F(StyleRegistry, ASharedStyleIsCopiedOnChangeAndDeletedWithItsLastUser) {
  ZWindowsModule first, second;
  ZWindows& windows = *first.GetWindows();
  ZStyle* shared = windows.GetStyleBySettings(first, Settings);
  EXPECT_EQ(windows.GetStyleBySettings(second, Settings), shared);
  EXPECT_EQ(shared->RefCount, 2);
  EXPECT_EQ(windows.Styles.GetCount(), 1);

  ZStyle* copy = windows.PrepareChangeStyle(*shared);
  ASSERT_NE(copy, shared);
  EXPECT_EQ(shared->RefCount, 1);
  EXPECT_EQ(copy->RefCount, 1);
  EXPECT_EQ(static_cast<ZRecordingStyle*>(copy)->ConfiguredName, "Dark");  // configured like the original
  EXPECT_EQ(copy->Module, &first);
  EXPECT_EQ(ZRecordingStyle::Living, 2);

  // A sole user changes its style in place.
  EXPECT_EQ(windows.PrepareChangeStyle(*copy), copy);
  EXPECT_EQ(windows.Styles.GetCount(), 2);

  windows.ReleaseStyle(*copy);
  EXPECT_EQ(ZRecordingStyle::Living, 1);
  windows.ReleaseStyle(*shared);
  EXPECT_EQ(ZRecordingStyle::Living, 0);
  EXPECT_EQ(windows.Styles.GetCount(), 0);
}

// A style listed twice whose count falls to zero: every entry goes with it,
// so the next lookup never asks a deleted style.
TEST_F(StyleRegistry, TheReleaseThatDeletesAStyleRemovesEveryEntryOfIt) {
  ZWindowsModule module;
  ZWindows& windows = *module.GetWindows();
  auto* twice = new ZRecordingStyle;
  twice->Module = &module;
  windows.RegisterStyle(*twice);
  windows.RegisterStyle(*twice);
  EXPECT_EQ(twice->RefCount, 2);
  ZStyle* copy = windows.PrepareChangeStyle(*twice);  // takes one of the counts
  windows.ReleaseStyle(*twice);
  EXPECT_EQ(ZRecordingStyle::Living, 1);
  ASSERT_EQ(windows.Styles.GetCount(), 1);
  EXPECT_EQ(windows.Styles[0], copy);
  ZXmlItem other(ZStringT<60>("StyleConfiguration"));
  ZStyle* made = windows.GetStyleBySettings(module, other);
  windows.ReleaseStyle(*made);
  windows.ReleaseStyle(*copy);
  EXPECT_EQ(ZRecordingStyle::Living, 0);
}

TEST_F(StyleRegistry, ErrorsKeepTheRegistryConsistent) {
  ZWindowsModule module;
  ZWindows& windows = *module.GetWindows();
  // An unlisted style: the list's range error, and the style is kept.
  ZRecordingStyle loose;
  loose.RefCount = 1;
  EXPECT_EQ(CatchZ([&] { windows.ReleaseStyle(loose); }).Message, "Index out of range.");
  EXPECT_EQ(loose.RefCount, 0);
  // A style class without a copy cannot be shared out.
  ZPlainStyle plain;
  const ZCaught caught = CatchZ([&] { delete plain.ZStyle::Duplicate(); });
  EXPECT_EQ(caught, (ZCaught{"Service \"Clone style\" is not implemented.", 1}));
  // A new style that fails its set-up is released again.
  ZRecordingStyle::FailInitialize = true;
  EXPECT_EQ(CatchZ([&] { windows.GetStyleBySettings(module, Settings); }).Message, "No fonts.");
  EXPECT_EQ(windows.Styles.GetCount(), 0);
  EXPECT_EQ(ZRecordingStyle::Living, 1);  // only the local one
}

}  // namespace
}  // namespace ZWindowsTests
