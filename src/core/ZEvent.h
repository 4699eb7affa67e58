#pragma once
// Typed events. An event (a member of the object that raises it) keeps a
// list of handlers, each a member function of a target object. Raising runs
// every handler at once on the raising thread (ExecuteImmediately) or queues
// the parameters on an event processor (Execute), which runs them later on
// the thread that calls its ExecuteEvents; ZEventProcessor::Global is
// drained by the user-interface tick.
//
// Locking: one process-wide recursive spin lock, the event lock of the
// framework globals, guards every handler list, pending list, processor
// queue and target list, but only while the globals are initialised; before
// and after, the same operations run unlocked and must stay on one thread.
// Handlers always run outside the lock, so they may raise, queue, add and
// remove events and handlers, including their own.
//
// Removal while running: a handler removed during an execution (by itself,
// by another handler or by its target's destruction) is not called after
// its removal; the execution still runs the other handlers. Handlers added
// during an execution run from the next execution on. An event destroyed by
// one of its own handlers stops after that handler. An event destroyed on
// one thread while another thread executes it (immediately or taken off a
// processor queue) waits in its destructor until that execution has left
// its current handler; so a handler must not wait for the thread that
// destroys its event. A target, by contrast, must not be destroyed on one
// thread while another thread may be calling one of its handlers: clear it
// first from the thread that runs them.
//
// Audio threads raise events through ExecuteImmediately and
// ExecuteOnceNoCheck, which never wait: ExecuteImmediately reads a copy of
// the handler list that every change publishes atomically and that is freed
// only while no execution reads it, so it takes no lock; ExecuteOnceNoCheck
// answers a pending execution without the lock and otherwise only tries it:
// when it is busy, one execution is left with the processor, which queues
// it at its next ExecuteEvents. Execute and ExecuteOnce wait for the lock.
// A handler removed from another thread during an immediate execution may
// still run once, as with a locked execution that took it just before.
//
// Nothing here throws except on allocation failure (std::bad_alloc): adding
// and removing a handler publishes a new copy of the list; lists that
// outgrow their inline storage (one pending execution per event, five events
// per target, 32 queued events per processor) allocate too.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/ZException.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZTypes.h"

class ZControl;
class ZThread;
class ZEventBase;
class ZEventProcessor;

// Scope guard on the event lock: enters (waiting) when the framework
// globals are initialised, otherwise does nothing. Recursive. Do not destroy
// an event while holding one: the destructor may have to wait for another
// thread that needs the lock.
class ZEventSynchronizer {
public:
  ZEventSynchronizer();
  ZEventSynchronizer(const ZEventSynchronizer&) = delete;
  ZEventSynchronizer& operator=(const ZEventSynchronizer&) = delete;

private:
  ZLockerT<1> mLocker;
};

// The same, only trying the lock: IsHeld tells whether it was taken (always
// when the globals are not initialised). Never waits.
class ZEventTrySynchronizer {
public:
  ZEventTrySynchronizer();
  ZEventTrySynchronizer(const ZEventTrySynchronizer&) = delete;
  ZEventTrySynchronizer& operator=(const ZEventTrySynchronizer&) = delete;
  bool IsHeld() const { return mLocker.IsHeld(); }

private:
  ZTryLocker mLocker;
};

// The first field of every parameter record: the processor that delivered
// it (set by Execute; for immediate execution whatever the raiser passed).
// The processor takes no part in comparisons, so records that differ only
// in it compare equal.
struct ZEventParams {
  ZEventProcessor* Processor = nullptr;
  friend bool operator==(const ZEventParams&, const ZEventParams&) { return true; }
};

// A notification raised by a control (or by another sender passed as one).
struct ZOnNotifyParams : ZEventParams {
  ZControl* Control = nullptr;
  intptr_t Data = 0;

  ZOnNotifyParams() = default;
  explicit ZOnNotifyParams(ZControl* control, intptr_t data = 0) : Control(control), Data(data) {}
  ZControl* GetControl() const { return Control; }
  bool operator==(const ZOnNotifyParams&) const = default;
};

// The start or end of a thread.
struct ZOnThreadNotifyParams : ZEventParams {
  ZThread* Thread = nullptr;

  ZOnThreadNotifyParams() = default;
  explicit ZOnThreadNotifyParams(ZThread* thread) : Thread(thread) {}
  bool operator==(const ZOnThreadNotifyParams&) const = default;
};

