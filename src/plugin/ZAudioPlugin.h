#pragma once
// ZAudioPlugin: the plug-in object that every processing unit of the
// product is; the product class, each module of its grid and each band of a
// multiband plug-in derive from it. It owns the built-in parameters
// (oversampling and bypass), the product options, the built-in subsystems
// (macro controls, LFOs, MIDI controllers, arpeggiator, parameter lock),
// the oversampler, the latency delays and the output stages, and sets
// itself up for a sample rate, a channel count and a channel mode.
//
// Life cycle, all on the host's main thread: construction; InitializePlugin
// (from the facade's SetPlugin, or from PrepareSubPlugin for a plug-in
// hosted by another); Setup whenever rate, channels, offline mode or
// oversampling change; DestroyPlugin right before deletion.
//
// Locks, always in this order: the main lock (GetMainLock), the parameter
// lock (when taken), the processing lock, the state lock. Setup and Panic take the processing and
// state locks, waiting. The audio thread only tries locks; what it reads
// without one (the options, the latency re-report countdown) is atomic.
// Exceptions never leave Setup and Setup_Locked.
#include <atomic>
#include <memory>

#include "core/ZList.h"
#include "core/ZRelaxed.h"
#include "core/ZStringList.h"
#include "dsp/ZAudioOversampling.h"
#include "plugin/ZDryShare.h"
#include "dsp/ZAutoGainControl.h"
#include "dsp/ZDelay.h"
#include "plugin/ZAudioPluginBase.h"
#include "graphics/ZVector2D.h"
#include "gui/ZStdIcon.h"
#include "plugin/ZChannelMode.h"

class ZControl;
class ZException;
class ZHashMapStringToString;
class ZMenu;
class ZModulationManager;
class ZParameterBool;
class ZProgressWindowOrBar;
class ZValuePercents;
struct ZVoiceData;
struct ZVoiceInfo;
template <class E>
class ZParameterEnumT;

class ZAudioPlugin : public ZAudioPluginBase {
public:
  // Nested objects, each defined in a header of its own.
  // A macro control (multiparameter) driving other parameters.
  class ZMultiParameter;
  class ZLFO;
  // A modulator's random and envelope settings (lfo/ZLFOSettings.h).
  class ZLFORandomSettings;
  class ZLFOEnvelopeSettings;
  class ZLFOPitchSettings;
  class ZLFOFollowerSettings;
  class ZController;
  class ZNoteController;
  class ZArp;
  class ZParamLock;
  class ZCustomPluginData;
  struct ZModuleToStore;
  class ZPluginWindow;
  class ZCustomEditor;
  // The skinned preset name display (editor/ZCustomPresetName.h) and the
  // product preset window (plugin/ZCustomPresetEditor.h).
  class ZCustomPresetName;
  class ZCustomPresetEditor;
  // Bindings of macro controls, LFOs and the parameter lock to their
  // targets, and their sets (ZParameterAccess.h).
  class ZParameterAccess;
  class ZMultiParameterItem;
  class ZLFOParameter;
  class ZParamLockParameter;
  template <class T>
  class ZParameterAccessSetT;

