// The macro control's host parameter, its value and the macro control's
// parameter set-up.
#include <algorithm>
#include <cmath>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "data/ZXmlStore.h"
#include "gui/ZContent.h"
#include "gui/values/ZValue.h"
#include "plugin/ZMultiParameter.h"

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;

// --- ZValueMultiParameter ---------------------------------------------------------

ZStringT<60> ZMultiParameter::ZValueMultiParameter::GetText_() const {
  // An empty range gives ratio 0 without asking ValueToRatio.
  const double ratio = Max == Min ? 0.0 : ValueToRatio(GetValue());
  return GetRatioText(ratio);
}

// The number from ParseRatioText is compared, limited and stored as a value with no RatioToValue
// step, which fits the 0..1 range that SetUpParameters sets. True means the storage was written.
bool ZMultiParameter::ZValueMultiParameter::SetText_(const ZStringT<60>& text) {
  const double v = ParseRatioText(text);
  if (std::fabs(v - GetValue()) < 1e-10) return false;
  double limited = v;
  if (limited > Max) limited = Max;
  // Negated on purpose: a NaN fails every comparison, so it passes the two tests above and ends up
  // as Min here.
  if (!(limited >= Min)) limited = Min;
  Storage.Set(limited);
  return true;
}

void ZMultiParameter::ZValueMultiParameter::CustomizeTextEditor(ZEditTextDialog& dialog) {
  if (Multi) Multi->CustomizeTextEditor(dialog);
}

ZStringT<60> ZMultiParameter::ZValueMultiParameter::GetRatioText(double ratio) const {
  return Multi ? Multi->GetRatioText(ratio) : ZStringT<60>();
}

// Without a macro control every text reads as 0.
double ZMultiParameter::ZValueMultiParameter::ParseRatioText(const ZStringT<60>& text) const {
  return Multi ? Multi->ParseRatioText(text) : 0.0;
}

// --- ZParameterMultiParameter -----------------------------------------------------

ZMultiParameter::ZParameterMultiParameter::~ZParameterMultiParameter() = default;

ZStringT<60> ZMultiParameter::ZParameterMultiParameter::GetHelpMessage() const {
  return Value.Multi ? Value.Multi->GetHelpMessage() : ZStringT<60>();
}

// Returns whether the stored value changed. The base class is told the ratio even when
// RatioToValue gives back the value already stored.
bool ZMultiParameter::ZParameterMultiParameter::SetParameterEdited(double ratio) {
  // A difference below 1e-8 counts as no edit; written as a negation so that a NaN ratio is
  // refused as well.
  if (!(std::fabs(GetEditedValue() - ratio) >= 1e-8)) return false;
  // With a switch time of practically zero the transition target takes the new ratio at once.
  if (Value.Multi && Value.Multi->SwitchTime.GetEditedValue() <= 1e-10) Value.Multi->TransitionTarget = ratio;
  const double v = Value.RatioToValue(ratio);
  // Compared before the write below, which would otherwise make both sides equal.
  const bool changed = GetEditedValue() != v;
  if (changed) Value.Storage.Set(v);
  Value.EnsureRange();
  ZParameter::SetParameterEdited(ratio);
  return changed;
}

// Rounds to the nearest host step on reading; the stored value keeps its precision. With 5 values,
// 0.3 gives floor(0.3 * 4 + 0.5) = 1, so 0.25 is returned. Counts below 3 return the plain ratio,
// which also keeps the divisor at 2 or more.
double ZMultiParameter::ZParameterMultiParameter::GetParameterEdited() {
  if (Value.Max == Value.Min) return 0;
  const double ratio = Value.ValueToRatio(GetEditedValue());
  const int n = GetParameterValueCount();
  if (n < 3) return ratio;
  return std::floor(ratio * (n - 1) + 0.5) / (n - 1);
}

