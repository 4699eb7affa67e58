#include "core/ZThread.h"

#include <cstdint>
#include <new>

#include "core/ZException.h"
#include "mach/qos.h"

ZThread::ZThread() = default;

ZThread::~ZThread() { WaitForEnd(); }

int ZThread::Thread() { return 0; }

void ZThread::FinishThread() {}

void ZThread::Run() {
  ZLockerT<1> guard(mLock, true, 1);
  mState.store(StateRunning, std::memory_order_release);
  mStopCount.store(0, std::memory_order_release);
  CreateSystemThread();
  mState.store(StateRunning, std::memory_order_release);
  mStart.Exit(1);
}

void ZThread::CreateSystemThread() {
  ZLockerT<1> guard(mLock, true, 1);
  if (mHasSystemThread) return;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) throw std::bad_alloc();
  pthread_attr_set_qos_class_np(&attributes, QOS_CLASS_USER_INTERACTIVE, 0);
  const int failed = pthread_create(&mHandle, &attributes, ZThreadProc, this);
  pthread_attr_destroy(&attributes);
  if (failed) throw ZException("", "Could not create thread.", ZException::CodeGeneral);
  mHasSystemThread = true;
}

void ZThread::RequestStop() {
  mStopCount.fetch_add(1, std::memory_order_acq_rel);
  mStart.Exit(1);
}

void ZThread::WaitForEnd() {
  // The stop request comes before the lock: the run holds the lock until it
  // ends, and a worker's run only ends once it sees the request.
  RequestStop();
  bool join;
  pthread_t handle;
  {
    ZLockerT<1> guard(mLock, true, 1);
    join = mHasSystemThread;
    handle = mHandle;
    mHasSystemThread = false;
  }
  // Joined outside the lock: a thread released but not yet inside its run
  // still has to take the lock to see the stop request.
  if (join) pthread_join(handle, nullptr);
}

void* ZThreadProc(void* argument) {
  if (!argument) return nullptr;
  ZThread& thread = *static_cast<ZThread*>(argument);
  int32 result = 0;
  ZGuard("ZThreadProc", [&] {
    thread.mStart.Enter(true, 1, false);
    ZLockerT<1> guard(thread.mLock, true, 1);
    if (thread.GetStopCount() >= 1) return;
    thread.OnThreadStart.ExecuteImmediately(ZOnThreadNotifyParams(&thread));
    int32 value = -1;
    try {
      value = thread.Thread();
    } catch (const ZException&) {
      value = -1;
    }
    thread.mState.store(value, std::memory_order_release);
    thread.FinishThread();
    if (thread.mProcessor) thread.OnThreadFinish.Execute(*thread.mProcessor, ZOnThreadNotifyParams(&thread));
    result = value;
  });
  return reinterpret_cast<void*>(intptr_t(result));
}