// Base of every object that handlers are bound to. Keeps the events that
// hold at least one of its handlers, so that its destruction removes them.
// A copy starts without handlers. Objects derived from it must not be moved
// as bytes while handlers are bound to them.
class ZEventTarget {
public:
  ZEventTarget() = default;
  ZEventTarget(const ZEventTarget&) {}
  ZEventTarget& operator=(const ZEventTarget&) { return *this; }
  virtual ~ZEventTarget();

  // Adds the event unless it is already listed.
  void RegisterEvent(ZEventBase& event);
  void UnRegisterEvent(ZEventBase& event);
  // Removes this target's handlers from every event that holds one.
  void Clear();

  int GetRegisteredEventCount() const;

private:
  ZPointerList<ZEventBase, 5> mEvents;
};

namespace ZPrivate {
// One execution of an event's handlers in progress, on its thread's stack.
// Linked into the event under the event lock, so removals can move its
// position.
struct ZEventRun {
  ZEventRun* Next = nullptr;
  uint32 Thread = 0;
  int32 Index = 0;    // the next handler to call
  int32 End = 0;      // one past the last handler of this execution
  bool Gone = false;  // the event was destroyed by this run's own thread
};

// One immediate execution in progress, on its thread's stack and in that
// thread's list (no lock needed), so that an event destroyed by one of its
// own handlers can tell the execution to stop.
struct ZImmediateRun {
  const void* Event = nullptr;
  ZImmediateRun* Next = nullptr;
  bool Gone = false;
};
void ZPushImmediateRun(ZImmediateRun& run);
void ZPopImmediateRun(ZImmediateRun& run);
// Marks this thread's immediate executions of event as gone; their count.
int ZMarkImmediateRunsGone(const void* event);
}  // namespace ZPrivate

// What every event offers to targets and processors.
class ZEventBase : public ZEventTarget {
public:
  ZEventBase() = default;
  ZEventBase(const ZEventBase&) = delete;
  ZEventBase& operator=(const ZEventBase&) = delete;
  ~ZEventBase() override;

  // Runs the oldest pending execution (its queue entry is dropped).
  virtual void ExecutePendingEvent() = 0;
  // Drops every pending execution and every queue entry of this event.
  virtual void RemovePendingEvents() = 0;
  // Removes every handler bound to target.
  virtual void Delete(ZEventTarget* target) = 0;

  // The processor the event was last queued on, or null.
  ZEventProcessor* GetProcessor() const;

protected:
  friend class ZEventProcessor;

  // A processor took this event off its queue: run the oldest execution
  // queued on that processor. Balances one BeginDispatch.
  virtual void ExecuteDispatched(ZEventProcessor& processor) = 0;
  // Under the event lock: queue the execution left with the processor while
  // the lock was busy.
  virtual void QueueDeferred(ZEventProcessor& processor) = 0;

  // The deferred execution: 0 none, 1 being handed over, 2 with the
  // processor.
  std::atomic<int32> mDeferredState{0};
  ZEventBase* mDeferredNext = nullptr;
  // The processor is going away: forget the executions queued on it.
  virtual void ForgetProcessor(ZEventProcessor& processor) = 0;

  // These run under the event lock.
  void BeginDispatch() { ++mDispatching; }
  // Balances BeginDispatch; false when the event is being destroyed.
  bool EndDispatch() {
    --mDispatching;
    return !mDestroying;
  }
  void LinkRun(ZPrivate::ZEventRun& run, int handlerCount);
  void UnlinkRun(ZPrivate::ZEventRun& run);
  // Handler index was removed: executions in progress skip over the gap.
  void HandlerRemoved(int index);
  // Marks the event as being destroyed; true when no other thread runs or
  // dispatches it any more (the caller then finishes destruction within the
  // same lock), false when the caller must leave the lock and try again.
  bool ReadyToDestroy();
  bool IsDestroying() const { return mDestroying; }

  ZEventProcessor* mProcessor = nullptr;

private:
  ZPrivate::ZEventRun* mRuns = nullptr;
  int32 mDispatching = 0;
  bool mDestroying = false;
};

// A handler's own data: a kind word and a value word. Kind OwnedObject: the
// value is an object the handler owns, deleted when the handler is removed
// or its event destroyed; any other kind is a plain value. Events whose
// additional data hold one hand it to each handler in the parameters.
struct ZHandlerData {
  static constexpr int32 OwnedObject = 2;
  int32 Kind = 0;
  intptr_t Value = 0;
  void (*Deleter)(void*) = nullptr;

