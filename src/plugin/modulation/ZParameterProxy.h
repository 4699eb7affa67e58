#pragma once
// ZParameterProxy: a parameter with no value of its own that forwards every
// value and text operation to a target parameter looked up anew at each
// call (GetProxy), holding the proxy lock (GetCurrentProxyLock) around it.
// Binding sets use it to give the host a fixed face for the range values of
// their first bindings, whatever binding currently sits there.
//
// Without a target, when the lock cannot be entered, or when the call comes
// back into the same proxy on the same thread while it forwards (from the
// target's change handlers, say), a call gives its neutral fallback: value
// 0, default 0.5, empty texts, false, nothing done. Value and text calls are
// guarded separately, so a value call made inside a text call is forwarded.
// Calls from other threads are not refused: they wait for the lock, except
// on a thread marked no-wait (ZNoWaitScope: the audio thread, host
// automation) or when AllowLockFail says so, where a busy lock gives the
// fallback. Any thread; nothing here allocates. Exceptions of the target
// pass through, with the lock released.
#include <atomic>

#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "core/ZString.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterBool.h"

class ZParameterProxy : public ZParameter {
public:
  ZParameterProxy() = default;
  ~ZParameterProxy() override;

  // Forwards, then runs the proxy's own processing step (also without a
  // target); refused or locked out: nothing happens.
  void SetParameterProcessing(double ratio) override;
  // Forwards; when the target changed, queues the proxy's own change event
  // and gives true.
  bool SetParameterEdited(double ratio) override;
  double GetParameterProcessing() override;
  double GetParameterEdited() override;
  void InitializeByEdited() override;
  void CopyValueToPrevious() override;
  double GetParameterDefaultValue() override;
  void EnsureRange() override;
  void GenerateRandomSettingsSmart() override;
  bool SetGain(double gain) override;
  // The proxy's own name, never forwarded.
  ZStringT<60> GetParameterName(bool shortForm) const override;
  ZStringT<60> GetParameterValueText() override;
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override;
  double ParseParameterValueText(const ZStringT<60>& text) override;
  ZStringT<60> GetParameterUnitsName() override;

  // The target; null here.
  virtual ZParameter* GetProxy() { return nullptr; }
  virtual ZSynchronizer* GetCurrentProxyLock() { return ProxyLock; }
  // Whether lock entry only tries: on a no-wait thread.
  virtual bool AllowLockFail() { return ZIsNoWaitThread(); }

  ZStringT<60> Name;
  // Not owned; null: calls need no lock.
  ZSynchronizer* ProxyLock = nullptr;

private:
  // The thread forwarding through the proxy (0: none) for value and for
  // text calls.
  struct ZReentry {
    std::atomic<uint32> Thread{0};
  };
  template <class R, class Call>
  R Forward(ZReentry& guard, R fallback, Call&& call);

  ZReentry mValueCall;
  ZReentry mTextCall;
};

// A text proxy that shows the texts of the parameter at an index of its
// plug-in's parameter list, the index read through a pointer at every call
// (for a binding: the binding's target index). A binding's range values so
// read in the units of its target.
class ZParameterTextProxy_FromAudioPlugin : public ZParameterTextProxy {
public:
  ZParameterTextProxy_FromAudioPlugin() = default;
  ~ZParameterTextProxy_FromAudioPlugin() override;

  // Null without plug-in or index, or for an index outside the list.
  ZParameter* GetProxy() override {
    if (!Plugin || !Index) return nullptr;
    return Plugin->GetParameter(*Index);
  }

  ZAudioPlugin* Plugin = nullptr;  // not owned
  const int32* Index = nullptr;    // not owned
};
