#pragma once
// ZThread: a system thread released by a start semaphore and stopped through
// a stop counter. Run creates the thread (highest quality-of-service class)
// and releases it; on the new thread the start event runs at once, then
// Thread, then FinishThread, and the finish event is queued on the thread's
// event processor when one is set. The object holds its thread lock for the
// whole of that run.
//
// Destruction asks the thread to stop, waits for its run to end and joins
// it. A derived class must call WaitForEnd() first thing in its own
// destructor, so that its Thread and FinishThread never run on a partly
// destroyed object; Thread should return soon after GetStopCount() turns
// positive.
//
// A ZException escaping Thread makes the result -1; any other exception is
// reported through ZFATALEXCEPTION as a system exception of "ZThreadProc".
#include <atomic>
#include <pthread.h>

#include "core/ZEvent.h"
#include "core/ZKeywordResolver.h"
#include "core/ZLock.h"
#include "core/ZTypes.h"

class ZThread {
public:
  // Thread priorities of settings texts; thread creation ignores them.
  struct Priority {
    enum Enum { Idle = 0, Lowest = 1, Low = 2, Normal = 3, High = 4, Highest = 5, Critical = 6 };
    static constexpr int Count = 7;
    // Keywords in enumerator order, ended by a null entry.
    static constexpr const char* Names[Count + 1] = {"Idle",    "Lowest",   "Low", "Normal", "High",
                                                     "Highest", "Critical", nullptr};
    static constexpr Enum Fallback = Normal;
    // Any case; Normal for an empty or unknown text.
    static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<Priority>(text); }
  };

  // States besides the value Thread returned.
  static constexpr int32 StateNotStarted = int32(0x80000001u);
  static constexpr int32 StateRunning = int32(0x80000000u);

  ZThread();
  ZThread(const ZThread&) = delete;
  ZThread& operator=(const ZThread&) = delete;
  virtual ~ZThread();

  // The thread's work; runs on the new thread. The base returns 0.
  virtual int Thread();
  // Runs on the thread after Thread has returned. Empty in the base.
  virtual void FinishThread();

  // Marks the thread running, creates the system thread when there is none
  // and releases it. Any thread.
  void Run();
  // Creates the system thread (waiting for its release) unless it exists.
  void CreateSystemThread();

  // StateNotStarted, StateRunning, or the result of Thread.
  int32 GetState() const { return mState.load(std::memory_order_acquire); }
  // 1 or more asks the thread to stop.
  int32 GetStopCount() const { return mStopCount.load(std::memory_order_acquire); }

  // The processor the finish event is queued on (null: none). Set before Run.
  void SetEventProcessor(ZEventProcessor* processor) { mProcessor = processor; }

  // Run at once on the new thread before Thread, with {null, this}.
  ZEvent<ZOnThreadNotifyParams, ZHandlerNoAdditionals> OnThreadStart;
  // Queued on the event processor after FinishThread, with {processor, this}.
  ZEvent<ZOnThreadNotifyParams, ZHandlerNoAdditionals> OnThreadFinish;

protected:
  // Asks the thread to stop and releases it if it waits to start.
  void RequestStop();
  // Asks the thread to stop, waits for its run to end and joins it. Safe to
  // call more than once; never from the thread itself.
  void WaitForEnd();

private:
  friend void* ZThreadProc(void* thread);

  pthread_t mHandle{};
  bool mHasSystemThread = false;  // under mLock
  ZSemaphore mStart{0};
  std::atomic<int32> mState{StateNotStarted};
  std::atomic<int32> mStopCount{0};
  ZLock mLock;
  ZEventProcessor* mProcessor = nullptr;
};

// Entry function of every system thread, given the ZThread. Returns the
// result of Thread (0 when the run was skipped or failed), as a pointer.
void* ZThreadProc(void* thread);
