// ZAudioPlugin: construction, feature set-up, initialisation, hosting of
// sub-plug-ins, the editor window and destruction. Set-up, latency and
// oversampling are in ZAudioPluginSetup.cpp.
#include "plugin/ZAudioPlugin.h"

#include <cmath>

#include "core/ZModule.h"
#include "editor/ZPluginWindow.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZController.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterInt.h"

namespace {
// The plug-in flag that marks a hosted plug-in together with its option.
// The parameter version tag of LFOs at or above the LFO limit.
constexpr int32 LateLFOVersion = 90000;
}  // namespace

ZAudioPlugin::ZInstrumentSettings::ZInstrumentSettings() {
  // The exponent is worked out in double, so notes below 69 get negative powers: n = 57 gives
  // 2^-1, which is 220 Hz, and n = 81 gives 2^1, which is 880 Hz.
  for (int n = 0; n < NoteCount; ++n) NoteFrequencies[n] = 440.0 * std::exp2(double(n - 69) / 12.0);
}

// Its address also serves as a mark: PrepareSubPlugin takes a hosted plug-in that still points
// here as one without settings of its own.
ZAudioPlugin::ZInstrumentSettings ZAudioPlugin::DefaultInstrumentSettings;

// Leaves mBypass and the oversampling parameters null, which is why SetBypass and
// InitializePluginFeatures test mBypass before using it.
ZAudioPlugin::ZAudioPlugin() { SetMIDITransport(&mMIDIState, &mMIDIState.SampleRate); }

ZAudioPlugin::ZAudioPlugin(const ZPluginCreateParams& params) : ZAudioPluginBase(params) {
  // The decoder reads the plug-in's own transport record.
  SetMIDITransport(&mMIDIState, &mMIDIState.SampleRate);
  // The built-in parameters are named but never stored by the generic
  // store ("~"); the global store keeps them under keys of its own.
  auto makeFactor = [this](const char* name) {
    auto parameter = std::make_unique<ZParameterEnumT<ZOversamplingFactor>>();
    parameter->SetNames(ZOversamplingFactor::Names, ZOversamplingFactor::Count);
    parameter->SetE(this, name, "~", "", ZOversamplingFactor::X1);
    parameter->SetSetting(ZParameter::HostVisible, false);
    return parameter;
  };
  mOversampling = makeFactor("Oversampling (normal)");
  mOversamplingOffline = makeFactor("Oversampling (offline)");
  mHQOversampling = std::make_unique<ZParameterBool>();
  mHQOversampling->SetB(this, "HQ oversampling", "~", "", true);
  mHQOversampling->SetSetting(ZParameter::HostVisible, false);
  mBypass = std::make_unique<ZParameterBool>();
  mBypass->SetB(this, "Bypass", "~", "", false);

  SetOption(OptionToolbarCollapsed, ZWindows::DefaultCollapsePluginToolbar);
  // mMainControllers has 16 entries, so MainControllerCount must not grow beyond 16 without
  // enlarging that array.
  for (int i = 0; i < ZMIDIControllerID::MainControllerCount; ++i)
    mMainControllers[i] = ZMIDIControllerID::MainControllerDefaults[i];
  mSleeping = true;

  // The handlers are bound after SetE and SetB have given the defaults, so setting those defaults
  // cannot start a set-up on a half-built object.
  mOversampling->OnChangeGUI.Add(this, &ZAudioPlugin::OnChangeOversamplingFactor);
  mHQOversampling->OnChangeGUI.Add(this, &ZAudioPlugin::OnChangeOversamplingFactor);
  mOversamplingOffline->OnChangeGUI.Add(this, &ZAudioPlugin::OnChangeOversamplingFactorOffline);
  mOversampling->OnChangeEdited.Add(this, &ZAudioPlugin::OnEditOversamplingFactor);
  mHQOversampling->OnChangeEdited.Add(this, &ZAudioPlugin::OnEditOversamplingFactor);
  mOversamplingOffline->OnChangeEdited.Add(this, &ZAudioPlugin::OnEditOversamplingFactor);
  OnLatencyChange.Add(this, &ZAudioPlugin::OnLatencyChangeHandler);
  OnMaxBlockSizeChange.Add(this, &ZAudioPlugin::OnMaxBlockSizeChangeHandler);

  // The process-wide settings are read by the first plug-in only.
  if (AutomationCompatibilityMode == -1) LoadGlobalConfigurationForAll();
  mInstrumentSettings = &DefaultInstrumentSettings;
}

