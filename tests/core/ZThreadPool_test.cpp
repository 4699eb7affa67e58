#include "core/ZThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ZGlobals.h"
#include "core/ZSystemInformation.h"
#include "support/ZStringTest.h"
#include "support/ZThreadTest.h"

namespace {

using Task = ZThreadPool::Task;

// Appends its name to a shared, locked trace, then runs its work.
class TraceTask : public Task {
public:
  TraceTask(std::string name, std::string& trace, std::mutex& mutex, std::function<void()> work = {})
      : mName(std::move(name)), mTrace(trace), mMutex(mutex), mWork(std::move(work)) {}
  void ProcessTask() override {
    {
      std::lock_guard<std::mutex> guard(mMutex);
      mTrace += mName;
    }
    if (mWork) mWork();
  }

private:
  std::string mName;
  std::string& mTrace;
  std::mutex& mMutex;
  std::function<void()> mWork;
};

class ZThreadPoolTest : public testing::Test {
protected:
  std::string Trace() {
    std::lock_guard<std::mutex> guard(mutex);
    return trace;
  }

  // Queues a task named name on target that holds its worker until
  // release opens, and waits until it runs.
  TraceTask& OccupyAWorker(ZThreadPool& target, const char* name = "x") {
    occupier = std::make_unique<TraceTask>(name, trace, mutex, [this] {
      busy.Open();
      EXPECT_TRUE(release.Wait());
    });
    EXPECT_TRUE(target.AddTask(*occupier, 2, 0));
    EXPECT_TRUE(busy.Wait());
    return *occupier;
  }

