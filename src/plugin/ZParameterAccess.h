#pragma once
// Parameter bindings. A binding (ZAudioPlugin::ZParameterAccess) names a
// target parameter of its plug-in by identifier and keeps the target's
// index in that plug-in's registry; a binding set (ZParameterAccessSetT)
// holds the bindings of one macro control, one LFO or the parameter lock,
// under a lock of its own. This is the least the plug-in core needs to
// re-bind targets after the registry was rebuilt and to tell which
// parameters are bound; expressions, depths and the processing of bindings
// come with the modulation subsystem.
//
// Main thread. The set operations wait for the set's lock and throw
// ZException "Could not acquire lock." when it cannot be taken.
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "data/ZXmlStore.h"
#include "gui/ZPresetBase.h"
#include "gui/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/modulation/ZParameterAccessSetProxy.h"
#include "plugin/modulation/ZParameterProxy.h"

class ZAudioPlugin::ZParameterAccess {
public:
  // The own "Value" starts at 0 on the range 0..1.
  // "MaxValue" and "Range" start at 1; all three read their texts from the
  // target at the binding's target index.
  explicit ZParameterAccess(ZAudioPlugin& plugin) : Plugin(&plugin) {
    Value.Initialize(nullptr, "Value", "Value", ZStringT<60>());
    MaxValue.Value.Default = 1;
    MaxValue.Value.Storage.Set(1);
    MaxValue.SetD(nullptr, "MaxValue", "MaxValue", "");
    Range.Value.Default = 1;
    Range.Value.Storage.Set(1);
    Range.SetD(nullptr, "Range", "Range", "");
    Value.Index = &TargetIndex;
    MaxValue.Index = &TargetIndex;
    AttachPlugin(plugin);
  }
  ZParameterAccess(const ZParameterAccess&) = delete;
  ZParameterAccess& operator=(const ZParameterAccess&) = delete;
  virtual ~ZParameterAccess() = default;

  // Saves or loads the binding on the store's current item: "ParameterEnabled"
  // (written only when off), "ParameterName" (always), "Value" (written when
  // it differs from 0.5; 0.5 when absent). Loading looks the target up
  // again; an empty name disables the binding and stops there. plugin
  // becomes the binding's plug-in. Throws what the store throws.
  virtual void Store(ZXmlStore& store, ZAudioPlugin& plugin) {
    AttachPlugin(plugin);
    ZXmlItem& item = store.GetItem();
    static const ZStringAndHashT<24> enabledKey("ParameterEnabled");
    static const ZStringAndHashT<24> nameKey("ParameterName");
    if (store.IsSaving()) {
      if (!Enabled) item.SetAttribute(enabledKey, ZVariant(char(0)));
      item.SetAttribute(nameKey, ZVariant(TargetID));
    } else {
      Enabled = !item.HasAttribute(enabledKey) || item.GetAttribute().GetInt8() != 0;
      TargetID = item.GetAttribute(nameKey, ZStringT<60>());
      if (!UpdateParameterAssociation()) {
        Enabled = false;
        return;
      }
    }
    Value.StoreValue(store, ZStringT<60>("Value"), 0.5);
  }

  // An empty identifier: target index 0, association flag cleared, false.
  // Otherwise the index of GetParameterByID of the plug-in (which, while
  // UpdateParameterAssociationUpdatesID is on, also gives the identifier
  // its current form) and true.
  bool UpdateParameterAssociation() {
    if (TargetID.IsEmpty()) {
      TargetIndex = 0;
      Associated = false;
      return false;
    }
    ZStringT<60> resolved;
    TargetIndex = Plugin->GetParameterByID(TargetID, &resolved);
    if (UpdateParameterAssociationUpdatesID && !resolved.IsEmpty()) TargetID = resolved;
    return true;
  }
  // Whether the binding's expression is switched on ("ParameterExpressionEnabled");
  // bindings have no expressions yet.
  virtual bool IsExpressionEnabled() const { return false; }
  // Adds (or removes) macro control index as a dependent of the macro
  // controls that the binding's expression reads; nothing without one.
  virtual void ManageDependency(int index, bool add) {
    (void)index;
    (void)add;
  }
  // The binding's plug-in, also for its range values' texts.
  void AttachPlugin(ZAudioPlugin& plugin) {
    Plugin = &plugin;
    Value.Plugin = &plugin;
    MaxValue.Plugin = &plugin;
  }
  // "Value" (0), "MaxValue" (1) or "Range" (2); null for another kind.
  ZParameter* GetRangeParameter(int kind) {
    if (kind == 0) return &Value;
    if (kind == 1) return &MaxValue;
    if (kind == 2) return &Range;
    return nullptr;
  }
  // The bound parameter; null when the index lies outside the registry.
  ZParameter* GetTarget() const { return Plugin->GetParameter(TargetIndex); }

  static inline bool UpdateParameterAssociationUpdatesID = false;

  // The plug-in whose registry the index refers to (borrowed).
  ZAudioPlugin* Plugin;
  ZStringT<60> TargetID;
  int32 TargetIndex = 0;
  bool Associated = false;
  // The binding takes part in processing ("ParameterEnabled").
  bool Enabled = true;
  // The binding's own value, a target ratio with its own range and changed
  // mark (the parameter lock keeps the captured value here).
  ZParameterTextProxy_FromAudioPlugin Value;
  // The top of the binding's range (a target ratio) and its depth.
  ZParameterTextProxy_FromAudioPlugin MaxValue;
  ZParameterDoubleT<ZValuePercents, double> Range;
  // The set's lock, given by PrepareParameters (borrowed).
  ZSynchronizer* SetLock = nullptr;
};

