#pragma once
// Parameter bindings. A binding (ZAudioPlugin::ZParameterAccess) names a
// target parameter of its plug-in by identifier and keeps the target's
// index in that plug-in's registry; a binding set (ZParameterAccessSetT)
// holds the bindings of one macro control, one LFO or the parameter lock,
// under a lock of its own. A binding maps a source ratio to a target ratio
// through its transfer curve ("Shape"), an optional expression, a range rule
// around its own "Value" and, with post-processing, the expression after
// the range rule.
//
// Set-up, Store and the set operations run on the main thread; the set
// operations wait for the set's lock and throw ZException "Could not
// acquire lock." when it cannot be taken. Map and the expression's Evaluate
// may run on the audio thread: they allocate nothing and only try the
// expression lock (a busy expression passes its input unchanged).
#include <algorithm>
#include <memory>
#include <vector>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "dsp/ZEnvelope.h"
#include "core/ZString.h"
#include "data/ZXmlStore.h"
#include "gui/presets/ZPresetBase.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/modulation/ZExpression.h"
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
    Range.Value.Inc = 0.00025;
    Range.Value.MaxInc = 0.0025;
    Shape.AddEnvelopePoints(0, 1);
    ShapeEvaluator.Initialize(Shape, 0, 1);
    AttachPlugin(plugin);
  }
  ZParameterAccess(const ZParameterAccess&) = delete;
  ZParameterAccess& operator=(const ZParameterAccess&) = delete;
  virtual ~ZParameterAccess() = default;

  // Saves or loads the binding on the store's current item:
  // "ParameterEnabled" (written only when off), "ParameterName" (always),
  // "Name", "Value" (default 0.5), "MaxValue" and "Range" (default 1),
  // "FullRange" (always; 0 when absent), "Invert", "UseFirstRange",
  // "ParameterExpressionEnabled", "ParameterExpressionPostProcess",
  // "ParameterExpression" (when not "x"), "ShapeEnabled" and the "Shape"
  // child. Loading looks the target up again; an empty name disables the
  // binding and stops there. plugin becomes the binding's plug-in. Throws
  // what the store throws.
  virtual void Store(ZXmlStore& store, ZAudioPlugin& plugin);
  // A flag as an 8-bit integer, written only when it differs from its
  // default; absent, it loads the default.
  static void StoreFlag(ZXmlStore& store, const char* key, bool& field, bool defaultValue);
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
  // Whether the binding's expression is switched on ("ParameterExpressionEnabled").
  virtual bool IsExpressionEnabled() const { return ExpressionEnabled; }
  // Brings the expression object up to date with ExpressionText: a text
  // that differs from the parsed one is parsed outside the lock and swapped
  // in under it (waiting, unless locked says the caller holds it). Main
  // thread; allocates.
  void ParseParameterExpression(bool locked = false);
  // Adds (or removes) macro control index as a dependent of the macro
  // controls that the binding's expression reads (mp1, mp2, ...), and of
  // the macro control whose value parameter is the binding's target. Main
  // thread; waits for the expression lock.
  virtual void ManageDependency(int index, bool add);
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

  // --- Mapping -------------------------------------------------------------------

  // The range rules ("FullRange").
  enum RangeModeType : int32 {
    RangeCentered = 0,      // v + b min(min(v, 1 - v), r / 2)
    RangeCenteredFull = 1,  // b r / 2 + max(min(v, 1 - r / 2), r / 2)
    RangeUp = 2,            // v + min(r, 1 - v) u
    RangeDown = 3,          // v - min(r, v) u
    RangeToMaxValue = 4,    // v + (m - v) u
  };

  // The parsed expression of a binding: x and the references p<n> (a bound
  // parameter of the same set) and mp<n> (a macro control), 1-based.
  class ZParameterExpression {
  public:
    struct Reference {
      int32 Start = 0;
      int32 Length = 0;
      // Zero-based; -1 when no digit follows.
      int32 Index = -1;
      // 0: a bound parameter (p), 1: a macro control (mp).
      int32 Kind = 0;
      double Value = 0;
    };

    explicit ZParameterExpression(const ZStringT<60>& text) { Parse(text); }
    ZParameterExpression(const ZParameterExpression&) = delete;
    ZParameterExpression& operator=(const ZParameterExpression&) = delete;

    // Parses text from empty variables; "x" (any case, blanks around) and
    // text that does not parse give the identity. Never throws ZException.
    void Parse(const ZStringT<60>& text);
    void ResetToDefault();
    // The tree's value at x (a value that is not a number gives 0); the
    // references' values must be filled first. Audio thread; allocates
    // nothing.
    double Evaluate(double x);

    ZExpressionT<double>::Parameters Variables;
    std::vector<Reference> References;
    double X = 0;
    ZStringT<60> Text;
    std::unique_ptr<ZExpressionT<double>::Item> Root;
    bool Identity = true;
  };

  // The binding's mapping of source ratio s, for the binding at position in
  // set (whose first binding lends its range with UseFirstRange): shape,
  // expression, range rule, clamping. Audio thread; allocates nothing.
  template <class T>
  double Map(double s, const ZList<T, 0>& set, int position);
  // The range rule alone for a bipolar source b (-1..1), clamped to 0..1.
  double ApplyRange(double b, const ZParameterAccess& rangeOwner) const;
  // The range rule of mode for bipolar b around base v with range r and
  // maximum m, not clamped.
  static double RangeRule(double b, double v, double r, double m, int mode) {
    const double u = b * 0.5 + 0.5;
    switch (mode) {
      case RangeCentered: return v + b * std::min(std::min(v, 1 - v), r * 0.5);
      case RangeCenteredFull: return b * r / 2 + std::max(std::min(v, 1 - r / 2), r / 2);
      case RangeUp: return v + std::min(r, 1 - v) * u;
      case RangeDown: return v - std::min(r, v) * u;
      case RangeToMaxValue: return v + (m - v) * u;
      default: return v;
    }
  }
  // The expression at x when it is enabled, present and not the identity,
  // with its references read first; otherwise x. Tries the expression lock
  // (a busy one passes x). Audio thread.
  template <class T>
  double EvaluateExpression(double x, const ZList<T, 0>& set);
  // The shape's value at s when the shape is on. Audio thread.
  double ApplyShape(double s);
  // Rebuilds the shape's evaluator after the shape changed. Main thread.
  void ShapeChanged() { ShapeEvaluator.Initialize(Shape, 0, 1); }

  ZStringT<60> Name;
  int32 RangeMode = RangeToMaxValue;
  bool Invert = false;
  bool UseFirstRange = false;
  bool ShapeEnabled = false;
  ZEnvelope Shape;
  ZEnvelopeComputer ShapeEvaluator;
  ZStringT<60> ExpressionText = ZStringT<60>("x");
  bool ExpressionEnabled = false;
  bool ExpressionPostProcess = false;
  // Guards the expression object, its variables and every evaluation.
  ZLock ExpressionLock;
  std::unique_ptr<ZParameterExpression> Expression;