  std::string trace;
  std::mutex mutex;
  ZTestGate busy, release;
  std::unique_ptr<TraceTask> occupier;
  ZThreadPool pool;
};

TEST_F(ZThreadPoolTest, InitializeCreatesTheDefaultWorkersOnce) {
  EXPECT_EQ(pool.GetWorkerCount(), 0);
  EXPECT_EQ(pool.GetSetting(), 3);
  pool.Initialize(-1);
  const int expected = std::max(ZSystemInformation::GetCPUCount(), 8);
  ASSERT_EQ(pool.GetWorkerCount(), expected);
  ZThreadPool::ThreadType* first = &pool.GetWorker(0);
  pool.Initialize(-1);
  EXPECT_EQ(&pool.GetWorker(0), first);
  EXPECT_EQ(&first->GetPool(), &pool);
  pool.Initialize(2);
  EXPECT_EQ(pool.GetWorkerCount(), 2);
  pool.DestroyThreads();
  EXPECT_EQ(pool.GetWorkerCount(), 0);
}

TEST_F(ZThreadPoolTest, HigherPrioritiesRunFirstAndEachPriorityInOrder) {
  pool.Initialize(1);
  OccupyAWorker(pool);

  TraceTask low1("a", trace, mutex), low2("b", trace, mutex), mid("c", trace, mutex), high1("d", trace, mutex),
      high2("e", trace, mutex);
  EXPECT_TRUE(pool.AddTask(low1, 0, 0));
  EXPECT_TRUE(pool.AddTask(high1, 4, 0));
  EXPECT_TRUE(pool.AddTask(mid, 2, 0));
  EXPECT_TRUE(pool.AddTask(low2, 0, 0));
  EXPECT_TRUE(pool.AddTask(high2, 9, 0));  // clamped to 4
  EXPECT_EQ(pool.GetQueuedCount(0), 2);
  EXPECT_EQ(pool.GetQueuedCount(4), 2);
  EXPECT_EQ(low1.GetState(), Task::Queued);
  release.Open();
  for (Task* t : std::initializer_list<Task*>{&low1, &low2, &mid, &high1, &high2}) t->TaskWait(false);
  EXPECT_EQ(Trace(), "xdecab");
  EXPECT_EQ(low1.GetState(), Task::Idle);
}

TEST_F(ZThreadPoolTest, AddTaskDependsOnTheTaskState) {
  pool.Initialize(1);
  TraceTask& running = OccupyAWorker(pool, "r");
  TraceTask queued("q", trace, mutex);
  EXPECT_EQ(running.GetState(), Task::Running);
  EXPECT_EQ(pool.GetWorker(0).GetCurrentTask(), &running);

  ASSERT_TRUE(pool.AddTask(queued, 1, 0));
  EXPECT_FALSE(pool.AddTask(queued, 3, 1));  // queued: left alone
  EXPECT_EQ(pool.GetQueuedCount(1), 1);
  EXPECT_EQ(pool.GetQueuedCount(3), 0);

  EXPECT_FALSE(pool.AddTask(running, 1, 0));  // running, no chain
  EXPECT_EQ(running.GetNextTask(), nullptr);
  EXPECT_TRUE(pool.AddTask(running, 1, 1));  // running, chain: runs again
  EXPECT_EQ(running.GetNextTask(), &running);
  release.Open();
  running.TaskWait(true);
  queued.TaskWait(true);
  // The second run of "r" is queued at the chained priority 2, ahead of "q".
  EXPECT_EQ(Trace(), "rrq");
  EXPECT_EQ(running.GetNextTask(), nullptr);
  EXPECT_EQ(pool.GetWorker(0).GetCurrentTask(), nullptr);
}

TEST_F(ZThreadPoolTest, ChainedTasksFollowAndOnlyOneMayBeChained) {
  pool.Initialize(2);
  TraceTask first("1", trace, mutex), second("2", trace, mutex), third("3", trace, mutex);
  first.SetNextTask(&second, 4);
  first.SetNextTask(&second, 0);  // the same again: nothing happens
  try {
    first.SetNextTask(&third, 2);
    ADD_FAILURE() << "a second next task was accepted";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"Next task already set.");
    EXPECT_EQ(e.GetCode(), 0);
  }
  second.SetNextTask(&third, 0);
  ASSERT_TRUE(pool.AddTask(first, 0, 0));
  first.TaskWait(false);
  second.TaskWait(false);
  // The next task is handed over while its predecessor still runs.
  ASSERT_TRUE(ZTestWaitUntil([&] { return Trace().size() == 3; }));
  third.TaskWait(false);
  EXPECT_EQ(Trace(), "123");
  EXPECT_EQ(first.GetNextTask(), nullptr);
}

TEST_F(ZThreadPoolTest, ExceptionsOfTasksAreCollected) {
  static std::atomic<int> reports{0};
  reports = 0;
  ZSetFatalExceptionHookForTesting([](const ZStringT<60>&) { ++reports; });
  pool.Initialize(1);
  int run = 0;
  TraceTask failing("f", trace, mutex, [&] {
    ++run;
    throw ZException("", run == 1 ? ZStringT<60>("First failure.") : ZStringT<60>("Second failure."), 256);
  });
  ASSERT_TRUE(pool.AddTask(failing, 2, 0));
  failing.TaskWait(false);
  ASSERT_TRUE(pool.AddTask(failing, 2, 0));
  failing.TaskWait(false);
  EXPECT_EQ(U16(failing.GetErrorText()), u"First failure.\nSecond failure.");

  // Any other exception still leaves the task idle and the worker alive.
  TraceTask broken("b", trace, mutex, [] { throw std::runtime_error("broken"); });
  TraceTask after("a", trace, mutex);
  ASSERT_TRUE(pool.AddTask(broken, 2, 0));
  broken.TaskWait(false);
  ASSERT_TRUE(pool.AddTask(after, 2, 0));
  after.TaskWait(false);
  EXPECT_EQ(Trace(), "ffba");
  EXPECT_EQ(reports, 1);
  ZSetFatalExceptionHookForTesting(nullptr);
}