  static ZHandlerData Plain(int32 kind, intptr_t value) { return ZHandlerData{kind, value, nullptr}; }
  template <class T>
  static ZHandlerData Own(T* object) {
    static_assert(!std::is_void_v<T>, "an owned object is deleted through its type");
    return ZHandlerData{OwnedObject, reinterpret_cast<intptr_t>(object),
                        [](void* p) { delete static_cast<T*>(p); }};
  }
  // Deletes an owned object; the data is empty afterwards.
  void Release() {
    if (Kind == OwnedObject && Deleter) Deleter(reinterpret_cast<void*>(Value));
    *this = ZHandlerData();
  }
};

// Handlers carry no extra data and accept every execution.
struct ZHandlerNoAdditionals {
  template <class Params>
  bool Accepts(const Params&) const {
    return true;
  }
};

// One handler: the target, the member function and the stub that calls the
// member function on the target's own class. Additionals is the extra data
// stored with each handler; its Accepts(params) decides whether the handler
// runs for an execution. Optional members of Additionals: Prepare(params)
// fills the parameters just before the handler is called; Release() frees
// what the data owns when the handler leaves its event (handler copies in
// published lists share the data and never release it).
template <class Params, class TargetBase, class Additionals>
struct ZHandler {
  using Method = void (TargetBase::*)(Params&);
  using CallerFunction = void (*)(TargetBase* target, Method method, Params& params);

  // The calling stub of one target class.
  template <class Class, class P>
  struct StubOwner {
    static void Caller(TargetBase* target, Method method, Params& params) {
      (static_cast<Class*>(target)->*static_cast<void (Class::*)(P&)>(method))(params);
    }
  };

  template <class Class>
  static ZHandler Make(Class* target, void (Class::*method)(Params&), const Additionals& extra) {
    static_assert(std::is_base_of_v<TargetBase, Class>, "a handler's target must be an event target");
    return ZHandler{static_cast<TargetBase*>(target), static_cast<Method>(method),
                    &StubOwner<Class, Params>::Caller, extra};
  }

  void Call(Params& params) const {
    if constexpr (requires { Extra.Prepare(params); }) Extra.Prepare(params);
    Caller(Target, Function, params);
  }
  void ReleaseExtra() {
    if constexpr (requires { Extra.Release(); }) Extra.Release();
  }
  bool IsSame(const ZHandler& other) const { return Target == other.Target && Function == other.Function; }

  TargetBase* Target = nullptr;
  Method Function = nullptr;
  CallerFunction Caller = nullptr;
  [[no_unique_address]] Additionals Extra{};
};

// The queue of an event processor: events in the order their executions
// were queued, once per queued execution.
class ZEventProcessor {
public:
  // Drained by the user-interface tick.
  static ZEventProcessor Global;

  ZEventProcessor() = default;
  ZEventProcessor(const ZEventProcessor&) = delete;
  ZEventProcessor& operator=(const ZEventProcessor&) = delete;
  // Events still queued forget the executions queued here.
  virtual ~ZEventProcessor();

  // Appends the event (an event may be queued many times).
  void ExecuteEvent(ZEventBase& event);
  // Runs as many queued executions as were queued when it was called,
  // oldest first, each outside the event lock; executions queued meanwhile
  // wait for the next call. Call from one thread per processor (for Global,
  // the user-interface thread).
  void ExecuteEvents();
  // Drops every queue entry of the event.
  void UnRegisterEvent(ZEventBase& event);
  // Drops the oldest queue entry of the event, if any.
  void UnRegisterOnce(ZEventBase& event);

  int GetQueueCount() const;

private:
  template <class, class>
  friend class ZEvent;
  // Leaves an event's deferred execution here. Any thread; never waits.
  void PushDeferred(ZEventBase& event);
  // Under the event lock: forgets the event's deferred execution.
  void RemoveDeferred(ZEventBase& event);
  // Under the event lock: queues every deferred execution.
  void QueueDeferredEvents();

  ZPointerList<ZEventBase, 32> mQueue;
  std::atomic<ZEventBase*> mDeferred{nullptr};
};

