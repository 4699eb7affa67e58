#pragma once
// ZAudioPlugin::ZParamLock: the parameter lock. Its bindings name the
// parameters that a guarded store-and-update must not move: ProcessBefore
// captures their edited values, ProcessAfter puts them back.
//
// Main thread (store, capture and restore); every walk over the bindings
// holds the set's lock, waiting, and throws ZException "Could not acquire
// lock." when it cannot be taken.
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterAccess.h"

class ZAudioPlugin::ZParamLock : public ZParameterAccessSetT<ZParamLockParameter> {
public:
  explicit ZParamLock(ZAudioPlugin& plugin) : ZParameterAccessSetT(plugin) {}
  ~ZParamLock() override = default;

  // Saves or loads "Enabled" (int8 1 when on; absent: off) and the bindings
  // as "Parameter" children; loading clears the running flag.
  void Store(ZXmlStore& store);
  // Deletes every binding and switches the lock off.
  void SetUndefined() override;

  // Always in pairs (ProcessAfter also when the guarded work throws). Every
  // call counts the nesting; only the outermost pair acts: ProcessBefore
  // captures each binding's target value (0 without a target), limited to
  // the binding's own range, when the lock is on; ProcessAfter then writes
  // the captured values of the enabled bindings back (edited value, and
  // processing value when the edit changed something), even when a load
  // switched the lock off in between. A lock switched on inside a pair does
  // nothing until the next outermost pair.
  void ProcessBefore();
  void ProcessAfter();

  bool Enabled = false;
  // Whether the outermost ProcessBefore found the lock on.
  bool EnabledAtCapture = false;
  // Open ProcessBefore calls.
  int32 Nesting = 0;
};

// Runs ProcessAfter on up to two plug-ins' locks (a plug-in and its root)
// when it ends; the constructor runs their ProcessBefore.
class ZParamLockProcess {
public:
  ZParamLockProcess(ZAudioPlugin& plugin, ZAudioPlugin& root);
  ~ZParamLockProcess();
  ZParamLockProcess(const ZParamLockProcess&) = delete;
  ZParamLockProcess& operator=(const ZParamLockProcess&) = delete;

private:
  ZAudioPlugin::ZParamLock* mFirst = nullptr;
  ZAudioPlugin::ZParamLock* mSecond = nullptr;
};
