#pragma once
// Stand-in for the system's synchronisation primitives the framework's locks
// use: spin locks (libkern), Multiprocessing Services counting semaphores,
// yielding to another thread (Carbon Thread Manager), the processor's pause
// hint, and the calling thread's Mach port as its identifier.
#include <cstdint>
#include <pthread.h>

// Spin lock word: 0 when free. Lock spins until it gets the word (yielding
// now and then so a preempted holder can run); Try makes one attempt.
using OSSpinLock = int32_t;
constexpr OSSpinLock OS_SPINLOCK_INIT = 0;
inline bool OSSpinLockTry(volatile OSSpinLock* lock) { return __atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE) == 0; }
void OSSpinLockLock(volatile OSSpinLock* lock);
inline void OSSpinLockUnlock(volatile OSSpinLock* lock) { __atomic_store_n(lock, 0, __ATOMIC_RELEASE); }

// A spin word as a lockable (std::lock_guard) for the stand-in hosts'
// short sections that a plug-in's audio thread enters (posting events,
// reading the time): a host's processing thread does not sleep there.
class OSSpinMutex {
public:
  void lock() { OSSpinLockLock(&mWord); }
  void unlock() { OSSpinLockUnlock(&mWord); }

private:
  volatile OSSpinLock mWord = OS_SPINLOCK_INIT;
};

// Counting semaphores. A signal beyond the maximum count fails with
// kMPInsufficientResourcesErr; a wait that times out fails with kMPTimeoutErr.
using OSStatus = int32_t;
using MPSemaphoreCount = uint32_t;
using Duration = int32_t;  // milliseconds when positive
struct OpaqueMPSemaphoreID;
using MPSemaphoreID = OpaqueMPSemaphoreID*;

constexpr OSStatus noErr = 0;
constexpr OSStatus kMPTimeoutErr = -29296;
constexpr OSStatus kMPInsufficientResourcesErr = -29298;
constexpr OSStatus kMPInvalidIDErr = -29299;
constexpr OSStatus paramErr = -50;
constexpr Duration kDurationImmediate = 0;
constexpr Duration kDurationForever = 0x7FFFFFFF;

OSStatus MPCreateSemaphore(MPSemaphoreCount maximumValue, MPSemaphoreCount initialValue,
                           MPSemaphoreID* semaphore);
OSStatus MPDeleteSemaphore(MPSemaphoreID semaphore);
OSStatus MPSignalSemaphore(MPSemaphoreID semaphore);
OSStatus MPWaitOnSemaphore(MPSemaphoreID semaphore, Duration timeout);

// Gives the processor to any other ready thread.
using OSErr = int16_t;
OSErr YieldToAnyThread();

// The processor's spin-wait hint.
inline void ZProcessorPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Mach port name of a thread, never 0 for a live thread. This stand-in can
// only name the calling thread (its kernel thread id, cached per thread),
// which is the only use the framework makes; any other thread gives 0.
using mach_port_t = uint32_t;
mach_port_t pthread_mach_thread_np(pthread_t thread);
