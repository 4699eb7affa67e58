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
#include "plugin/ZAudioPlugin.h"

class ZAudioPlugin::ZParameterAccess {
public:
  explicit ZParameterAccess(ZAudioPlugin& plugin) : Plugin(&plugin) {}
  virtual ~ZParameterAccess() = default;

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
  // The bound parameter; null when the index lies outside the registry.
  ZParameter* GetTarget() const { return Plugin->GetParameter(TargetIndex); }

  static inline bool UpdateParameterAssociationUpdatesID = false;

  // The plug-in whose registry the index refers to (borrowed).
  ZAudioPlugin* Plugin;
  ZStringT<60> TargetID;
  int32 TargetIndex = 0;
  bool Associated = false;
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
class ZAudioPlugin::ZParameterAccessSetT {
public:
  virtual ~ZParameterAccessSetT() = default;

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

  ZLock Lock;
  ZList<T, 0> Bindings;
};