namespace ZPrivate {
// Pending parameters: plain records as bytes, others as objects.
template <class Params>
using ZPendingList =
    std::conditional_t<std::is_trivially_copyable_v<Params>, ZStaticList<Params, 1>, ZStaticListC<Params, 1>>;
}  // namespace ZPrivate

// The event. Params is a record derived from ZEventParams with an
// operator== (ExecuteOnce); Additionals the extra data of each handler.
template <class Params, class Additionals = ZHandlerNoAdditionals>
class ZEvent : public ZEventBase {
  static_assert(std::is_base_of_v<ZEventParams, Params>, "parameter records begin with the delivering processor");

public:
  using Handler = ZHandler<Params, ZEventTarget, Additionals>;

  ZEvent() = default;
  ~ZEvent() override;

private:
  // A published copy of the handler list (immutable once published).
  struct Snapshot {
    Snapshot* Retired = nullptr;
    ZStaticListC<Handler, 2> Items;
  };

public:

  // Appends a handler and registers this event with the target. The same
  // target and method may be added twice and then run twice.
  template <class Class>
  void Add(std::type_identity_t<Class>* target, void (Class::*method)(Params&),
           const Additionals& extra = Additionals()) {
    AddHandler(Handler::Make(static_cast<Class*>(target), method, extra));
  }
  // As Add, unless the same target and method are already present.
  template <class Class>
  void AddAvoidDuplicates(std::type_identity_t<Class>* target, void (Class::*method)(Params&),
                          const Additionals& extra = Additionals()) {
    const Handler handler = Handler::Make(static_cast<Class*>(target), method, extra);
    ZEventSynchronizer sync;
    for (const Handler& h : mHandlers)
      if (h.IsSame(handler)) return;
    AddHandler(handler);
  }
  void AddHandler(const Handler& handler) {
    ZEventSynchronizer sync;
    mHandlers.Add(handler);
    Publish();
    handler.Target->RegisterEvent(*this);
  }

  // Runs every handler now on this thread. True when at least one handler
  // returned normally; false at once without handlers.
  // Takes no lock and allocates nothing.
  bool ExecuteImmediately(Params params) {
    if (!mSnapshot.load(std::memory_order_acquire)) return false;
    mReaders.fetch_add(1, std::memory_order_seq_cst);
    Snapshot* snapshot = mSnapshot.load(std::memory_order_seq_cst);
    if (!snapshot || mClosing.load(std::memory_order_seq_cst)) {
      mReaders.fetch_sub(1, std::memory_order_seq_cst);
      return false;
    }
    ZPrivate::ZImmediateRun run;
    run.Event = this;
    ZPrivate::ZPushImmediateRun(run);
    bool any = false;
    for (int i = 0; i < snapshot->Items.GetCount(); ++i) {
      const Handler& handler = snapshot->Items[i];
      // Removed since the execution began: not called any more.
      Snapshot* now = mSnapshot.load(std::memory_order_seq_cst);
      if (now != snapshot && !Contains(now, handler)) continue;
      if (!handler.Extra.Accepts(params)) continue;
      if (ZGuard("ZEvent::ExecuteImmediately", [&] { handler.Call(params); })) any = true;
      // Destroyed by that handler: touch nothing of it.
      if (run.Gone) {
        ZPrivate::ZPopImmediateRun(run);
        return any;
      }
      if (mClosing.load(std::memory_order_seq_cst)) break;
    }
    ZPrivate::ZPopImmediateRun(run);
    mReaders.fetch_sub(1, std::memory_order_seq_cst);
    return any;
  }

  // Queues one execution on the processor; false (nothing queued) without
  // handlers.
  bool Execute(ZEventProcessor& processor, Params params) {
    ZEventSynchronizer sync;
    if (mHandlers.IsEmpty()) return false;
    Queue(processor, params);
    return true;
  }
  // As Execute, but true without queueing when an execution with equal
  // parameters is already pending.
  bool ExecuteOnce(ZEventProcessor& processor, Params params) {
    ZEventSynchronizer sync;
    if (mHandlers.IsEmpty()) return false;
    for (const Params& p : mPending)
      if (p == params) return true;
    Queue(processor, params);
    return true;
  }
  // Whether a handler's additional data accepts params.
  bool HasAcceptingHandler(const Params& params) const {
    ZEventSynchronizer sync;
    for (const Handler& h : mHandlers)
      if (h.Extra.Accepts(params)) return true;
    return false;
  }
  // As Execute, but queues only when a handler accepts params; false (and
  // nothing queued) when none does.
  bool ExecuteIfAccepted(ZEventProcessor& processor, Params params) {
    ZEventSynchronizer sync;
    for (const Handler& h : mHandlers)
      if (h.Extra.Accepts(params)) {
        Queue(processor, params);
        return true;
      }
    return false;
  }
  // As Execute, but true without queueing when any execution is pending.
  bool ExecuteOnceNoCheck(ZEventProcessor& processor, Params params) {
    if (!mSnapshot.load(std::memory_order_acquire)) return false;
    if (mPendingCount.load(std::memory_order_acquire) > 0) return true;
    ZEventTrySynchronizer sync;
    if (!sync.IsHeld()) return Defer(processor, params);
    if (mHandlers.IsEmpty()) return false;
    if (!mPending.IsEmpty()) return true;
    Queue(processor, params);
    return true;
  }