// The number of distinct positions, 0 meaning continuous. The mode decides first, so a switch or a
// trigger ignores StepCount.
int ZMultiParameter::ZParameterMultiParameter::GetParameterValueCount() {
  const ZMultiParameter* multi = Value.Multi;
  if (!multi) return 0;
  if (multi->Mode == ModeSwitch || multi->Mode == ModeTrigger) return 2;
  // A range test on the enumerators: it depends on their declared order, and one inserted between
  // CheckBoxes and SelectorBig would count as a bank selector too. Four cyclic banks give 5
  // positions, 0.25 apart. Banks with another editor fall through to the step rules below.
  if (multi->Mode == ModeBanks && multi->EditorMode >= ZMultiParameterEditorMode::CheckBoxes &&
      multi->EditorMode <= ZMultiParameterEditorMode::SelectorBig)
    return multi->BankCount + (multi->CyclicMode ? 1 : 0);
  // Needs both the control's own flag and the plug-in's option; StepCount then no longer limits
  // what the host can set. UpdateSteps makes the same test for the visual steps, so keep the two
  // alike.
  if (multi->AllowSteppedContinuous && multi->Owner && multi->Owner->HasOption(OptionSteppedContinuousAllowed))
    return 0;
  // One or two steps are reported as continuous.
  const int steps = multi->StepCount.GetInt();
  return steps >= 3 ? steps : 0;
}

namespace {
// A switch shown as a percentage: the host reads its state instead.
bool ReadsAsSwitch(const ZMultiParameter* multi) {
  return multi && multi->Mode == ZMultiParameter::ModeSwitch &&
         (multi->ValueMode == ZMultiParameterValueMode::Percents ||
          multi->ValueMode == ZMultiParameterValueMode::PercentsBipolar);
}
}  // namespace

// The ratio comes straight from the value, without the step rounding of GetParameterEdited.
ZStringT<60> ZMultiParameter::ZParameterMultiParameter::GetParameterValueText() {
  return GetParameterValueTextFrom01(Value.Max == Value.Min ? 0.0 : Value.ValueToRatio(Value.GetValue()));
}

ZStringT<60> ZMultiParameter::ZParameterMultiParameter::GetParameterValueTextFrom01(double ratio) {
  if (ReadsAsSwitch(Value.Multi)) return ZStringT<60>(ratio >= 0.5 ? "On" : "Off");
  return ZContent::ProcessText(Value.GetRatioText(ratio));
}

// The counterpart of GetParameterValueTextFrom01: "On" and "Off" give 1 and 0, which lie on the
// matching sides of its 0.5 limit. Any other text, also for a switch, goes to the ratio parser
// untrimmed.
double ZMultiParameter::ZParameterMultiParameter::ParseParameterValueText(const ZStringT<60>& text) {
  if (ReadsAsSwitch(Value.Multi)) {
    ZStringT<60> word = text;
    word.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
    word.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
    if (word.Compare(ZStringT<60>("On")) == 0) return 1.0;
    if (word.Compare(ZStringT<60>("Off")) == 0) return 0.0;
  }
  return Value.ParseRatioText(text);
}

bool ZMultiParameter::ZParameterMultiParameter::HasParameterIDForHost() {
  return Value.Multi && !Value.Multi->Name.IsEmpty();
}

// With name "Cutoff" and group "Filter" the full form is "Filter -> Cutoff" and the short one
// "Cutoff (Filter)". Without a group both are the bare name.
ZStringT<60> ZMultiParameter::ZParameterMultiParameter::GetParameterIDForHost(bool full) {
  if (!HasParameterIDForHost()) return ZStringT<60>();
  const ZStringT<60>& name = Value.Multi->Name;
  const ZStringT<60>& group = Value.Multi->Group;
  ZStringT<60> id;
  if (full) {
    if (group.IsEmpty()) return name;
    id = group;
    id << ZStringT<60>(" -> ") << name;
    return id;
  }
  // A name starting with an asterisk has no short form, though the full form above still gives it.
  // Reading the first character is valid because an empty name has already returned.
  if (name[0] == u'*') return ZStringT<60>();
  id = name;
  if (!group.IsEmpty()) id << ZStringT<60>(" (") << group << ZStringT<60>(")");
  return id;
}

// --- ZMultiParameter ------------------------------------------------------------------

