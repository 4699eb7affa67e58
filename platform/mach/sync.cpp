#include "mach/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

void OSSpinLockLock(volatile OSSpinLock* lock) {
  for (;;) {
    if (__atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE) == 0) return;
    // Wait on plain loads so the cache line is not hammered; after a while
    // let the holder run in case it was preempted.
    for (int spins = 0; __atomic_load_n(lock, __ATOMIC_RELAXED) != 0; ++spins) {
      if (spins < 1000) {
        ZProcessorPause();
      } else {
        sched_yield();
        spins = 0;
      }
    }
  }
}

struct OpaqueMPSemaphoreID {
  std::mutex mutex;
  std::condition_variable signalled;
  MPSemaphoreCount count;
  MPSemaphoreCount maximum;
};

OSStatus MPCreateSemaphore(MPSemaphoreCount maximumValue, MPSemaphoreCount initialValue,
                           MPSemaphoreID* semaphore) {
  if (!semaphore || initialValue > maximumValue) return paramErr;
  auto* s = new (std::nothrow) OpaqueMPSemaphoreID;
  if (!s) return kMPInsufficientResourcesErr;
  s->count = initialValue;
  s->maximum = maximumValue;
  *semaphore = s;
  return noErr;
}

OSStatus MPDeleteSemaphore(MPSemaphoreID semaphore) {
  if (!semaphore) return kMPInvalidIDErr;
  delete semaphore;
  return noErr;
}

OSStatus MPSignalSemaphore(MPSemaphoreID semaphore) {
  if (!semaphore) return kMPInvalidIDErr;
  {
    std::lock_guard<std::mutex> guard(semaphore->mutex);
    if (semaphore->count >= semaphore->maximum) return kMPInsufficientResourcesErr;
    ++semaphore->count;
  }
  semaphore->signalled.notify_one();
  return noErr;
}

OSStatus MPWaitOnSemaphore(MPSemaphoreID semaphore, Duration timeout) {
  if (!semaphore) return kMPInvalidIDErr;
  std::unique_lock<std::mutex> guard(semaphore->mutex);
  auto available = [semaphore] { return semaphore->count > 0; };
  if (timeout == kDurationForever) {
    semaphore->signalled.wait(guard, available);
  } else if (timeout <= 0) {
    if (!available()) return kMPTimeoutErr;
  } else if (!semaphore->signalled.wait_for(guard, std::chrono::milliseconds(timeout), available)) {
    return kMPTimeoutErr;
  }
  --semaphore->count;
  return noErr;
}

OSErr YieldToAnyThread() {
  sched_yield();
  return 0;
}

mach_port_t pthread_mach_thread_np(pthread_t thread) {
  static thread_local const mach_port_t self = static_cast<mach_port_t>(syscall(SYS_gettid));
  return pthread_equal(thread, pthread_self()) ? self : 0;
}