  void ExecutePendingEvent() override {
    ZPrivate::ZEventRun run;
    Params params;
    {
      ZEventSynchronizer sync;
      if (mPending.IsEmpty()) return;
      params = mPending[0];
      mPending.Delete(0, 0, 0);
      SyncPendingCount();
      if (params.Processor) params.Processor->UnRegisterOnce(*this);
      if (mHandlers.IsEmpty()) return;
      LinkRun(run, mHandlers.GetCount());
    }
    Run(run, params, "ZEvent::ExecutePendingEvent");
  }

  void RemovePendingEvents() override {
    ZEventSynchronizer sync;
    if (mPending.IsEmpty()) return;
    UnRegisterFromProcessors();
    mPending.Clear(0, 0);
    SyncPendingCount();
  }

  void Delete(ZEventTarget* target) override {
    ZEventSynchronizer sync;
    bool removed = false;
    for (int i = mHandlers.GetCount() - 1; i >= 0; --i) {
      if (mHandlers[i].Target != target) continue;
      mHandlers[i].ReleaseExtra();
      mHandlers.Delete(i, 0, 0);
      HandlerRemoved(i);
      removed = true;
    }
    if (!removed) return;
    mHandlers.AllocateUpOrDown();
    Publish();
    target->UnRegisterEvent(*this);
  }

  // Handler that chains another event to this one: queued on the processor
  // the record names (no once check), or run at once without one.
  void OnEvent(Params& params) {
    if (params.Processor)
      Execute(*params.Processor, params);
    else
      ExecuteImmediately(params);
  }

  int GetHandlerCount() const {
    ZEventSynchronizer sync;
    return mHandlers.GetCount();
  }
  int GetPendingCount() const {
    ZEventSynchronizer sync;
    return mPending.GetCount();
  }

protected:
  void ExecuteDispatched(ZEventProcessor& processor) override {
    ZPrivate::ZEventRun run;
    Params params;
    {
      ZEventSynchronizer sync;
      if (!EndDispatch()) return;
      int i = 0;
      while (i < mPending.GetCount() && mPending[i].Processor != &processor) ++i;
      if (i == mPending.GetCount()) return;
      params = mPending[i];
      mPending.Delete(i, 0, 0);
      SyncPendingCount();
      if (mHandlers.IsEmpty()) return;
      LinkRun(run, mHandlers.GetCount());
    }
    Run(run, params, "ZEvent::ExecutePendingEvent");
  }

  void ForgetProcessor(ZEventProcessor& processor) override {
    ZEventSynchronizer sync;
    for (int i = mPending.GetCount() - 1; i >= 0; --i)
      if (mPending[i].Processor == &processor) mPending.Delete(i, 0, 0);
    SyncPendingCount();
    if (mProcessor == &processor) mProcessor = nullptr;
  }

  void QueueDeferred(ZEventProcessor& processor) override {
    const Params params = mDeferredParams;
    mDeferredState.store(0, std::memory_order_release);
    // Deferred executions come from ExecuteOnceNoCheck: one that another
    // thread queued meanwhile already answers it.
    if (!mHandlers.IsEmpty() && !IsDestroying() && mPending.IsEmpty()) {
      Params p = params;
      Queue(processor, p);
    }
  }

private:
  // Under the event lock.
  void Queue(ZEventProcessor& processor, Params& params) {
    mProcessor = &processor;
    params.Processor = &processor;
    mPending.Add(params);
    SyncPendingCount();
    processor.ExecuteEvent(*this);
  }
  void SyncPendingCount() { mPendingCount.store(mPending.GetCount(), std::memory_order_release); }