private:
  // The meter mode reads its first binding's expression the other way.
  friend class ZAudioPlugin::ZMultiParameter;
  // Fills the references' values (the caller holds the expression lock).
  template <class T>
  void FillReferences(const ZList<T, 0>& set);
  double ReferencedMultiParameterValue(int index) const;
};

template <class T>
void ZAudioPlugin::ZParameterAccess::FillReferences(const ZList<T, 0>& set) {
  for (ZParameterExpression::Reference& reference : Expression->References) {
    reference.Value = 0;
    if (reference.Kind == 1) {
      reference.Value = ReferencedMultiParameterValue(reference.Index);
    } else if (reference.Index >= 0 && reference.Index < set.GetCount()) {
      if (ZParameter* target = Plugin->GetParameter(set.Get(reference.Index).TargetIndex))
        reference.Value = target->GetParameterEdited();
    }
  }
}

template <class T>
double ZAudioPlugin::ZParameterAccess::EvaluateExpression(double x, const ZList<T, 0>& set) {
  if (!ExpressionEnabled) return x;
  if (!ExpressionLock.Enter(false, 0, false)) return x;
  double result = x;
  if (Expression && !Expression->Identity) {
    FillReferences(set);
    result = Expression->Evaluate(x);
  }
  ExpressionLock.Exit(0);
  return result;
}