// Defaulted here rather than in the header because the owned ZArp, ZParamLock and window types are
// only forward-declared there, and deleting them needs the complete types. It does not call
// DestroyPlugin; that has to happen before deletion.
ZAudioPlugin::~ZAudioPlugin() = default;

// --- Features and initialisation -----------------------------------------------------

void ZAudioPlugin::InitializePluginFeatures() {
  // FlagSubPlugin must already be set when this runs; PrepareSubPlugin sets it before
  // InitializePlugin. Only a plug-in that is not hosted names the module, so its modules cannot
  // overwrite that name.
  if (HasFlag(FlagSubPlugin)) {
    SetOption(OptionSubPluginMark, true);
    SetFlag(FlagSubPluginMark, true);
  } else if (ZModule* module = GetCreateParams().Module) {
    module->SetName(GetPluginID());
  }
  if (mBypass) mBypass->SetSetting(ZParameter::HostVisible, false);
  // The option is switched on here but never off. A module with OptionBasic therefore keeps the
  // value PrepareSubPlugin copied from its host, and inside a full plug-in it has both options.
  if (!HasOption(OptionBasic)) SetOption(OptionNotBasic, true);
  // Two channels or fewer give up surround. With more, activated ambisonics raises the maximum to
  // 64; otherwise a default of 8 stays 8.
  if (mMaximumChannels <= 2)
    SetOption(OptionSurroundOffered, false);
  else if (AmbisonicsActivated)
    mMaximumChannels = 64;
  if (!HasOption(OptionAudioOptionsKept)) {
    SetOption(OptionAGCAvailable, false);
    SetOption(OptionOversamplingParameters, false);
  }
  if (!HasOption(OptionNoBuiltInSubsystems)) {
    SetOption(OptionBuiltInSubsystemsMark, true);
    // An override of 0 means none and keeps the ordinary count. This has to precede
    // FinalizePluginFeatures, which creates that many macro controls.
    if (mMultiParameterCountOverride > 0) mMultiParameterCount = mMultiParameterCountOverride;
  }
}

void ZAudioPlugin::FinalizePluginFeatures() {
  // A negative maximum counts as no channels, so the lists below are never asked for a negative
  // number of entries.
  const int channels = mMaximumChannels > 0 ? mMaximumChannels : 0;
  mSurroundSettings.Channels.Clear(0, 0);
  mSurroundSettings.Channels.AddMultiple(channels, uint8(1));
  // The processing side gets its own copy of the flags, taken while every channel is still
  // switched on.
  mSurroundChannels = mSurroundSettings.Channels;
  mSurroundSettings.Volumes.Clear(0, 0);
  mSurroundSettings.Volumes.AddMultiple(channels, 1.0);

  if (HasOption(OptionNoBuiltInSubsystems)) {
    if (HasFlag(FlagSubPlugin) && mParentPlugin && !mParentPlugin->HasOption(OptionImportSubPluginParameters))
      SetStatus(StatusParameterListEnabled, false);
    // From here on such a plug-in has empty subsystem lists and a null arpeggiator and parameter
    // lock, so code using them must cope with that.
    return;
  }
  CreateMultiParameters(mMultiParameterCount);
  CreateLFOs(mLFOCount);
  // An LFO of a hosted module may follow a signal of its own.
  if (mInputBusCount == 1 && !mLFOs.IsEmpty() && HasOption(OptionLFOSideInputInModules) && mParentPlugin) {
    // This comes after PrepareSubPlugin may have cut the module to one input bus, so a module with
    // LFOs can end up with two buses again. The LFOs must exist first, as the condition looks at
    // their list.
    mInputBusCount = 2;
    mSideInput = true;
  }
  // Hosted plug-ins get no controllers of either kind, but the two calls below still run with 0
  // and switch OptionMIDIInput on.
  if (HasFlag(FlagSubPlugin)) mControllerCount = 0;
  CreateControllers(mControllerCount);
  CreateNoteControllers(mControllerCount);
  if (HasOption(OptionArpeggiator)) {
    mArp = std::make_unique<ZArp>(*this);
    SetOption(OptionMIDIOutput, true);
  }
  if (HasOption(OptionParamLockFeature) && HasOption(OptionParamLockFeatureAllowed))
    mParamLock = std::make_unique<ZParamLock>(*this);
}