ZMultiParameter::ZMultiParameter(ZAudioPlugin& plugin)
    : ZParameterAccessSetT(plugin), mPendingCount(&plugin.mPendingMultiParameters) {
  // The value and its parameter reach the control's texts, modes and steps through this pointer.
  // Together with the handlers below, it requires the control to stay at its address.
  ValueParameter.Value.Multi = this;
  // Upward: from the bottom to the value; downward: from the value to the
  // top. The value's range is 0..1, the bar's scale.
  double* edited = ValueParameter.Value.Storage.GetTarget();
  MeterRanges[0].To = edited;
  MeterRanges[0].Split = 8.0 / 9;
  MeterRanges[1].From = edited;
  MeterRanges[1].OwnTo = 1;
  // The limits precede SetUndefined, which sets the count to 1 and reads it in UpdateSteps.
  StepCount.Value.Min = 1;
  StepCount.Value.Max = 1000;
  // Runs before the handlers are attached, so setting the defaults cannot call them on a
  // half-built control.
  SetUndefined();
  Enabled.OnChangeGUI.Add(this, &ZMultiParameter::OnEnabledChange);
  Visible.OnChangeGUI.Add(this, &ZMultiParameter::OnVisibleChange);
  ValueParameter.OnChangeGUI.Add(this, &ZMultiParameter::OnValueChange);
  ValueParameter.OnChangeProcessing.Add(this, &ZMultiParameter::OnPerformProcess);
  for (ZParameter* parameter : {static_cast<ZParameter*>(&Enabled), static_cast<ZParameter*>(&Speed),
                                static_cast<ZParameter*>(&SwitchTime)})
    parameter->OnChangeProcessing.Add(&plugin, &ZAudioPlugin::OnUpdateAnyMultiParameterProcessing);
}

ZMultiParameter::~ZMultiParameter() { SetPending(false); }

void ZMultiParameter::SetUpParameters() {
  ValueParameter.Value.Min = 0;
  ValueParameter.Value.Max = 1;
  ValueParameter.Value.Default = 0.5;
  ValueParameter.Value.Storage.Set(0.5);
  ValueParameter.SetD(nullptr, "Value", "~", "");
  // Follows SetD so that the numbered name replaces "Value".
  SetValueParameterName();
  Speed.Value.Default = 0;
  Speed.Value.Storage.Set(0);
  Speed.SetD(nullptr, "Speed", "~", "");
  SwitchTime.Value.Default = 0;
  SwitchTime.Value.Storage.Set(0);
  SwitchTime.SetD(nullptr, "Switch time", "~", "");
  StepCount.SetI(nullptr, "Step count", "~", "", 1);
  Enabled.SetB(nullptr, "Enabled", "~", "", true);
  Visible.SetB(nullptr, "Visible", "~", "", true);
  Visible.SetSetting(ZParameter::HostVisible, false);
}

void ZMultiParameter::SetUndefined() {
  ZParameterAccessSetT::SetUndefined();
  ClearDependents();
  // Matches the default of 0.5 that SetUpParameters stores.
  AppliedValue.store(0.5, std::memory_order_relaxed);
  SetUpParameters();
  ValueParameter.Value.Origin = 0;
  ValueParameter.SetSetting(ZParameter::FineAutomation, true);
  Mode = ModeNormal;
  Randomizer = false;
  RandomSeed.store(DefaultRandomSeed, std::memory_order_relaxed);
  XYPad4Banks = false;
  XYRatioPower = 3.0;
  BankValuePower = 1.0;
  ValueMode = ZMultiParameterValueMode::Percents;
  MinIsOff = MaxIsOff = false;
  TransitionRunning = false;
  TransitionPosition = TransitionDirection = LastTriggerInput = 0;
  SetUndefinedBanks();
  Name = Group = Info = ZStringT<60>();
  EditorMode = ZMultiParameterEditorMode::Normal;
  PanelType = ZMultiParameterPanelType::Panel1;
  SameRow = SeparateCollapse = Collapsed = ResizableY = false;
  Resizable = ShowName = true;
  AllowSteppedContinuous = FineControl = Advanced = false;
  LockState = 0;
  Randomizable = MachineLearning = Storable = StorableInPresets = GenerateDoc = true;
  FunctionalWhenDisabled = ControlsMPs = false;
  Color = GroupColor = ZColor(0x80, 0x80, 0x80, 0);
  SelectedTab = 0;
  // Comes last because it reads the range, the step count and the two flags reset above.
  UpdateSteps();
}

