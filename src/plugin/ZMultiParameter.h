#pragma once
// ZAudioPlugin::ZMultiParameter: one macro control of a plug-in, which
// drives other parameters through bindings: its host parameter with steps,
// names and value texts, the value modes, banks, the processing of the
// bindings, the settings document and the editor's live controls.
//
// Construction and Initialize run on the main thread (creation, set-up);
// the Process calls run on the audio thread and neither allocate nor wait.
// The macro control is the binding set of its targets: its bindings, the
// set's lock, owner and range proxies come from ZParameterAccessSetT, which
// as a base outlives the parameters, whose texts may still read it.
#include <atomic>
#include <memory>

#include "core/ZList.h"
#include "core/ZRelaxed.h"
#include "core/ZStringList.h"
#include "graphics/ZColor.h"
#include "gui/values/ZValueNumber.h"
#include "gui/meters/ZMetersViews.h"
#include "gui/controls/ZOrder12.h"
#include "gui/values/ZValueScale.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterAccess.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"
#include "plugin/modulation/ZMultiParameterEditorMode.h"
#include "plugin/modulation/ZValueContentList.h"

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
    // The texts hosts show and parse: a switch whose value mode is a
    // percentage reads "Off" and "On" (from a ratio of 0.5 on, where it
    // switches on), and a bank name loses its menu group separator (" # ")
    // as the editor shows it; the stored names keep it. Any thread but the
    // audio thread (see GetRatioText).
    ZStringT<60> GetParameterValueText() override;
    ZStringT<60> GetParameterValueTextFrom01(double ratio) override;
    double ParseParameterValueText(const ZStringT<60>& text) override;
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

  // --- Value texts (ZMultiParameterText.cpp; any thread but the audio
  // thread: they allocate and wait for the set's and the expression's locks)

  // The texts of the value mode "Expression": "VMExpression" is free text
  // whose blocks "{expression;decimals}" show expressions of x (the ratio)
  // and SR (the sample rate); "VMExpressionToValue" turns a typed number x
  // into a ratio. Each text is parsed again only when it changed; a parse
  // error becomes the display text ("Missing '}'" for an open block), a
  // reverse text that does not parse gives ratio 0.
  class ZValueModeExpression {
  public:
    ZValueModeExpression();
    ~ZValueModeExpression();
    ZValueModeExpression(const ZValueModeExpression&) = delete;
    ZValueModeExpression& operator=(const ZValueModeExpression&) = delete;

    ZStringT<60> GetString(const ZMultiParameter& multi, double ratio);
    double ParseString(const ZMultiParameter& multi, const ZStringT<60>& text);

    struct ZItem {
      ~ZItem();
      ZExpressionT<double>::Item* Tree = nullptr;
      int32 Position = 0;
      int32 Decimals = 2;
    };
    ZStringT<60> DisplaySource;
    ZStringT<60> ReverseSource;
    // "x" and "SR", in this order.
    ZExpressionT<double>::Parameters Variables;
    // By descending position, so that each insertion leaves the positions
    // of the rest valid.
    ZList<ZItem, 0> Blocks;
    ZStringT<60> Template;
    std::unique_ptr<ZExpressionT<double>::Item> Reverse;
    bool Parsed = false;
    bool ReverseParsed = false;

  private:
    void ParseDisplay();
  };

  // The value text of a ratio by the value mode ("Off" at an end marked
  // off; quantised to the step count; percents, signed percents, the first
  // target's text, bank names, numbers or interpolated names, expressions),
  // and its inverse (a ratio, not always limited: the value limits it).
  // A call re-entered while one builds gives a percentage (text) or 0.
  ZStringT<60> GetRatioText(double ratio) const;
  double ParseRatioText(const ZStringT<60>& text) const;
  // The first binding's target ratio for a source value without its
  // expression: the source itself in the Banks mode, else shape, invert
  // and range rule, within 0..1 (the source without a binding). Waits for
  // the set's lock.
  double GetValueAt(double source) const;
  // Whether the first binding drives a switch inverted (not in banks
  // mode): the texts of "By first parameter" then read the switch in the
  // macro's own sense. Waits for the macro's lock.
  bool InvertedSwitchFirst() const;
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
  // Banks: how many (1..128 once loaded), whether the last leads back to
  // the first, and their names (both lists BankCount long).
  int32 BankCount = 4;
  bool CyclicMode = false;
  ZStringList BankNames;
  ZStringList BankNamesCheck;
  static constexpr int MaxBankCount = 128;
  // How the value reads as text, and its value-mode expressions' texts.
  ZMultiParameterValueMode::Enum ValueMode = ZMultiParameterValueMode::Percents;
  bool MinIsOff = false;
  bool MaxIsOff = false;
  ZStringT<60> VMExpression;
  ZStringT<60> VMExpressionToValue;
  // Banks with 3 banks or more: this macro control's value (x) and the
  // next one's (y) are a pad point whose corner weights, with XYRatioPower
  // as exponent, blend the banks; the next one then drives no targets of
  // its own but processes this one.
  bool XYPad4Banks = false;
  double XYRatioPower = 3.0;
  double BankValuePower = 1.0;
  // Editor layout and behaviour ("GUI..." settings).
  bool SameRow = false;
  bool SeparateCollapse = false;
  bool Collapsed = false;
  bool Resizable = true;
  bool ResizableY = false;
  bool ShowName = true;
  bool FineControl = false;
  bool Advanced = false;
  bool Randomizable = true;
  bool MachineLearning = true;
  // A disabled macro control still drives its bindings.
  bool FunctionalWhenDisabled = false;
  bool StorableInPresets = true;
  bool GenerateDoc = true;
  ZColor Color{0x80, 0x80, 0x80, 0};
  ZColor GroupColor{0x80, 0x80, 0x80, 0};
  int32 SelectedTab = 0;
  // Set by the editor: while the byte it points to is non-zero, preset
  // loads leave the value alone (borrowed, may be null); LockState is the
  // byte of a macro control that carries a lock switch.
  const uint8* LockFlag = nullptr;
  uint8 LockState = 0;
  // The value last driven to the bindings; Normal and Banks trail the
  // value towards it at the "Speed" rate.
  // Read by the audio thread's per-block test while an edit applies it.
  std::atomic<double> AppliedValue{0.5};
  // Switch and Trigger transitions: running, position 0..1, direction +1
  // or -1, and the last input seen for the randomizer's rising edge. The
  // audio thread moves them while a set-up, a load or the A/B switch
  // (Initialize, Randomize) resets them on the main thread.
  ZRelaxed<bool> TransitionRunning{false};
  ZRelaxed<double> TransitionPosition{0.0};
  ZRelaxed<double> TransitionDirection{0.0};
  ZRelaxed<double> LastTriggerInput{0.0};
  // Lets the host see a continuous parameter whatever the step count, when
  // the plug-in allows it as well (GUIAllowSteppedContinuous).
  bool AllowSteppedContinuous = false;
  ZParameterMultiParameter ValueParameter;
  ZParameterDoubleT<ZValueNumber<double, double, 0, 0>, double> Speed{0.0, 10.0};
  ZParameterDoubleT<ZValueNumber<double, double, 0, 0>, double> SwitchTime{0.0, 60.0};
  ZParameterIntT<ZValueMinOffT<ZValueNumber<int, int, 1, 0> > > StepCount;
  // Where a switch-time transition heads (a ratio), set by host edits when
  // the switch time is 0 (on the audio thread) and by the A/B switch.
  ZRelaxed<double> TransitionTarget{0.5};
  // Numbers of the macro controls whose bindings read this one.
  ZStaticList<int32, 0> Dependents;

  // After set-up (main thread): a trigger's value returns to 0 (released),
  // the applied value becomes the processing value, a transition stops with its position at 1 from 0.5 up (else 0),
  // the randomizer's timeline starts again, and the editing steps follow
  // the fine-control flag and step count.
  void Initialize();
  double GetPreparedRate() const { return mPreparedRate; }

  // Whether the macro control reads a meter back, and whether it needs the
  // per-block calls below (with bindings: smoothing, switch time, Trigger,
  // Meter; or a run left pending). Any thread.
  bool ShowsMeter() const;
  bool NeedsBlockProcessing() const;

  // --- Processing (ZMultiParameterProcess.cpp) -----------------------------
  // Before a block (audio thread): whether this block needs the per-block
  // calls; a crossing of 0.5 in the Switch and Trigger modes starts a
  // transition here, snapping the value to 0 or 1, and a trigger's press
  // takes its timeline position here.
  bool RequiresInterpolatedProcessing();
  // The Switch and Trigger modes' crossing of 0.5 by the processing value:
  // starts the transition (true), also when none crossed while one runs;
  // false when nothing runs. A busy state lock counts as running (the next
  // call starts it).
  bool StartTransitionAtCrossing();
  // Per sub-block of n samples (audio thread, no allocation, no waiting):
  // advances a transition or the smoothing, then Process; the Meter mode
  // instead reads its first binding's target back as the value.
  void ProcessBeforeAudioProcessing(int n);
  void ProcessMetersBeforeAudioProcessing(int n);
  // A binding's output in the Banks mode at bank i with fraction f (r: t
  // rounded), and at a value 0..1.
  double GetValueInBanksMode(const ZMultiParameterItem& binding, int i, double f, int r);
  double GetValueInBanksMode(const ZMultiParameterItem& binding, double v);
  // The value quantised to the step count (above 1).
  double StepValue(double v);
  // The host sets the value offset samples into its coming block (before
  // that block, on whichever thread the host automates; never waits): a
  // press within the next two blocks takes its timeline position from there.
  void NoteHostOffset(int offset) { mHostOffset.store(std::max(offset, 0), std::memory_order_relaxed); }
  // Set when a run was dropped because another thread held the locks.
  bool IsPending() const { return mPending.load(std::memory_order_relaxed); }
  // Marks or clears a dropped run; the plug-in's pending count moves with
  // each change, so that the audio thread skips the list while it is 0.
  // Any thread; never waits or allocates.
  void SetPending(bool on) {
    if (mPending.load(std::memory_order_relaxed) == on) return;
    if (mPending.exchange(on, std::memory_order_relaxed) != on)
      mPendingCount->fetch_add(on ? 1 : -1, std::memory_order_relaxed);
  }
  void OnPerformProcess(ZOnNotifyParams& params);

  // --- Presets (main thread) ------------------------------------------------------
  // The value as the attribute named by the number (Index + 1) with 10
  // significant digits, snapped to the host steps when there are 3 or more;
  // only when storable (in presets, for preset documents).
  void SaveValue(ZXmlItem& item, bool preset);
  // Reads it back (the default without it), unless locked by the editor's
  // lock switch or not storable; stores the ratio at Index in values when
  // given; then drives the bindings, except for a randomizing trigger.
  void LoadValue(ZXmlItem& item, ZStaticList<double, 0>* values, bool preset);
  // The attribute of the macro control at index; whether LoadValue sets
  // the value (not locked, storable).
  static ZStringAndHashT<24> GetPresetKey(int index);
  bool IsLoadedFromPreset(bool preset) const {
    return !(LockFlag && *LockFlag) && (preset ? StorableInPresets : Storable);
  }
  // A new value from the global generator: uniform, or mild within 0.1 of
  // the current one; applied at once, transitions settled. Not when
  // randomizable is off.
  void Randomize(bool mild);
  // The edited value's ratio as presets keep it.
  double GetPresetRatio();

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
  // Everything else back to the defaults of a new macro control: Normal,
  // 0.5, four empty banks, no name, the editor settings reset.
  void SetUndefined() override;
  // Four empty banks, not cyclic.
  void SetUndefinedBanks();
  // Both bank name lists exactly BankCount long (empty names appended,
  // surplus ones dropped from the end).
  void UpdateBankNames();
  // The "Group" text after its first "#" (the part before names the
  // editor tab); unchanged without one.
  ZStringT<60> GetGroupWithoutTabs() const;
  // The macro control's own settings as attributes of the store's item:
  // texts (trimmed), flags, numbers and names of the mode, value mode,
  // editor mode and panel, colours, steps and, in the Banks and Meter
  // modes, the bank count (loaded within 1..MaxBankCount) and names. Mostly
  // written when they differ from their defaults; "Mode", "ValueMode",
  // "GUIEditorMode2" and "GUISameRow" always. Older editor-mode keys are
  // read. Loading leaves the bindings alone. Main thread, under the
  // plug-in's state lock.
  void StoreSettings(ZXmlStore& store);
  // The randomizer's seed as the attribute key of item (a decimal 64-bit
  // integer; "RandomSeed" in the settings), written for a randomizing
  // trigger when it is not the default; absent, or not a randomizing
  // trigger, loads the default. Main thread.
  void StoreRandomSeed(ZXmlItem& item, const ZStringAndHashT<24>& key, bool saving);
  // The mode names in ModeType order.
  struct ZMode {
    enum Enum : int32 { Normal, Switch, Trigger, Banks, Meter };
    static constexpr const char* Names[] = {"Normal", "Switch", "Trigger", "Banks", "Meter", nullptr};
  };
  // The set's proxies (made or removed); new proxies process this macro
  // control when a host changes them. Main thread.
  bool UpdateParameterSet() override;
  // The targets as "Parameter" children; after loading, the value is
  // applied again (UpdateAfterLoading). Main thread.
  void StoreParameters(ZXmlStore& store);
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
  // The randomizer's seed ("RandomSeed", beside "Randomizer"). A press
  // draws each binding's value from the seed, the press's timeline
  // position, the macro control's number and the binding's alone, so that a playback, an export and a reopened project
  // draw alike, whatever else draws in the process. States without it and
  // new macro controls have the default. Any thread; no waiting.
  static constexpr uint64 DefaultRandomSeed = 0x2545F4914F6CDD1Dull;
  std::atomic<uint64> RandomSeed{DefaultRandomSeed};

  // The value the processing uses and the one the editor shows (0..1).
  double GetValue() { return ValueParameter.GetParameterProcessing(); }
  double GetEditedValue() { return ValueParameter.GetParameterEdited(); }
  // Both values at once, marked changed (no events, no report).
  void SetValueAndEdited(double value) {
    ValueParameter.SetParameterEdited(value);
    ValueParameter.SetParameterProcessing(value);
  }
  // Drives the enabled bindings from the value by the mode (steps, banks,
  // transitions, the randomizer), each target edited and, when that
  // changed it, processed; then notify (the value's NotifyChanged), the
  // editor's refresh and the host's report queued to the user-interface
  // tick and the dependents run. Force applies the value at once instead
  // of smoothing. False when nothing ran (Meter, disabled, re-entered on
  // this thread, or on a thread that must not wait with the state or set
  // lock busy: then it is left pending for the next sub-block). Other
  // threads wait for the locks.
  bool Process(bool notify, bool force);
  // After the value was loaded or set from a slot: the processing value
  // follows the edited one, and a switch-time transition heads there.
  void UpdateAfterLoading() {
    ValueParameter.InitializeByEdited();
    TransitionTarget = ValueParameter.GetParameterEdited();
    Initialize();
  }

  // --- Editor hooks (ZMultiParameterEditor.cpp; user-interface thread)

  // Fills empty entries for a switcher or selector (bank labels: the second
  // name, else the name, else the number; "~" marks styled text; or the
  // texts of the steps) and makes the list value over them at the current
  // value, which the caller's control owns from then on. With entries
  // already there: the value as it is.
  ZValueContentList* InitializeSwitcherList(ZList<ZContent, 0>& entries, ZValueContentList*& value);
  // The switcher's choice becomes the value at once (processed), then the
  // change is reported as automation.
  void OnMultiParameterBankSwitcherChanged(ZOnNotifyParams& params);
  // The controls' help text as mark-up: the info (without an order's item
  // list), a documentation entry for "#key", line breaks as "<p>".
  ZStringT<60> GetHelpMessage() const;
  // Whether an editor may offer typing a value in: not for switches and
  // triggers, nor for banks shown as check-boxes, switchers or selectors.
  bool IsAllowTextEdit() const;
  // Enables, shows and hides the live controls (the "Enabled" and "Visible"
  // parameters, the advanced switch, a title-enable link, hide on bypass)
  // and moves the switcher to the value; lays the editor out again when a
  // control appeared or vanished. The flag has no effect.
  void UpdateGUI(bool unused = false);
  void OnBypassChange(ZOnNotifyParams&) { UpdateGUI(false); }
  // The user-interface changes of "Enabled", "Visible" and the value
  // (queued to the tick, so main thread): the live controls follow.
  void OnEnabledChange(ZOnNotifyParams&) { UpdateGUI(false); }
  void OnVisibleChange(ZOnNotifyParams&) { UpdateGUI(false); }
  void OnValueChange(ZOnNotifyParams&) { UpdateGUI(false); }
  // Sets an order editor up from the info "Item#Category*MacroNumber;...",
  // the help text after the first "<"; at most 12 items. False without info.
  // Installs the order editor's hooks to parameters and plug-in first.
  bool InitializeOrder(ZOrder12Editor& editor);
  // Forget the editor's controls and the switcher; entries are deleted.
  void DestroyActiveControls();
  void DestroyActiveControlsCustom() { DestroyActiveControls(); }

  // The controls the editor made for this macro control (borrowed), the
  // switcher's entries (owned) and list value (borrowed), the macro control
  // whose title button enables this one (borrowed).
  ZStaticList<ZControl*, 0> LiveControls;
  ZList<ZContent, 0> SwitcherEntries;
  ZValueContentList* SwitcherValue = nullptr;
  ZMultiParameter* TitleEnableMultiParameter = nullptr;
  // Set by the editor ("hideonbypass"): hidden while the plug-in bypasses.
  bool HideOnBypass = false;
  // The Meter mode display's colour ranges, both reading the value: [0]
  // upward from 0 to the value (split 8/9), [1] downward from the value to 1
  // (split 0.5). The editor sets their colours and adds them to its bars.
  ZBarMeter::Range2Colors MeterRanges[2];