// A target of a macro control, of an LFO, of the parameter lock.
class ZAudioPlugin::ZMultiParameterItem : public ZParameterAccess {
public:
  using ZParameterAccess::ZParameterAccess;
};
class ZAudioPlugin::ZLFOParameter : public ZParameterAccess {
public:
  using ZParameterAccess::ZParameterAccess;
};
class ZAudioPlugin::ZParamLockParameter : public ZParameterAccess {
public:
  using ZParameterAccess::ZParameterAccess;
};

template <class T>
class ZAudioPlugin::ZParameterAccessSetT : public ZPresetBase {
public:
  using Proxies = ZParameterAccessSetProxiesT<ZParameterAccessSetT>;

  // Runs this template's UpdateParameterSet: with automation-compatibility
  // mode on, the set has its 24 range proxies at once.
  ZParameterAccessSetT() { ZParameterAccessSetT::UpdateParameterSet(); }
  explicit ZParameterAccessSetT(ZAudioPlugin& owner) : Owner(&owner) { ZParameterAccessSetT::UpdateParameterSet(); }
  // The owned object goes first, then the proxies, the change event and
  // the bindings (member order).
  ~ZParameterAccessSetT() override = default;

  // --- Presets (user-interface thread)
  // The default preset saving (name, "name" and "info"), then the bindings
  // as "Parameter" children of item; false when that saving refuses.
  bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) override {
    if (!ZPresetBase::SavePreset(item, kind, control, flags, name)) return false;
    ZXmlStore store(item, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
    StoreParameterList(store);
    return true;
  }
  // Replaces the bindings by those of item under the owner's state lock
  // (waiting), with the owner's replacement log emptied first, then shows
  // the identifiers the load translated. A ZException is swallowed, any
  // other exception reported; the lock is released on every path. True.
  bool LoadPreset(ZXmlItem& item, ZControl* control) override {
    (void)control;
    if (!Owner) return false;
    ZGuard("LoadPreset", [&] {
      ZLockerT<1> state(Owner->GetStateLock(), true, 1);
      Owner->GetShared().ParameterReplacementLog = ZStringT<60>();
      ZXmlStore store(item, ZXmlStore::NewParameterIDs);
      StoreParameterList(store);
    });
    Owner->DisplayMappingChanges(true, nullptr);
    return true;
  }
  // The learn menu of a set: no items of its own.
  virtual void AddCustomMenuItems(ZMenu& menu, char flags) {
    (void)menu;
    (void)flags;
  }
  virtual void ProcessCustomMenuItems(int id) { (void)id; }

  // --- Host proxies (main thread)
  // Builds the 24 range proxies when the set keeps its ranges or
  // automation-compatibility mode is on (above 0) and they are missing, and
  // destroys them otherwise; true when the host parameters changed.
  virtual bool UpdateParameterSet() {
    const bool wanted = ParameterRangesEnabled || ZAudioPluginBase::AutomationCompatibilityMode > 0;
    return ZUpdateParameterSetProxies(RangeProxies, wanted, *this, &Lock);
  }
  // With the ranges kept and the proxies built: keeps the ranges only while
  // the top-level plug-in has one of the proxies bound.
  virtual void DetectAssignable() {
    ZAudioPlugin* top = Owner;
    while (top && top->GetParentPlugin()) top = top->GetParentPlugin();
    ZDetectAssignableProxies(RangeProxies.get(), ParameterRangesEnabled, top);
  }

  // Deletes every binding.
  virtual void SetUndefined() {
    ZLockerT<1> lock(Lock, true, 1);
    Bindings.Clear(0, 1);
  }
  // Gives every binding the owner and the set's lock. The caller holds the
  // set's lock.
  virtual void PrepareParameters() {
    for (T* binding : Bindings) {
      if (Owner) binding->AttachPlugin(*Owner);
      binding->SetLock = &Lock;
      binding->Value.SetProxyLock(&Lock);
      binding->MaxValue.SetProxyLock(&Lock);
    }
  }
  // Saves the bindings as "Parameter" children of the store's current item,
  // in order; loading replaces them, under the set's lock, by one new
  // binding per "Parameter" child, then PrepareParameters. Needs an owner.
  void StoreParameterList(ZXmlStore& store) {
    if (store.IsSaving()) {
      store.StoreListWithParamForConstructor(Bindings, ZStringT<60>("Parameter"), 0, *Owner, *Owner);
      return;
    }
    ZLockerT<1> lock(Lock, true, 1);
    store.StoreListWithParamForConstructor(Bindings, ZStringT<60>("Parameter"), 1, *Owner, *Owner);
    PrepareParameters();
  }

  // Re-binds every binding, in order, to the current registry.
  void UpdateParameterAssociation() {
    ZLockerT<1> lock(Lock, true, 1);
    for (T* binding : Bindings) binding->UpdateParameterAssociation();
  }
  // Whether some binding's target is the parameter.
  bool IsBound(const ZParameter& parameter) {
    ZLockerT<1> lock(Lock, true, 1);
    for (T* binding : Bindings)
      if (binding->GetTarget() == &parameter) return true;
    return false;
  }

  // The plug-in whose parameters the bindings target (borrowed; null for
  // a set that stores nothing).
  ZAudioPlugin* Owner = nullptr;
  ZLock Lock;
  ZList<T, 0> Bindings;
  // Set while the set's bindings run; a load clears it.
  bool Running = false;
  // Runs when the bindings change.
  ZEvent<ZOnNotifyParams> OnChange;
  // The 24 range proxies, or null.
  std::unique_ptr<Proxies> RangeProxies;
  // The proxies are wanted ("ParameterRangesEnabled").
  bool ParameterRangesEnabled = false;
  // An object the set owns (editor state of its user).
  std::unique_ptr<ZEventTarget> Owned;
};
