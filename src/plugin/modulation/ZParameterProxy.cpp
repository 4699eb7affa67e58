/*
 * Each proxy override wraps its target call in Forward, which picks the value or text re-entry
 * guard and returns the given fallback when there is no target, the lock cannot be entered, or the
 * same thread re-enters. Reads go straight to the target. SetParameterProcessing also runs the
 * proxy's own base step, and SetParameterEdited does so only after the target reports a change.
 */
#include "plugin/modulation/ZParameterProxy.h"

ZParameterProxy::~ZParameterProxy() = default;
ZParameterTextProxy_FromAudioPlugin::~ZParameterTextProxy_FromAudioPlugin() = default;

template <class R, class Call>
R ZParameterProxy::Forward(ZReentry& guard, R fallback, Call&& call) {
  const uint32 self = ZCurrentThreadID();
  // The re-entry check comes before the lock, so a nested call on the same thread returns at once
  // without trying to relock.
  if (guard.Thread.load(std::memory_order_relaxed) == self) return fallback;
  ZSynchronizer* lock = GetCurrentProxyLock();
  // Entry waits unless AllowLockFail is true, in which case a busy lock gives the fallback.
  if (lock && !lock->Enter(!AllowLockFail(), 1, false)) return fallback;
  // Under the lock no other thread forwards; without one the first thread
  // to forward is the one tracked.
  uint32 idle = 0;
  // Marks this thread only if no other thread holds the mark. Without a lock a second thread can
  // forward unmarked, and its re-entries are then not caught.
  const bool marked = guard.Thread.compare_exchange_strong(idle, self, std::memory_order_relaxed);
  struct Release {
    ZReentry& guard;
    ZSynchronizer* lock;
    bool marked;
    // The destructor clears the mark and leaves the lock even when the target throws.
    ~Release() {
      if (marked) guard.Thread.store(0, std::memory_order_relaxed);
      if (lock) lock->Exit(1);
    }
  } release{guard, lock, marked};
  // The target is looked up inside the lock, so it matches the binding there at this moment.
  return call(GetProxy(), fallback);
}

void ZParameterProxy::SetParameterProcessing(double ratio) {
  Forward(mValueCall, 0, [&](ZParameter* target, int) {
    if (target) target->SetParameterProcessing(ratio);
    // The proxy's own processing step runs even without a target.
    ZParameter::SetParameterProcessing(ratio);
    return 0;
  });
}

bool ZParameterProxy::SetParameterEdited(double ratio) {
  return Forward(mValueCall, false, [&](ZParameter* target, bool fallback) {
    // The base change event is queued only when the target accepted the change.
    if (!target || !target->SetParameterEdited(ratio)) return fallback;
    ZParameter::SetParameterEdited(ratio);
    return true;
  });
}

double ZParameterProxy::GetParameterProcessing() {
  return Forward(mValueCall, 0.0,
                 [](ZParameter* target, double fallback) { return target ? target->GetParameterProcessing() : fallback; });
}

double ZParameterProxy::GetParameterEdited() {
  return Forward(mValueCall, 0.0,
                 [](ZParameter* target, double fallback) { return target ? target->GetParameterEdited() : fallback; });
}

void ZParameterProxy::InitializeByEdited() {
  Forward(mValueCall, 0, [](ZParameter* target, int) {
    if (target) target->InitializeByEdited();
    return 0;
  });
}

void ZParameterProxy::CopyValueToPrevious() {
  Forward(mValueCall, 0, [](ZParameter* target, int) {
    if (target) target->CopyValueToPrevious();
    return 0;
  });
}

double ZParameterProxy::GetParameterDefaultValue() {
  // The neutral fallback default is mid-range, 0.5.
  return Forward(mValueCall, 0.5, [](ZParameter* target, double fallback) {
    return target ? target->GetParameterDefaultValue() : fallback;
  });
}

void ZParameterProxy::EnsureRange() {
  Forward(mValueCall, 0, [](ZParameter* target, int) {
    if (target) target->EnsureRange();
    return 0;
  });
}

void ZParameterProxy::GenerateRandomSettingsSmart() {
  Forward(mValueCall, 0, [](ZParameter* target, int) {
    if (target) target->GenerateRandomSettingsSmart();
    return 0;
  });
}

bool ZParameterProxy::SetGain(double gain) {
  return Forward(mValueCall, false,
                 [&](ZParameter* target, bool fallback) { return target ? target->SetGain(gain) : fallback; });
}

// No forwarding and no lock.
ZStringT<60> ZParameterProxy::GetParameterName(bool) const { return Name; }

ZStringT<60> ZParameterProxy::GetParameterValueText() {
  // Text calls use their own guard, so a value call made from inside a text call still forwards.
  return Forward(mTextCall, ZStringT<60>(), [](ZParameter* target, ZStringT<60> fallback) {
    return target ? target->GetParameterValueText() : fallback;
  });
}

ZStringT<60> ZParameterProxy::GetParameterValueTextFrom01(double ratio) {
  return Forward(mTextCall, ZStringT<60>(), [&](ZParameter* target, ZStringT<60> fallback) {
    return target ? target->GetParameterValueTextFrom01(ratio) : fallback;
  });
}

double ZParameterProxy::ParseParameterValueText(const ZStringT<60>& text) {
  return Forward(mTextCall, 0.0, [&](ZParameter* target, double fallback) {
    return target ? target->ParseParameterValueText(text) : fallback;
  });
}

ZStringT<60> ZParameterProxy::GetParameterUnitsName() {
  return Forward(mTextCall, ZStringT<60>(), [](ZParameter* target, ZStringT<60> fallback) {
    return target ? target->GetParameterUnitsName() : fallback;
  });
}
