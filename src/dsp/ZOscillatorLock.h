#pragma once
// The oscillator's scope guard: holds a synchronizer exclusively, waiting
// for it, or on a thread marked ZNoWaitScope only trying it (IsHeld tells).
// A null synchronizer counts as held. Throws ZException "Could not acquire
// lock." only where it waits and the lock refuses.
#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"

class ZOscillatorExclusive {
public:
  explicit ZOscillatorExclusive(ZSynchronizer* sync, bool noWait = ZIsNoWaitThread()) {
    if (!sync) return;
    if (!sync->Enter(!noWait, 1, false)) {
      if (!noWait) ZPrivate::ThrowCouldNotAcquireLock();
      mHeld = false;
      return;
    }
    mSync = sync;
  }
  ~ZOscillatorExclusive() {
    if (mSync) mSync->Exit(1);
  }
  ZOscillatorExclusive(const ZOscillatorExclusive&) = delete;
  ZOscillatorExclusive& operator=(const ZOscillatorExclusive&) = delete;
  bool IsHeld() const { return mHeld; }

private:
  ZSynchronizer* mSync = nullptr;
  bool mHeld = true;
};
