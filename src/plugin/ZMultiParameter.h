#pragma once
// ZAudioPlugin::ZMultiParameter: one macro control of a plug-in, which
// drives other parameters through bindings. So far: what the plug-in core
// needs to create, set up and run macro controls, and the macro control's
// host parameter with its steps, names and value texts; the value modes,
// banks, the processing of bindings and the settings document come with
// the modulation subsystem.
//
// Construction and Initialize run on the main thread (creation, set-up);
// the Process calls run on the audio thread and neither allocate nor wait.
// The macro control is the binding set of its targets: its bindings, the
// set's lock, owner and range proxies come from ZParameterAccessSetT, which
// as a base outlives the parameters, whose texts may still read it.
#include "core/ZList.h"
#include "gui/ZValueNumber.h"
#include "gui/ZValueScale.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterAccess.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"
#include "plugin/modulation/ZMultiParameterEditorMode.h"

class ZAudioPlugin::ZMultiParameter : public ZParameterAccessSetT<ZMultiParameterItem> {
public:
  // --- The host parameter (ZMultiParameterValue.cpp) ---------------------

  // The value of the macro control's host parameter: a number 0..1 whose
  // texts and text parsing are the macro control's (GetRatioText,
  // ParseRatioText, CustomizeTextEditor).
  class ZValueMultiParameter : public ZValueNumber<double, double, 0, 0> {
  public:
    ZValueMultiParameter() = default;

    // The text of the current ratio (0 for a range of zero width).
    ZStringT<60> GetText_() const override;
    // ParseRatioText; within 1e-10 of the value: false, nothing changes;
    // else the value, marked changed and limited to the range, and true.
    bool SetText_(const ZStringT<60>& text) override;
    void CustomizeTextEditor(ZEditTextDialog& dialog) override;
    ZStringT<60> GetRatioText(double ratio) const override;
    double ParseRatioText(const ZStringT<60>& text) const override;

    // The owner (borrowed).
    ZMultiParameter* Multi = nullptr;
  };

  // The host parameter of a macro control: what a host automates, names
  // and shows of it. Edits within 1e-8 of the value are ignored; the host
  // sees steps (GetParameterValueCount) by the macro control's mode.
  class ZParameterMultiParameter : public ZParameterDoubleT<ZValueMultiParameter, double> {
  public:
    ZParameterMultiParameter() = default;
    ~ZParameterMultiParameter() override;

    ZStringT<60> GetHelpMessage() const override;
    bool SetParameterEdited(double ratio) override;
    // The ratio, snapped to the nearest of the host steps when there are 3
    // or more.
    double GetParameterEdited() override;
    int GetParameterValueCount() override;
    ZAudioPlugin::ZMultiParameter* GetMultiParameter() override { return Value.Multi; }
    bool HasParameterIDForHost() override;
    // full: "Group -> Name" (the name without a group); else "Name (Group)"
    // ("Name" without a group), empty for a name beginning with "*". Empty
    // without a name.
    ZStringT<60> GetParameterIDForHost(bool full) override;
  };

  // Its modes.
  enum ModeType : int32 { ModeNormal = 0, ModeSwitch, ModeTrigger, ModeBanks, ModeMeter };

  // Owner is the plug-in from here on; the creator sets Index.
  explicit ZMultiParameter(ZAudioPlugin& plugin);
  ~ZMultiParameter() override;

  // Back to a fresh macro control's parameters: the host parameter
  // ("Value", no identifier of its own, 0..1, default and value 0.5, then
  // named by SetValueParameterName), "Speed" 0..10, "Switch time" 0..60 and
  // "Step count" 1..1000 ("Off" at 1, default 1). Main thread.
  void SetUpParameters();
  // Names the host parameter "Param " and the macro control's number from 1.
  void SetValueParameterName();

  // The value text of a ratio (the value-mode formats come with the
  // modulation subsystem: a percentage here), and its inverse: a ratio
  // limited to 0..1.
  ZStringT<60> GetRatioText(double ratio) const;
  double ParseRatioText(const ZStringT<60>& text) const;
  // Attaches the time or frequency panel that the unit of the current value
  // text calls for.
  void CustomizeTextEditor(ZEditTextDialog& dialog);
  // Whether the macro control is in use: a spacer or meter, a name, a
  // dependent macro control or an enabled binding.
  bool IsDefined() const;

