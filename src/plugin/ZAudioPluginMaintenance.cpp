// Parameter-set maintenance of ZAudioPlugin: registering the built-in
// subsystems' parameters and those of hosted plug-ins, choosing what the
// host sees, rebuilding the registry, re-binding targets, the replacement
// log and the LFOs' phase synchronisation.
#include <algorithm>
#include <cmath>

#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/style/ZWindowsModule.h"
#include "editor/ZPluginWindow.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZController.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterInt.h"

namespace {
// The arpeggiator's numbering base in the plug-in of this identifier.
constexpr int ArpeggiatorBaseZXXX = 91100;
// Group rates closer than this count as equal.
constexpr double RateTolerance = 1e-10;

// Taking the floor keeps the result positive for negative x as well: -0.25 gives 0.75, where fmod
// would give -0.25.
double Fraction(double x) { return x - std::floor(x); }
}  // namespace

// --- Registering ----------------------------------------------------------------------

void ZAudioPlugin::AddParameters() {
  // The built-in parameters are in the plug-in's own list (it made them),
  // but belong to the subsystems' registration: a second record would
  // report every change twice, and a hosted plug-in must not get the
  // oversampling parameters at all.
  ZPointerList<ZParameterWithGUI, 0> own;
  for (ZParameterWithGUI* parameter : GetParameterList()) {
    const ZParameter* p = parameter;
    if (p == mBypass.get() || p == mOversampling.get() || p == mOversamplingOffline.get() ||
        p == mHQOversampling.get())
      continue;
    own.Add(parameter);
  }
  AddParameters(own, ZStringT<60>());
  AddParametersExt(GetAdditionalParameterSets(), ZStringT<60>());
  AddParametersExt(GetRegisteredParameterSets(), ZStringT<60>());
  AddParameters_SubSystems();
}

void ZAudioPlugin::AddParameters_SubSystems() {
  const ZStringT<60> none;
  // Records are appended, so the count taken here marks where this call's own begin. With 40
  // records before and 6 added by the next steps, the hiding loop touches 40 to 45 and leaves the
  // earlier ones alone.
  const int start = GetAutomatonCount();
  if (HasOption(OptionBypassParameter) && mBypass) AddParameter(*mBypass, none);
  if (HasOption(OptionOversamplingParameters) && !HasFlag(FlagSubPlugin)) {
    if (mOversampling) AddParameter(*mOversampling, none);
    if (mOversamplingOffline) AddParameter(*mOversamplingOffline, none);
    if (mHQOversampling) AddParameter(*mHQOversampling, none);
  }
  for (ZLFO* lfo : mLFOs) lfo->AddAutomation();
  // Addressable by identifier, never counted for the host.
  for (int i = start; i < GetAutomatonCount(); ++i) GetParameter(i)->SetSetting(ZParameter::HostVisible, false);
  // Macro controls, MIDI bindings and the arpeggiator register after the hiding loop, so it does
  // not change their visibility. Moved above it, they would all be hidden from the host.
  for (ZMultiParameter* multi : mMultiParameters) multi->AddAutomation();
  AddMIDIAutomation();
  if (mArp) mArp->AddAutomation(GetPluginID().CompareCS(ZStringT<60>("ZXXX")) == 0 ? ArpeggiatorBaseZXXX : 0);
}

void ZAudioPlugin::AddMIDIAutomation() {
  // Further bindings work but stay off the host's list.
  const ZStringT<60> controllers("MIDI controllers");
  // Six parameters are registered per controller, so the cap of 32 keeps this loop to 192 calls,
  // however many bindings exist. The note controllers below take four each, at most 128.
  for (int i = 0; i < std::min(mControllers.GetCount(), 32); ++i) {
    ZController& b = *mControllers[i];
    for (ZParameter* p : {static_cast<ZParameter*>(&b.Enabled), static_cast<ZParameter*>(&b.Value),
                          static_cast<ZParameter*>(&b.MaxValue), static_cast<ZParameter*>(&b.Range),
                          static_cast<ZParameter*>(&b.Invert)})
      AddParameter(*p, controllers, 73, -1, 1);
    AddParameter(b.Controller, controllers, 121100, -1, 1);
  }
  const ZStringT<60> notes("MIDI note controllers");
  for (int i = 0; i < std::min(mNoteControllers.GetCount(), 32); ++i) {
    ZNoteController& b = *mNoteControllers[i];
    for (ZParameter* p : {static_cast<ZParameter*>(&b.Enabled), static_cast<ZParameter*>(&b.Value),
                          static_cast<ZParameter*>(&b.MaxValue)})
      AddParameter(*p, notes, 73, -1, 1);
    AddParameter(b.Shift, notes, 110000, -1, 1);
  }
}

