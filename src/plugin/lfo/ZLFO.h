#pragma once
// ZAudioPlugin::ZLFO: one modulator of a plug-in. Once per sub-block it
// computes one value from its oscillator shape, alone ("Normal") or blended
// with a random curve ("Random") or an ADSR envelope ("MIDI Envelope"),
// and writes it into its target parameters through each binding's range
// rule. It is the binding set of its targets and, as a child MIDI
// processor of its plug-in, a note trigger that resets its phase.
//
// Threads:
//  - construction, InitializeSubSystem, SetUndefined, the stores and
//    AddAutomation run on the main thread under the plug-in's state lock;
//  - Initialize runs on the set-up path (state lock held);
//  - Process, ProcessNote, MIDIReset and RunPendingEnableChange run on the
//    audio thread (the priming Process at set-up on the set-up thread):
//    they allocate nothing, never wait (the target lock is tried; a busy
//    lock skips the block's writes, the phase still moves) and let no
//    exception out;
//  - the "Enabled" handler runs where the switch changes: on a thread
//    marked ZNoWaitScope it only tries the target lock and leaves a busy
//    save or restore to the next block.
#include <atomic>
#include <memory>

#include "dsp/ZOscillator.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginHostSync.h"
#include "plugin/ZParameterAccess.h"
#include "plugin/ZParameterExtOscillator.h"
#include "plugin/ZParameterExtOscillatorAdvanced.h"
#include "plugin/lfo/ZLFOSettings.h"
#include "plugin/midi/ZMIDIResetProcessor.h"

class ZAudioPlugin::ZLFO : public ZParameterAccessSetT<ZLFOParameter>, public ZMIDIResetProcessor {
public:
  // The level detector of modes "Envelope" and "MIDI Envelope"
  // (ZLFODynamics.h).
  class ZLFODynamics;

  // Slots of per-target random values.
  static constexpr int RandomSlotCount = 64;
  static constexpr int PhaseSyncGroupCount = 4;
  static constexpr int FeedbackChannelCount = 15;

  // Members at their defaults (SetUndefined), "Sync" with its count option.
  // The creator sets Index and Version, then calls InitializeSubSystem.
  explicit ZLFO(ZAudioPlugin& plugin);
  ~ZLFO() override;

  // Every member back to its default, no targets, all parameters defined
  // again; "Enabled"'s handlers are bound only the first time.
  void SetUndefined() override;
  // Empties the target list (before a settings document is loaded).
  void ClearParameters() { ZParameterAccessSetT<ZLFOParameter>::SetUndefined(); }
  // Creates the shape and envelope parameter sets for the plug-in.
  void InitializeSubSystem();
  // Prepares for the plug-in's rate: phase 1, envelope reset and rebuilt,
  // random generator drawn anew.
  void Initialize();

  // --- Audio thread
  // One block: rate and phase, the value of the mode, the phase advance,
  // the target writes. samples may be 0 (the set-up call: targets written,
  // phase kept).
  void Process(float** inputs, int samples, int channels);
  // A save or restore of the targets that found the lock busy.
  void RunPendingEnableChange();
  void ProcessNote(ZMIDINoteParams& note) override;
  void MIDIReset() override;
  // The envelope's note-on (on) or note-off action at time 0.
  void TriggerEnvelope(bool on);
  // The arpeggiator's pattern starts again: with "ArpReset" the phase
  // becomes the reset trigger's "Phase", whether or not the trigger is on.
  void ArpeggiatorReset() {
    if (ArpReset) Phase = ZMIDIResetProcessor::Phase;
  }

  // User-interface tick: with positions shown, queues "Signal"'s position
  // event once; applies changed pitch-detector and detector settings under
  // the plug-in's processing and state locks.
  void ProcessUpdate();