  ZStringT<60> Name;
  ZStringT<60> Group;
  ZStringT<60> Info;
  ModeType Mode = ModeNormal;
  ZMultiParameterEditorMode::Enum EditorMode = ZMultiParameterEditorMode::Normal;
  ZMultiParameterPanelType::Enum PanelType = ZMultiParameterPanelType::Panel1;
  int32 BankCount = 0;
  bool CyclicMode = false;
  // Lets the host see a continuous parameter whatever the step count, when
  // the plug-in allows it as well (GUIAllowSteppedContinuous).
  bool AllowSteppedContinuous = false;
  ZParameterMultiParameter ValueParameter;
  ZParameterDoubleT<ZValueNumber<double, double, 0, 0>, double> Speed{0.0, 10.0};
  ZParameterDoubleT<ZValueNumber<double, double, 0, 0>, double> SwitchTime{0.0, 60.0};
  ZParameterIntT<ZValueMinOffT<ZValueNumber<int, int, 1, 0> > > StepCount;
  // Where a switch-time transition heads (a ratio), set by host edits when
  // the switch time is 0.
  double TransitionTarget = 0.5;
  // Numbers of the macro controls whose bindings read this one.
  ZStaticList<int32, 0> Dependents;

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

  int32 Index = 0;

  // --- Registry (parameter-set maintenance)
  // Registers the value parameter (its own identifier, tag -2, or -1 in a
  // hosted plug-in, for the leading macro controls), then under
  // "MultiParameters - Param n" "Enabled" and "Visible" and, with the
  // owner's secondary parameters on, the first binding's range proxies,
  // "Switch time", "Speed", "Step count" and the other bindings' proxies,
  // each with its host tag. Main thread.
  void AddAutomation();
  // The macro control's own parameter: the value parameter.
  ZParameter* Parameter = &ValueParameter;
  // Switch the macro control off, and hide it in the editor.
  ZParameterBool Enabled;
  ZParameterBool Visible;

  // --- Settings document (main thread, under the plug-in's locks)
  // Back to a macro control without targets or dependents.
  void SetUndefined() override {
    ZParameterAccessSetT::SetUndefined();
    ClearDependents();
  }
  // The macro control's own settings, so far those the product reads:
  // "Name", "Group", "Mode" (by name), "BankCount", "DefaultValue" (0.5),
  // "Value" (the default value), "Storable" (1), "ControlsMPs" and
  // "Randomizer" (0); each written when it differs from its default. Main
  // thread.
  void StoreSettings(ZXmlStore& store);
  // The mode names in ModeType order.
  struct ZMode {
    enum Enum : int32 { Normal, Switch, Trigger, Banks, Meter };
    static constexpr const char* Names[] = {"Normal", "Switch", "Trigger", "Banks", "Meter", nullptr};
  };
  // The targets as "Parameter" children.
  void StoreParameters(ZXmlStore& store) { StoreParameterList(store); }
  // The macro controls to process again after this one (their bindings'
  // expressions read it), under the dependents lock (waiting). Main thread.
  void ClearDependents() {
    ZLockerT<0> lock(DependentsLock, true, 1);
    Dependents.Clear(0, 1);
  }
  // False when index is listed already.
  bool AddDependent(int index) {
    ZLockerT<0> lock(DependentsLock, true, 1);
    for (int dependent : Dependents)
      if (dependent == index) return false;
    Dependents.Add(index);
    return true;
  }
  // Removes index by moving the last entry into its place.
  void RemoveDependent(int index) {
    ZLockerT<0> lock(DependentsLock, true, 1);
    for (int i = 0; i < Dependents.GetCount(); ++i) {
      if (Dependents[i] != index) continue;
      Dependents.DeleteFast(i, 0, 0);
      return;
    }
  }
  ZLock DependentsLock;

  // --- Product flags and hooks (main thread)
  // Offered by the product's editor and kept in its A/B slots.
  bool Public = false;
  // Left out by the product ("ignoremultiparameters"), and the flag stored
  // beside it.
  bool Ignored = false;
  bool IgnoredStored = false;
  // "Storable": the value takes part in the A/B slots and presets.
  bool Storable = true;
  // "ControlsMPs": drives other macro controls; bank loads skip it.
  bool ControlsMPs = false;
  // "Randomizer": in Mode Trigger, a press randomises instead of driving
  // targets.
  bool Randomizer = false;

  // The value the processing uses and the one the editor shows (0..1).
  double GetValue() { return ValueParameter.GetParameterProcessing(); }
  double GetEditedValue() { return ValueParameter.GetParameterEdited(); }
  // Both values at once, marked changed (no events, no report).
  void SetValueAndEdited(double value) {
    ValueParameter.SetParameterEdited(value);
    ValueParameter.SetParameterProcessing(value);
  }
  // Writes the value, through each enabled binding's mapping, to the
  // binding's target as an edit (with process the targets' change events
  // run; force writes also unchanged targets). Takes the owner's state
  // lock, waiting. Main thread.
  void Process(bool process, bool force);
  // After the value was loaded or set from a slot: the processing value
  // follows the edited one, and a switch-time transition heads there.
  void UpdateAfterLoading() {
    ValueParameter.InitializeByEdited();
    TransitionTarget = ValueParameter.GetParameterEdited();
  }

private:
  double mPreparedRate = 0.0;
};
