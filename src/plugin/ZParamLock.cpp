#include "plugin/ZParamLock.h"

#include <algorithm>

#include "core/ZException.h"
#include "plugin/ZParameter.h"

void ZAudioPlugin::ZParamLock::Store(ZXmlStore& store) {
  static const ZStringAndHashT<24> enabledKey("Enabled");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (Enabled) item.SetAttribute(enabledKey, ZVariant(char(1)));
  } else {
    Enabled = item.HasAttribute(enabledKey) && item.GetAttribute().GetInt8() != 0;
  }
  StoreParameterList(store);
  if (store.IsLoading()) Running = false;
}

void ZAudioPlugin::ZParamLock::SetUndefined() {
  ZParameterAccessSetT::SetUndefined();
  Enabled = false;
}

void ZAudioPlugin::ZParamLock::ProcessBefore() {
  if (Nesting++ != 0) return;
  EnabledAtCapture = Enabled;
  if (!EnabledAtCapture) return;
  ZLockerT<1> lock(Lock, true, 1);
  for (ZParamLockParameter* binding : Bindings) {
    ZParameter* target = binding->GetTarget();
    double value = target ? target->GetParameterEdited() : 0.0;
    auto& own = binding->Value.Value;
    value = std::max(std::min(value, own.Max), own.Min);
    own.Storage.SetChanged();
    if (own.Storage.Get() != value) own.Storage.Write(value);
  }
}

void ZAudioPlugin::ZParamLock::ProcessAfter() {
  // An unpaired call must not drive the count below zero.
  if (Nesting <= 0) return;
  if (--Nesting != 0 || !EnabledAtCapture) return;
  ZLockerT<1> lock(Lock, true, 1);
  for (ZParamLockParameter* binding : Bindings) {
    if (!binding->Enabled) continue;
    ZParameter* target = binding->GetTarget();
    if (!target) continue;
    const double value = binding->Value.GetEditedValue();
    if (target->SetParameterEdited(value)) target->SetParameterProcessing(value);
  }
}

ZParamLockProcess::ZParamLockProcess(ZAudioPlugin& plugin, ZAudioPlugin& root) {
  if ((mFirst = plugin.GetParamLock())) mFirst->ProcessBefore();
  if (&root != &plugin && (mSecond = root.GetParamLock())) {
    try {
      mSecond->ProcessBefore();
    } catch (...) {
      mSecond = nullptr;
      if (mFirst) mFirst->ProcessAfter();
      throw;
    }
  }
}

ZParamLockProcess::~ZParamLockProcess() {
  // A destructor lets nothing out: a restore that cannot take its lock is
  // lost, the rest still runs.
  for (ZAudioPlugin::ZParamLock* lock : {mFirst, mSecond}) {
    if (!lock) continue;
    try {
      lock->ProcessAfter();
    } catch (const ZException&) {
    }
  }
}
