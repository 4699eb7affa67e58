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
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"

class ZAudioPlugin::ZParameterAccess {
public:
  // The own "Value" starts at 0 on the range 0..1.
  explicit ZParameterAccess(ZAudioPlugin& plugin) : Plugin(&plugin) { Value.Initialize(nullptr, "Value", "Value", ZStringT<60>()); }
  ZParameterAccess(const ZParameterAccess&) = delete;
  ZParameterAccess& operator=(const ZParameterAccess&) = delete;
  virtual ~ZParameterAccess() = default;

  // Saves or loads the binding on the store's current item: "ParameterEnabled"
  // (written only when off), "ParameterName" (always), "Value" (written when
  // it differs from 0.5; 0.5 when absent). Loading looks the target up
  // again; an empty name disables the binding and stops there. plugin
  // becomes the binding's plug-in. Throws what the store throws.
  virtual void Store(ZXmlStore& store, ZAudioPlugin& plugin) {
    Plugin = &plugin;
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
  ZParameterTextProxy Value;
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
  ZParameterAccessSetT() = default;
  explicit ZParameterAccessSetT(ZAudioPlugin& owner) : Owner(&owner) {}
  ~ZParameterAccessSetT() override = default;

  // Deletes every binding.
  virtual void SetUndefined() {
    ZLockerT<1> lock(Lock, true, 1);
    Bindings.Clear(0, 1);
  }
  // Gives every binding the owner and the set's lock. The caller holds the
  // set's lock.
  virtual void PrepareParameters() {
    for (T* binding : Bindings) {
      if (Owner) binding->Plugin = Owner;
      binding->SetLock = &Lock;
      binding->Value.SetProxyLock(&Lock);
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

  // Rebuilds the set's own parameters; true when they changed. A set
  // without parameters of its own: false.
  virtual bool UpdateParameterSet() { return false; }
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
};