private:
  // The value's fine and coarse editing steps and displayed step count.
  void UpdateSteps();
  void WriteTarget(ZMultiParameterItem& binding, double a);
  void DriveBindings(double v);
  void DriveBanks(double v);
  // The macro control offset places away in the plug-in's list, or null.
  ZMultiParameter* GetXYPadPartner(int offset) const;
  // The previous macro control when this one is the Y axis of its XY pad
  // (Banks mode, at least 3 banks, the pad on), else null.
  ZMultiParameter* GetXYPadOwner() const;
  void ProcessDependents();
  // The randomizer's press bookkeeping at a block's start (audio thread):
  // the block's timeline position, and the host's value position noted.
  int64 BlockPosition() const;
  void NotePressPosition();
  int32 mReentrancy = 0;
  // The value-mode expressions (made on first use, under their lock).
  mutable ZLock mValueModeExpressionLock;
  mutable std::unique_ptr<ZValueModeExpression> mValueModeExpression;
  std::atomic<bool> mPending{false};
  // The randomizer's key beyond the seed: where on the timeline the press
  // came (the host's position of the block that started the trigger, with
  // the host's offset of the value when it gave one), whether the transport
  // played, and how many presses came at that same position while it stood
  // (0 while it plays), so that presses on a stopped transport still differ.
  // The press is taken at a block's start on the audio thread, the draw by
  // whichever thread drives the bindings.
  std::atomic<int32> mHostOffset{-1};
  std::atomic<int64> mHostPosition{0};
  std::atomic<int32> mHostPositionAge{2};
  std::atomic<int64> mPressPosition{0};
  std::atomic<bool> mPressPlaying{false};
  // Where the last draw was, NoDraw before the first since set-up.
  static constexpr int64 NoDraw = -1;
  std::atomic<int64> mLastDrawPosition{NoDraw};
  std::atomic<uint32> mDrawRank{0};
  // The plug-in's count of pending macro controls, kept by SetPending.
  std::atomic<int32>* mPendingCount;
  double mPreparedRate = 0.0;
};

// Lets order editors read and switch their enabling parameters and refresh
// their plug-in (the widgets cannot reach the parameters themselves).
void ZInstallOrderEditorHooks();
