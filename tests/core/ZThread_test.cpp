#include "core/ZThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ZKeywordResolver.h"
#include "support/ZStringTest.h"
#include "support/ZThreadTest.h"

namespace {

// A thread whose work is given as a function; records the order of the
// calls made on the new thread.
class TestThread : public ZThread {
public:
  explicit TestThread(std::function<int()> work) : mWork(std::move(work)) {}
  ~TestThread() override { WaitForEnd(); }

  int Thread() override {
    Trace += "T";
    return mWork();
  }
  void FinishThread() override {
    Trace += "F";
    Finished.Open();
  }

  std::string Trace;  // written by the thread, read after Finished
  ZTestGate Finished;

private:
  std::function<int()> mWork;
};

struct Listener : ZEventTarget {
  void OnStart(ZOnThreadNotifyParams& params) {
    static_cast<TestThread*>(params.Thread)->Trace += "S";
    StartedWith = params.Thread;
    StartProcessor = params.Processor;
  }
  void OnFinish(ZOnThreadNotifyParams& params) {
    Thread = params.Thread;
    Processor = params.Processor;
  }
  ZThread* Thread = nullptr;
  ZEventProcessor* Processor = nullptr;
  ZThread* StartedWith = nullptr;
  ZEventProcessor* StartProcessor = reinterpret_cast<ZEventProcessor*>(1);
};

TEST(ZThread, RunsStartEventThreadAndFinishInOrder) {
  ZTestGlobalsScope globals;
  Listener listener;
  ZEventProcessor processor;
  {
    TestThread thread([] { return 42; });
    EXPECT_EQ(thread.GetState(), ZThread::StateNotStarted);
    thread.OnThreadStart.Add(&listener, &Listener::OnStart);
    thread.OnThreadFinish.Add(&listener, &Listener::OnFinish);
    thread.SetEventProcessor(&processor);
    thread.Run();
    ASSERT_TRUE(thread.Finished.Wait());
    // The finish event is queued after FinishThread; drain until it came.
    ASSERT_TRUE(ZTestWaitUntil([&] {
      processor.ExecuteEvents();
      return listener.Thread != nullptr;
    }));
    EXPECT_EQ(thread.Trace, "STF");
    EXPECT_EQ(listener.StartedWith, &thread);
    EXPECT_EQ(listener.StartProcessor, nullptr);
    EXPECT_EQ(listener.Thread, &thread);
    EXPECT_EQ(listener.Processor, &processor);
    EXPECT_EQ(thread.GetState(), 42);
    EXPECT_EQ(thread.GetStopCount(), 0);
  }
  EXPECT_EQ(processor.GetQueueCount(), 0);
}

TEST(ZThread, ExceptionsOfTheWorkGiveTheResultMinusOne) {
  // The report comes from the thread.
  static std::mutex mutex;
  static std::u16string report;
  static ZTestGate* reported;
  ZTestGate gate;
  reported = &gate;
  ZSetFatalExceptionHookForTesting([](const ZStringT<60>& text) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      report = U16(text);
    }
    reported->Open();
  });

  TestThread failing([]() -> int { throw ZException("", "Failed.", 0); });
  failing.Run();
  ASSERT_TRUE(failing.Finished.Wait());
  EXPECT_EQ(failing.GetState(), -1);
  EXPECT_EQ(failing.Trace, "TF");

  // Any other exception ends the run before FinishThread and is reported.
  TestThread broken([]() -> int { throw std::runtime_error("broken"); });
  broken.Run();
  ASSERT_TRUE(gate.Wait());
  {
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(report, u"SYSTEM EXCEPTION! ZThreadProc");
  }
  ZSetFatalExceptionHookForTesting(nullptr);
}

TEST(ZThread, DestructionRightAfterRunOrWithoutRunEnds) {
  // Destroyed at once after Run: the new thread may not have reached its
  // run yet and must still end.
  std::atomic<int> runs{0};
  for (int i = 0; i < 50; ++i) {
    TestThread thread([&] {
      ++runs;
      return 0;
    });
    thread.Run();
  }
  EXPECT_LE(runs, 50);

  // Created but never released: the stop request skips the work.
  {
    TestThread idle([&] {
      ++runs;
      return 0;
    });
    idle.CreateSystemThread();
    idle.CreateSystemThread();  // exists already: nothing
    runs = 0;
  }
  EXPECT_EQ(runs, 0);

  // Never created at all.
  ZThread plain;
  EXPECT_EQ(plain.GetState(), ZThread::StateNotStarted);
}

TEST(ZThread, AThreadWaitingForStopEndsWhenDestroyed) {
  ZTestGate started;
  TestThread* self = nullptr;
  auto thread = std::make_unique<TestThread>([&] {
    started.Open();
    // Polls the stop counter as workers do.
    while (self->GetStopCount() < 1) std::this_thread::yield();
    return 7;
  });
  self = thread.get();
  thread->Run();
  ASSERT_TRUE(started.Wait());
  thread.reset();  // must not wait for the lock the run holds before asking it to stop
}

TEST(ZThread, PriorityNamesResolve) {
  static ZKeywordResolver<ZThread::Priority::Count> resolver(ZThread::Priority::Names);
  EXPECT_EQ(resolver.Get("Normal"), ZThread::Priority::Normal);
  EXPECT_EQ(resolver.Get("critical"), ZThread::Priority::Critical);
  EXPECT_EQ(resolver.Get("Idle"), ZThread::Priority::Idle);
  EXPECT_EQ(resolver.Get("Realtime"), -1);
  EXPECT_EQ(ZThread::Priority::Names[ZThread::Priority::Count], nullptr);
}

TEST(ZThreadProc, NullArgumentReturnsZero) { EXPECT_EQ(ZThreadProc(nullptr), nullptr); }

}  // namespace