TEST_F(ZThreadPoolTest, CancelledTasksAreSkipped) {
  pool.Initialize(1);
  TraceTask cancelled("c", trace, mutex), chained("n", trace, mutex), kept("k", trace, mutex);
  cancelled.SetNextTask(&chained, 0);
  OccupyAWorker(pool);
  ASSERT_TRUE(pool.AddTask(cancelled, 2, 0));
  ASSERT_TRUE(pool.AddTask(kept, 1, 0));
  cancelled.Cancel();
  release.Open();
  cancelled.TaskWait(false);
  kept.TaskWait(false);
  EXPECT_EQ(Trace(), "xk");
  EXPECT_EQ(chained.GetState(), Task::Idle);
  EXPECT_EQ(cancelled.GetNextTask(), nullptr);
  // Queueing clears the flag.
  ASSERT_TRUE(pool.AddTask(cancelled, 2, 0));
  EXPECT_FALSE(cancelled.IsCancelled());
  cancelled.TaskWait(false);
  EXPECT_EQ(Trace(), "xkc");
}

TEST_F(ZThreadPoolTest, StoppingCancelsQueuedTasksAndRefusesNewOnes) {
  TraceTask early("e", trace, mutex);
  EXPECT_FALSE(pool.AddTask(early, 2, 0));  // no workers yet
  EXPECT_EQ(early.GetState(), Task::Idle);

  pool.Initialize(1);
  TraceTask waiting("w", trace, mutex), next("n", trace, mutex);
  TraceTask& blocker = OccupyAWorker(pool);
  // Chained while it runs: handed over when it finishes.
  blocker.SetNextTask(&next, 2);
  ASSERT_TRUE(pool.AddTask(waiting, 0, 0));

  ZThread* worker = &pool.GetWorker(0);
  std::thread stopper([&] { pool.DestroyThreads(); });
  // The pool refuses tasks before it asks its workers to stop.
  ASSERT_TRUE(ZTestWaitUntil([&] { return worker->GetStopCount() >= 1; }));
  EXPECT_FALSE(pool.AddTask(early, 2, 0));
  // The running task finishes; its chained task is refused; the queued one
  // comes back cancelled.
  release.Open();
  waiting.TaskWait(false);
  stopper.join();
  blocker.TaskWait(false);
  EXPECT_EQ(Trace(), "x");
  EXPECT_TRUE(waiting.IsCancelled());
  EXPECT_EQ(waiting.GetState(), Task::Idle);
  EXPECT_EQ(next.GetState(), Task::Idle);
  EXPECT_EQ(pool.GetQueuedCount(0), 0);
  EXPECT_FALSE(pool.AddTask(waiting, 0, 0));

  // A new start takes tasks again.
  pool.Initialize(1);
  ASSERT_TRUE(pool.AddTask(waiting, 0, 0));
  waiting.TaskWait(false);
  EXPECT_EQ(Trace(), "xw");
}

TEST_F(ZThreadPoolTest, GlobalsTeardownCancelsTheirPoolsTasks) {
  ZGlobalsInstance.Initialize();
  ZGlobalsInstance.Initialize();  // the second call does nothing
  EXPECT_EQ(ZGlobalsInitialized.load(), 1);
  EXPECT_EQ(ZGlobalsInstance.SecondThreadPool.GetSetting(), 5);
  ZThreadPool& globalPool = ZGlobalsInstance.ThreadPool;
  globalPool.Initialize(1);
  TraceTask queued("q", trace, mutex);
  OccupyAWorker(globalPool);
  ASSERT_TRUE(globalPool.AddTask(queued, 2, 0));
  release.Open();
  // Whether "q" ran before the teardown reached it or not, it ends idle.
  ZGlobalsInstance.Destroy();
  queued.TaskWait(false);
  EXPECT_EQ(ZGlobalsInitialized.load(), 0);
  EXPECT_EQ(globalPool.GetWorkerCount(), 0);
  EXPECT_EQ(globalPool.GetQueuedCount(2), 0);
  EXPECT_TRUE(Trace() == "xq" || (Trace() == "x" && queued.IsCancelled()));
  ZGlobalsInstance.Destroy();  // again: nothing more
  EXPECT_EQ(ZGlobalsInitialized.load(), 0);
}

