#pragma once
// ZThreadPool: framework tasks run on a set of ZThread workers, from five
// priority queues served highest first (4 down to 0), first in first out
// within one priority. A task may name a next task, handed to the pool when
// it finishes.
//
// Task states: idle -> queued (AddTask) -> running (taken by a worker) ->
// idle. Owners keep their tasks (the pool never deletes one), wait for them
// with TaskWait and read the error text afterwards. A task must be idle when
// it is destroyed.
//
// Stopping the workers (DestroyThreads, also from Initialize with another
// count, the destructor and the globals' teardown) lets running tasks
// finish, then takes every task still queued out of its queue, marked
// cancelled and idle, so that TaskWait returns. A pool without workers
// queues nothing: AddTask returns false.
//
// Any thread may add tasks and wait for them; Initialize and DestroyThreads
// may be called from any thread but never from a worker of the same pool.
// Queues, the workers' current tasks and chaining change under the pool
// lock; task states and cancel flags are atomic.
#include <atomic>

#include "core/ZArray.h"
#include "core/ZChainList.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "core/ZThread.h"
#include "core/ZTypes.h"

class ZThreadPool {
public:
  class Task;
  class ThreadType;

  static constexpr int PriorityCount = 5;

  ZThreadPool();
  ZThreadPool(const ZThreadPool&) = delete;
  ZThreadPool& operator=(const ZThreadPool&) = delete;
  ~ZThreadPool();

  // (Re)creates the workers: a negative count means the hardware thread
  // count, at least 8. Nothing happens when the pool already has that many.
  void Initialize(int count);
  // Queues an idle task at priority 0..4 (clamped) and wakes one worker.
  // A queued task is left alone (false). A running task is chained to run
  // again after its current run when chain is set (true), else false.
  // False when the pool has no workers. Throws "Next task already set."
  // when a running task already has another next task.
  bool AddTask(Task& task, int priority, char chain);
  // The head of the highest non-empty queue, now running on worker; null
  // when every queue is empty.
  Task* GetTaskToProcess(ThreadType& worker);
  // Stops and deletes every worker, then cancels the queued tasks (see
  // above).
  void DestroyThreads();

  int GetWorkerCount() const;
  ThreadType& GetWorker(int index) { return *mWorkers[index]; }
  int GetQueuedCount(int priority) const;

  // A setting that no operation of the pool reads (3 by default).
  int32 GetSetting() const { return mSetting; }
  void SetSetting(int32 value) { mSetting = value; }

  // Takes one count of a worker's wake-up semaphore: the counter first,
  // then, when no count was available, a sleep on the system semaphore
  // (Sleeper's Enter, bypassing the counter). sleeping tells that the
  // counter was already taken and only the sleep is left: after a failed
  // sleep (false) the next call sleeps again without taking another count.
  template <class Semaphore, class Sleeper = ZSemaphore>
  static bool TakeWakeUpCount(Semaphore& semaphore, bool& sleeping) {
    const bool taken = sleeping ? semaphore.Sleeper::Enter(true, 1, false) : semaphore.Enter(true, 1, false);
    sleeping = !taken;
    return taken;
  }

private:
  // Under mLock: appends an idle task to its queue.
  void QueueLocked(Task& task, int priority);
  void CancelQueuedTasks();

  ZArray<ZChainListT<Task, (char)1>, PriorityCount, 0> mQueues;
  mutable ZLock mLock;
  ZFastSemaphore mWakeUp;
  ZList<ThreadType, 0> mWorkers;
  // Serialises Initialize and DestroyThreads; never held by workers.
  mutable ZLock mWorkersLock;
  int32 mSetting = 3;
  bool mAccepting = false;  // under mLock: workers exist and are not stopping
};

class ZThreadPool::Task : public ZChainElementT<ZThreadPool::Task> {
public:
  enum State : int32 { Idle = 0, Queued = 1, Running = 2 };

  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  virtual ~Task();

  // The work. A ZException it throws is collected in the error text.
  virtual void ProcessTask() = 0;
  // The task's address as 16 upper-case hexadecimal digits.
  virtual ZStringT<60> GetTaskName() const;

  // Runs the task on a worker of pool (worker may be null), then hands a
  // chained next task to the pool and turns idle.
  void Process(ZThreadPool& pool, ThreadType* worker);
  // Returns once the task is idle, polling with growing pauses and yields
  // (never a kernel wait): spin stays on the processor longer.
  void TaskWait(bool spin) const;
  // Names the task handed to the pool (at priority 2, whatever priority
  // says) when this one finishes. Nothing when next is already chained;
  // throws ZException "Next task already set." when another one is.
  void SetNextTask(Task* next, int priority);
  Task* GetNextTask() const { return mNextTask.load(std::memory_order_acquire); }

  State GetState() const { return State(mState.load(std::memory_order_acquire)); }
  // A cancelled task is skipped when its turn comes; queueing clears it.
  void Cancel() { mCancel.store(1, std::memory_order_release); }
  bool IsCancelled() const { return mCancel.load(std::memory_order_acquire) != 0; }
  // Messages of the ZExceptions the runs threw, one per line. Read it while
  // the task is idle.
  const ZStringT<60>& GetErrorText() const { return mErrorText; }

private:
  friend class ZThreadPool;

  std::atomic<int32> mCancel{0};
  std::atomic<int32> mState{Idle};
  std::atomic<Task*> mNextTask{nullptr};
  std::atomic<int32> mNextPriority{0};
  ZStringT<60> mErrorText;
};

// A worker: takes a task whenever the pool's wake-up semaphore gives it a
// count, until it is asked to stop.
class ZThreadPool::ThreadType : public ZThread {
public:
  explicit ThreadType(ZThreadPool& pool) : mPool(pool) {}
  ~ThreadType() override;

  // The worker loop; returns 1.
  int Thread() override;

  ZThreadPool& GetPool() const { return mPool; }
  // The task being processed, or null (read under the pool lock).
  Task* GetCurrentTask() const;

private:
  friend class ZThreadPool;
  friend class Task;

  ZThreadPool& mPool;
  Task* mCurrent = nullptr;  // under the pool lock
};
