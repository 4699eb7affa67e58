#include "core/ZEvent.h"

#include "core/ZGlobals.h"
#include "core/ZNoWaitScope.h"

namespace {
// Queue entries kept free beyond the queued ones: a block's worth of the
// audio thread's queued changes fits without growing the queue there.
constexpr int QueueSpareRoom = 1024;
// Null until the globals report initialised (value 1), so every guard built on it then does
// nothing.
ZSynchronizer* ActiveEventLock() {
  return ZGlobalsInitialized.load(std::memory_order_acquire) == 1 ? &ZGlobalsInstance.EventLock : nullptr;
}

// Removes the first occurrence of event from list, if any.
template <int N>
void RemoveFirst(ZPointerList<ZEventBase, N>& list, ZEventBase& event, char shrink) {
  // Stops at the first match: the processor queue holds an event once per queued execution, and
  // UnRegisterOnce must drop only the oldest entry.
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list[i] == &event) {
      list.Delete(i, 0, shrink);
      return;
    }
  }
}
}  // namespace

ZEventSynchronizer::ZEventSynchronizer() : mLocker(ActiveEventLock(), true, 1) {}

ZEventTrySynchronizer::ZEventTrySynchronizer() : mLocker(ActiveEventLock(), 1) {}

// --- Immediate executions ---------------------------------------------------

namespace {
// Each thread keeps its own list, so pushing, popping and marking need no lock.
thread_local ZPrivate::ZImmediateRun* ImmediateRuns = nullptr;
}  // namespace

void ZPrivate::ZPushImmediateRun(ZImmediateRun& run) {
  run.Next = ImmediateRuns;
  ImmediateRuns = &run;
}

// Walks the links instead of popping the head, so a run anywhere in the list is unlinked; a run
// that is not listed is ignored.
void ZPrivate::ZPopImmediateRun(ZImmediateRun& run) {
  for (ZImmediateRun** link = &ImmediateRuns; *link; link = &(*link)->Next)
    if (*link == &run) {
      *link = run.Next;
      return;
    }
}

// Sees only this thread's runs; the destructor compares this count with its reader count and waits
// for the rest.
int ZPrivate::ZMarkImmediateRunsGone(const void* event) {
  int count = 0;
  for (ZImmediateRun* run = ImmediateRuns; run; run = run->Next)
    if (run->Event == event) {
      run->Gone = true;
      ++count;
    }
  return count;
}

// --- ZEventTarget -----------------------------------------------------------

ZEventTarget::~ZEventTarget() { Clear(); }

// A target with several handlers on one event lists that event only once.
void ZEventTarget::RegisterEvent(ZEventBase& event) {
  ZEventSynchronizer sync;
  for (ZEventBase* e : mEvents)
    if (e == &event) return;
  mEvents.Add(&event);
}

void ZEventTarget::UnRegisterEvent(ZEventBase& event) {
  ZEventSynchronizer sync;
  RemoveFirst(mEvents, event, 1);
}

void ZEventTarget::Clear() {
  ZEventSynchronizer sync;
  // Delete normally unregisters the event from this target, which shrinks the list each pass.
  while (!mEvents.IsEmpty()) {
    ZEventBase* event = mEvents[0];
    event->Delete(this);
    // An event that held no handler of ours any more would stay listed.
    if (!mEvents.IsEmpty() && mEvents[0] == event) mEvents.Delete(0, 0, 1);
  }
}

int ZEventTarget::GetRegisteredEventCount() const {
  ZEventSynchronizer sync;
  return mEvents.GetCount();
}

// --- ZEventBase -------------------------------------------------------------

ZEventBase::~ZEventBase() = default;

ZEventProcessor* ZEventBase::GetProcessor() const {
  ZEventSynchronizer sync;
  return mProcessor;
}

// With three handlers, the run calls indices 0, 1 and 2 (Index 0, End 3).
void ZEventBase::LinkRun(ZPrivate::ZEventRun& run, int handlerCount) {
  run.Thread = ZCurrentThreadID();
  run.Index = 0;
  run.End = handlerCount;
  run.Gone = false;
  run.Next = mRuns;
  mRuns = &run;
}

void ZEventBase::UnlinkRun(ZPrivate::ZEventRun& run) {
  for (ZPrivate::ZEventRun** link = &mRuns; *link; link = &(*link)->Next) {
    if (*link == &run) {
      *link = run.Next;
      return;
    }
  }
}

// A run at Index 2, End 4, losing handler 0, moves to Index 1, End 3, so the same next handler
// runs. If handler 2 itself is removed, Index stays 2 and now names the former handler 3.
void ZEventBase::HandlerRemoved(int index) {
  for (ZPrivate::ZEventRun* run = mRuns; run; run = run->Next) {
    if (index < run->Index) --run->Index;
    if (index < run->End) --run->End;
  }
}