// Works on the records that exist when it is called, so it has to follow registration. Everything
// is hidden first and the macro controls shown again after; the other order would hide them too.
void ZAudioPlugin::PostProcessParameters() {
  if (!HasOption(OptionMacroControlsOnly)) return;
  for (int i = 0; i < GetAutomatonCount(); ++i) GetParameter(i)->SetSetting(ZParameter::HostVisible, false);
  for (ZMultiParameter* multi : mMultiParameters)
    if (multi->Parameter) multi->Parameter->SetSetting(ZParameter::HostVisible, true);
}

void ZAudioPlugin::AddSubPluginParameters(ZAudioPlugin& sub, ZStringT<60> section, char hideAll) {
  if (!HasOption(OptionImportSubPluginParameters)) return;
  sub.InitializeParameters(1);
  if (sub.HasOption(OptionImportMacroControlsAndBypassOnly)) {
    for (ZMultiParameter* multi : sub.mMultiParameters) {
      if (!multi->Parameter) continue;
      AddParameter(*multi->Parameter, section)->SubPlugin = true;
      // The setting lies on the parameter itself, which the hosted plug-in's own record refers to
      // as well, so hiding it here shows there too.
      if (hideAll) multi->Parameter->SetSetting(ZParameter::HostVisible, false);
    }
    if (sub.mBypass) AddParameter(*sub.mBypass, section)->SubPlugin = true;
    return;
  }
  for (int i = 0; i < sub.GetAutomatonCount(); ++i) {
    ZAutomaton& record = *sub.GetAutomaton(i);
    AddSubPluginParameter(record, section);
    if (hideAll) record.Parameter->SetSetting(ZParameter::HostVisible, false);
  }
}

// --- Rebuilding --------------------------------------------------------------------------

bool ZAudioPlugin::UpdateParameterSet() {
  ClearParameters();
  bool changed = false;
  // The call stands left of the || on purpose: with changed first, short-circuiting would skip the
  // update of every macro control after the first one that reported a change. The LFO loop below
  // does the same.
  for (ZMultiParameter* multi : mMultiParameters) changed = multi->UpdateParameterSet() || changed;
  for (ZLFO* lfo : mLFOs) changed = lfo->UpdateParameterSet() || changed;
  return changed;
}

void ZAudioPlugin::RequestUpdateParameterSet(char showLog) {
  // Suppression, locks and log are taken from the outermost plug-in, so requests from plug-ins
  // nested at any depth exclude each other. The events and the rebuild itself stay with this
  // plug-in.
  ZAudioPlugin* root = this;
  while (root->mParentPlugin) root = root->mParentPlugin;
  // Emptied before the rebuild, so that what is displayed at the end holds no entries left from
  // earlier ones.
  if (showLog) root->GetShared().ParameterReplacementLog = ZStringT<60>();
  root->RaiseSendSuppression();
  {
    // Lowered after the locks are released, also when a lock fails.
    struct Lower {
      ZAudioPlugin* Root;
      ~Lower() { Root->LowerSendSuppression(); }
    } lower{root};
    // The lockers release in reverse order, and lower, declared before them, runs last. Processing
    // before state is also the order SetHostMaxBlockSize and AllowPlainRoad use; taking them the
    // other way round here could deadlock against those.
    ZLockerT<1> main(root->GetMainLock(), true, 1);
    ZLockerT<1> parameters(root->GetParameterLock(), true, 1);
    ZLockerT<1> processing(root->GetProcessingLock(), true, 1);
    ZLockerT<1> state(root->GetStateLock(), true, 1);
    const ZOnNotifyParams params(reinterpret_cast<ZControl*>(static_cast<ZPlugin*>(this)));
    // Handlers run right here with all four locks held. These still meet the old records, while
    // those of OnParameterSetChangeAfter meet the rebuilt ones.
    OnParameterSetChange.ExecuteImmediately(params);
    UpdateParameterSet();
    OnParameterSetChangeAfter.ExecuteImmediately(params);
  }
  // Outside the scope above, so the dialog opens after this call's locks are released and sending
  // is allowed again.
  if (showLog) root->DisplayMappingChanges(1, nullptr);
}

void ZAudioPlugin::UpdateParameterSetRecursive() { RequestUpdateParameterSet(0); }

