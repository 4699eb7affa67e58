#include "core/ZThreadPool.h"

#include <algorithm>

#include "core/ZException.h"
#include "core/ZSystemInformation.h"

// --- ZThreadPool ------------------------------------------------------------

ZThreadPool::ZThreadPool() = default;

ZThreadPool::~ZThreadPool() {
  DestroyThreads();
  // The tasks belong to whoever queued them.
  for (auto& queue : mQueues) queue.Clear(1);
}

void ZThreadPool::Initialize(int count) {
  ZLockerT<1> workers(mWorkersLock, true, 1);
  if (count < 0) count = std::max(ZSystemInformation::GetCPUCount(), 8);
  if (mWorkers.GetCount() == count) return;
  DestroyThreads();
  for (int i = 0; i < count; ++i) {
    ThreadType* worker = mWorkers.Add(new ThreadType(*this));
    worker->Run();
  }
  ZLockerT<1> guard(mLock, true, 1);
  mAccepting = count > 0;
}

void ZThreadPool::QueueLocked(Task& task, int priority) {
  task.mCancel.store(0, std::memory_order_release);
  task.mState.store(Task::Queued, std::memory_order_release);
  mQueues[priority].AddLast(&task);
}

bool ZThreadPool::AddTask(Task& task, int priority, char chain) {
  priority = std::clamp(priority, 0, PriorityCount - 1);
  {
    ZLockerT<1> guard(mLock, true, 1);
    const int32 state = task.mState.load(std::memory_order_acquire);
    if (state == Task::Queued) return false;
    if (state == Task::Running) {
      if (!chain) return false;
      task.SetNextTask(&task, priority);
      return true;
    }
    if (!mAccepting) return false;
    QueueLocked(task, priority);
  }
  mWakeUp.Exit(1);
  return true;
}

ZThreadPool::Task* ZThreadPool::GetTaskToProcess(ThreadType& worker) {
  ZLockerT<1> guard(mLock, true, 1);
  for (int priority = PriorityCount - 1; priority >= 0; --priority) {
    Task* task = mQueues[priority].GetFirst();
    if (!task) continue;
    mQueues[priority].Delete(*task, 1);
    worker.mCurrent = task;
    task->mState.store(Task::Running, std::memory_order_release);
    return task;
  }
  return nullptr;
}

void ZThreadPool::DestroyThreads() {
  ZLockerT<1> workers(mWorkersLock, true, 1);
  {
    ZLockerT<1> guard(mLock, true, 1);
    mAccepting = false;
  }
  for (ThreadType* worker : mWorkers) worker->RequestStop();
  for (int i = 0; i < mWorkers.GetCount(); ++i) mWakeUp.Exit(1);
  // Each destructor waits for its worker's run to end: running tasks finish.
  mWorkers.Clear(0, 1);
  CancelQueuedTasks();
}

void ZThreadPool::CancelQueuedTasks() {
  ZLockerT<1> guard(mLock, true, 1);
  for (auto& queue : mQueues) {
    while (Task* task = queue.GetFirst()) {
      queue.Delete(*task, 1);
      task->mCancel.store(1, std::memory_order_release);
      task->mState.store(Task::Idle, std::memory_order_release);
    }
  }
}

int ZThreadPool::GetWorkerCount() const {
  ZLockerT<1> workers(mWorkersLock, true, 1);
  return mWorkers.GetCount();
}

int ZThreadPool::GetQueuedCount(int priority) const {
  ZLockerT<1> guard(mLock, true, 1);
  return mQueues[std::clamp(priority, 0, PriorityCount - 1)].GetCount();
}

// --- ZThreadPool::Task --------------------------------------------------------

ZThreadPool::Task::~Task() = default;

ZStringT<60> ZThreadPool::Task::GetTaskName() const {
  ZStringT<60> name;
  name.InitializeInt(static_cast<long long>(reinterpret_cast<uintptr_t>(this)), 16, 16, u'0');
  return name;
}

void ZThreadPool::Task::Process(ZThreadPool& pool, ThreadType* worker) {
  if (IsCancelled()) {
    mNextTask.store(nullptr, std::memory_order_release);
  } else {
    try {
      ProcessTask();
    } catch (const ZException& e) {
      if (!mErrorText.IsEmpty()) mErrorText << ZStringT<60>("\n");
      mErrorText << e.GetMessage();
    } catch (...) {
      // The task must still turn idle, or its owner would wait forever.
      ZReportSystemException("ZThreadPool::Task::Process");
    }
  }
  bool again = false;
  {
    ZLockerT<1> guard(pool.mLock, true, 1);
    if (worker) worker->mCurrent = nullptr;
    Task* next = mNextTask.exchange(nullptr, std::memory_order_acq_rel);
    const int priority = mNextPriority.load(std::memory_order_acquire);
    if (next == this) {
      // Added again while it ran: one more run follows.
      again = pool.mAccepting;
      if (again) pool.QueueLocked(*this, priority);
    } else if (next) {
      pool.AddTask(*next, priority, 1);
    }
    // Idle within the lock, so an AddTask right after this section queues
    // the task instead of chaining it to a run that is over.
    if (!again) mState.store(Idle, std::memory_order_release);
  }
  if (again) pool.mWakeUp.Exit(1);
}

void ZThreadPool::Task::TaskWait(bool spin) const {
  auto idle = [this] { return mState.load(std::memory_order_acquire) == Idle; };
  while (!idle()) ZBackOff(spin, idle);
}

void ZThreadPool::Task::SetNextTask(Task* next, int) {
  Task* chained = mNextTask.load(std::memory_order_acquire);
  if (chained == next) return;
  if (chained) throw ZException("", "Next task already set.", ZException::CodeGeneral);
  mNextPriority.store(2, std::memory_order_release);
  if (!mNextTask.compare_exchange_strong(chained, next, std::memory_order_acq_rel) && chained != next)
    throw ZException("", "Next task already set.", ZException::CodeGeneral);
}

// --- ZThreadPool::ThreadType ----------------------------------------------------

ZThreadPool::ThreadType::~ThreadType() { WaitForEnd(); }

int ZThreadPool::ThreadType::Thread() {
  bool sleeping = false;
  while (GetStopCount() < 1) {
    try {
      if (!TakeWakeUpCount(mPool.mWakeUp, sleeping)) continue;
      if (GetStopCount() >= 1) break;
      if (Task* task = mPool.GetTaskToProcess(*this)) task->Process(mPool, this);
    } catch (const ZException&) {
    }
  }
  return 1;
}

ZThreadPool::Task* ZThreadPool::ThreadType::GetCurrentTask() const {
  ZLockerT<1> guard(mPool.mLock, true, 1);
  return mCurrent;
}