bool ZEventBase::ReadyToDestroy() {
  mDestroying = true;
  const uint32 self = ZCurrentThreadID();
  // Executions taken off a queue but not yet started also keep the event alive.
  bool busy = mDispatching > 0;
  for (ZPrivate::ZEventRun** link = &mRuns; *link;) {
    ZPrivate::ZEventRun* run = *link;
    if (run->Thread == self) {
      // A handler of this very run destroys the event: the run must not
      // touch it after that handler returns.
      run->Gone = true;
      *link = run->Next;
    } else {
      busy = true;
      link = &run->Next;
    }
  }
  return !busy;
}

// --- ZEventProcessor --------------------------------------------------------

void ZEventProcessor::PushDeferred(ZEventBase& event) {
  // On a failed exchange, head is reloaded and the link is written again before retrying; release
  // makes the link visible to the thread that takes the list.
  ZEventBase* head = mDeferred.load(std::memory_order_relaxed);
  do {
    event.mDeferredNext = head;
  } while (!mDeferred.compare_exchange_weak(head, &event, std::memory_order_release, std::memory_order_relaxed));
}

void ZEventProcessor::RemoveDeferred(ZEventBase& event) {
  // Takes the whole list, pushes back every event except this one, and then resets the state so
  // that Defer may run again.
  ZEventBase* list = mDeferred.exchange(nullptr, std::memory_order_acquire);
  while (list) {
    ZEventBase* next = list->mDeferredNext;
    if (list != &event) PushDeferred(*list);
    list = next;
  }
  event.mDeferredState.store(0, std::memory_order_release);
}

void ZEventProcessor::QueueDeferredEvents() {
  ZEventBase* list = mDeferred.exchange(nullptr, std::memory_order_acquire);
  // Pushed last first: queue in the order they were left.
  ZEventBase* reversed = nullptr;
  // Pushed A, B, C is read as C, B, A and queued as A, B, C.
  while (list) {
    ZEventBase* next = list->mDeferredNext;
    list->mDeferredNext = reversed;
    reversed = list;
    list = next;
  }
  while (reversed) {
    ZEventBase* next = reversed->mDeferredNext;
    reversed->QueueDeferred(*this);
    reversed = next;
  }
}

ZEventProcessor::~ZEventProcessor() {
  ZEventSynchronizer sync;
  for (ZEventBase* e = mDeferred.exchange(nullptr); e; e = e->mDeferredNext)
    e->mDeferredState.store(0, std::memory_order_release);
  // UnRegisterEvent removes every entry of the front event, so each pass shrinks the queue.
  while (!mQueue.IsEmpty()) {
    ZEventBase* event = mQueue[0];
    UnRegisterEvent(*event);
    event->ForgetProcessor(*this);
  }
}

void ZEventProcessor::ExecuteEvent(ZEventBase& event) {
  ZEventSynchronizer sync;
  // The queue grows on the threads that may allocate, ahead of what the
  // audio thread queues (ExecuteOnceNoCheck) until the next drain.
  if (!ZIsNoWaitThread()) mQueue.AllocateUp(mQueue.GetCount() + 1 + QueueSpareRoom);
  mQueue.Add(&event);
}

void ZEventProcessor::ExecuteEvents() {
  int n;
  {
    ZEventSynchronizer sync;
    QueueDeferredEvents();
    n = mQueue.GetCount();
    // Room for what the audio thread queues before the next drain.
    mQueue.AllocateUp(n + QueueSpareRoom);
  }
  for (int i = 0; i < n; ++i) {
    ZEventBase* event;
    {
      ZEventSynchronizer sync;
      if (mQueue.IsEmpty()) return;
      event = mQueue[0];
      mQueue.Delete(0, 0, 0);
      // Keeps the event alive until it has taken its execution, even when
      // another thread destroys it as soon as the lock is left.
      event->BeginDispatch();
    }
    event->ExecuteDispatched(*this);
  }
}

void ZEventProcessor::UnRegisterEvent(ZEventBase& event) {
  ZEventSynchronizer sync;
  // Deleting backwards keeps the indices still to be visited valid.
  for (int i = mQueue.GetCount() - 1; i >= 0; --i)
    if (mQueue[i] == &event) mQueue.Delete(i, 0, 0);
}

void ZEventProcessor::UnRegisterOnce(ZEventBase& event) {
  ZEventSynchronizer sync;
  RemoveFirst(mQueue, event, 0);
}

int ZEventProcessor::GetQueueCount() const {
  ZEventSynchronizer sync;
  return mQueue.GetCount();
}
