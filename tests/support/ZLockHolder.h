#pragma once
// A lock held on a thread of its own for the holder's lifetime (shared with
// mode 0, exclusive otherwise), so a test can show what another thread does
// while the lock is busy.
#include <atomic>
#include <thread>

#include "core/ZLock.h"

class ZTestLockHolder {
public:
  explicit ZTestLockHolder(ZSynchronizer& lock, int mode = 1)
      : mThread([this, &lock, mode] {
          ZLockerT<1> held(lock, true, mode);
          mHeld = true;
          while (!mDone) std::this_thread::yield();
        }) {
    while (!mHeld) std::this_thread::yield();
  }
  ~ZTestLockHolder() {
    mDone = true;
    mThread.join();
  }
  ZTestLockHolder(const ZTestLockHolder&) = delete;
  ZTestLockHolder& operator=(const ZTestLockHolder&) = delete;

private:
  std::atomic<bool> mHeld{false}, mDone{false};
  std::thread mThread;
};