  // The lock was busy: one execution waits with the processor (later ones
  // fold into it until it is queued).
  bool Defer(ZEventProcessor& processor, const Params& params) {
    int32 idle = 0;
    if (!mDeferredState.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return true;
    mDeferredParams = params;
    mDeferredProcessor = &processor;
    processor.PushDeferred(*this);
    mDeferredState.store(2, std::memory_order_release);
    return true;
  }

  // Under the event lock: a new copy of the handler list is published; old
  // copies go when no immediate execution reads any.
  void Publish() {
    Snapshot* next = nullptr;
    if (!mHandlers.IsEmpty()) {
      next = new Snapshot;
      for (const Handler& h : mHandlers) next->Items.Add(h);
    }
    Snapshot* old = mSnapshot.exchange(next, std::memory_order_seq_cst);
    if (old) {
      old->Retired = mRetired;
      mRetired = old;
    }
    if (mReaders.load(std::memory_order_seq_cst) == 0) FreeRetired();
  }
  void FreeRetired() {
    while (Snapshot* s = mRetired) {
      mRetired = s->Retired;
      delete s;
    }
  }
  static bool Contains(const Snapshot* snapshot, const Handler& handler) {
    if (!snapshot) return false;
    for (const Handler& h : snapshot->Items)
      if (h.IsSame(handler)) return true;
    return false;
  }

  // Every processor holding an entry of this event: each entry belongs to
  // one pending execution, which names its processor. (The last processor
  // alone may be gone by now, when its entries were all drained.) Under the
  // event lock.
  void UnRegisterFromProcessors() {
    for (int i = 0; i < mPending.GetCount(); ++i) {
      ZEventProcessor* p = mPending[i].Processor;
      bool seen = false;
      for (int j = 0; j < i && !seen; ++j) seen = mPending[j].Processor == p;
      if (!seen && p) p->UnRegisterEvent(*this);
    }
  }

  // Calls the handlers of a linked run one by one, each outside the lock.
  bool Run(ZPrivate::ZEventRun& run, Params& params, const char* where) {
    bool any = false;
    for (;;) {
      Handler handler;
      {
        ZEventSynchronizer sync;
        // Destroyed by a handler of this run: touch nothing of it.
        if (run.Gone) return any;
        // Another thread destroying the event stops the run early.
        if (run.Index >= run.End || IsDestroying()) {
          UnlinkRun(run);
          return any;
        }
        handler = mHandlers[run.Index++];
      }
      if (!handler.Extra.Accepts(params)) continue;
      if (ZGuard(where, [&] { handler.Call(params); })) any = true;
    }
  }
  ZStaticListC<Handler, 2> mHandlers;
  ZPrivate::ZPendingList<Params> mPending;
  std::atomic<int32> mPendingCount{0};
  std::atomic<Snapshot*> mSnapshot{nullptr};
  Snapshot* mRetired = nullptr;
  // Immediate executions reading a copy of the handler list.
  std::atomic<int32> mReaders{0};
  std::atomic<bool> mClosing{false};
  Params mDeferredParams{};
  ZEventProcessor* mDeferredProcessor = nullptr;
};

template <class Params, class Additionals>
ZEvent<Params, Additionals>::~ZEvent() {
  mClosing.store(true, std::memory_order_seq_cst);
  for (;;) {
    {
      ZEventSynchronizer sync;
      // Immediate executions of this thread stop after their handler; those
      // of other threads are waited for.
      const int own = ZPrivate::ZMarkImmediateRunsGone(this);
      const int32 deferred = mDeferredState.load(std::memory_order_acquire);
      if (ReadyToDestroy() && mReaders.load(std::memory_order_seq_cst) <= own && deferred != 1) {
        if (deferred == 2 && mDeferredProcessor) mDeferredProcessor->RemoveDeferred(*this);
        UnRegisterFromProcessors();
        for (const Handler& h : mHandlers) h.Target->UnRegisterEvent(*this);
        for (Handler& h : mHandlers) h.ReleaseExtra();
        mPending.Clear(0, 1);
        mHandlers.Clear(0, 1);
        delete mSnapshot.exchange(nullptr, std::memory_order_seq_cst);
        FreeRetired();
        return;
      }
    }
    // Another thread still runs a handler of this event.
    YieldToAnyThread();
  }
}