// The features come first because everything after them depends on the options and counts they
// settle. A simple plug-in skips the base initialisation but still gets its block size and the
// initialised mark.
void ZAudioPlugin::InitializePlugin() {
  InitializePluginFeatures();
  FinalizePluginFeatures();
  if (!HasOption(OptionNoBuiltInSubsystems)) {
    // The guard rebuilds the registry once at its end unless an outer one
    // is active.
    ZAudioPluginAvoidInitializeParameters avoid(this);
    ZAudioPluginBase::InitializePlugin();
    AfterInitializePlugin();
  }
  UpdateMaxBlockSize();
  // Relies on mParentPlugin being set before this call; a hosted plug-in keeps the false that
  // PrepareSubPlugin gave it.
  if (!mParentPlugin) mUndoEnabled = true;
  SetOption(OptionInitialized, true);
}

void ZAudioPlugin::CreateMultiParameters(int count) {
  for (int i = 0; i < count; ++i) {
    auto multi = std::make_unique<ZMultiParameter>(*this);
    multi->Owner = this;
    multi->Index = i;
    // The list takes ownership, and release follows only once Add has succeeded, so a throwing Add
    // does not leak the object.
    mMultiParameters.Add(multi.get());
    multi.release();
  }
  SetOption(OptionMultiParametersCreated, true);
  // The marks add up: 20 macro controls set only the first of these two, 32 set both.
  if (count >= 16) SetOption(OptionMultiParameters16, true);
  if (count >= 32) SetOption(OptionMultiParameters32, true);
}

void ZAudioPlugin::CreateLFOs(int count) {
  for (int i = 0; i < count; ++i) {
    auto lfo = std::make_unique<ZLFO>(*this);
    lfo->Index = i;
    // With a limit of 4, LFOs 0 to 3 get version 0 and those from index 4 on get the late tag. The
    // default limit is the largest int32, so no LFO reaches it.
    lfo->Version = i >= mLFOLimit ? LateLFOVersion : 0;
    mLFOs.Add(lfo.get());
    ZLFO& added = *lfo.release();
    // The LFO already belongs to the list here, so a failure in either of these calls leaves it
    // owned.
    AddChildProcessor(added.GetMIDIProcessor());
    added.InitializeSubSystem();
  }
  SetOption(OptionMIDIInput, true);
  mLFOListReady = true;
}

void ZAudioPlugin::CreateControllers(int count) {
  for (int i = 0; i < count; ++i) mControllers.Add(new ZController(*this, i));
  SetOption(OptionMIDIInput, true);
}

void ZAudioPlugin::CreateNoteControllers(int count) {
  for (int i = 0; i < count; ++i) mNoteControllers.Add(new ZNoteController(*this, i));
  SetOption(OptionMIDIInput, true);
}

// --- Hosting ---------------------------------------------------------------------------