void ZAudioPlugin::UpdatePluginParameterAssociations() {
  for (ZMultiParameter* multi : mMultiParameters) multi->UpdateParameterAssociation();
  for (ZLFO* lfo : mLFOs) lfo->UpdateParameterAssociation();
  if (mParamLock) mParamLock->UpdateParameterAssociation();
  auto rebind = [](auto& controller) {
    // TargetIndex is only a cached position, TargetID the lasting reference. A rebuild may move a
    // target from 12 to 15, so the index is looked up again in the owner's registry; an empty
    // identifier gives -1, no target.
    controller.TargetIndex =
        controller.TargetID.IsEmpty() ? -1 : controller.Owner->GetParameterByID(controller.TargetID);
  };
  for (ZController* controller : mControllers) rebind(*controller);
  for (ZNoteController* controller : mNoteControllers) rebind(*controller);
}

bool ZAudioPlugin::IsParameterAttached(ZParameter& parameter) {
  for (ZMultiParameter* multi : mMultiParameters)
    if (multi->IsBound(parameter)) return true;
  for (ZLFO* lfo : mLFOs)
    if (lfo->IsBound(parameter)) return true;
  if (mParamLock && mParamLock->IsBound(parameter)) return true;
  // Controllers are compared through the cached index, so after a rebuild the answer holds only
  // once UpdatePluginParameterAssociations has run. A null from GetParameter matches nothing, as
  // the address of a reference is never null.
  for (ZController* controller : mControllers)
    if (controller->Owner->GetParameter(controller->TargetIndex) == &parameter) return true;
  for (ZNoteController* controller : mNoteControllers)
    if (controller->Owner->GetParameter(controller->TargetIndex) == &parameter) return true;
  return false;
}

// --- Replacement log ----------------------------------------------------------------------

void ZAudioPlugin::DisplayMappingChanges(char show, ZStringT<60>* prefix) {
  ZStringT<60>& log = GetShared().ParameterReplacementLog;
  // The prefix is joined before the test for an empty log, so a prefix alone is enough to have
  // something displayed.
  if (prefix) {
    ZStringT<60> text(*prefix);
    text << log;
    log = text;
  }
  if (log.IsEmpty()) return;
  // The log is emptied whether or not it can be shown.
  const ZStringT<60> text = log;
  // log is a reference into the shared data, so the text had to be copied before this line empties
  // it.
  log = ZStringT<60>();
  ZControl* control = mEditorWindow ? static_cast<ZControl*>(mEditorWindow.get()) : mSecondEditor;
  if ((show || ZWindows::EnableSecretFeatures) && control && GetShared().Editor && HasOption(OptionReplacementLog))
    ZShowEditTextMultiLineReadOnly(*control, ZStringT<60>("Parameter replacement log"), text);
}

// --- Phase synchronisation ----------------------------------------------------------------

bool ZAudioPlugin::SynchronizePhase(ZPluginShared& shared, int group, double& phase, double& rate, int samples) {
  // An invalid group leaves phase and rate as the caller passed them.
  if (group < 0 || group >= ZPluginShared::PhaseGroupCount) return false;
  ZPluginPhaseGroup& g = shared.PhaseGroups[group];
  shared.PhaseGroupsSynchronized = true;
  // n is the caller's place in the round, since AdvancePhaseGroups resets the counter. When the
  // place that set a new rate comes up again, every other member has had its turn and the group
  // accepts changes again. This relies on members calling in the same order each round.
  const int32 n = g.CallCounter;
  if (n == g.Marker) {
    g.Update = false;
    g.Marker = 0;
  }
  const bool changed = std::fabs(g.Rate - rate) >= RateTolerance;
  bool result;
  // Say three members run at 0.001 and the second passes 0.002: the group takes it with Marker 1.
  // The third gets 0.002 and returns true, as does the first in the next round; then the second
  // clears Update. Until then a differing rate is overwritten, not adopted, so the old rate cannot
  // win back.
  if (changed && !g.Update) {
    // This member sets the group and keeps its own phase and rate.
    g.Update = true;
    g.Marker = n;
    g.Rate = rate;
    g.StartPhase = phase;
    // Rate is in cycles per sample: phase 0.9 at 0.001 over 256 samples gives 1.156, kept as
    // 0.156. AdvancePhaseGroups makes this the next round's StartPhase.
    g.NextPhase = Fraction(samples * rate + phase);
    result = false;
  } else {
    rate = g.Rate;
    // Later callers take the group's start phase, which is the first caller's, or that of a member
    // that changed the rate earlier in this round. The first caller keeps its own phase and sets
    // the group's from it.
    if (n > 0) {
      phase = g.StartPhase;
    } else {
      g.StartPhase = phase;
      g.NextPhase = Fraction(samples * g.Rate + phase);
    }
    result = changed;
  }
  ++g.CallCounter;
  return result;
}