  // --- Level detector (ZLFODynamics.cpp)
  // Makes the detector when the mode needs one (on a plug-in with inputs)
  // and configures it from the follower settings, or in mode "MIDI
  // Envelope" from the envelope's. Set-up path (allocates): the caller
  // holds the plug-in's processing and state locks.
  void InitializeDetector();
  // One block through the detector: n samples of c channels (1 .. the
  // plug-in's channel count). Returns the levels of the block's last
  // piece (at most the detector's capacity; pieceCount receives their
  // number), or null for n 0, midpoint mode or no detector; leaves the
  // detector value. Audio thread: allocates nothing, never throws.
  float* ProcessDetector(float** inputs, int n, int c, bool midpoint, double bandMin, double bandMax, double q,
                         bool maximize, int* pieceCount = nullptr);
  // Blends the pitch and the transient detection into n levels in place;
  // true when the transient blend ran. Audio thread.
  bool PerformLevelModulation(float** inputs, int n, float* levels);
  // The pitch value of a block from the first channel (-1..1, or 0..1 in
  // the level form). Audio thread.
  double ProcessPitchDetector(float** inputs, int n, bool levelForm) {
    return PitchSettings.Process(inputs ? inputs[0] : nullptr, n, levelForm);
  }
  ZLFODynamics* GetDynamics() const { return mDynamics.get(); }
  // A detector re-configuration waits (a follower or gate setting changed).
  bool IsDetectorInitializationPending() const {
    return mFollowerInitialization.load(std::memory_order_relaxed) ||
           mEnvelopeInitialization.load(std::memory_order_relaxed);
  }
  // Sets the mode; the pitch detector is made here, on the main thread,
  // under the plug-in's processing and state locks.
  void SetMode(int mode);
  // Makes or updates the pitch detector for the plug-in's rate when the
  // mode is "Pitch" and the plug-in has inputs. Set-up path (allocates);
  // the caller holds the processing and state locks.
  void PreparePitchDetector();

  // --- Parameter set (main thread)
  bool UpdateParameterSet() override;
  void DetectAssignable() override;
  // Registers the host parameters under "Modulators - Mod <n>".
  void AddAutomation();

  // --- Settings document (main thread, under the plug-in's locks)
  // Defined: at least one enabled target.
  bool IsDefined() const {
    for (const ZLFOParameter* binding : Bindings)
      if (binding->Enabled) return true;
    return false;
  }
  // Mode, rate, shape, the modes' settings, reset trigger and tempo sync.
  void StoreSettings(ZXmlStore& store);
  // "Enabled" and the targets as "Parameter" children.
  void StoreParameters(ZXmlStore& store);

  // --- State
  bool IsEnabled() const { return Enabled.IsOn(); }
  // Enabled with at least one binding: the plug-in runs it per block.
  bool NeedsBlockProcessing() const { return Enabled.IsOn() && Bindings.GetCount() > 0; }
  ZMIDIProcessorBase& GetMIDIProcessor() { return *this; }
  // The group (0 to 3) and feedback slot (0 to 14) a stored number selects,
  // -1 for none (numbers outside 1..4 and 1..15 act as none).
  int GetPhaseSyncGroupIndex() const {
    return PhaseSyncGroup >= 1 && PhaseSyncGroup <= PhaseSyncGroupCount ? PhaseSyncGroup - 1 : -1;
  }
  int GetFeedbackChannelIndex() const {
    return FeedbackChannel >= 1 && FeedbackChannel <= FeedbackChannelCount ? FeedbackChannel - 1 : -1;
  }
  // The random values of the last "Random" block.
  const double* GetRandomSlots() const { return mRandomSlots; }
  // Blocks whose target writes found the lock busy.
  int64 GetSkippedWrites() const { return mSkippedWrites; }

  // The shape table read at cycle position x (cycles), linear
  // interpolation over the 8192 samples and the guard.
  double ReadShape(double x) const;
  // The random generator's hash of a 64-bit number, 0..1.
  static double RandomHash(uint64 x);

  int32 Index = 0;
  // Handed to the host parameters (90000 for late modulators).
  int32 Version = 0;