  // The oversampling factors both oversampling parameters offer.
  struct ZOversamplingFactor {
    enum Enum : int32 { X1, X2, X3, X4, X5, X6, X7, X8, X16, X32, X64, X128, X256, X512, X1024 };
    static constexpr int Count = 15;
    static constexpr int32 Values[Count] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 32, 64, 128, 256, 512, 1024};
    static constexpr const char* Names[Count] = {"1x",  "2x",   "3x",   "4x",   "5x",  "6x",   "7x",  "8x",
                                                 "16x", "32x", "64x", "128x", "256x", "512x", "1024x"};
    // The index of the smallest factor not below factor; 0 ("1x") for
    // factors below 2 and above 1024.
    static constexpr int IndexOf(int factor) {
      if (factor < 2 || factor > Values[Count - 1]) return 0;
      int i = 0;
      while (Values[i] < factor) ++i;
      return i;
    }
  };

  // Plug-in options: single bits, set by the constructors and by the
  // feature hooks of each product or module class.
  enum Option : uint64 {
    // Simple module plug-ins: no macro controls, LFOs, controllers,
    // arpeggiator or parameter lock, no base initialisation.
    OptionNoBuiltInSubsystems = 1ull << 0,
    // "Bypass" is registered; "Bypass" and "SmartBypass" are stored.
    OptionBypassParameter = 1ull << 1,
    OptionOversamplingParameters = 1ull << 2,
    // "SynchronizePhase" is not stored even where it is available.
    OptionSynchronizePhaseWithheld = 1ull << 3,
    // Set by InitializePluginFeatures unless OptionNoBuiltInSubsystems.
    OptionBuiltInSubsystemsMark = 1ull << 4,
    // When off, InitializePluginFeatures drops AGC and the oversampling
    // parameters.
    OptionAudioOptionsKept = 1ull << 5,
    OptionAGCAvailable = 1ull << 6,
    OptionLimiterAvailable = 1ull << 7,
    OptionAuditionDifferenceAvailable = 1ull << 8,
    OptionSincAvailable = 1ull << 9,
    OptionSynchronizePhaseAvailable = 1ull << 10,
    OptionParallelizationOffered = 1ull << 11,
    OptionArpeggiator = 1ull << 12,
    OptionParamLockFeature = 1ull << 13,
    OptionParamLockFeatureAllowed = 1ull << 14,
    OptionSurroundOffered = 1ull << 15,
    // When off, PrepareSubPlugin leaves a hosted plug-in one input bus.
    OptionSubPluginsKeepInputBuses = 1ull << 16,
    // Hosted plug-ins' MIDI processors become children of this one's.
    OptionMIDIToSubPlugins = 1ull << 17,
    OptionImportSubPluginParameters = 1ull << 18,
    OptionImportMacroControlsAndBypassOnly = 1ull << 19,
    OptionMacroControlsOnly = 1ull << 20,
    OptionReplacementLog = 1ull << 21,
    // A hosted plug-in with LFOs gets a side input for them.
    OptionLFOSideInputInModules = 1ull << 22,
    OptionMultiParametersInPluginSettings = 1ull << 23,
    OptionSleepOnSilenceSupported = 1ull << 24,
    OptionSleepOnSilenceAvailable = 1ull << 25,
    OptionSleepOnSilenceInsidePlugin = 1ull << 26,
    // GetCeiling returns the ceiling value.
    OptionCeilingDeclared = 1ull << 27,
    OptionToolbarCollapsed = 1ull << 28,
    // Set by InitializePluginFeatures for a plug-in hosted by another.
    OptionSubPluginMark = 1ull << 29,
    // The host adapters give the plug-in a MIDI input, a MIDI output.
    OptionMIDIInput = 1ull << 30,
    OptionMIDIOutput = 1ull << 31,
    // Set by CreateMultiParameters: always, at 16 or more, at 32 or more.
    OptionMultiParametersCreated = 1ull << 32,
    OptionMultiParameters16 = 1ull << 33,
    OptionMultiParameters32 = 1ull << 34,
    // Set at the end of InitializePlugin.
    OptionInitialized = 1ull << 35,
    // A module used as a building block of another plug-in: its settings
    // are its parameters and the global and advanced settings alone.
    OptionBasic = 1ull << 36,
    // Macro controls that allow it show the host a continuous parameter
    // whatever their step count.
    OptionSteppedContinuousAllowed = 1ull << 37,
    // The phase groups advance a second time after each sub-block.
    OptionSecondPhaseAdvance = 1ull << 38,
    // Processes voice by voice; a hosted plug-in inherits it from its host
    // and then works under the outermost plug-in's locks.
    OptionVoiceMode = 1ull << 39,
    // Reports its gain reduction (ProcessGainReport on its parent).
    OptionGainReductionReport = 1ull << 40,
    // Has a level detector that reports (ProcessLevelDetectorReport).
    OptionLevelDetector = 1ull << 41,
    // Keeps its host list as it is whatever AutomationCompatibilityMode
    // says (a multiband plug-in lists its band panoramas in place); passed
    // on to the plug-ins it hosts.
    OptionAutomationCompatibilityExempt = 1ull << 42,
    // Feature bit 11 of the plug-in core: set by the multiband base, which
    // also takes it over from its first band; nothing here reads it.
    OptionFeature11 = 1ull << 43,
    // Its modulators may analyse a slot of the shared feedback state
    // ("FeedbackChannel").
    OptionFeedbackBus = 1ull << 48,
    // Set by InitializePluginFeatures for a plug-in without OptionBasic and
    // copied to the plug-ins it hosts: modules inside a full plug-in offer
    // wider ranges.
    OptionNotBasic = 1ull << 44,
  };
  // The version number saved as "Version".
  static constexpr int32 ZVersionInt = 65536;
  static constexpr uint64 DefaultOptions =
      OptionBypassParameter | OptionOversamplingParameters | OptionAudioOptionsKept | OptionAGCAvailable |
      OptionLimiterAvailable | OptionParamLockFeature | OptionParamLockFeatureAllowed | OptionSurroundOffered |
      OptionSubPluginsKeepInputBuses | OptionMIDIToSubPlugins | OptionImportSubPluginParameters |
      OptionReplacementLog | OptionLFOSideInputInModules | OptionSleepOnSilenceSupported |
      OptionSleepOnSilenceAvailable;

  // Global settings, one byte each (ChannelMode: a ZChannelMode), stored
  // by the global store under their names.
  struct ZGlobalSettings {
    uint8 AGC = 0;
    uint8 Limiter = 0;
    uint8 AuditionDifference = 0;
    uint8 SmartBypass = 1;
    uint8 RandomizerCompensation = 1;
    uint8 EnableLatencyReporting = 1;
    uint8 SleepOnSilence = 1;
    uint8 HighResolutionAutomation = 0;
    int32 ChannelMode = ZChannelMode::LeftRight;
  };
  // Advanced settings ("Sinc" and the LFO block sizes are in the shared
  // record).
  struct ZAdvancedSettings {
    uint8 SampleAccurateEvents = 1;
    uint8 MIDIThru = 0;
    // Stored only with OptionParallelizationOffered.
    uint8 Parallelization = 1;
  };
  // Switches of the MIDI controller and note bindings.
  struct ZControllerSettings {
    bool ControllersEnabled = false;
    bool NoteControllersEnabled = false;
    // Loading a preset leaves the controller bindings alone.
    bool DoNotLoadFromPresets = false;
    bool SingleChannel = true;
  };

  // The plug-in's own copy of the host transport, at its processing rate.
  struct ZPluginMIDIState : ZMIDIState {
    double SampleRate = 0.0;
    // The plug-in's state lock (borrowed).
    ZSynchronizer* Lock = nullptr;
  };

  // Per-voice settings of instrument plug-ins; every plug-in refers to the
  // shared default until it has settings of its own. The default is built
  // once when the module loads and never changed afterwards.
  struct ZInstrumentSettings {
    static constexpr int NoteCount = 128;
    int32 Integer1 = 0;
    int32 Integer2 = 1;
    int32 Integer3 = 0;
    int64 Word = 0;
    // Read by the modulation processors (borrowed; none by default).
    ZModulationManager* ModulationManager = nullptr;
    bool AnalogDrift = false;
    // Global analog drift: the amount each processor's own one is scaled by, and
    // the speed (2^(4 speed) new drift points per second).
    double AnalogDriftAmount = 0.5;
    double AnalogDriftSpeed = 0.0;
    int32 Integer4 = 2;
    bool Switch1 = true;
    bool Switch2 = false;
    int64 Integer5 = 1;
    double Real3 = 1.0;
    int64 Integer6 = 0;
    // Samples per step of per-sample modulation that a voice operation
    // applies as one value (the widening's chunk length).
    int32 StepCount = 16;
    // Equal temperament at A4 = 440 Hz: entry n is 440 * 2^((n - 69) / 12).
    double NoteFrequencies[NoteCount] = {};
    bool ClosingSwitch = false;

    ZInstrumentSettings();
  };
  static ZInstrumentSettings DefaultInstrumentSettings;

  // Which surround channels are processed, their volumes and the
  // ambisonics order.
  struct ZSurroundSettings {
    ZStaticList<uint8, 0> Channels;
    ZStaticList<double, 8> Volumes;
    int32 AmbisonicsOrder = 0;

    // "SurroundChannelsEnable" (one "0" or "1" per channel, written when a
    // channel is off; a shorter text leaves the channels beyond it alone),
    // "AmbisonicsOrder" (when not 0) and the child "SurroundVolume" (an
    // attribute "Channel<i>" per volume that is not 1.0; removed when
    // empty). Throws what the store throws for a damaged document.
    void Store(ZXmlStore& store);
  };

  // The "Limiter" output stage: per channel a power P (A) and a level E
  // (B); power weight, previous-power weight, hold factor and attack and
  // release coefficients are set at set-up.
  struct ZLimiterState {
    struct Channel {
      double A = 0.0;
      double B = 0.0;
    };
    // The single-precision value of -0.05 dB.
    static constexpr double Threshold = 0.9942600727081299;
    double PowerWeight = 1.0;
    double PreviousWeight = 0.0;
    double Hold = 0.0;
    double Attack = 0.0;
    bool Active = false;
    double Gain = 1.0;
    double State1 = 0.0;
    double State2 = 0.0;
    double Release = 0.0;
    ZStaticList<Channel, 0> Channels;
  };

  // Marks an OnLatencyChange notification as one of a continuous change
  // (the report waits a quarter second), in the notification's Data.
  static constexpr intptr_t LatencyChangeContinuous = 1;

  // A bare plug-in object: no built-in parameters, no configuration read.
  // Parameters and registry code use it as a plain owner.
  ZAudioPlugin();
  // The plug-in with its built-in parameters, options and event bindings;
  // reads the global configuration once per process. Main thread; may
  // allocate; throws what parameter set-up throws.
  explicit ZAudioPlugin(const ZPluginCreateParams& params);
  ~ZAudioPlugin() override;

  // --- Overrides of the base operations ----------------------------------------

  // Feature set-up (InitializePluginFeatures, FinalizePluginFeatures),
  // registry, block size, undo. Main thread; may allocate.
  void InitializePlugin() override;
  // Destroys the voices, empties the parameter list and the registry,
  // destroys the editor window and leaves the parent's MIDI processor.
  void DestroyPlugin() override;
  // After a state was loaded: Setup, the pending OnSetupGUI run at once,
  // the facade asked to report the latency on its next tick, and the
  // changed values reported to the host. Main thread.
  void LoadUpdate() override;
  void LoadUpdateGUI() override {}
  // The plug-in's whole state in the store's direction: "#", the
  // parameters, "Version", the global settings (not in a preset), the
  // macro controls, LFOs, controllers, arpeggiator and parameter lock (not
  // for a basic plug-in) and the advanced settings; a load ends with Setup.
  // Each subsystem section swallows what it throws (others are reported);
  // the rest throws what the document throws. Main thread, under the locks
  // PerformStoreAndUpdate takes; a load holds the top plug-in's parameter-set
  // lock (and its own) exclusively from clearing the bindings to the
  // controllers' load, so host reads of names and texts meet either state.
  void Store(ZXmlStore& store) override;
  // When an editor (window or second control) exists and the shared editor
  // flag is set: invalidates, initialises it. User-interface thread.
  void InvalidateEditor() override;
  void InitializeEditor() override;
  // The set-up proper; the caller holds the processing and state locks.
  void Setup_Locked() override;
  // Under the processing and state locks: Setup, the full latency
  // reported, the re-report disarmed, the final-values request set.
  void Panic() override;

  // --- Automation reports (ZAudioPluginBaseAutomation.cpp) and the sub-block
  // road (ZAudioPluginProcess.cpp)

  // The base report, then ProcessParameterTouch (index, value) in any case.
  void SendAutomation(int index, double value) override;
  // Runs OnParameterTouch at once (item index, value value).
  void ProcessParameterTouch(int index, double value) override;
  // A parameter's value was reported or its control pressed: Item is the
  // value, Data the host index. Runs on the caller's thread.
  ZEvent<ZOnItemParams<double>, ZHandlerNoAdditionals> OnParameterTouch;
  // The event-split part of the locked road, at the processing rate: the
  // channel mode applied around the sub-blocks, the block cut at the queued
  // MIDI events (sorted first; each is handed to ProcessMIDIEvent when its
  // position is reached) and at the automation ramps' points within the
  // limits PreProcessAudioInitial set; per sub-block the events due, the
  // ramps moved to the sub-block's end, then ProcessAudio. Transport
  // positions advance per sub-block and hold the block's start again
  // afterwards. With "AuditionDifference" the dry input is subtracted.
  // Stores the time of the block (the first after a set-up, then once per
  // hundredth of a second of audio) and ends the first block after a set-up.
  // The caller holds the processing and state locks. Audio thread: no
  // allocation (unless the block is longer than any before), no waiting.
  void Full_Process_Blocks(float** inputs, float** outputs, int samples) { Full_Process_BlocksT<false>(inputs, outputs, samples); }

  // --- Operations appended by the audio plug-in (overridable) ----------------

  // Base feature set-up; products set their options, then call it.
  virtual void InitializePluginFeatures();
  // Creates the built-in subsystems from the options and counts.
  virtual void FinalizePluginFeatures();
  virtual void AfterInitializePlugin() {}
  // Appends this plug-in; hosts of modules add their modules.
  virtual void GetAudioPluginList(ZPointerList<ZAudioPlugin, 0>& list) { list.Add(this); }
  // Disarms the latency re-report. Any thread.
  virtual void DisableNeedReportLatency() { mLatencyCountdown.store(-1, std::memory_order_relaxed); }
  virtual void PerformDetectSleepOnSilenceAvailable();
  // Sets "Bypass" as its edited value (events once per change).
  virtual void SetBypass(bool bypass);
  // The factor from the oversampling parameters (offline mode: the larger
  // index of both).
  virtual void UpdateOversamplingFactor();
  // Raises count to the minimum channel count.
  virtual void PostProcessFullChannels(int& count);
  // The effective maximum block size from the requested one and the
  // channel count.
  virtual void UpdateMaxBlockSize();
  virtual void SetupBasicPlugin() { DestroyVoices(); }
  // Nothing before a sample rate of 1.0 or more; otherwise Setup_Locked
  // under the processing and state locks (waiting). Main thread; never
  // throws.
  virtual void Setup();
  // Forwards to the parent; nothing without one.
  virtual void UpdateModularStructures();
  virtual bool UpdateLatencyCompensation() { return true; }
  // Whether UpdateLatencyCompensation has work although no report fell due
  // (the facade's timer asks it every tick). Main thread; waits for
  // nothing; false here.
  virtual bool IsLatencyUpdateDue() { return false; }
  // The ceiling with OptionCeilingDeclared, else -1.0.
  virtual double GetCeiling();
  // Oversampled, the module whose dry input the plug-in mixes in at the
  // host rate instead (ZDryShare); null here: every module mixes its own.
  // Audio thread, under the processing lock, once per block: no
  // allocation, no lock, nothing thrown.
  virtual const ZAudioPlugin* GetDryShareSource() { return nullptr; }
  // The modules on that dry path whose gains the share takes (volume
  // stages, a limiter), in members up to capacity; returns their count.
  // Same threads and rules as GetDryShareSource.
  virtual int GetDryShareMembers(const ZAudioPlugin** members, int capacity) {
    (void)members;
    (void)capacity;
    return 0;
  }
  // The top plug-in's dry share, which module writes into while
  // IsFor(module) holds. Audio thread, under the processing lock.
  ZDryShare& GetTopDryShare() {
    ZAudioPlugin* top = this;
    while (top->mParentPlugin) top = top->mParentPlugin;
    return top->mDryShare;
  }
  virtual void ProcessBypassed(float* channel, int samples, int index) {
    (void)channel;
    (void)samples;
    (void)index;
  }
  // Per-block preparation before the sub-blocks (the processing road fills
  // these in). Audio thread.
  // samples at the processing rate; returns the modulation limit of the
  // sub-blocks.
  virtual int PreProcessAudioInitial(int samples);
  virtual void PreProcessAudio(float** inputs, float** outputs, int samples) {
    (void)inputs;
    (void)outputs;
    (void)samples;
  }
  virtual float GetMeterInputGain() { return 1.0f; }
  virtual float GetMeterOutputGain() { return 1.0f; }
  virtual void StartStopAnalysis(bool start) { (void)start; }
  virtual double GetAnalysisTime() { return -1.0; }
  // Silent samples after the first two seconds of silence before the
  // plug-in may sleep.
  virtual int GetSilenceDetectionSamples() { return 0; }
  virtual bool IsFinishedReady() { return true; }
  // The plug-in's user-interface timer: ProcessUpdate while an editor is
  // open. User-interface thread.
  virtual void OnTimer();
  // With an open editor at a usable rate: the LFOs' displays and the
  // analysers; then the editor's invalidation when the audio side asked
  // for it. User-interface thread.
  void ProcessUpdate() override;
  // Re-initialises the arpeggiator (when there is one).
  void DestroyVoices() override;

  // --- The sub-block sequence (ZAudioPluginProcess.cpp; analysers and the
  // user-interface side in ZAudioPluginSubBlock.cpp) -----------------------------
  // Audio thread, under the plug-in's state lock: no allocation, no waiting;
  // nothing thrown.

  // One sub-block: modulators, the pending change notification,
  // ProcessBasicPlugin, analysers. A ZException ends the sub-block; when it
  // came before ProcessBasicPlugin completed, the processed outputs are
  // cleared.
  void ProcessAudio(float** inputs, float** outputs, int samples);
  // ProcessAudio's body, inline in its source only: a quiet block's one
  // sub-block takes it without a call.
  [[gnu::always_inline]] inline void ProcessSubBlock(float** inputs, float** outputs, int samples);
  // The phase groups, the LFOs, the macro controls' meters and targets and
  // the arpeggiator of a sub-block. Inline in ProcessAudio's source only:
  // a layer less every sub-block.
  [[gnu::always_inline]] inline void ProcessAudio_Prepare(float** inputs, int samples);
  // The second phase-group advance (with OptionSecondPhaseAdvance) and the
  // analysers. Inline like ProcessAudio_Prepare.
  [[gnu::always_inline]] inline void ProcessAudio_Finish(float** outputs, int samples);
  // Feeds each analyser and tuner the samples of its feedback channel and
  // empties that channel; a block that finds the analysers' lock busy is
  // skipped and the samples stay.
  void ProcessCustomAnalyzers();
  // Invalidates the graphs of running analysers. User-interface thread.
  void UpdateCustomAnalyzers();
  // What PreProcessAudioInitial decided for the block.
  bool AreLFOsToRun() const { return mLFOsToRun; }
  int GetLengthLimit() const { return mLengthLimit; }
  int GetModulationLimit() const { return mModulationLimit; }

  // --- Voices (ZAudioPluginVoice.cpp) -------------------------------------------------
  // Audio thread: no allocation, no waiting, nothing thrown.

  // ProcessVoice under the processing lock (tried: busy clears every
  // processed output channel and gives 0) and the state lock (tried too:
  // busy counts as a busy processing lock); with reader, counted as a
  // reader of the state lock meanwhile. ProcessVoice's result, 0 after a
  // ZException.
  int Full_ProcessVoice(const ZVoiceInfo& voice, ZVoiceData* data, float** inputs, float** outputs, int samples,
                        bool reader);
  // Per-voice parameter operations over a voice's channels; per-sample
  // values for a parameter that modulates per sample, else one block value.
  // With add the result is added to the output.
  void ProcessVoiceWidening(const ZVoiceInfo& voice, ZParameterDoubleT<ZValueWidening, double>& widening,
                            float** channels, int samples);
  void ProcessVoiceGain(const ZVoiceInfo& voice, ZParameterGainT<ZValueGainCO>& gain, float** inputs,
                        float** outputs, int samples, float factor, int channels);
  void ProcessVoiceVolume(const ZVoiceInfo& voice, ZParameterVolumeSqrT<ZValueVolumeSqr>& volume, float** inputs,
                          float** outputs, int samples, bool add);
  void ProcessVoicePanorama(const ZVoiceInfo& voice, ZParameterDoubleT<ZValuePanorama, double>& panorama,
                            ZParameterGainT<ZValueGainCO>& law, float** inputs, float** outputs, int samples,
                            bool add);
  void ProcessVoiceVolumePanorama(const ZVoiceInfo& voice, ZParameterVolumeSqrT<ZValueVolumeSqr>& volume,
                                  ZParameterDoubleT<ZValuePanorama, double>& panorama, float** inputs,
                                  float** outputs, int samples, bool add);
  // The mix is the wet share; wet is also the output.
  void ProcessVoiceDryWet(const ZVoiceInfo& voice, ZParameterDoubleT<ZValuePercents, double>& mix, float** dry,
                          float** wet, int samples, bool constantPower);
  // Voices: a plug-in that overrides none of these has none.
  // The bytes its voice data takes (0: none); with a block of that size,
  // constructs its voice data there and returns the size again.
  virtual int AllocateVoice(ZVoiceData* voice) {
    (void)voice;
    return 0;
  }
  virtual bool CreateVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
    (void)info;
    (void)voice;
    return true;
  }
  virtual void ReleaseVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
    (void)info;
    (void)voice;
  }
  virtual void StopVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
    (void)info;
    (void)voice;
  }
  virtual void RestartVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
    (void)info;
    (void)voice;
  }
  virtual void KillVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
    (void)info;
    (void)voice;
  }
  // Runs AnyChangeNotify when a change is pending (and clears the mark).
  // Audio thread.
  virtual void ProcessVoicesBefore(int samples);
  virtual int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs, int samples,
                           bool first) {
    (void)info;
    (void)voice;
    (void)inputs;
    (void)outputs;
    (void)samples;
    (void)first;
    return 3;
  }
  virtual void GetRequiredFileList(ZStringList& files) { (void)files; }
  virtual bool SelectSample(const ZStringT<60>& name, const ZStringT<60>& path) {
    (void)name;
    (void)path;
    return false;
  }
  virtual void GetMissingFileList(ZStringList& files) { (void)files; }
  virtual bool RelocateMissingFiles(ZHashMapStringToString& map, ZProgressWindowOrBar& progress) {
    (void)map;
    (void)progress;
    return false;
  }
  // Parameter-set maintenance and editor hooks; their work comes with the
  // code that maintains parameter sets and builds the editor.
  virtual void UpdateSubsystemsAfterLoadingBeforeUpdateParameterSet() {}
  // RequestUpdateParameterSet(0) (ZAudioPluginMaintenance.cpp).
  virtual void UpdateParameterSetRecursive();
  virtual bool DetectAssignable() { return false; }
  // Starts the user-interface module for the plug-in; false when that failed
  // or, as here, when the plug-in class has no editor.
  virtual bool InitializeZWindows() { return false; }
  // A new editor window in parent. User-interface thread; allocates.
  virtual ZPluginWindow* CreatePluginWindowObject(ZControl& parent, const ZStringT<60>& name);
  // As InvalidateEditor: DetectMinimalSize, then Initialize.
  virtual void InitializeEditorAndDetectMinimalSize();
  // Under the state lock: the editor's pop-ups closed, the product's
  // analysers and tuners deleted (under their lock: the audio thread feeds
  // them), the custom-presets window deleted, the macro controls made to
  // forget their controls. Never throws.
  virtual void DestroyEditorContents();
  virtual void CloseEditorPopups() {}
  virtual void FinishCreateEditorContents() {}
  virtual ZStringT<60> GetAdditionalMetersHelpMessage() { return ZStringT<60>(); }
  virtual void CreateAdditionalMeterItems() {}
  virtual void FinishCreateMeters() {}
  virtual void ProcessMeterGainReduction(int channel, int samples) {
    (void)channel;
    (void)samples;
  }
  // A module's per-channel gain or level buffers of samples samples over
  // count channels, reported to the plug-in that hosts it. Audio thread.
  virtual void ProcessGainReport(ZAudioPlugin& source, float** channels, int samples, int count) {
    (void)source;
    (void)channels;
    (void)samples;
    (void)count;
  }
  virtual void ProcessLevelDetectorReport(ZAudioPlugin& source, float** channels, int samples, int count) {
    (void)source;
    (void)channels;
    (void)samples;
    (void)count;
  }
  // The global settings: channel mode with its surround settings, bypass,
  // switches, oversampling and the main controllers.
  virtual void StoreGlobal(ZXmlStore& store);
  // Hook of hosts that resize the editor; nothing here.
  virtual void StoreGUISettings() {}

  // --- Construction and hosting (main thread; may allocate) ------------------

  // Appends count macro controls (indices 0 ... count - 1) and sets the
  // macro-control marks.
  void CreateMultiParameters(int count);
  // Appends count LFOs as MIDI children; those at or above the LFO limit
  // get the version tag 90000. Switches MIDI input on.
  void CreateLFOs(int count);
  // Append count controllers, note controllers; switch MIDI input on.
  void CreateControllers(int count);
  void CreateNoteControllers(int count);
  // Makes sub a plug-in hosted by this one (locks, shared data, options,
  // channel mode "Surround", initialisation, event chaining, MIDI), and
  // with forwardLatency passes its latency changes on to this one.
  void PrepareSubPlugin(ZAudioPlugin& sub, bool forwardLatency);
  // Sets sub up for this plug-in's channels and processing rate, with
  // runSetup also runs its Setup.
  void SetupSubPlugin(ZAudioPlugin& sub, bool runSetup);
  // Under the window lock (waiting): forgets both editor references, runs
  // DestroyEditorContents and deletes the window. Never throws.
  void DestroyPluginWindow();

  // --- Creation and the editor window for hosts (ZAudioPluginWindow.cpp) ------
  // Main thread.

  // The one factory every host adapter gets its plug-in from: calls the
  // factory the module installed (ZSetPluginFactory). A ZException (also
  // "No plug-in class is installed." without a factory) is shown as "Could
  // not create plugin {0}.\n\nError: {1}" and thrown on; the caller owns
  // the plug-in.
  static ZAudioPlugin& CreatePlugin(ZPluginCreateParams& params);
  // Creates the editor window when there is none: InitializeZWindows, the
  // window made under GetEditorParentControl with the plug-in's ID text,
  // InitializePluginWindow, the stored size applied. True when a window
  // exists afterwards; a failure (a ZException or a false
  // InitializeZWindows) leaves none and shows nothing. Never throws.
  bool CreatePluginWindow();
  // Prepares a new editor window under the state lock: not centred, no
  // state of its own, no Escape, only the help caption feature, the focus;
  // fitted to the screen (a plug-in that is no sub-plug-in, in a module
  // with a style); its focus chain built and initialised.
  void InitializePluginWindow();
  // The parent of editor windows: the root control of the plug-in's
  // user-interface module, else one root shared by plug-ins whose module
  // has no user interface.
  ZControl& GetEditorParentControl();
  // The base set-up with the editor's initialised flag held off; a shown
  // editor is initialised again afterwards.
  void SetupGUI() override;
  // The preset list pop-up of the preset selector (owned; null: none).
  // Deletes a control where it is complete (ZAudioPluginWindow.cpp).
  struct ZControlDeleter {
    void operator()(ZControl* control) const;
  };
  ZControl* GetCustomPresetsWindow() const { return mCustomPresetsWindow.get(); }
  void SetCustomPresetsWindow(ZControl* window) { mCustomPresetsWindow.reset(window); }
  // Gives the editor window its system window when it has none; true when
  // one was made. The flag is for hosts that want a floating window.
  bool CreatePluginSystemWindow(char floating);
  // Whether the host shows the editor. Off closes the pop-ups, hides the
  // window, detaches it from the host's view and drops its system window;
  // the window control stays.
  void SetPluginWindowDisplayed(bool displayed);
  bool IsPluginWindowDisplayed() const { return mPluginWindowDisplayed; }
  // Applies the stored editor size, scaled by the style's factor, to the
  // editor window: with keepMinimum raised to the window's minimal size,
  // then shrunk to the largest of its shape that fits the screen
  // (ZPluginWindow::FitToScreen); it becomes the window's requested size and
  // the first-initialisation mark is cleared. Nothing without a window or a
  // stored size (ZAudioPluginSettings.cpp).
  void ActualisePluginWindowSize(char keepMinimum);
  // The editor size kept in the settings, unscaled pixels (0: none).
  ZVector2DT<int> GetStoredEditorSize() const { return mStoredEditorSize; }
  void SetStoredEditorSize(ZVector2DT<int> size) { mStoredEditorSize = size; }

  // --- Parameter-set maintenance (ZAudioPluginMaintenance.cpp) -----------------
  // Main thread; the registry operations run under the parameter lock that
  // the registry's builders hold. Nothing here catches what it throws.

  using ZAudioPluginBase::AddParameters;
  // The base registration (the built-in parameters left out of it: they
  // sit in the plug-in's own list but are registered with the
  // subsystems), then AddParameters_SubSystems.
  void AddParameters() override;
  // Each without a section: "Bypass", the oversampling parameters (not in
  // a hosted plug-in) and the LFOs' parameters, none of them host-visible;
  // then the macro controls', the MIDI controllers' and the arpeggiator's
  // (numbered from 91100 in the plug-in "ZXXX").
  void AddParameters_SubSystems();
  // With OptionMacroControlsOnly the host sees the macro controls alone.
  void PostProcessParameters() override;
  // Clears the registry, then rebuilds the macro controls' and the LFOs'
  // binding sets; true when any of them changed.
  bool UpdateParameterSet() override;
  // Re-binds the binding sets and the MIDI and note controllers to the
  // numbered registry.
  void UpdatePluginParameterAssociations() override;
  // Whether a binding, a MIDI controller or a note controller targets the
  // parameter.
  bool IsParameterAttached(ZParameter& parameter) override;
  // Rebuilds the registry under the root plug-in's parameter, processing
  // and state locks (waiting) with the root's sending suppressed; with
  // showLog the replacement log the rebuild produced is shown afterwards.
  void RequestUpdateParameterSet(char showLog);
  // Puts prefix (when given) in front of the shared replacement log, shows
  // a non-empty log in the open editor (with show or
  // ZWindows::EnableSecretFeatures, and OptionReplacementLog), and empties
  // it. User-interface thread.
  void DisplayMappingChanges(char show, ZStringT<60>* prefix);
  // With OptionImportSubPluginParameters: builds sub's registry and takes
  // its records over under section (only its macro controls and "Bypass"
  // when sub has OptionImportMacroControlsAndBypassOnly); hideAll keeps
  // them from the host.
  void AddSubPluginParameters(ZAudioPlugin& sub, ZStringT<60> section, char hideAll);
  // Registers the parameters of the first 32 controller bindings ("MIDI
  // controllers") and the first 32 note bindings ("MIDI note controllers").
  void AddMIDIAutomation();

  // --- MIDI handling (plugin/midi/ZAudioPluginMIDI.cpp) ---------------------
  // The processor's handlers routed to the arpeggiator and the controller
  // and note bindings. Audio thread, inside the processing road (the MIDI
  // lock held); no allocation, no waiting; catch all.
  bool ProcessMIDIController(int offset, double position, char channel, char controller, double value) override;
  void ProcessAftertouch(ZMIDINoteParams& note) override;
  void ProcessPitchBend(int offset, double position, char channel, double bend) override;
  void ProcessNotePerform(ZMIDINoteParams& note, bool notify) override;
  void ProcessSustain(int offset, double position, char channel, char down, double value) override;
  void ProcessNote(ZMIDINoteParams& note) override;
  // Takes the plug-in's own queued messages (a note-fed trigger binding's
  // release) before decoding the host's.
  bool ProcessMIDIEvent(int offset, char* bytes) override;
  // One source value (0..1) on one binding's target: toggle, trigger (a
  // press queues its release 1024 samples later) or continuous by mode.
  void ProcessMIDIController(ZController& binding, double value, int channel, int controller);
  int GetLastNoteOnChannel() const { return mLastNoteOnChannel; }
  // One LFO's per-block phase synchronisation in group (0 to 3) of shared:
  // the first member whose rate differs from the group's by 1e-10 or more
  // sets the group (false); the others take the group's rate and start
  // phase (true when their rate differed). Audio thread; takes no lock.
  static bool SynchronizePhase(ZPluginShared& shared, int group, double& phase, double& rate, int samples);

  // --- Parameter context menu (ZAudioPluginMenu.cpp) ----------------------------
  // User-interface thread (editor events, the VST 3 host's menu callback).

  // One entry of a parameter's menu; a negative id makes a separator.
  struct ZPluginMenuItem {
    ZStringT<60> Text;
    ZStringT<60> HelpText;
    ZStdIcon::Enum Icon;
    int32 Id;
  };
  enum : int32 { MenuDefaultValue = 1, MenuHelp = 4 };
  // Appends the entries for host index index: "Default value", and "Help"
  // when the parameter has a help message.
  void GetParameterRClickMenu(int index, ZList<ZPluginMenuItem, 0>& items);
  // Shows the menu at control and performs the choice; true (consumed).
  bool ProcessParameterRClick(int index, ZControl& control) override;
  // True: every parameter has the menu.
  bool OffersParameterRClickMenu(int index) const override {
    (void)index;
    return true;
  }
  // Performs entry id for host index index: resets the parameter and its
  // linked parameters to their defaults (edited value, and processing value
  // when that changed; no ramp, no report to the host), or shows its help.
  // menu is not used (may be null).
  void ProcessParameterRClickMenu(int index, int id, ZMenu* menu);

  // --- Set-up, latency and oversampling -----------------------------------------

  // Setup, then the full latency reported, the re-report disarmed and the
  // facade asked to check the latency; a hosted plug-in also announces the
  // change at once. Main thread.
  void SetupAndUpdateLatency();
  // Selects the smallest table factor not below factor (below 2 and above
  // 1024: "1x") in "Oversampling (normal)", as an edit of it.
  void SetOversamplingFactor(int factor);
  // Creates the oversampler when needed; with initialize designs it for the
  // current rate and factor and clears the channel states.
  void CreateOversamplingProcessor(bool initialize);
  // GetLatency() / factor, plus the oversampler's latency from factor 2 on,
  // both as the last set-up left them. Any thread; never waits.
  int GetFull_Latency();
  // GetFull_Latency, or 0 with "EnableLatencyReporting" off.
  int GetLatencyToReportToDAW();
  // GetTailSamples scaled to the host rate plus the oversampler's tail; -1
  // for an endless tail. Any thread; never waits.
  int GetFull_TailSamples();
  // The full latency becomes the last reported one and goes to the facade
  // (0 with reporting off). Main thread, or a set-up on the host's
  // processing thread.
  void ReportFullLatency();
  // Sizes and clears the latency delays, sets up automatic gain.
  void InitLatencyDependentSubSystems();
  // A busy block (out of line, off the road's way): the dry signal, on the
  // processed channels through the latency lines (as a bypass passes it;
  // as it comes without lines, where there is no latency; silent while
  // they are rebuilt), or silence for a plug-in without inputs. False when
  // the block has no outputs. Audio thread; never waits.
  [[gnu::noinline, gnu::cold]] bool Full_Process_Busy(float** inputs, float** outputs, int samples);
  // At a block's start: the pending value load's steps scheduled on the
  // block's first sample when the parameter, processing and state locks are
  // free (else left for a later block), all in the same block; a value
  // edited since (an edit, a host point) is newer and stays. Audio thread;
  // never waits or allocates.
  [[gnu::noinline, gnu::cold]] void TakeValueLoad();
  // Prepares the custom analysers (only active ones unless force).
  void InitializeCustomAnalyzers(bool force);
  // Decides whether the macro controls, the LFOs need per-block calls.
  void UpdateAnyMultiParameterProcessing();
  // The same, on a macro control's "Enabled", "Speed" or "Switch time"
  // processing change (any thread).
  void OnUpdateAnyMultiParameterProcessing(ZOnNotifyParams&) { UpdateAnyMultiParameterProcessing(); }
  void UpdateAnyLFOProcessing();

  // Handler of every modulator's "Enabled": UpdateAnyLFOProcessing. Runs
  // where the switch changes (the audio thread for host automation): reads
  // flags and counts only.
  void OnUpdateAnyLFOProcessing(ZOnNotifyParams& params) {
    (void)params;
    UpdateAnyLFOProcessing();
  }

  // The arithmetic behind the operations above.
  static int ComputeFullLatency(int latency, int factor, int oversamplerLatency);
  static int ComputeFullTail(int tail, int factor, int oversamplerTail);
  static int ComputeMaxBlockSize(int requested, int channels);

  // Delayed latency report: armed by OnLatencyChange (continuous: a quarter
  // second of samples, else at once), consumed by the processing road.
  void OnLatencyChangeHandler(ZOnNotifyParams& params);
  // Change handler for a parameter that changes the latency: announces the
  // change at once (the host hears of it on the next block).
  void OnNotifyLatencyChange(ZOnNotifyParams& params);
  // Announces a continuous latency change at once.
  void OnNotifyLatencyChangeContinuous();
  void OnMaxBlockSizeChangeHandler(ZOnNotifyParams& params);
  // Bound to the oversampling parameters' user-interface change: set-up
  // with latency report, for the parameter that applies in the current
  // (normal or offline) mode.
  void OnChangeOversamplingFactor(ZOnNotifyParams& params);
  void OnChangeOversamplingFactorOffline(ZOnNotifyParams& params);
  // The edited change of the oversampling settings: the set-up at once on
  // any thread but the audio thread, when the factor moved.
  void OnEditOversamplingFactor(ZOnNotifyParams& params);
  // The oversampling index and HQ switch the settings ask for, as one
  // number (the offline one counted when offline).
  int GetOversamplingKey() const;

  // --- Processing entry (ZAudioPluginProcess.cpp) --------------------------------
  // Audio thread (or the thread of the plug-in that hosts this one): no
  // allocation, no waiting for a lock. What the road reads of the plug-in it
  // reads while it holds the processing lock; a block that finds the lock
  // busy runs on the channel layout of the last block that held it.

  // One block: sleep on silence (a sleeping plug-in wakes at the block's
  // first sounding sample, the samples before it silent as in sleep, so
  // that where the host's blocks begin changes nothing; a set-up puts it to
  // sleep, as a new one), the processing and state locks tried (when
  // either is busy the block passes dry through the latency lines and the
  // next processed one fades in as from a bypass, or silent without
  // inputs), the
  // locked road, the output clamp to +-100000 and the silence detection;
  // last the countdown of a delayed latency report. A block longer than
  // the room the last set-up prepared runs the road in pieces of that
  // length; one on a layout no set-up prepared passes as a busy block.
  // Throws what the road throws; the locks are released then.
  void Full_Process(float** inputs, float** outputs, int samples, const ZMIDIState& transport);
  // The locked road of one block; the caller holds both locks. When the
  // road has read the outputs itself on their way (the in-place stereo
  // block's copy back), their peak as ZArray_PairPeakBits_Float gives it;
  // RoadUnchecked otherwise.
  // Inline in Full_Process's source only: a layer less every block.
  static constexpr uint32 RoadUnchecked = 0xffffffffu;
  [[gnu::always_inline]] inline uint32 Full_Process_NoLock(float** inputs, float** outputs, int samples,
                                                           const ZMIDIState& transport);
  // Copies the host transport into the plug-in's own; what the host left
  // out is carried on from the previous block.
  void Full_Process_MIDIState(const ZMIDIState& transport);
  // Its body, inline in the road's source only: a call less every block.
  [[gnu::always_inline]] inline void Full_Process_MIDIStateBody(const ZMIDIState& transport);
  // Writes the inputs to the outputs unprocessed; with useLatencyDelays
  // through the dry-path latency delays. Needs no lock.
  void Full_Process_Bypass(float** inputs, float** outputs, int samples, bool useLatencyDelays);
  // Adds the block's dry share (the weights its path wrote per channel) of the input
  // delayed by the reported latency to the down-sampled output of every
  // common bus's processed channels. Audio thread; no allocation.
  void MixDryShare(float** inputs, float** outputs, int samples);
  // The silence detection after a processed block: true when the plug-in
  // sleeps.
  bool IsFinished(float** inputs, float** outputs, int samples);
  // Takes the mark the road sets when a delayed latency report falls due;
  // the facade's timer runs the report. Any thread.
  bool TakeLatencyReportDue() { return mLatencyReportDue.exchange(false, std::memory_order_acq_rel); }
  // Reports the full latency when it changed (or with force); with
  // withSubsystems first updates the latency compensation (false, and
  // nothing reported, when it cannot be updated now) and afterwards rebuilds
  // the latency-dependent subsystems under the processing and state locks
  // (waiting). Disarms the delayed report. Main thread.
  bool ReportLatencyNow(bool withSubsystems, bool force);
  // Outgoing MIDI of the plug-in: to the facade at the offset within the
  // host block; nothing without a facade. Audio thread.
  void GenerateMIDIEvent(int offset, char* bytes) override;

  // --- Store chain --------------------------------------------------------------

  // Runs StorePluginSettings on store in its direction. Both directions
  // hold the main lock (GetMainLock), waiting. A save takes nothing else:
  // it reads what the audio thread writes through atomics, raises no
  // change-pending mark and no send suppression, and may run beside
  // blocks. A load also takes the parameter lock (modular grid only), the
  // processing lock and the state lock of the lock owner, waiting, with
  // sending to the host and parameter initialisation suppressed, and ends
  // with LoadUpdate and LoadUpdateGUI of an initialised plug-in (the audio
  // thread passes its blocks dry, aligned by the latency, meanwhile). A
  // ZException of the chain is swallowed, others are reported
  // ("StoreLock"). Main thread, or a host's saving thread. In a load the
  // parameter lock of this plug-in and of its root capture their targets
  // before and restore them after; a load closes editor popups, clears MIDI, drops the undo
  // history and, unless an ancestor is itself storing, runs the post-load
  // update. Returns false when the store threw (its message in error, when
  // given); the post-load update has run all the same. Throws ZException
  // "Could not acquire lock." when a lock cannot be taken.
  bool PerformStoreAndUpdate(ZXmlStore& store, bool update, bool locked, ZStringT<60>* error = nullptr);
  // Collects, on its thread while it lives, the failures that the guarded
  // sections of a load swallow (a value that could not be read), so that a
  // host state load can refuse such a document whole rather than keep the
  // part before the failure, and the warnings of values read as stored. A holder made inside another's lifetime hides
  // the outer one until it ends. Main thread; allocates.
  class ZLoadFailures {
  public:
    ZLoadFailures() noexcept;
    ~ZLoadFailures();
    ZLoadFailures(const ZLoadFailures&) = delete;
    ZLoadFailures& operator=(const ZLoadFailures&) = delete;
    bool IsEmpty() const { return First.IsEmpty(); }
    // The message of the first failure noted.
    const ZStringT<60>& GetFirst() const { return First; }
    // For the guarded sections: a failure of a load on the calling thread.
    static void Note(const ZException& e);
    // What a load read the stored way but the user should hear of (a value
    // stored short), one line each; empty when nothing.
    const ZStringT<60>& GetWarnings() const { return Warnings; }
    // For the loading code: such a reading on the calling thread.
    static void Warn(const ZStringT<60>& text);

  private:
    ZStringT<60> First;
    ZStringT<60> Warnings;
    ZLoadFailures* Outer;
  };
  // --- Value loads ---------------------------------------------------------------

  // A state load that changes host parameter values and nothing else the
  // road reads: prepared on the loading thread, taken by the audio thread at
  // the start of its next block (the old values play until then), each
  // value a step on that block's first sample. A load between two blocks
  // so takes effect at the second's start, whatever the host's block size.
  struct ZValueLoad {
    std::vector<int32> Indices;  // host parameter indices
    std::vector<double> Values;  // one each, 0..1
    std::atomic<bool> Taken{false};
  };
  // The document's value load, or null when it changes more than such
  // values (or may warn): it then goes through the store chain. current is
  // the plug-in's state saved just before. Main thread; allocates; may
  // throw ZException (nothing applied then).
  virtual std::unique_ptr<ZValueLoad> PrepareValueLoad(ZXmlItem& document, const ZXmlItem& current);
  // Sets the load's edited values (host reads and the editor show them at
  // once), hands the processing side to the audio thread and brings the
  // rest of the main side up to date (FinishValueLoad): a load not yet
  // taken is replaced, the undo history dropped. Holds the main lock
  // (waiting) but none a block takes. Main thread; allocates.
  void ApplyValueLoad(std::unique_ptr<ZValueLoad> load, ZXmlItem& document);
  // Takes back a value load not yet taken, for an edit that sets the same
  // values itself. Main thread; never waits.
  void WithdrawValueLoad();
  // A settings undo step that changes no more than a host's value load may
  // (PrepareValueLoad against the state saved now) goes the same way, the
  // undo history kept; false when it changes more. Holds the main lock
  // (waiting) but none a block takes. Main thread; allocates; may throw
  // ZException (nothing applied then).
  bool LoadUndoStepAsValues(ZXmlItem& document) override;
  // A value load waits for its block. Any thread.
  bool IsValueLoadPending() const { return mPendingValueLoad.load(std::memory_order_acquire) != nullptr; }
  bool IsHandingOverValues() const override;
  // How many value loads the audio thread took. Any thread.
  uint32 GetValueLoadsTaken() const { return mValueLoadsTaken.load(std::memory_order_acquire); }