template <class T>
double ZAudioPlugin::ZParameterAccess::Map(double s, const ZList<T, 0>& set, int position) {
  if (ShapeEnabled) s = ApplyShape(s);
  if (!ExpressionPostProcess) {
    s = EvaluateExpression(s, set);
    if (!(s == s)) s = 0;
    s = s < 0 ? 0.0 : (s > 1 ? 1.0 : s);
  }
  double b = 2 * s - 1;
  if (Invert) b = -b;
  const ZParameterAccess& owner =
      position > 0 && UseFirstRange && set.GetCount() > 0 ? static_cast<const ZParameterAccess&>(set.Get(0)) : *this;
  double result = ApplyRange(b, owner);
  if (ExpressionPostProcess) {
    result = EvaluateExpression(result, set);
    if (!(result == result)) result = 0;
    result = result < 0 ? 0.0 : (result > 1 ? 1.0 : result);
  }
  return result;
}

// A target of a macro control, of an LFO, of the parameter lock.
class ZAudioPlugin::ZMultiParameterItem : public ZParameterAccess {
public:
  using ZParameterAccess::ZParameterAccess;
  using ZParameterAccess::Store;
  // The binding's keys and, when set is a macro control in the Banks or
  // Meter mode, "Interpolate" (written when off), "ExtRes" (always 1) and the
  // first BankCount bank values as the item's value: doubles, or floats
  // without "ExtRes" (older documents); a short value loads zeros for the
  // missing banks, and loaded values are limited to 0..1. Main thread.
  void Store(ZXmlStore& store, ZParameterAccessSetT<ZMultiParameterItem>& set);
  // One target ratio per bank, and the entry after the last that a glide
  // at the top reads with weight 0.
  double BankValues[129] = {};
  // Banks mode: glide between neighbouring banks instead of jumping.
  bool Interpolate = true;
};
class ZAudioPlugin::ZLFOParameter : public ZParameterAccess {
public:
  using ZParameterAccess::ZParameterAccess;
  // The binding's keys, then "ValueBackup" (written unless -1; NaN loads
  // -1, an infinite value -1).
  void Store(ZXmlStore& store, ZAudioPlugin& plugin) override;

  // The target's edited value when the modulator was switched on; -1: none.
  double ValueBackup = -1;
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
  // Replaces the bindings by those of item under the main and the owner's
  // state lock (waiting), with the owner's replacement log emptied first, then shows
  // the identifiers the load translated. A ZException is swallowed, any
  // other exception reported; the lock is released on every path. True.
  bool LoadPreset(ZXmlItem& item, ZControl* control) override {
    (void)control;
    if (!Owner) return false;
    ZGuard("LoadPreset", [&] {
      // A save meanwhile reads the bindings: it holds the main lock.
      ZLockerT<1> main(Owner->GetMainLock(), true, 1);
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

  // Deletes every binding. Callers hold the tree's main lock (a load) or
  // own the set alone (construction): a save reads the bindings under the
  // main lock only, and taking it here would order it after the state lock
  // for a caller holding that alone.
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
      StoreBindings(store, 0);
      return;
    }
    ZLockerT<1> lock(Lock, true, 1);
    StoreBindings(store, 1);
    PrepareParameters();
  }

  // Bindings that store set-dependent parts get the set, others the owner.
  void StoreBindings(ZXmlStore& store, char clear) {
    if constexpr (requires(T& binding) { binding.Store(store, *this); })
      store.StoreListWithParamForConstructor(Bindings, ZStringT<60>("Parameter"), clear, *Owner, *this);
    else
      store.StoreListWithParamForConstructor(Bindings, ZStringT<60>("Parameter"), clear, *Owner, *Owner);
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