TEST_F(ZThreadPoolTest, ManyTasksOnManyWorkersEachRunOnce) {
  pool.Initialize(4);
  std::atomic<int> sum{0};
  std::vector<std::unique_ptr<TraceTask>> tasks;
  for (int i = 0; i < 200; ++i)
    tasks.push_back(std::make_unique<TraceTask>("", trace, mutex, [&sum, i] { sum += i; }));
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(pool.AddTask(*tasks[i], i % 5, 0));
    for (auto& t : tasks) t->TaskWait(round == 1);
  }
  EXPECT_EQ(sum, 3 * 199 * 200 / 2);
}

TEST(ZThreadPoolTask, NameIsTheAddressInSixteenHexDigits) {
  struct Nothing : Task {
    void ProcessTask() override {}
  } task;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(&task));
  const ZStringT<60> name = task.GetTaskName();
  EXPECT_EQ(name.GetLength(), 16);
  std::u16string wide(expected, expected + 16);
  EXPECT_EQ(U16(name), wide);
  task.TaskWait(false);  // idle: returns at once
}

// A semaphore whose sleeps fail as scripted, to drive the wake-up step.
struct ScriptedSleep {
  virtual ~ScriptedSleep() = default;
  virtual bool Enter(bool, int, bool) {
    ++sleeps;
    return failures-- <= 0;
  }
  int failures = 0;
  int sleeps = 0;
};
struct ScriptedFast : ScriptedSleep {
  bool Enter(bool wait, int mode, bool spin) override {
    if (counter-- > 0) return true;
    return ScriptedSleep::Enter(wait, mode, spin);
  }
  int counter = 0;
};

TEST(ZThreadPoolWakeUp, AFailedSleepIsRetriedWithoutTakingAnotherCount) {
  ScriptedFast semaphore;
  bool sleeping = false;
  semaphore.counter = 1;
  EXPECT_TRUE((ZThreadPool::TakeWakeUpCount<ScriptedFast, ScriptedSleep>(semaphore, sleeping)));
  EXPECT_EQ(semaphore.counter, 0);
  EXPECT_EQ(semaphore.sleeps, 0);

  semaphore.failures = 2;
  EXPECT_FALSE((ZThreadPool::TakeWakeUpCount<ScriptedFast, ScriptedSleep>(semaphore, sleeping)));
  EXPECT_TRUE(sleeping);
  EXPECT_FALSE((ZThreadPool::TakeWakeUpCount<ScriptedFast, ScriptedSleep>(semaphore, sleeping)));
  EXPECT_TRUE((ZThreadPool::TakeWakeUpCount<ScriptedFast, ScriptedSleep>(semaphore, sleeping)));
  EXPECT_FALSE(sleeping);
  EXPECT_EQ(semaphore.sleeps, 3);
  EXPECT_EQ(semaphore.counter, -1);  // taken once for the three sleeps
}

TEST(ZThreadPoolWakeUp, RealSemaphoreGivesOneCountPerExit) {
  ZFastSemaphore semaphore;
  bool sleeping = false;
  semaphore.Exit(1);
  semaphore.Exit(1);
  EXPECT_TRUE(ZThreadPool::TakeWakeUpCount(semaphore, sleeping));
  EXPECT_TRUE(ZThreadPool::TakeWakeUpCount(semaphore, sleeping));
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    bool s = false;
    woke = ZThreadPool::TakeWakeUpCount(semaphore, s);
  });
  semaphore.Exit(1);
  sleeper.join();
  EXPECT_TRUE(woke);
}

}  // namespace