void ZMultiParameter::SetUndefinedBanks() {
  BankNames.Clear(0, 1);
  BankNamesCheck.Clear(0, 1);
  // Set before UpdateBankNames, which fills both emptied lists up to this count.
  BankCount = 4;
  UpdateBankNames();
  CyclicMode = false;
}

// Brings both lists to BankCount entries, keeping existing names: going from 6 banks to 4 drops
// the last two, going back adds two empty ones. A negative count is treated as 0, since otherwise
// the trimming loop would go on after the list is empty.
void ZMultiParameter::UpdateBankNames() {
  for (ZStringList* names : {&BankNames, &BankNamesCheck}) {
    while (names->GetCount() < BankCount) names->Add(ZStringT<60>());
    while (names->GetCount() > std::max(BankCount, 0)) names->Delete(names->GetCount() - 1, 0, 0);
  }
}

void ZMultiParameter::UpdateSteps() {
  ZValueMultiParameter& value = ValueParameter.Value;
  // For the range 0..1 this gives an increment of 0.00025 and a largest one of 0.0025, or a tenth
  // of each with fine control.
  double step = (value.Max - value.Min) * (FineControl ? 0.000025 : 0.00025);
  // An empty, reversed or NaN range falls back to 1, so the increment stays positive.
  if (!(step > 0)) step = 1;
  value.Inc = step;
  value.MaxInc = 10 * step;
  const bool continuous = AllowSteppedContinuous && Owner && Owner->HasOption(OptionSteppedContinuousAllowed);
  value.VisualSteps = continuous ? 0 : StepCount.GetInt();
}

// Brings the running state in line with the stored value, so that starting up looks like neither a
// transition nor a press.
void ZMultiParameter::Initialize() {
  if (Owner) mPreparedRate = Owner->GetSampleRate();
  // A trigger rests released: one stored pressed would take the next press
  // (a click or a host value of 1) for no edge at all.
  if (Mode == ModeTrigger && ValueParameter.GetParameterEdited() >= 0.5) ValueParameter.SetEditedAndProcessing(0.0);
  // Read after the trigger's release above, so a released trigger starts from 0.
  AppliedValue.store(ValueParameter.GetParameterProcessing(), std::memory_order_relaxed);
  TransitionRunning = false;
  TransitionPosition = AppliedValue.load(std::memory_order_relaxed) >= 0.5 ? 1 : 0;
  // A settled trigger is no rising edge: only a press fires the randomizer.
  LastTriggerInput = TransitionPosition;
  mHostOffset.store(-1, std::memory_order_relaxed);
  mHostPositionAge.store(2, std::memory_order_relaxed);
  mPressPosition.store(0, std::memory_order_relaxed);
  mPressPlaying.store(false, std::memory_order_relaxed);
  mLastDrawPosition.store(NoDraw, std::memory_order_relaxed);
  mDrawRank.store(0, std::memory_order_relaxed);
  UpdateSteps();
}

// Drops everything up to and including the first '#': "Tab#Filter" gives "Filter", "A#B#C" gives
// "B#C", and "Tab#" gives an empty text.
ZStringT<60> ZMultiParameter::GetGroupWithoutTabs() const {
  int hash = 0;
  while (hash < Group.GetLength() && Group[hash] != u'#') ++hash;
  if (hash == Group.GetLength()) return Group;
  return Group.GetSubString(hash + 1, Group.GetLength() - hash - 1);
}