protected:
  // A value load's main side: what no block reads (the product's slots,
  // preset names, editor size). Main thread, under the main lock.
  virtual void FinishValueLoad(ZXmlItem& document) { (void)document; }

private:
  // Sets the load's edited values (the editor shows them at once) and hands
  // it to the audio thread, replacing one not yet taken. fromHost: the host
  // holds these values already and hears nothing of them; otherwise the next
  // SendAllAutomation reports them. Main thread, under the main lock;
  // allocates before the hand-over, so nothing fails half-way.
  void HandOverValueLoad(std::unique_ptr<ZValueLoad> load, bool fromHost);

public:
  // Before a load: empties the bindings of the macro controls and LFOs and
  // undefines the MIDI controllers (kept for a preset with
  // DoNotLoadFromPresets) and note controllers. Nothing when saving.
  void StorePrepare(ZXmlStore& store);
  // "MaxLFOBlockSize" (not loaded from a preset), "SampleAccurateEvents",
  // "MIDIThru" (top plug-in without audio input, or taking MIDI),
  // "Parallelization" (with OptionParallelizationOffered), "Sinc" (with
  // OptionSincAvailable).
  void StoreAdvancedSettings(ZXmlStore& store);
  // "MC1" ... "MC16", each written when it differs from its default.
  void StoreMainControllers(ZXmlStore& store);
  // The switches and bindings of the MIDI and note controllers; swallows a
  // ZException, reports others.
  void StoreControllers(ZXmlStore& store);
  // Empties the undo history (a load replaces what it would undo). Main
  // thread.
  void DropUndoHistory();
  // Stores a hosted plug-in inside this document with its full state, as
  // if the document were no preset (the mark is put back afterwards).
  void StoreAndUpdateSubPlugin(ZXmlStore& store);

  // --- Options and state ------------------------------------------------------------

  bool HasOption(Option option) const { return (mOptions.load(std::memory_order_relaxed) & option) != 0; }
  // Main thread (during construction, feature set-up and set-up).
  void SetOption(Option option, bool on) {
    if (on)
      mOptions.fetch_or(option, std::memory_order_relaxed);
    else
      mOptions.fetch_and(~uint64(option), std::memory_order_relaxed);
  }
  uint64 GetOptions() const { return mOptions.load(std::memory_order_relaxed); }

  int GetMinimumChannels() const { return mMinimumChannels; }
  int GetMaximumChannels() const { return mMaximumChannels; }
  void SetMinimumChannels(int count) { mMinimumChannels = count; }
  void SetMaximumChannels(int count) { mMaximumChannels = count; }
  // Host tags of the macro controls' parameters: a tag for the macro
  // controls from FirstTaggedMultiParameter on (0: none), how many leading
  // macro controls get the leading tag, the large minimum tags of the
  // limiter modules, and whether their secondary parameters ("Switch time",
  // "Speed", "Step count", the binding proxies) reach the host.
  int32 MultiParameterHostTag = 0;
  int32 FirstTaggedMultiParameter = 0;
  int32 LeadingMultiParameters = 0x7FFFFFFF;
  bool LargeHostTags = false;
  bool MultiParameterSecondaryHostParameters = true;
  // Macro controls share a row in the editor unless their settings say.
  bool MultiParametersSameRow = false;
  // Shows the advanced macro controls (nothing sets it yet).
  bool AdvancedSwitch = false;
  // Links the macro controls next to a "Title enable button" one, in the
  // same group, to it (all links cleared first). User-interface thread.
  void UpdateTitleEnableButtonAssociations(ZList<ZMultiParameter, 0>& multis);
  int GetMultiParameterCount() const { return mMultiParameterCount; }
  void SetMultiParameterCount(int count) { mMultiParameterCount = count; }
  void SetMultiParameterCountOverride(int count) { mMultiParameterCountOverride = count; }
  int GetLFOCount() const { return mLFOCount; }
  void SetLFOCount(int count) { mLFOCount = count; }
  void SetLFOLimit(int limit) { mLFOLimit = limit; }
  int GetControllerCount() const { return mControllerCount; }
  void SetControllerCount(int count) { mControllerCount = count; }

  ZGlobalSettings Settings;
  ZAdvancedSettings AdvancedSettings;
  ZControllerSettings ControllerSettings;
  // The LFO modulators run ("LFOs" "Enabled").
  bool LFOsEnabled = true;

  // The host rate; set by the facade (main thread).
  double GetSampleRate() const { return mSampleRate; }
  void SetSampleRate(double rate) { mSampleRate = rate; }
  bool IsOffline() const { return mOffline; }
  void SetOffline(bool offline) { mOffline = offline; }
  // As the last set-up or load left it. Any thread.
  int GetOversamplingFactor() const { return mSharedOversamplingFactor; }
  int GetCurrentChannels() const { return mCurrentChannels; }
  // Whether the last block took the plain road (any thread), and a switch
  // that keeps every block on the general road, for comparing the two
  // (any thread but the audio thread: it waits for both locks; no
  // allocation, nothing thrown).
  bool LastBlockTookPlainRoad() const { return mLastBlockPlain.load(std::memory_order_relaxed); }
  void AllowPlainRoad(bool allowed);
  // A new channel count takes the general road until the next set-up.
  void SetCurrentChannels(int count) {
    mCurrentChannels = count;
    mPlainRoad.store(false, std::memory_order_relaxed);
  }
  int GetProcessingChannels() const { return mProcessingChannels; }
  int GetEffectiveChannelMode() const { return mEffectiveChannelMode; }
  int GetModeChannelLimit() const { return mModeChannelLimit; }
  int GetAmbisonicsOrder() const { return mSurroundSettings.AmbisonicsOrder; }
  void SetAmbisonicsOrder(int order) { mSurroundSettings.AmbisonicsOrder = order; }
  int GetSurroundEnabledCount() const { return mSurroundEnabledCount; }
  const ZStaticList<uint8, 0>& GetSurroundChannels() const { return mSurroundChannels; }
  ZSurroundSettings& GetSurroundSettings() { return mSurroundSettings; }
  // Any thread: the host adapters read it on the audio thread while a
  // set-up on the main thread may write it.
  int GetBusStride() const { return mBusStride.load(std::memory_order_relaxed); }
  // A new stride, like a new channel count, takes the general road until
  // the next set-up.
  void SetBusStride(int stride) {
    mBusStride.store(stride, std::memory_order_relaxed);
    mPlainRoad.store(false, std::memory_order_relaxed);
  }
  void SetInputBusCount(int count) { mInputBusCount = count; }
  bool HasSideInput() const { return mSideInput; }
  int GetRequestedMaxBlockSize() const { return mRequestedMaxBlockSize; }
  void SetRequestedMaxBlockSize(int size) { mRequestedMaxBlockSize = size; }
  // The longest block the host announced at set-up (0: none): the road's
  // scratch is made for it now and at every set-up, so such blocks allocate
  // nothing. Main thread; waits for the processing and state locks; may
  // allocate.
  void SetHostMaxBlockSize(int samples);
  int GetHostMaxBlockSize() const { return mHostMaxBlockSize; }
  int GetMaxBlockSize() const { return mMaxBlockSize; }
  // For hosts whose limit also depends on their modules (UpdateMaxBlockSize).
  void SetMaxBlockSize(int size) { mMaxBlockSize = size; }
  int GetMaxSubBlockLength() const { return mMaxSubBlockLength; }
  int GetFineAutomationBlockLength() const { return mFineAutomationBlockLength; }
  void SetCeiling(double ceiling) { mCeiling = ceiling; }
  int GetOwnLatency() const { return mOwnLatency; }
  int GetLastReportedLatency() const { return mLastReportedLatency; }
  void SetLastReportedLatency(int latency) { mLastReportedLatency = latency; }
  // Samples until the delayed latency report; -1 none. Any thread.
  int GetLatencyCountdown() const { return mLatencyCountdown.load(std::memory_order_relaxed); }
  void SetLatencyCountdown(int samples) { mLatencyCountdown.store(samples, std::memory_order_relaxed); }
  bool IsSleeping() const { return mSleeping; }
  int GetSilenceCountdown() const { return mSilenceCountdown; }
  bool IsSilenceSecondStage() const { return mSilenceSecondStage; }
  int GetHeldNoteCount() const { return mHeldNotes; }
  int GetLastNote() const { return mLastNote; }
  int GetMainController(int index) const { return mMainControllers[index]; }
  void SetMainController(int index, int id) { mMainControllers[index] = id; }
  const ZPluginMIDIState& GetMIDIState() const { return mMIDIState; }
  int GetEventTimingFactor() const { return mEventTimingFactor; }
  int GetEventOffset() const { return mEventOffset; }
  bool IsFirstBlockAfterSetup() const { return (mProcessingFlags & ProcessingFirstBlock) != 0; }
  ZInstrumentSettings* GetInstrumentSettings() const { return mInstrumentSettings; }
  void SetInstrumentSettings(ZInstrumentSettings* settings) { mInstrumentSettings = settings; }

  // The built-in parameters; null in a bare plug-in object.
  ZParameterEnumT<ZOversamplingFactor>* GetOversamplingParameter() const { return mOversampling.get(); }
  ZParameterEnumT<ZOversamplingFactor>* GetOversamplingOfflineParameter() const {
    return mOversamplingOffline.get();
  }
  ZParameterBool* GetHQOversamplingParameter() const { return mHQOversampling.get(); }
  ZParameterBool* GetBypassParameter() const { return mBypass.get(); }

  ZAudioOversampling* GetOversampler() const { return mOversampler.get(); }
  const ZList<ZAudioOversampling::State, 0>& GetOversamplingStates() const { return mOversamplingStates; }
  const ZList<ZDelay<float>, 0>& GetPassThroughDelays() const { return mPassThroughDelays; }
  const ZList<ZDelay<float>, 0>& GetDryDelays() const { return mDryDelays; }
  const ZList<ZDelay<float>, 0>& GetChannelModeDelays() const { return mChannelModeDelays; }
  const ZList<ZDelay<float>, 0>& GetAuditionDelays() const { return mAuditionDelays; }
  const ZLimiterState& GetLimiter() const { return mLimiter; }
  const ZAutoGainControl& GetAutoGainControl() const { return mAGC; }
  bool IsAutoGainActive() const { return mAGCActive; }
  int GetAutoGainLatency() const { return mAGCLatency; }

  ZList<ZMultiParameter, 0>& GetMultiParameters() { return mMultiParameters; }
  ZList<ZLFO, 0>& GetLFOs() { return mLFOs; }
  ZList<ZController, 0>& GetControllers() { return mControllers; }
  ZList<ZNoteController, 0>& GetNoteControllers() { return mNoteControllers; }
  ZArp* GetArp() const { return mArp.get(); }
  ZParamLock* GetParamLock() const { return mParamLock.get(); }
  bool IsLFOListReady() const { return mLFOListReady; }
  bool IsAnyMultiParameterMeter() const { return mAnyMultiParameterMeter; }
  bool IsAnyMultiParameterProcessing() const { return mAnyMultiParameterProcessing; }
  // Macro controls whose last run was dropped (any thread).
  int GetPendingMultiParameterCount() const { return mPendingMultiParameters.load(std::memory_order_relaxed); }
  bool IsAnyLFOProcessing() const { return mAnyLFOProcessing; }

  ZCustomPluginData* GetCustomPluginData() const { return mCustomData.get(); }
  // Takes the data over.
  void SetCustomPluginData(std::unique_ptr<ZCustomPluginData> data);
  ZPluginWindow* GetEditorWindow() const { return mEditorWindow.get(); }
  // Takes the window over (user-interface thread, under the window lock).
  void SetEditorWindow(std::unique_ptr<ZPluginWindow> window);
  ZControl* GetSecondEditorControl() const { return mSecondEditor; }
  void SetSecondEditorControl(ZControl* control) { mSecondEditor = control; }

  // The main-side lock of the whole tree (the top plug-in's): saves, loads,
  // set-ups, undo, the A/B switch and grid or parameter-set changes hold
  // it, waiting, before any other lock. The audio thread never meets it.
  // Any thread but the audio thread.
  ZLock& GetMainLock() {
    ZAudioPlugin* top = this;
    while (top->mParentPlugin) top = top->mParentPlugin;
    return GetSideLock(top, 0);
  }
  ZSynchronizer* GetMainSynchronizer() override { return &GetMainLock(); }
  // The main and dry-line locks live beside the plug-ins, in a table by
  // address (kind 0 or 1), not in them: a plug-in's size moves every later
  // allocation, and the road's timing with it. Two plug-ins may share one
  // (a wait between their main-thread calls, never on the audio thread).
  static ZLock& GetSideLock(const void* owner, int kind);
  // The plug-in that hosts this one, or null.
  ZAudioPlugin* GetParentPlugin() const { return mParentPlugin; }
  void SetParentPlugin(ZAudioPlugin* parent) { mParentPlugin = parent; }
  // The position of this plug-in's slot in its host's list (renumbered at
  // every set-up of the host); 0 for a plug-in nobody hosts.
  int GetSubPluginIndex() const { return mSubPluginIndex; }
  void SetSubPluginIndex(int index) { mSubPluginIndex = index; }
  // The phase-synchronisation group (0 to 3) a hosted module joins; -1
  // none. Stored by its host's slot.
  int GetSynchronizePhaseIndex() const { return mSynchronizePhaseIndex; }
  void SetSynchronizePhaseIndex(int index) { mSynchronizePhaseIndex = index; }
  // Executed at once when the user renames the plug-in's slot.
  ZEvent<ZOnNotifyParams> OnRename;
  // The plug-in identifiers from the root plug-in down to this one, joined
  // with " - ".
  ZStringT<60> GetIDUpToRootPlugin() const;

  // --- Configuration

  // Process-wide switches from the shared configuration, set once at
  // start-up (LoadGlobalConfigurationForAll) and read everywhere after.
  static inline bool SurroundActivated = false;
  static inline bool AmbisonicsActivated = false;
  static inline bool ConfirmationEnabled = true;
  static inline bool DefaultColorsByType = true;
  static inline bool AllowStyleChangeToFit = true;

  // Reads "ZPluginConfiguration.xml" into item; a missing or damaged file
  // leaves it as it was, named "Configuration".
  void LoadGlobalConfigurationForAll(ZXmlItem& item) const;
  // The start-up routine: reads the shared configuration into a fresh item
  // and sets AutomationCompatibilityMode and the switches above from it.
  void LoadGlobalConfigurationForAll();
  // "GlobalConfiguration.xml" in the module's own user data folder (a
  // plug-in without a module uses the folder named after its identifier,
  // as its module would be); with alternative, in the folder named after
  // the plug-in's name inside the maker's user data folder, which is made
  // when missing.
  ZStringT<60> GetGlobalConfigurationPath(char alternative) const;
  // Reads the plug-in configuration into item, as the shared one.
  void LoadGlobalConfiguration(ZXmlItem& item, char alternative) const;
  // Writes item as the plug-in configuration: named "Configuration",
  // without "BandPluginDefaultSettings" sub-items, as compressed ZBX.
  // Throws ZException when the file cannot be written.
  void SaveGlobalConfiguration(ZXmlItem& item);

  // --- Product features (ZAudioPluginCustom.cpp) ----------------------------------
  // Main thread, under the plug-in's state lock where the caller stores.

  // Two feature words whose bits the product classes set by number. Of
  // them these act: second word bit 30, the editor may be resized
  // ("EditorSize2" is stored); bit 31, loading a preset resets first.
  enum : int { FeatureEditorResizable = 30, FeatureResetOnPreset = 31 };
  uint64 FeatureWords[2] = {0, 0};
  void SetFeatureBit(int word, int bit, bool on) {
    if (on)
      FeatureWords[word] |= uint64(1) << bit;
    else
      FeatureWords[word] &= ~(uint64(1) << bit);
  }
  bool HasFeatureBit(int word, int bit) const { return (FeatureWords[word] >> bit) & 1; }
  bool IsEditorResizable() const { return HasFeatureBit(1, FeatureEditorResizable); }

  // From the definition: both A/B slots get "publicmulti" zeros, the
  // oversampling setting's range 0 .. log2 "maxoversampling" (default 8),
  // the resizable bit from "resizable" (default on). Nothing without
  // definition data.
  void InitializeCustomPlugin();
  // Registers the definition's "presetid" items: the "name" (required:
  // "Could not find required attribute (name)."), the text's macro-control
  // numbers counted from 1, the "Modules" through GetStoredModuleByID.
  void FinalizeCustomPlugin();
  // The module of the plug-in whose identifier is id; throws "Module with
  // id {0} has not been found." (hosts of modules look theirs up).
  virtual ZAudioPlugin& GetStoredModuleByID(const ZStringT<60>& id);
  // The A and B switches from the current slot, marked changed.
  void CustomUpdateSelectedBValues();
  // The oversampling factor 2^setting; with updateLatency also the set-up
  // and the latency report.
  void CustomUpdateOversampling(char updateLatency);
  // Runs each module's Store on the sub-item named by its ID (made when
  // missing), skipping modules kept out of presets in a preset document.
  void CustomStoreModules(ZXmlStore& store, ZList<ZModuleToStore, 0>& modules);
  // The public macro controls' edited values into the current slot; the
  // first time also into the other slot.
  void CustomCopyMultiToAB();
  // The current slot's values (clamped to 0..1) into the Storable public
  // macro controls; each is updated and, unless it randomises or drives
  // other macro controls, reported and processed (with process).
  // A value load not yet taken is withdrawn first.
  void CustomCopyABToMulti(char process);
  // The Storable public macro controls' own values applied as a load
  // applies a slot's (without processing), so their targets agree with
  // them: a definition's factory settings may leave targets elsewhere.
  void CustomApplyMultiToTargets();
  // The value load that sets the Storable public macro controls to a
  // slot's values (clamped to 0..1) as host steps; null when one of them
  // randomises, drives other macro controls or is no host parameter (a
  // load applies those through the store chain). Main thread; allocates.
  std::unique_ptr<ZValueLoad> CustomSlotValueLoad(const ZStaticList<double, 0>& values);
  // Switches to the other slot (recording the current one first).
  void CustomPerformAB();
  // Copies the current slot, its preset folders and names into the other.
  void CustomPerformCopyAB();
  // The preset ID's macro controls (all public ones for the empty ID) as
  // attributes named by their numbers from 1, then its modules' states as
  // sub-items; the empty ID also adds a "Presets" sub-item with the other
  // IDs' current folders and names. Throws "Unknown preset ID.". Nothing
  // without definition data.
  void CustomSavePreset(ZXmlItem& item, const ZStringT<60>& presetID);
  // An undo snapshot, then the preset ID's modules' states and macro
  // controls from item (a missing attribute gives the default), recorded
  // in the current slot. Values alone (CustomPresetValueLoad) go to the
  // audio thread as a value load, the blocks playing on; otherwise they
  // load at once, with "resetonpreset" under the state lock (waiting) and
  // followed by Panic. Then the host hears the automation and the preset
  // change. Throws "Unknown preset ID." before anything changes.
  void CustomLoadPreset(ZXmlItem& item, const ZStringT<60>& presetID);
  // The value load that sets the macro controls of the preset ID at index
  // from item as CustomLoadPreset reads them (locked and unstored ones
  // left out); null with "resetonpreset", when a module of the ID would
  // load, a value is no number, one that drives other macro controls
  // changes, or a macro control is no host parameter. Main thread;
  // allocates.
  std::unique_ptr<ZValueLoad> CustomPresetValueLoad(ZXmlItem& item, int index);
  // An undo snapshot, then every randomisable macro control of the preset
  // ID randomised (mild: within 0.1 of its value). Throws "Unknown preset
  // ID." after the snapshot.
  void CustomPerformRandom(const ZStringT<60>& presetID, char mild);

  // --- Product preset files (ZAudioPluginCustomPresets.cpp) -------------------
  // User-interface thread. File failures pass as ZException unless said.

  // The preset ID's folder: the user's ("~/Documents") or the shared
  // documents folder, the definition's "company" (blanks removed; default
  // ZCompany), its "name" (default the plug-in's ID) and, for another ID
  // than the main one, "@" and the ID. Made when missing; a missing user
  // folder is first seeded from the shared one (failures of the seeding
  // are shown over the open editor and ignored). Throws "Unknown preset
  // ID.".
  ZStringT<60> GetCustomPresetsPath(const ZStringT<60>& presetID, char shared);
  // Writes the presets the module carries into the user's folder of the
  // main ID (path) where they are missing; the base carries none. Called by
  // GetCustomPresetsPath on the user's side; throws the file layer's
  // ZException.
  virtual void InstallFactoryPresets(const ZStringT<60>& path) { (void)path; }
  // Shows a failure of filling the user's preset folder over the open
  // editor; without one it is dropped (the folder stays usable).
  void ShowPresetFolderError(const ZException& e);
  // The current slot's preset name and folder entries of the ID, to read
  // or assign. Throws "Unknown preset ID." or "Internal preset system
  // failure.".
  ZStringT<60>& GetCustomPresetName(const ZStringT<60>& presetID);
  ZStringT<60>& GetCustomPresetFolder(const ZStringT<60>& presetID);
  // The user-side folder of the ID joined with folder, then name +
  // ".preset"; folder and name are used as given.
  ZStringT<60> GetCustomPresetFileName(const ZStringT<60>& folder, const ZStringT<60>& name,
                                       const ZStringT<60>& presetID);
  // Writes the ID's content as a plain XML preset file (replacing one of
  // the name) and only then makes it the ID's current preset.
  void CustomSavePreset(const ZStringT<60>& folder, const ZStringT<60>& name, const ZStringT<60>& presetID);
  // Loads the ID's current preset file; for the main ID the file's
  // "Presets" sub-item then selects the other IDs' presets (a folder or
  // name that is absolute or climbs with ".." selects the top folder and
  // "INIT").
  void CustomLoadPreset(const ZStringT<60>& presetID);
  // Steps (-1 or +1, wrapping) through the ".preset" files of the ID's
  // folder and its sub-folders in natural order (for the main ID without
  // paths holding "@"), makes the new one current and loads it. A
  // current preset not listed steps to the first file; no file: nothing.
  void CustomLoadPresetPrevNext(int step, const ZStringT<60>& presetID);
  // The same for the preset ID whose index the sending control keeps under
  // PresetIDTag (none: the main ID).
  void CustomLoadPresetPrevNext(int step, ZOnNotifyParams& params);
  static constexpr int32 PresetIDTag = 0;
  // True when a folder or name from a stored document stays inside the
  // preset folders: not absolute ("/", "\\", "~" or a drive), no ".."
  // component.
  static bool IsStoredPresetPathSafe(const ZStringT<60>& text);
  // The product preset window: closes a shown one; otherwise (re)opens it
  // for the ID over asking. Errors are shown over asking
  // (ZCustomPresetEditor.cpp).
  void ShowCustomPresets(ZControl& asking, const ZStringT<60>& presetID);
  // The editor's bypass switch changed: reports the flag to the host
  // interface, when there is one.
  void OnBypassChange(ZOnNotifyParams& params);

