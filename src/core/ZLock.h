#pragma once
// Synchronisation objects behind one small interface, so that the scope
// guard ZLockerT can enter and leave any of them.
//
// Locks identify threads by ZCurrentThreadID (never 0). ZLock and ZRWLock
// are recursive and never sleep on a kernel object: they spin, pause and
// yield. ZSemaphore and ZFastSemaphore sleep in the operating system when
// they must wait. Enter without wait never blocks, so the audio thread may
// try any of them. None of them allocates on Enter/Exit except ZRWLock when
// more than 32 threads read at once.
#include "core/ZList.h"
#include "core/ZTypes.h"
#include "mach/sync.h"

#include <atomic>

// Waiting entries the calling thread made so far: every Enter with wait of a
// lock the thread did not hold yet, whether or not it had to wait. Tests
// read it to show that a thread (the audio thread) never waits.
int64 ZLockWaitCount();
namespace ZPrivate {
void CountLockWait();
}

// The calling thread's system identifier; never 0.
inline uint32 ZCurrentThreadID() {
  static thread_local uint32 id = 0;
  if (!id) id = pthread_mach_thread_np(pthread_self());
  return id;
}

// Enter and leave. mode selects shared (0) or exclusive (any other value)
// access where a lock tells them apart; spin changes how ZRWLock waits.
// Owners destroy the concrete type (no virtual destructor).
class ZSynchronizer {
public:
  virtual bool Enter(bool wait, int mode, bool spin) = 0;
  virtual void Exit(int mode) = 0;

protected:
  ZSynchronizer() = default;
  ~ZSynchronizer() = default;
};

// Waits for check() with increasing pauses: 64 checks, 256 after one pause
// each, 256 after 4 pauses each, then 256 after 16 pauses each with spin
// set, else one yield of the processor. Returns whether a check succeeded;
// the caller makes its attempt again either way.
template <class Check>
bool ZBackOff(bool spin, Check&& check) {
  auto round = [&](int checks, int pauses) {
    for (int i = 0; i < checks; ++i) {
      for (int p = 0; p < pauses; ++p) ZProcessorPause();
      if (check()) return true;
    }
    return false;
  };
  if (round(64, 0) || round(256, 1) || round(256, 4)) return true;
  if (spin) return round(256, 16);
  YieldToAnyThread();
  return false;
}

