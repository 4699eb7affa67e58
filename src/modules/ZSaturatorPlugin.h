#pragma once
// The saturator module ("Ombrisk", shown as "Faldren"): a waveshaper over
// the curves of ZSaturation with an even-harmonic term and a dry/wet mix,
// optionally inside a compander (a compressor before the curve, undone
// after it), a clipper and a generator of harmonics 2 to 5.
//
// Stand-alone it registers everything but "Ceiling". As the final stage of
// the multiband limiter ("FaldrenMB") it registers only "Ceiling" (its
// output gain, reported as the plug-in's ceiling), "Dry/Wet" (20 %),
// "Threshold", "Even harmonics" and the nine curve modes.
//
// Construction, registration, set-up and AllocateVoice on the main thread
// (they allocate). AnyChangeNotify, the processing and CreateVoice run on
// the audio thread: no allocation (scratch and per-channel states are made
// by the set-up; only a block longer than any before grows the scratch), no
// wait, nothing thrown. The compander's curve is guarded by the
// reader/writer lock a hosting plug-in gives (none stand-alone): the set-up
// rebuilds it holding the lock; the audio thread only tries it, a busy lock
// leaving a change pending and the block without the compander.
#include <atomic>
#include <memory>

#include "core/ZList.h"
#include "dsp/ZDynamicsProcessor.h"
#include "dsp/ZRMS.h"
#include "dsp/ZSaturation.h"
#include "gui/graphs/ZFunctionGraph.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZVoice.h"

class ZSaturatorPlugin : public ZAudioPlugin {
public:
  // A voice's curve and per-channel states (the module keeps one for the
  // block path).
  class ZVoice : public ZVoiceData {
  public:
    ZVoice();
    // Room for channels channel states (main thread; allocates).
    void Reserve(int channels);
    // The plug-in's channel count of states (within the room), cleared,
    // the compander's followers prepared. No allocation.
    void Setup(ZSaturatorPlugin& plugin) noexcept;

    ZSaturation Saturation;
    std::unique_ptr<ZSaturationState[]> SaturationStates;
    std::unique_ptr<ZDynamicsProcessor::State[]> FollowerStates;
    int Capacity = 0;
    int Count = 0;
  };

  // The curve the editor draws: the plug-in's saturation without
  // anti-aliasing, even harmonics or mix, normalised, over 0 ... 1 on both
  // axes. User-interface thread.
  class GraphType : public ZGraphWithRangesBase {
  public:
    GraphType() { Saturation.Initialize(0, 0.0, true, false); }
    // Takes the mode and threshold the processing last used.
    void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;
    // The curve's output for each input.
    void Evaluate(const double* x, double* y, int count);

    ZSaturation Saturation;
    ZSaturatorPlugin* Plugin = nullptr;
  };

  // The smallest compander gain the expansion divides by.
  static constexpr float MinimumCompanderGain = 1e-5f;

  explicit ZSaturatorPlugin(const ZPluginCreateParams& params);
  ~ZSaturatorPlugin() override;