private:
  // The control that shows the editor: the window, else the second
  // control; null while the editor is closed (shared editor flag off).
  ZControl* GetOpenEditorControl() const;
  // The oversampler, created when missing.
  ZAudioOversampling& EnsureOversampler();
  // Fills list with count delays of samples each, cleared; count 0 or
  // less empties it.
  static void SetDelays(ZList<ZDelay<float>, 0>& list, int count, int samples);

  ZAudioPlugin* mParentPlugin = nullptr;
  int32 mSubPluginIndex = 0;
  int32 mSynchronizePhaseIndex = -1;

  std::unique_ptr<ZParameterEnumT<ZOversamplingFactor>> mOversampling;
  std::unique_ptr<ZParameterEnumT<ZOversamplingFactor>> mOversamplingOffline;
  std::unique_ptr<ZParameterBool> mHQOversampling;
  std::unique_ptr<ZParameterBool> mBypass;

  std::atomic<uint64> mOptions{DefaultOptions};
  int32 mMinimumChannels = 1;
  int32 mMaximumChannels = 8;
  int32 mMultiParameterCount = 4;
  int32 mMultiParameterCountOverride = 0;
  int32 mLFOCount = 0;
  int32 mLFOLimit = 2147483647;
  int32 mControllerCount = 32;

  // Processing state.
  double mSampleRate = 0.0;
  int32 mCurrentChannels = 2;
  int32 mProcessingChannels = 2;
  bool mOffline = false;
  double mCeiling = -1.0;
  int32 mRequestedMaxBlockSize = 1024;
  int32 mHostMaxBlockSize = 0;
  int32 mMaxBlockSize = 1024;
  int32 mMaxSubBlockLength = 1024;
  int32 mFineAutomationBlockLength = 256;
  // Written by whichever thread reports (a set-up on the host's processing
  // thread, too), compared on the main thread.
  ZRelaxed<int32> mLastReportedLatency{0};
  std::atomic<int32> mLatencyCountdown{-1};
  // The road's factor (written by set-ups and loads under both locks).
  int32 mOversamplingFactor = 1;
  // The same factor and the oversampler's latency and tail for the latency
  // and tail reads of host threads, which take no lock: published where
  // the set-up writes them.
  ZRelaxed<int32> mSharedOversamplingFactor{1};
  ZRelaxed<int32> mOversamplerLatency{0};
  ZRelaxed<int32> mOversamplerTail{0};
  // GetOversamplingKey at the last set-up.
  int32 mSetUpOversampling = -1;
  int32 mMainControllers[16] = {};
  ZInstrumentSettings* mInstrumentSettings = &DefaultInstrumentSettings;
  ZPluginMIDIState mMIDIState;
  // Transport follow-up of the processing road.
  int32 mPreviousBlockLength = 0;
  double mPreviousSongPosition = -1.0;
  // Samples left until the road stamps the block time again (audio thread
  // only): the clock costs more than the rest of a small block's steps.
  int32 mStampCountdown = 0;
  // The transport copy's quotients of the last block, kept with what they
  // came from: the next block almost always asks the same (a division and
  // a remainder cost more than the rest of a small block's copy).
  struct TransportQuotients {
    double Tempo = -1.0, Rate = 0.0, Step = 0.0;
    int32 Length = -1;
    int32 Numerator = 0, Whole = 0, BarStart = 0;
  } mTransportQuotients;
  // Sleep on silence.
  int32 mSilenceCountdown = 0;
  bool mSilenceSecondStage = false;
  // Two seconds of samples at the rate they were counted for, which every
  // block with sound resets the countdown to (audio thread's).
  double mTwoSecondsRate = -1.0;
  int32 mTwoSeconds = 0;
  int32 mHeldNotes = 0;
  int32 mLastNote = 0;
  int32 mLastNoteOnChannel = -1;
  // A controller binding's source with the main controllers resolved, and
  // whether it listens to channel (last note-on channel with single channel).
  int ResolveControllerSource(const ZController& binding) const;
  bool AcceptsControllerChannel(const ZController& binding, int channel) const;
  // Applies value to the target at index: automation ramp, then edited.
  void ApplyNoteBindingValue(int index, double value);

  // Channel layout.
  int32 mEffectiveChannelMode = ZChannelMode::LeftRight;
  int32 mModeChannelLimit = 0;
  std::atomic<int32> mBusStride{2};
  bool mSideInput = false;
  ZSurroundSettings mSurroundSettings;
  // The processing copy of the surround channel flags.
  ZStaticList<uint8, 0> mSurroundChannels;
  int32 mSurroundEnabledCount = 0;

  // Oversampling, latency and output stages.
  std::unique_ptr<ZAudioOversampling> mOversampler;
  ZList<ZAudioOversampling::State, 0> mOversamplingStates;
  int32 mOwnLatency = 0;
  ZList<ZDelay<float>, 0> mPassThroughDelays;
  ZList<ZDelay<float>, 0> mDryDelays;
  ZList<ZDelay<float>, 0> mChannelModeDelays;
  ZList<ZDelay<float>, 0> mAuditionDelays;
  ZDryShare mDryShare;
  ZLimiterState mLimiter;
  ZAutoGainControl mAGC;
  bool mAGCActive = false;
  int32 mAGCLatency = 0;

  // Macro controls with a dropped run (ZMultiParameter::SetPending); the
  // list is walked per block only while this is above 0 or any processes.
  std::atomic<int32> mPendingMultiParameters{0};
  // Built-in subsystems (destroyed before the stages above).
  ZList<ZMultiParameter, 0> mMultiParameters;
  ZList<ZLFO, 0> mLFOs;
  ZList<ZController, 0> mControllers;
  ZList<ZNoteController, 0> mNoteControllers;
  std::unique_ptr<ZArp> mArp;
  std::unique_ptr<ZParamLock> mParamLock;
  bool mLFOListReady = false;
  bool mAnyMultiParameterMeter = false;
  bool mAnyMultiParameterProcessing = false;
  bool mAnyLFOProcessing = false;

  std::unique_ptr<ZCustomPluginData> mCustomData;
  std::unique_ptr<ZPluginWindow> mEditorWindow;
  std::unique_ptr<ZControl, ZControlDeleter> mCustomPresetsWindow;
  bool mPluginWindowDisplayed = false;
  ZVector2DT<int> mStoredEditorSize;
  // Borrowed.
  ZControl* mSecondEditor = nullptr;

  // Processing entry. The channel layout of the last block that held the
  // processing lock (audio thread only).
  struct ZBlockLayout {
    int32 InputBuses = 1;
    int32 OutputBuses = 1;
    int32 Stride = 2;
    int32 Channels = 2;
  };
  ZBlockLayout mBlockLayout;
  std::atomic<bool> mLatencyReportDue{false};
  // Start of the current sub-block within the host block.
  int32 mSubBlockOffset = 0;
  // Bypass crossfade: the state faded towards and the fade's progress.
  bool mBypassInForce = false;
  // The value load waiting for a block (taken by exchange on the audio
  // thread), every one published and not yet freed (main thread: freed
  // once taken or replaced), and the count of those taken.
  std::atomic<ZValueLoad*> mPendingValueLoad{nullptr};
  std::vector<std::unique_ptr<ZValueLoad>> mValueLoads;
  std::atomic<uint32> mValueLoadsTaken{0};
  // A block met the road's locks busy and passed the dry signal through the
  // latency lines (audio thread only): the next processed one fades in.
  bool mBusyPassedAligned = false;
  // The crossfade's samples so far, FadeDone once complete (each sample's
  // weight follows from the count). Audio thread.
  static constexpr int32 FadeDone = 1 << 30;
  int32 mFadeSamples = FadeDone;
  void RestartBypassFade(bool complete) { mFadeSamples = complete ? FadeDone : 0; }
  bool IsBypassFadeComplete() const { return mFadeSamples >= FadeDone; }

  // What PreProcessAudioInitial decided for the block.
  bool mLFOsToRun = false;
  bool mMultiParametersToProcess = false;
  bool mMetersToProcess = false;
  int32 mLengthLimit = 1024;
  int32 mModulationLimit = 256;
  // Scratch of the road, sized at set-up for the largest block (a longer
  // one goes in pieces): the safe input copy, the channel-mode input copy,
  // the delayed input of the difference.
  ZStaticList<float, 0> mSafeInput;
  ZStaticList<float, 0> mModeInput;
  ZStaticList<float, 0> mDifferenceScratch;
  // The block length and layout the three were last sized for (set-up;
  // the audio thread reads it under the processing lock).
  struct RoadRoom {
    int32 Samples = 0, Factor = 0, Channels = 0, Buses = 0;
  } mRoadRoom;
  // Sizes the road's scratch and the oversampling states for samples host
  // samples. Set-up only (both locks held, or no block runs): allocates.
  // Each set-up makes the oversampler and its states before it calls this.
  void EnsureRoadScratch(int samples);
  // Whether the room set-up prepared holds a block of samples on the
  // layout in force: almost every block does, and this check stays inline.
  // Audio thread, under the processing lock; no allocation, no lock.
  [[gnu::always_inline]] bool RoadFits(int samples) const {
    const RoadRoom& room = mRoadRoom;
    const int factor = std::max(mOversamplingFactor, 1);
    return samples <= room.Samples && factor == room.Factor && std::max(mProcessingChannels, 1) == room.Channels &&
           std::max(std::max(mInputBusCount, mOutputBusCount), 1) == room.Buses &&
           (factor < 2 || mOversampler);
  }
  // A block longer than the prepared room, on a layout the room was made
  // for: the locked road over consecutive pieces of at most the room's
  // length, each with the transport advanced to its start, as if the host
  // had sent them one by one. False (nothing done) when the room does not
  // hold the layout; the block then passes as a busy one. Audio thread,
  // both locks held; no allocation.
  [[gnu::noinline]] bool Full_Process_Pieces(float** inputs, float** outputs, int samples,
                                             const ZMIDIState& transport);
  // The event-split sub-blocks of a block, with their dispatched events and
  // ramps. Inline in the road's source only: a layer less every block.
  [[gnu::always_inline]] inline void ProcessSubBlocks(float** inputs, float** outputs, int samples);
  // ProcessSubBlocks of a block that is not quiet or is longer than the
  // length limit: out of line, so that a quiet block's call saves and
  // restores nothing of it.
  void ProcessSplitSubBlocks(float** inputs, float** outputs, int samples, int lengthLimit);
  // The locked road of one block as one source for two set-ups: Plain
  // leaves out every stage that the plain set-up (see UpdatePlainRoad) and
  // a block without bypass or fade never run; the general instance runs
  // them all. Same thread, locks and guarantees as Full_Process_NoLock.
  // Inline in its caller's source: a layer less every block.
  template <bool Plain>
  [[gnu::always_inline]] inline uint32 Full_Process_Road(float** inputs, float** outputs, int samples,
                                                         const ZMIDIState& transport);
  // Full_Process_Blocks for the same two set-ups (Plain: channel mode
  // "Left + Right", no surround selection); the general one out of line.
  template <bool Plain>
  void Full_Process_BlocksT(float** inputs, float** outputs, int samples);
  // Its body, inline in the road's source only (the plain road's), on the
  // layout its caller read: stride, input buses (0 without inputs), output
  // buses and processed channels.
  template <bool Plain>
  [[gnu::always_inline]] inline void Full_Process_BlocksBody(float** inputs, float** outputs, int samples, int S,
                                                             int inBuses, int outBuses, int P);
  // Decides whether the plain road applies: no extra channels passed
  // through, no gain control, no limiter, no oversampling, channel mode
  // "Left + Right", no dry delay lines (no latency). Set-up thread, with the
  // processing and state locks held; no allocation.
  void UpdatePlainRoad();
  // Written by the set-up, read by the audio thread at every block.
  std::atomic<bool> mPlainRoad{false};
  bool mPlainRoadAllowed = true;
  // Which road the last block took (audio thread writes, tests read).
  std::atomic<bool> mLastBlockPlain{false};
  // Sleeping flag cleared, silence countdown two seconds, first phase.
  void WakeUp();
  // Its body, inline in the road's source only: every block with sound
  // comes this way.
  [[gnu::always_inline]] inline void WakeUpBody();
  // Whether this plug-in sleeps on silence: the global switch, its setting
  // and options (a hosted plug-in only where it allows it inside).
  bool SleepsOnSilence() const;
  // Its body, inline in the road's source only (read every block).
  [[gnu::always_inline]] inline bool SleepsOnSilenceBody() const;
};

// Whether modules feed their gain-reduction and level meters at all
// (process-wide; set at start-up, read by the set-up and the audio thread).
inline uint8 ZAudioPlugin_Meters = 1;