// After a locked exchange, loads of other words come after every store
// made before it: on x86 any locked instruction is a full fence, elsewhere
// a fence makes it one.
inline void ZOrderAfterLockedExchange() {
#if defined(__x86_64__) || defined(__i386__)
  std::atomic_signal_fence(std::memory_order_seq_cst);
#else
  std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

// Recursive spin lock. A thread that holds it enters again at the cost of
// a plain increment (only the holder touches the depth) and must exit as
// many times. Exit must come from the
// holder (not checked). mode and spin are ignored.
//
// Fair to waiters: a thread that must wait in Enter announces itself, and
// while one is announced another thread's try fails even on a free spin
// word. Else a thread that exits and tries again at once (the audio thread
// rendering blocks back to back) could keep a waiting thread out for good.
class ZLock : public ZSynchronizer {
public:
  ZLock() = default;
  ~ZLock() { Clear(); }
  ZLock(const ZLock&) = delete;
  ZLock& operator=(const ZLock&) = delete;

  bool Enter(bool wait, int mode, bool spin) override;
  void Exit(int mode) override;
  void Clear() {}

  // Enter without wait and Exit, inline and without the virtual call, for
  // the audio thread's per-block tries: the same semantics as Enter(false,
  // ..) and Exit. A try fails while the lock is held by another thread,
  // another thread waits for it or claims it (Claim). Any thread; never
  // waits, allocates or throws. self is the calling thread's
  // ZCurrentThreadID(), for a caller that tries more than one lock.
  bool TryEnterInline() { return TryEnterInline(ZCurrentThreadID()); }
  bool TryEnterInline(uint32 self) {
    if (mOwner.load(std::memory_order_relaxed) == self) {
      mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return true;
    }
    return TryEnterNotHeld(self);
  }
  // TryEnterInline for a caller that has found the lock not its own
  // (IsHeldBy) already.
  bool TryEnterNotHeld(uint32 self) {
    if (mWaiters.load(std::memory_order_relaxed) != 0 || !OSSpinLockTry(&mSpin)) return false;
    ZOrderAfterLockedExchange();
    if (mClaim.load(std::memory_order_acquire) != 0) [[unlikely]] {
      OSSpinLockUnlock(&mSpin);
      return false;
    }
    mOwner.store(self, std::memory_order_relaxed);
    mDepth.store(1, std::memory_order_relaxed);
    return true;
  }
  void ExitInline() {
    const int32 depth = mDepth.load(std::memory_order_relaxed) - 1;
    mDepth.store(depth, std::memory_order_relaxed);
    if (depth == 0) {
      mOwner.store(0, std::memory_order_relaxed);
      if (mByClaim.load(std::memory_order_relaxed)) {
        mByClaim.store(false, std::memory_order_relaxed);
        WithdrawClaim();
      } else {
        OSSpinLockUnlock(&mSpin);
      }
    }
  }

  // A try without a locked instruction of its own, for a thread that makes
  // a locked exchange on another word between Claim and ConfirmClaim (the
  // audio thread's state lock, behind its processing lock's try): the claim
  // is stored before that exchange and the spin word read after it, while
  // every other way in reads the claim after its exchange of the spin word,
  // so of a claimant and another thread at least one sees the other.
  // ConfirmClaim takes the lock where TryEnterInline would, and withdraws
  // the claim otherwise; a claim not confirmed is withdrawn with
  // WithdrawClaim. Meanwhile other threads' tries fail and waiting Enters
  // wait. Not for a lock the caller holds (IsHeldBy). One claimant at a
  // time: two threads' claims at once overwrite each other (a plug-in's
  // blocks come from one thread at a time). Any thread; never waits,
  // allocates or throws.
  bool IsHeldBy(uint32 self) const { return mOwner.load(std::memory_order_relaxed) == self; }
  void Claim(uint32 self) {
    mClaim.store(self, std::memory_order_relaxed);
    // Kept before the caller's exchange.
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  bool ConfirmClaim(uint32 self) {
    ZOrderAfterLockedExchange();
    if (mWaiters.load(std::memory_order_relaxed) != 0 || __atomic_load_n(&mSpin, __ATOMIC_ACQUIRE) != 0) {
      WithdrawClaim();
      return false;
    }
    mOwner.store(self, std::memory_order_relaxed);
    mDepth.store(1, std::memory_order_relaxed);
    mByClaim.store(true, std::memory_order_relaxed);
    return true;
  }
  void WithdrawClaim() { mClaim.store(0, std::memory_order_release); }

private:
  volatile OSSpinLock mSpin = OS_SPINLOCK_INIT;
  std::atomic<int32> mDepth{0};
  // Read without the spin word: a thread only finds its own id here while
  // it holds the lock.
  std::atomic<uint32> mOwner{0};
  // Threads inside a waiting Enter that do not hold the lock yet.
  std::atomic<int32> mWaiters{0};
  // The claimant's thread, or 0 (see Claim); whether the holder came in by
  // its claim (the holder's alone).
  std::atomic<uint32> mClaim{0};
  std::atomic<bool> mByClaim{false};
};

struct ZThreadCounter {
  struct ZThreadListItem {
    uint32 ThreadID;
    int32 Count;
  };
};

// Recursive reader/writer lock that favours writers. A sole reader may
// upgrade to exclusive access; the writer may also read. New readers wait
// while writers wait, except in 8 of every 16 attempts so they are not
// starved; a thread that already reads is never held back. A shared Exit
// from a thread that does not read is ignored.
class ZRWLock : public ZSynchronizer {
public:
  ZRWLock() = default;
  ZRWLock(const ZRWLock&) = delete;
  ZRWLock& operator=(const ZRWLock&) = delete;

  bool Enter(bool wait, int mode, bool spin) override;
  void Exit(int mode) override;

  // Threads inside an exclusive Enter that have not acquired yet.
  int GetWaitingWriters() const { return mWaitingWriters.load(std::memory_order_relaxed); }

private:
  bool EnterExclusive(uint32 self, bool wait, bool spin);
  bool EnterShared(uint32 self, bool wait, bool spin);
  // These run under the spin word.
  int FindReader(uint32 self) const;
  void AddReader(uint32 self);
  bool ReadersLetWriterIn(uint32 self) const;

  volatile OSSpinLock mSpin = OS_SPINLOCK_INIT;
  ZListT<ZThreadCounter::ZThreadListItem, ZItemType::Value, 1, 32> mReaders;
  std::atomic<int32> mWriterDepth{0};
  std::atomic<int32> mWaitingWriters{0};
  std::atomic<uint32> mWriter{0};
};

// Counting semaphore of the operating system (maximum 65535). Enter waits
// forever with wait set, otherwise polls; Exit signals once.
class ZSemaphore : public ZSynchronizer {
public:
  explicit ZSemaphore(int initialCount = 0);
  ~ZSemaphore();
  ZSemaphore(const ZSemaphore&) = delete;
  ZSemaphore& operator=(const ZSemaphore&) = delete;

  bool Enter(bool wait, int mode, bool spin) override;
  void Exit(int mode) override;

private:
  MPSemaphoreID mSemaphore = nullptr;
};

// A semaphore that reaches the operating system only when a thread must
// sleep or be woken. A failed try (wait false) leaves the count one lower:
// the next Exit then signals the system semaphore instead, so no count is
// lost or doubled.
class ZFastSemaphore : public ZSemaphore {
public:
  ZFastSemaphore() : ZSemaphore(0) {}

  bool Enter(bool wait, int mode, bool spin) override;
  void Exit(int mode) override;

private:
  std::atomic<int32> mCounter{0};
};

namespace ZPrivate {
[[noreturn]] void ThrowCouldNotAcquireLock();
}

// Scope guard: enters in the constructor, exits with the same mode in the
// destructor. A null synchronizer leaves the guard inactive. Throws
// ZException "Could not acquire lock." (code 0) when Enter fails (only
// without wait); nothing is held then. ZLockerT<0> is the form used for
// shared guards, ZLockerT<1> for exclusive ones; both behave alike.
template <int>
class ZLockerT {
public:
  ZLockerT(ZSynchronizer* synchronizer, bool wait, int mode) : mSynchronizer(nullptr), mMode(mode) {
    if (!synchronizer) return;
    if (!synchronizer->Enter(wait, mode, false)) ZPrivate::ThrowCouldNotAcquireLock();
    mSynchronizer = synchronizer;
  }
  ZLockerT(ZSynchronizer& synchronizer, bool wait, int mode) : ZLockerT(&synchronizer, wait, mode) {}
  ~ZLockerT() {
    if (mSynchronizer) mSynchronizer->Exit(mMode);
  }
  ZLockerT(const ZLockerT&) = delete;
  ZLockerT& operator=(const ZLockerT&) = delete;

private:
  ZSynchronizer* mSynchronizer;
  int32 mMode;
};

// Enters a synchronizer without waiting and holds it while the guard
// lives; IsHeld says whether the attempt succeeded. A null synchronizer
// counts as held. For the audio thread, which drops its work rather than
// wait: never throws, never allocates.
class ZTryLocker {
public:
  ZTryLocker(ZSynchronizer* synchronizer, int mode)
      : mSynchronizer(synchronizer && synchronizer->Enter(false, mode, false) ? synchronizer : nullptr),
        mMode(mode),
        mHeld(!synchronizer || mSynchronizer) {}
  ZTryLocker(ZSynchronizer& synchronizer, int mode) : ZTryLocker(&synchronizer, mode) {}
  ~ZTryLocker() {
    if (mSynchronizer) mSynchronizer->Exit(mMode);
  }
  ZTryLocker(const ZTryLocker&) = delete;
  ZTryLocker& operator=(const ZTryLocker&) = delete;
  bool IsHeld() const { return mHeld; }

private:
  ZSynchronizer* mSynchronizer;
  int32 mMode;
  bool mHeld;
};

// Holds a bare spin word for a very short section.
class ZSpinLocker {
public:
  explicit ZSpinLocker(volatile OSSpinLock* word) : mWord(word) { OSSpinLockLock(mWord); }
  ~ZSpinLocker() {
    if (mWord) OSSpinLockUnlock(mWord);
    mWord = nullptr;
  }
  ZSpinLocker(const ZSpinLocker&) = delete;
  ZSpinLocker& operator=(const ZSpinLocker&) = delete;

private:
  volatile OSSpinLock* mWord;
};