  ZParameterBool Enabled;
  ZOscillator Signal;
  ZParameterExtOscillator ShapeParameters;
  ZParameterFrequency_GetSetT<ZParameterDoubleT<ZPrivate::ZValueFrequencyLinearPower4, double> > Frequency;
  ZParameterBool SideChain;
  // 1 to 15: a feedback slot of the plug-in; other numbers: none.
  int32 FeedbackChannel = 0;
  int32 Mode = ZLFOMode::Normal;
  ZLFOEnvelopeSettings EnvelopeSettings;
  ZLFORandomSettings RandomSettings;
  // Mode "Pitch" (defined with input channels).
  ZLFOPitchSettings PitchSettings;
  // Mode "Envelope" (defined with input channels).
  ZLFOFollowerSettings FollowerSettings;
  // The random generator's state.
  uint64 StoredStepIndex = 0;
  bool TrueRandom = false;
  double FreeClock = 0;
  uint64 StoredSeeds[4] = {};
  double NoteValue = 0;
  // Blends of the level follower (stored; the follower reads them).
  ZParameterDoubleT<ZValuePercents, double> PitchModulation;
  ZParameterDoubleT<ZValuePercents, double> TransientModulation;
  int32 TransientMode = ZLFOTransientMode::Enhanced;
  bool RestoreWhenDisabled = false;
  // Cycles, not wrapped; only the fraction selects the cycle position.
  double Phase = 1.0;
  double DetectorValue = 0;
  double EnvelopeValue = 0;
  // 1 to 4: a phase group of the plug-in's shared state; other numbers:
  // none.
  int32 PhaseSyncGroup = 0;
  ZAudioPluginHostSync Sync;
  // Cycles per sample of the last block.
  double PhaseIncrement = 0;
  ZParameterBool MIDIResetParameter;
  // The arpeggiator resets the phase when its pattern starts again.
  bool ArpReset = false;

private:
  void OnLFOEnableChanged(ZOnNotifyParams& params);
  // Saves (on) or restores (off) the targets' values; false when the lock
  // was busy on a no-wait thread.
  bool ApplyEnableChange(bool on);
  // Fills mRandomSlots (count of them) for a block of samples.
  void ComputeRandom(int count, int samples);
  // The envelope's value for a block of samples.
  double ComputeEnvelope(int samples, float** analysed, int analysedSamples, int channels);
  void PerformEnvelopeAction(int action, double time);
  void ProcessEnvelopeNote(const ZMIDINoteParams& note);
  // Writes value (or the per-target slots) to the targets under the tried
  // target lock.
  void WriteTargets(double value, const double* perTarget);
  // The "Pitch" child (or the reset of the pitch settings when loading
  // another mode).
  void StorePitch(ZXmlStore& store);
  // The follower keys in "Envelope" (sub) or, loading another mode, the
  // follower reset.
  void StoreFollower(ZXmlStore& store, ZXmlStore& sub);
  // The detector's advanced settings in "Envelope"'s child "Advanced".
  void StoreAdvanced(ZXmlStore& envelope);
  double Project(const ZLFOSourceSettings& settings, double source, double lfo) const;
  // The channels a block analyses: the inputs, the side-chain's, or a
  // feedback record's (which replaces the count). Audio thread.
  float** SelectAnalysedChannels(float** inputs, int& samples, int& channels, float** feedback);
  // Mode "Envelope": the follower's value of the previous block, then this
  // block's detection and mapping.
  double ProcessFollower(float** analysed, int samples, int channels, double lfo);
  // Mode "MIDI Envelope" with envelope mode "Audio": opens or closes the
  // gate on the block's followed levels.
  void ProcessAudioGate(float** analysed, int samples, int channels);
  // Change handlers of the detector settings: the re-configuration runs
  // at once where waiting is allowed, else on the next tick.
  void OnNeedFollowerInitialization(ZOnNotifyParams& params);
  void OnNeedEnvelopeInitialization(ZOnNotifyParams& params);
  void RunDetectorInitialization();
  // Binds the detector settings' change events (once).
  void BindDetectorHandlers();
  // The detector's follower settings and delay from the mode's settings.
  void ConfigureDetector(ZLFODynamics& dynamics);

  bool mPreviousEnabled = false;
  bool mPreviousReset = false;
  bool mHandlersBound = false;
  // A save or restore that waits for the target lock.
  std::atomic<bool> mEnableChangePending{false};
  int64 mSkippedWrites = 0;
  std::unique_ptr<ZLFODynamics> mDynamics;
  std::atomic<bool> mFollowerInitialization{false};
  std::atomic<bool> mEnvelopeInitialization{false};
  double mRandomSlots[RandomSlotCount] = {};
};