// Registers the control's parameters with the plug-in, the value first and outside the section
// that holds the rest. Owner must be set, as it is used unchecked.
void ZMultiParameter::AddAutomation() {
  ZAudioPlugin& plugin = *Owner;
  // The plug-in's host tag applies from FirstTaggedMultiParameter on; for lower indices it counts
  // as 0 and the minimums below decide.
  const int d = plugin.MultiParameterHostTag > 0 && Index >= plugin.FirstTaggedMultiParameter
                    ? plugin.MultiParameterHostTag
                    : 0;
  // Repeated here so that the number in the name matches Index at registration.
  SetValueParameterName();
  ZParameter& value = Parameter ? *Parameter : ValueParameter;
  if (Index < plugin.LeadingMultiParameters)
    value.SetVersion(plugin.GetParentPlugin() ? -1 : -2);
  else
    value.SetVersion(std::max(d, plugin.LargeHostTags ? 30 : 0));
  plugin.AddParameter(value, ZStringT<60>());
  const ZStringT<60> section =
      ZParameter::AppendSectionName(ZStringT<60>("MultiParameters"), ZStringT<60>(ValueParameter.GetIdentifier()));
  const int t = std::max(d, plugin.LargeHostTags ? 30 : 3);
  plugin.AddParameter(Enabled, section, std::max(t, 100500), 0, 1);
  plugin.AddParameter(Visible, section, 0, -1, 1);
  if (!plugin.MultiParameterSecondaryHostParameters) return;
  auto* proxies = RangeProxies.get();
  auto addProxies = [&](int first, int last, int tag) {
    if (proxies)
      for (int i = first; i < last; ++i) plugin.AddParameter(proxies->Get(i), section, tag, 0, 1);
  };
  // Get(i) takes group i / 3 and kind i % 3, so 0 to 2 are the three range values of the first
  // binding. The other 21 follow at the end under their own tag. Without built proxies nothing is
  // added.
  addProxies(0, 3, t);
  plugin.AddParameter(SwitchTime, section, t, 0, 1);
  plugin.AddParameter(Speed, section, std::max(d, 80501), 0, 1);
  plugin.AddParameter(StepCount, section, std::max(d, 100400), 0, 1);
  addProxies(3, 24, std::max(d, 71));
}

// Index counts from 0, the shown number from 1: index 0 is "Param 1".
void ZMultiParameter::SetValueParameterName() {
  const ZStringT<60> name = ZStringFormatter("Param {0}").arg(Index + 1).GetString();
  ValueParameter.Initialize(nullptr, name, name, ZStringT<60>());
}

// Picks an extra panel by the unit, taken as the text after the last blank: "440 Hz" gives "Hz".
// Without a blank the whole text is the unit. Both panel hooks may be null, and the dialog then
// stays as it is.
void ZMultiParameter::CustomizeTextEditor(ZEditTextDialog& dialog) {
  const ZStringT<60> text = ValueParameter.GetParameterValueText();
  const int n = text.GetLength();
  int blank = n - 1;
  while (blank >= 0 && text[blank] != u' ') --blank;
  const ZStringT<60> unit = text.GetSubString(blank + 1, n - blank - 1);
  if (unit.CompareCS(ZStringT<60>("ms")) == 0) {
    // More than three characters means there is something in front of " ms".
    if (n > 3 && ZValueHooks::AddTempoSyncPanel) ZValueHooks::AddTempoSyncPanel(dialog);
    return;
  }
  const bool kilo = unit.CompareCS(ZStringT<60>("kHz")) == 0;
  // Plain Hz must exceed 19, so a slow rate such as "5 Hz" gets no piano, while kHz qualifies
  // whatever the number.
  if ((kilo || (unit.CompareCS(ZStringT<60>("Hz")) == 0 && text.GetDouble() > 19)) && ZValueHooks::AddPianoPanel)
    ZValueHooks::AddPianoPanel(dialog, 20, 20000);
}

// Tells a control in use from a blank one. A name, a dependent, the meter mode or the spacer
// editor is enough by itself; bindings count only when at least one is enabled.
bool ZMultiParameter::IsDefined() const {
  if (EditorMode == ZMultiParameterEditorMode::Spacer || Mode == ModeMeter || !Name.IsEmpty() ||
      !Dependents.IsEmpty())
    return true;
  for (const ZMultiParameterItem* binding : Bindings)
    if (binding->Enabled) return true;
  return false;
}