void ZAudioPlugin::PrepareSubPlugin(ZAudioPlugin& sub, bool forwardLatency) {
  if (HasFlag(FlagReaderWriterLocks)) {
    sub.SetFlag(FlagReaderWriterLocks, true);
    sub.UseReaderWriterLocks();
  }
  // Parent, flags and options are all set before sub.InitializePlugin, because its feature set-up
  // reads them, for example to decide on undo, controllers and the side input.
  sub.mParentPlugin = this;
  // Instrument settings of its own keep a hosted plug-in apart.
  if (sub.HasFlag(FlagShareWithParent) && sub.mInstrumentSettings == &DefaultInstrumentSettings)
    sub.mInstrumentSettings = mInstrumentSettings;
  sub.SetShared(GetShared());
  sub.SetFlag(FlagSubPlugin, true);
  sub.mUndoEnabled = false;

  sub.SetOption(OptionSynchronizePhaseWithheld, HasOption(OptionSynchronizePhaseWithheld));
  sub.SetOption(OptionBuiltInSubsystemsMark, HasOption(OptionBuiltInSubsystemsMark));
  // This option and the next are only passed on when on, so a module that set one itself keeps it.
  // The plain copies around them overwrite the module's own value in both directions.
  if (HasOption(OptionVoiceMode)) sub.SetOption(OptionVoiceMode, true);
  if (HasOption(OptionAutomationCompatibilityExempt)) sub.SetOption(OptionAutomationCompatibilityExempt, true);
  sub.SetOption(OptionNotBasic, HasOption(OptionNotBasic));
  if (!HasOption(OptionSubPluginsKeepInputBuses) && sub.mInputBusCount >= 2) sub.mInputBusCount = 1;
  sub.Settings.ChannelMode = ZChannelMode::Surround;

  sub.InitializePlugin();
  // A plug-in with OptionNoBuiltInSubsystems gets its AfterInitializePlugin call here, since
  // InitializePlugin leaves it out.
  sub.AfterInitializePlugin();
  sub.SetFlag(FlagModularGrid, HasFlag(FlagModularGrid));

  // The events are chained after initialisation, so what the hosted plug-in announces while being
  // built does not reach this one's listeners.
  sub.OnParameterSetChange.Add(&OnParameterSetChange, &ZEvent<ZOnNotifyParams>::OnEvent);
  sub.OnParameterSetChangeAfter.Add(this, &ZAudioPluginBase::OnParameterSetChangeAfterSubPluginHandler);
  if (forwardLatency) sub.OnLatencyChange.Add(&OnLatencyChange, &ZEvent<ZOnNotifyParams>::OnEvent);
  sub.OnMaxBlockSizeChange.Add(&OnMaxBlockSizeChange, &ZEvent<ZOnNotifyParams>::OnEvent);

  if (HasOption(OptionMIDIToSubPlugins)) AddChildProcessor(sub);
}

// --- Operations --------------------------------------------------------------------------

namespace {
ZLock SideLocks[2][64];
}  // namespace

ZLock& ZAudioPlugin::GetSideLock(const void* owner, int kind) {
  // The low six address bits are dropped before choosing one of 64 slots: 0x1000 gives 64 % 64 = 0
  // and 0x1040 gives 65 % 64 = 1. Addresses 4096 bytes apart share a slot, so 0x2000 meets 0x1000.
  // Only the lowest bit of kind counts.
  return SideLocks[kind & 1][(reinterpret_cast<uintptr_t>(owner) >> 6) % 64];
}

void ZAudioPlugin::Panic() {
  ZLockerT<1> main(GetMainLock(), true, 1);
  ZLockerT<1> processing(GetProcessingLock(), true, 1);
  ZLockerT<1> state(GetStateLock(), true, 1);
  // Setup takes the processing and state locks again on this thread, so they must allow nested
  // locking. The latency is reported after it, because set-up may change it, and the countdown is
  // disarmed last so that one armed meanwhile does not report again.
  Setup();
  ReportFullLatency();
  DisableNeedReportLatency();
  ZAudioPluginBase::Panic();
}