  // Curve, mode flags and (when switched on) the compander from the
  // parameters; asks for an editor refresh.
  void AnyChangeNotify() override;
  void Store(ZXmlStore& store) override;
  // The saturator, then the output gain ("Ceiling" when hosted, which also
  // becomes the reported ceiling).
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  int GetTailSamples() override { return 0; }
  void InitializePluginFeatures() override;
  void SetupBasicPlugin() override;
  int AllocateVoice(ZVoiceData* voice) override;
  bool CreateVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  void ProcessVoicesBefore(int samples) override;
  // Input gain, the saturator, output gain and dry/wet per voice. Returns
  // 0: the voice goes on.
  int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs, int samples,
                   bool first) override;

  // The chain over one block: compressor, input gain and curve with its
  // even-harmonic term and mix, clipper, harmonics, expander, clipper at
  // the end. Audio thread.
  void ProcessSaturator(ZVoice& voice, float** inputs, float** outputs, int samples) noexcept;

  // The block path's voice (tests, meters).
  const ZVoice& GetOwnVoice() const { return mVoice; }
  // The gain range R in dB: 48 under a full plug-in, 24 inside modules only.
  double GetGainRange() const { return HasOption(OptionNotBasic) ? 48.0 : 24.0; }
  // The smoothed peak level the curve's level indicator shows (any
  // thread).
  double GetIndicatorPosition() const { return mIndicatorPosition.load(std::memory_order_relaxed); }
  // The base's work, then the level indicator moved to the processing's
  // level and repainted at once while an editor shows the curve.
  // User-interface thread.
  void ProcessUpdate() override;
  // The curve's mode and threshold as the processing last set them up
  // (any thread; mode and threshold of the constructor before any block).
  int GetCurveMode() const { return mCurveMode.load(std::memory_order_relaxed); }
  float GetCurveThreshold() const { return mCurveThreshold.load(std::memory_order_relaxed); }
  // The compander's transfer curve (main thread, tests).
  const ZDynamicsProcessor::Settings& GetCompanderSettings() const { return mCompanderSettings; }
  // The lock guarding the compander's curve; null when none was given.
  ZSynchronizer* GetCompanderLock() const { return mCompanderProcessor.synchronizer; }
  // The ratio the compander's curve was last built with.
  double GetCompanderRatio() const { return mCompanderRatio; }

  // The parameters, in registration order; which exist depends on the
  // feature flags.
  ZParameterGainT<ZValueGainCO> InputGain;
  ZParameterGainT<ZValueGainCO> OutputGain;
  ZParameterDoubleT<ZValuePercents, double> DryWet;
  ZParameterVolumeSqrT<ZValueVolumeSqr> Threshold;
  ZParameterDoubleT<ZValuePercents, double> EvenHarmonics;
  ZParameterStringList Mode;
  ZParameterBool Clip;
  ZParameterBool ClipAtEnd;
  ZParameterBool Antialiasing;
  ZParameterGroup Harmonics;
  ZParameterGainT<ZValueGainCO> HarmonicsGain;
  ZParameterDoubleT<ZValuePercentsCO, double> Harmonic2;
  ZParameterDoubleT<ZValuePercentsCO, double> Harmonic3;
  ZParameterDoubleT<ZValuePercentsCO, double> Harmonic4;
  ZParameterDoubleT<ZValuePercentsCO, double> Harmonic5;
  ZParameterGroup Compander;
  ZParameterDoubleT<ZValuePercents, double> CompanderDryWet;
  ZParameterGainT<ZValueGainCO> CompanderOutput;
  ZParameterVolumeSqrT<ZValueVolumeSqr> CompanderThreshold;
  ZParameterDoubleT<ZValueScalePowerT<ZValueRatioT<20>, 4>, double> CompanderRatio;
  ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 4>, double> CompanderAttack;
  ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 4>, double> CompanderRelease;

  // Feature flags (InitializePluginFeatures; the first two kept by
  // AnyChangeNotify).
  uint8 SaturationEnabled = 1;
  uint8 CompanderActive = 0;
  uint8 FeaturesReady = 0;
  uint8 ShowCurve = 0;
  uint8 FullFeatures = 0;
  uint8 ClipOptions = 0;
  uint8 CompanderAvailable = 0;
  uint8 CeilingMode = 0;

  // The editor side of the curve (user-interface thread): the vertical
  // line at the level (one line once the features are set, with the
  // curve), the curve and the editor showing both (not owned; null while
  // none does). Whoever builds the editor adds the two graphs and sets
  // CurveEditor, and clears it before the editor goes.
  ZLineGraphIndicatorVertical<1> LevelIndicator;
  ZFunctionGraphT<GraphType> CurveGraph;
  ZGraphEditor* CurveEditor = nullptr;

private:
  // Per-parameter modulation is on: voices carry the modulated values.
  bool IsModulated() const;
  // The gain-reduction meter is fed.
  bool MetersOn() const;
  // Scratch of at least samples per channel slot (grows only for a longer
  // block than the set-up saw).
  float* Scratch(int slot, int samples) noexcept;
  void EnsureScratch(int samples);
  // The compander's settings, curve and processor from its parameters.
  void BuildCompander();

  // The level meters: input and output RMS per channel.
  std::unique_ptr<ZRMS[]> mInputRMS;
  std::unique_ptr<ZRMS[]> mOutputRMS;
  int mRMSCount = 0;
  // Written by the audio thread, read by the editor's.
  std::atomic<double> mIndicatorPosition{0.0};
  std::atomic<int> mCurveMode{0};
  std::atomic<float> mCurveThreshold{0.0f};
  ZDynamicsProcessor mCompanderProcessor;
  // Reused by every change notification, so its curve keeps its points.
  ZDynamicsProcessor::Settings mCompanderSettings;
  // Points the compander's curve takes and gives back as its count changes.
  ZEnvelope mSpareShapePoints;
  double mCompanderRatio = 0.0;
  ZVoice mVoice;
  // Slots of mScratchBlock samples: compander gains, voice input, meter
  // buffers (one per channel each) and one more.
  ZStaticList<float, 0> mScratch;
  int mScratchBlock = 0;
  int mScratchSlots = 0;
  double mPreviousMix = 1.0;
  double mPreviousGain = 0.0;
  double mPreviousEven = 0.5;
};

class ZSaturatorPluginBasic : public ZSaturatorPlugin {
public:
  using ZSaturatorPlugin::ZSaturatorPlugin;
  ~ZSaturatorPluginBasic() override;
};
