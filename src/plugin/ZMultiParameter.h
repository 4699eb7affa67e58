#pragma once
// ZAudioPlugin::ZMultiParameter: one macro control of a plug-in, which
// drives other parameters through bindings. This is the least the plug-in
// core needs to create, set up and run macro controls; the macro control's
// own parameter, its bindings and their processing come with the
// modulation subsystem.
//
// Construction and Initialize run on the main thread (creation, set-up);
// the Process calls run on the audio thread and neither allocate nor wait.
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterAccess.h"

class ZAudioPlugin::ZMultiParameter : public ZEventTarget {
public:
  // The creator sets Owner (already this plug-in) and Index.
  explicit ZMultiParameter(ZAudioPlugin& plugin) : Owner(&plugin), Bindings(plugin) {}
  ~ZMultiParameter() override = default;

  // Prepares the macro control for processing at the owner's current rate.
  void Initialize() { mPreparedRate = Owner->GetSampleRate(); }
  double GetPreparedRate() const { return mPreparedRate; }

  // Whether the macro control shows a meter, and whether it needs the
  // per-block calls below; none of its bindings needs them yet.
  bool ShowsMeter() const { return false; }
  bool NeedsBlockProcessing() const { return false; }

  // Per block of n processing samples (audio thread).
  void ProcessMetersBeforeAudioProcessing(int n) { (void)n; }
  void ProcessBeforeAudioProcessing(int n) { (void)n; }

  ZAudioPlugin* Owner;
  int32 Index = 0;

  // --- Registry (parameter-set maintenance)
  // Registers the macro control's own parameter, when it has one, with the
  // owner's registry.
  void AddAutomation() {
    if (Parameter) Owner->AddParameter(*Parameter, ZStringT<60>());
  }
  // Rebuilds the parameters of the binding set; true when they changed.
  bool UpdateParameterSet() { return Bindings.UpdateParameterSet(); }
  // The macro control's own parameter (borrowed; null until the modulation
  // subsystem gives it one).
  ZParameter* Parameter = nullptr;
  // The targets it drives.
  ZParameterAccessSetT<ZMultiParameterItem> Bindings;

  // --- Settings document (main thread, under the plug-in's locks)
  // Defined: it drives at least one target.
  bool IsDefined() const { return !Bindings.Bindings.IsEmpty(); }
  // Back to a macro control without targets.
  void SetUndefined() {
    Bindings.SetUndefined();
    ClearDependents();
  }
  // The macro control's own settings (none of its own yet).
  void StoreSettings(ZXmlStore& store) { (void)store; }
  // The targets as "Parameter" children.
  void StoreParameters(ZXmlStore& store) { Bindings.StoreParameterList(store); }
  // The macro controls whose bindings' expressions read this one.
  void ClearDependents() { Dependents.Clear(0, 0); }
  void AddDependent(int index) {
    for (int dependent : Dependents)
      if (dependent == index) return;
    Dependents.Add(index);
  }
  ZStaticList<int32, 0> Dependents;

private:
  double mPreparedRate = 0.0;
};