void ZAudioPlugin::SetBypass(bool bypass) {
  if (!mBypass) return;
  ZLockerT<1> state(GetStateLock(), true, 1);
  mBypass->SetParameterEdited(bypass ? 1.0 : 0.0);
}

void ZAudioPlugin::ProcessVoicesBefore(int samples) {
  (void)samples;
  if (!IsChangePending()) return;
  // The mark is cleared before the notification, so a change marked while AnyChangeNotify runs
  // stays pending for the next call instead of being lost.
  ClearChangePending();
  AnyChangeNotify();
}

void ZAudioPlugin::UpdateModularStructures() {
  if (mParentPlugin) mParentPlugin->UpdateModularStructures();
}

double ZAudioPlugin::GetCeiling() { return HasOption(OptionCeilingDeclared) ? mCeiling : -1.0; }

void ZAudioPlugin::SetCustomPluginData(std::unique_ptr<ZCustomPluginData> data) { mCustomData = std::move(data); }

ZStringT<60> ZAudioPlugin::GetIDUpToRootPlugin() const {
  if (!mParentPlugin) return GetPluginID();
  // Recurses up to the root and appends on the way back: a root A hosting B, which hosts C, gives
  // "A - B - C" for C.
  ZStringT<60> result = mParentPlugin->GetIDUpToRootPlugin();
  result << ZStringT<60>(" - ") << GetPluginID();
  return result;
}

// --- Editor -------------------------------------------------------------------------------

ZControl* ZAudioPlugin::GetOpenEditorControl() const {
  if (!GetShared().Editor) return nullptr;
  if (mEditorWindow) return mEditorWindow.get();
  return mSecondEditor;
}

void ZAudioPlugin::InvalidateEditor() {
  if (ZControl* control = GetOpenEditorControl()) control->Invalidate();
}

void ZAudioPlugin::InitializeEditor() {
  if (ZControl* control = GetOpenEditorControl()) control->Initialize();
}

void ZAudioPlugin::InitializeEditorAndDetectMinimalSize() {
  if (ZControl* control = GetOpenEditorControl()) {
    control->DetectMinimalSize();
    control->Initialize();
  }
}

ZAudioPlugin::ZPluginWindow* ZAudioPlugin::CreatePluginWindowObject(ZControl& parent, const ZStringT<60>& name) {
  return new ZPluginWindow(parent, name, *this);
}

// A window already held is deleted by the assignment, without the detaching steps of
// DestroyPluginWindow.
void ZAudioPlugin::SetEditorWindow(std::unique_ptr<ZPluginWindow> window) { mEditorWindow = std::move(window); }

void ZAudioPlugin::DestroyPluginWindow() {
  ZGuard("ZAudioPlugin::DestroyPluginWindow", [this] {
    ZLockerT<1> lock(GetWindowLock(), true, 1);
    // Moving the window out first makes mEditorWindow null while the contents are torn down, so
    // GetOpenEditorControl no longer hands out the dying window. The local still deletes it if a
    // later step throws.
    std::unique_ptr<ZPluginWindow> window = std::move(mEditorWindow);
    mSecondEditor = nullptr;
    DestroyEditorContents();
    // A view a host still holds must not keep pointing at the window.
    if (ZWindowSystem* system = ZControl::GetWindowSystem(); system && window && window->HasSystemWindow)
      system->DestroyWindowControl(*window);
    window.reset();
  });
}

void ZAudioPlugin::DestroyPlugin() {
  DestroyVoices();
  ZAudioPluginBase::DestroyPlugin();
  DestroyPluginWindow();
  // This runs for every hosted plug-in, also one that was never added as a child because its host
  // lacks OptionMIDIToSubPlugins. The parent must therefore still be alive at this point.
  if (mParentPlugin) mParentPlugin->RemoveChildProcessor(*this);
}
