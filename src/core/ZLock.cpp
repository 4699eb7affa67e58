#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"

#include "core/ZException.h"

#include <new>

namespace {
thread_local int64 LockWaits = 0;
}  // namespace

namespace ZPrivate {
void ThrowCouldNotAcquireLock() { throw ZException("", "Could not acquire lock.", 0); }
void CountLockWait() { ++LockWaits; }
}  // namespace ZPrivate

int64 ZLockWaitCount() { return LockWaits; }

bool ZLock::Enter(bool wait, int, bool) {
  if (!wait) return TryEnterInline();
  const uint32 self = ZCurrentThreadID();
  if (mOwner.load(std::memory_order_relaxed) == self) {
    // Only the holder touches the depth: no read-modify-write needed.
    mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
  }
  ZPrivate::CountLockWait();
  // A free word and nobody announced: one exchange, as a try. Only a thread
  // that must wait announces itself; then tries of other threads fail and
  // leave the word to waiters.
  if (mWaiters.load(std::memory_order_relaxed) != 0 || !OSSpinLockTry(&mSpin)) {
    mWaiters.fetch_add(1, std::memory_order_relaxed);
    OSSpinLockLock(&mSpin);
    mWaiters.fetch_sub(1, std::memory_order_relaxed);
  }
  // A claimant that came in without the spin word leaves within its block;
  // one that did not withdraws as soon as it sees the word taken.
  ZOrderAfterLockedExchange();
  for (int spins = 0; mClaim.load(std::memory_order_acquire) != 0; ++spins) {
    if (spins < 1000) {
      ZProcessorPause();
    } else {
      YieldToAnyThread();
      spins = 0;
    }
  }
  mOwner.store(self, std::memory_order_relaxed);
  mDepth.store(1, std::memory_order_relaxed);
  return true;
}

void ZLock::Exit(int) { ExitInline(); }

int ZRWLock::FindReader(uint32 self) const {
  for (int i = 0; i < mReaders.GetCount(); ++i)
    if (mReaders[i].ThreadID == self) return i;
  return -1;
}

void ZRWLock::AddReader(uint32 self) {
  const int i = FindReader(self);
  if (i >= 0)
    ++mReaders[i].Count;
  else
    mReaders.Add({self, 1});
}

bool ZRWLock::ReadersLetWriterIn(uint32 self) const {
  const int n = mReaders.GetCount();
  return n == 0 || (n == 1 && mReaders[0].ThreadID == self);
}

bool ZRWLock::Enter(bool wait, int mode, bool spin) {
  const uint32 self = ZCurrentThreadID();
  return mode != 0 ? EnterExclusive(self, wait, spin) : EnterShared(self, wait, spin);
}

bool ZRWLock::EnterExclusive(uint32 self, bool wait, bool spin) {
  if (mWriter.load(std::memory_order_relaxed) == self) {
    mWriterDepth.fetch_add(1);
    return true;
  }
  if (wait) ZPrivate::CountLockWait();
  mWaitingWriters.fetch_add(1);
  for (;;) {
    OSSpinLockLock(&mSpin);
    if (mWriter.load(std::memory_order_relaxed) == 0 && ReadersLetWriterIn(self)) {
      mWaitingWriters.fetch_sub(1);
      mWriterDepth.store(1);
      mWriter.store(self, std::memory_order_relaxed);
      OSSpinLockUnlock(&mSpin);
      return true;
    }
    OSSpinLockUnlock(&mSpin);
    if (!wait) {
      mWaitingWriters.fetch_sub(1);
      return false;
    }
    ZBackOff(spin, [&] {
      if (mWriter.load(std::memory_order_relaxed) != 0) return false;
      OSSpinLockLock(&mSpin);
      const bool free = ReadersLetWriterIn(self);
      OSSpinLockUnlock(&mSpin);
      return free;
    });
  }
}

bool ZRWLock::EnterShared(uint32 self, bool wait, bool spin) {
  if (mWriter.load(std::memory_order_relaxed) == self) {
    OSSpinLockLock(&mSpin);
    AddReader(self);
    OSSpinLockUnlock(&mSpin);
    return true;
  }
  // Attempt number: every check of the back-off counts one. In 8 of every
  // 16 a reader ignores waiting writers, so readers are not starved.
  if (wait) ZPrivate::CountLockWait();
  uint32 attempt = 0;
  auto readersTurn = [&] { return attempt % 16 >= 8 || mWaitingWriters.load() == 0; };
  for (;;) {
    OSSpinLockLock(&mSpin);
    const int entry = FindReader(self);
    if ((mWriter.load(std::memory_order_relaxed) == 0 && readersTurn()) ||
        (entry >= 0 && mReaders[entry].Count > 0)) {
      AddReader(self);
      OSSpinLockUnlock(&mSpin);
      return true;
    }
    OSSpinLockUnlock(&mSpin);
    if (!wait) return false;
    ZBackOff(spin, [&] {
      ++attempt;
      if (mWriter.load(std::memory_order_relaxed) != 0) return false;
      if (readersTurn()) return true;
      OSSpinLockLock(&mSpin);
      const bool reading = FindReader(self) >= 0;
      OSSpinLockUnlock(&mSpin);
      return reading;
    });
  }
}

void ZRWLock::Exit(int mode) {
  const uint32 self = ZCurrentThreadID();
  OSSpinLockLock(&mSpin);
  if (mode != 0) {
    if (mWriterDepth.fetch_sub(1) - 1 <= 0) mWriter.store(0, std::memory_order_relaxed);
  } else {
    const int i = FindReader(self);
    if (i >= 0) {
      if (mReaders[i].Count <= 1)
        mReaders.Delete(i, 0, 1);
      else
        --mReaders[i].Count;
    }
  }
  OSSpinLockUnlock(&mSpin);
}

ZSemaphore::ZSemaphore(int initialCount) {
  initialCount = initialCount < 0 ? 0 : (initialCount > 65535 ? 65535 : initialCount);
  if (MPCreateSemaphore(65535, MPSemaphoreCount(initialCount), &mSemaphore) != noErr) throw std::bad_alloc();
}

ZSemaphore::~ZSemaphore() { MPDeleteSemaphore(mSemaphore); }

bool ZSemaphore::Enter(bool wait, int, bool) {
  if (wait) ZPrivate::CountLockWait();
  return MPWaitOnSemaphore(mSemaphore, wait ? kDurationForever : kDurationImmediate) == noErr;
}

void ZSemaphore::Exit(int) { MPSignalSemaphore(mSemaphore); }

bool ZFastSemaphore::Enter(bool wait, int mode, bool spin) {
  if (mCounter.fetch_sub(1) > 0) return true;
  return ZSemaphore::Enter(wait, mode, spin);
}

void ZFastSemaphore::Exit(int mode) {
  if (mCounter.fetch_add(1) + 1 <= 0) ZSemaphore::Exit(mode);
}
