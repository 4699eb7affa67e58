#pragma once
// ZAudioPluginMB: the base of every multiband effect. It splits its input
// into up to six bands through one of the crossover kinds (analog filter
// bank, level, panorama, mid/side, spectral, parallel, serial), runs one
// complete band plug-in per band through that plug-in's own processing road,
// lines the bands up by their latencies, mixes dry and wet per band, sums
// the bands, applies the output gain and runs the sum through an optional
// master plug-in.
//
// A subclass calls the constructor, creates its band plug-ins with
// CreateBandPlugins (in its constructor or in its InitializePluginFeatures
// before calling this class's), optionally sets a master plug-in, and may
// change the default band count, the option word and the input and output
// factors in its constructor.
//
// Threads:
//  - construction, feature set-up, Store, AddParameters and destruction run
//    on the main thread;
//  - the crossover type and analog mode change handlers run on the
//    user-interface tick (they rebuild the crossover under the state lock,
//    waiting); the other crossover parameters only raise a flag from
//    whatever thread set their processing value;
//  - ProcessBasicPlugin, PreProcessAudioInitial, ProcessBypassed and the
//    gain reports run on the audio thread under the state lock: they
//    allocate nothing and wait on no lock. Every buffer, state and delay
//    line they use is made by Setup_Locked, and the crossover storage by the
//    set-up of its kind, so that automation rebuilds a crossover on the
//    audio thread by recomputing into it. A rebuild that needs new storage
//    (the type automated to another kind before the user-interface tick
//    handled it) and a delay line that must grow because a band's latency
//    grew are left to OnTimer, which does them under the state lock; until
//    then the previous crossover and alignment hold.
#include <atomic>

#include "core/ZList.h"
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "dsp/ZAnalyzer.h"
#include "dsp/ZCrossoverFIRFFT.h"
#include "dsp/ZCrossoverGeneralized.h"
#include "dsp/ZCrossoverLevel.h"
#include "dsp/ZCrossoverPanorama.h"
#include "dsp/ZDelay.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZParameterInt.h"
#include "plugin/ZParameterTextByValue.h"

// A delay line whose storage is reserved ahead, so that length changes
// within the reservation never allocate.
class ZAlignmentDelay : public ZDelay<float> {
public:
  // Room for lines up to samples long (main thread; allocates).
  void Reserve(int samples) { mBuffer.AllocateUp(2 * (samples < 1 ? 1 : samples) + 2); }
  // Whether SetCount(count) stays within the reserved storage.
  bool FitsWithoutAllocation(int count) const {
    const int length = count < 1 ? 1 : count;
    if (length == mLength) return true;
    const int needed = length > mLength + mPosition ? length : mLength + mPosition;
    return needed <= mBuffer.GetCapacity();
  }
};

class ZAudioPluginMB : public ZAudioPlugin {
public:
  // The crossover kinds, in the order of their stored names.
  struct ZCrossoverType {
    enum Enum : int32 {
      Analog,
      AnalogLP,
      LinearPhase,
      Hybrid,
      Level,
      Panorama,
      MidSide,
      Parallel,
      Spectrum,
      TonalTransient,
      Serial,
      Reserved2,
      Reserved3,
      Reserved4,
    };
    static constexpr int Count = 14;
    static constexpr const char* Names[Count] = {"Analog",   "Analog LP", "Linear-phase",    "Hybrid",    "Level",
                                                 "Panorama", "Mid/Side",  "Parallel",        "Spectrum",  "Tonal/Transient",
                                                 "Serial",   "Reserved 2", "Reserved 3",     "Reserved 4"};
    // The type whose name is the whole text (case and diacritics ignored),
    // -1 for none. Any thread.
    static int ParseString(const ZStringT<60>& text);
  };

  // Bits of the option word.
  enum : uint16 {
    MBFixedBands = 0x0001,
    MBDryWet = 0x0008,
    MBDry = 0x0010,
    MBInputGain = 0x0020,
    MBOutputGain = 0x0040,
    MBTemporaryGain = 0x0080,
    MBDryWetAffectsInputGainDefault = 0x0200,
    MBDryWetAffectsOutputGainDefault = 0x0400,
    MBLatencyAlignment = 0x0800,
    MBMasterSwitch = 0x4000,
  };
  static constexpr int MaxBands = 6;
  // The crossover frequencies of each band count (Hz), by band count - 1.
  static constexpr double DefaultLimits[MaxBands][MaxBands - 1] = {
      {0, 0, 0, 0, 0},          {1000, 0, 0, 0, 0},         {200, 2000, 0, 0, 0},
      {200, 1000, 5000, 0, 0},  {100, 500, 2000, 8000, 0},  {100, 300, 1000, 3000, 8000}};

  using GainParameter = ZParameterGainT<ZValueGainCO>;
  using PanParameter = ZParameterDoubleT<ZValuePanorama, double>;
  using PercentParameter = ZParameterDoubleT<ZValuePercents, double>;
  using LimitParameter = ZParameterTextByValueT<ZValueFrequencyLog>;

  // Per-block figures of the road (built on the stack for each block).
  struct MultiBandProcessingState {
    double InputGainBegin = 1.0;
    double InputGainEnd = 1.0;
    float WetBegin = 1.0f;
    float WetStep = 0.0f;
    float WetEnd = 1.0f;
    float DryBegin = 0.0f;
    float DryStep = 0.0f;
    bool WetRamping = false;
    bool DryRamping = false;
  };

  // Main thread; throws what the plug-in core's construction throws.
  explicit ZAudioPluginMB(const ZPluginCreateParams& params);
  ~ZAudioPluginMB() override;

  // Creates count band plug-ins of class T (constructible from the create
  // parameters), each a basic, hosted plug-in with this one as parent.
  // Main thread; a creation that throws leaves the list as it was.
  template <class T>
  void CreateBandPlugins(int count, bool flag) {
    (void)flag;
    for (int i = 0; i < count; ++i) {
      ZPluginCreateParams params = GetCreateParams();
      std::unique_ptr<ZAudioPlugin> band(new T(params));
      AdoptBandPlugin(band.release());
    }
    if (GetBandPluginCount() > 0) SetOption(OptionFeature11, GetBandPlugin(0).HasOption(OptionFeature11));
  }
  // Takes a master plug-in over (deleting any previous one), made from this
  // plug-in's create parameters; section names its host parameters.
  void SetMasterPlugin(ZAudioPlugin* master, const ZStringT<60>& section);

  // --- Feature set-up and parameters (ZAudioPluginMB.cpp) ---------------------

  void InitializePluginFeatures() override;
  // Band count, limits and band parameters of a fresh count-band set-up;
  // with loadBandDefaults the band plug-ins load the band defaults.
  void CreateDefaultBands(int count, bool loadBandDefaults);
  void DestroyPlugin() override;
  void GetAudioPluginList(ZPointerList<ZAudioPlugin, 0>& list) override;
  void LoadUpdate() override { ZAudioPlugin::LoadUpdate(); }
  void LoadUpdateGUI() override { ZAudioPlugin::LoadUpdateGUI(); }

  // Host list: the core's parameters, the global and crossover parameters,
  // the band parameters, the master's and the band plug-ins' sections
  // ("Band 1" ...), the subsystems; with the compatibility mode the band
  // panoramas come last.
  void AddParameters() override;
  // False for the sections of bands beyond the band count.
  bool IsParameterUsed(int index) override;
  // Reports the change; with Link on (or Alt held over the open editor) a
  // band plug-in parameter's change is copied to the same parameter of the
  // other bands in use, once.
  void SendAutomation(int index, double value) override;

  // Change handlers of the crossover parameters.
  void OnCrossoverTypeChange(ZOnNotifyParams& params);
  void OnCrossoverLevelSlopeChange(ZOnNotifyParams& params);
  void OnCrossoverChange(ZOnNotifyParams& params);
  void OnCrossoverAccuracyChange(ZOnNotifyParams& params);

  // --- Crossover, set-up and latency (ZAudioPluginMBSetup.cpp) ----------------

  // Configures the crossover of type for the band count and limits; with
  // reset the running states start from silence. Under the state lock; may
  // allocate (see BuildCrossover for the audio thread's form).
  void InitCrossover(ZCrossoverType::Enum type, bool reset);
  // InitCrossover; without mayAllocate only when the build recomputes into
  // the storage made so far (same kind, band count and filter or FFT
  // layout, the limits' form unchanged): then it neither allocates nor
  // waits. Returns false, changing nothing, when it cannot.
  bool BuildCrossover(ZCrossoverType::Enum type, bool reset, bool mayAllocate);
  // Enters the state lock (waiting) and rebuilds the crossover for the
  // current "Crossover type" (above 10 counts as Serial).
  void ReInitializeCrossover(char ignored, char reset);
  void Setup_Locked() override;
  void SetupGUI() override;
  void UpdateMaxBlockSize() override;
  int PreProcessAudioInitial(int samples) override;
  // Sizes the alignment delay lines for the band latencies; audio thread.
  void InitMultiBandLatencyCompensation();
  int GetLatency() override;
  int GetTailSamples() override;
  int GetSilenceDetectionSamples() override;
  void PerformDetectSleepOnSilenceAvailable() override;
  // The base timer, then what the audio thread left: a spectral rebuild and
  // delay lines that must grow. User-interface thread; waits for the state
  // lock.
  void OnTimer() override;
  // The deferred work of OnTimer alone. The audio thread also arms a
  // latency report when it defers work, so the facade's timer reaches it
  // through UpdateLatencyCompensation.
  void ServiceDeferredWork();
  bool UpdateLatencyCompensation() override {
    ServiceDeferredWork();
    return true;
  }

  // --- Processing road (ZAudioPluginMBProcess.cpp) -----------------------------

  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  void ProcessMultiBand_Crossover(const MultiBandProcessingState& state, int band, float** source,
                                  float** destination, int count, const float* levels);
  void ProcessMultiBand_Band(const MultiBandProcessingState& state, int band, float** bandInput,
                             float** bandOutput, float** sum, int count);
  void ProcessBypassed(float* samples, int count, int channel) override;

  // --- Meters (ZAudioPluginMBProcess.cpp) ------------------------------------------

  float GetMeterInputGain() override;
  float GetMeterOutputGain() override;
  ZStringT<60> GetAdditionalMetersHelpMessage() override { return ZStringT<60>(); }
  void CreateAdditionalMeterItems() override {}
  void FinishCreateMeters() override {}
  // Merges a band plug-in's gain curves: per sample the strongest reduction
  // of the unmuted bands; nothing without OptionGainReductionReport (taken
  // from the first band). Audio thread.
  void ProcessGainReport(ZAudioPlugin& reporter, float** gains, int count, int channels) override;
  void ProcessLevelDetectorReport(ZAudioPlugin&, float**, int, int) override {}
  // Scales the merged curves by the dry/wet amount and reports them to the
  // parent. Audio thread.
  void ProcessMeterGainReduction(int channels, int count) override;
  void ProcessUpdate() override;
  // The merged gain-reduction curve of channel (null beyond the meter
  // channels); 1.0 means no reduction. Valid from the block's start to its
  // end.
  const float* GetGainReductionCurve(int channel) const;
  int GetMeterChannelCount() const { return mMeterChannels; }
  void SetMeterChannelCount(int count) { mMeterChannels = count; }

  // --- Settings (ZAudioPluginMBStore.cpp) ----------------------------------------

  // The multiband section, the master's and the bands' states, then the
  // plug-in core's part. A damaged document loads what can be read; a
  // ZException ends the section (see the implementation for which parts
  // still run).
  void Store(ZXmlStore& store) override;
  void StoreBandSettings(ZXmlStore& store);

  // --- State ------------------------------------------------------------------------

  uint16 GetMBOptions() const { return mMBOptions; }
  void SetMBOptions(uint16 options) { mMBOptions = options; }
  bool HasMBOption(uint16 bit) const { return (mMBOptions & bit) != 0; }
  int GetBandCount() const { return mBandCount; }
  // Main thread, under the state lock.
  void SetBandCount(int count);
  int GetBandPluginCount() const { return mBandPlugins.GetCount(); }
  ZAudioPlugin& GetBandPlugin(int index) const { return *mBandPlugins[index]; }
  ZAudioPlugin* GetMasterPlugin() const { return mMaster.get(); }
  int GetCrossoverKind() const { return mCrossoverKind; }
  // The linear-phase crossover (null until a linear-phase kind was built).
  const ZCrossoverFIRFFT<float>* GetLinearPhaseCrossover() const { return mFIR.get(); }
  // The spectral crossover of an input bus for the resolution in force
  // (null unless a spectral kind is set up).
  ZCrossoverSpectral* GetSpectralCrossover(int bus) const;
  int GetCrossoverLatency() const { return mCrossoverLatency; }
  bool IsSplitSideChain() const { return mSplitSideChain; }
  bool IsCrossoverReinitRequested() const { return mCrossoverReinit.load(std::memory_order_relaxed); }
  // The alignment of the last block: the crossover and dry delay lengths of
  // band b (0 when no line runs).
  int GetCrossoverDelay(int band) const;
  int GetDryDelay(int band) const;
  const ZXmlItem& GetBandDefaults() const { return mBandDefaults; }
  const ZStringT<60>& GetMasterSectionName() const { return mMasterSection; }

  int32 DefaultBandCount = 3;
  bool DryWetAffectsInputGain = true;
  bool DryWetAffectsInputPan = true;
  bool MBDryWetAffectsInputGain = false;
  bool MBDryWetAffectsOutputGain = true;
  float InputFactor = 1.0f;
  float OutputFactor = 1.0f;
  bool MasterEnabled = true;
  bool DryWet0 = false;
  bool DryWet100 = false;
  bool DryWet20 = false;
  bool DryWet2100 = false;
  bool Link = false;
  bool CollapsedBandEditor = false;
  bool CollapsedMultiBandMeters = true;

  // Parameters (made by the feature set-up).
  ZList<LimitParameter, 0> BandLimits;
  ZList<GainParameter, 0> BandGains;
  ZList<PanParameter, 0> BandPanoramas;
  ZList<ZParameterBool, 0> BandMutes;
  ZList<ZParameterBool, 0> BandBypasses;
  PercentParameter DryWetParameter;
  PercentParameter DryParameter;
  GainParameter InputGain;
  GainParameter OutputGain;
  GainParameter TemporaryGain;
  PercentParameter LevelCrossoverSlope;
  ZParameterVolumeSqrT<ZValueVolumeSqr> LevelCrossoverValue;
  GainParameter CrossoverTone;
  PercentParameter CrossoverSmoothing;
  PercentParameter CrossoverSpectralResolution;
  ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 2>, double> CrossoverTransientResolution;
  ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 4>, double> CrossoverTransientRelease;
  ZParameterEnumT<ZCrossoverType> CrossoverType;
  ZParameterEnumT<ZCrossoverGeneralizedType> CrossoverAnalogMode;
  // The input and output spectrum, stored as "CrossoverAnalyzer2".
  ZSpectralAnalyzerAdvancedT<float, 1024> Analyzer;
  // Forms the band limits are shown in by the level, percent and panorama
  // kinds.
  ZValueVolumeSqr LevelForm;
  ZValuePercents PercentForm;
  ZValuePanorama PanoramaForm;

private:
  void AdoptBandPlugin(ZAudioPlugin* band);
  // Band b's latency for alignment (0 while bypassed).
  int GetBandAlignmentLatency(int band);
  // Sizes every buffer, state and line the road uses for the current
  // layout (set-up path; allocates).
  void PrepareProcessingStorage();
  // Lengths the alignment lines ask for; false when a line needs more
  // storage than it has.
  bool ApplyAlignment(bool mayAllocate);
  void ProcessBlock(float** inputs, float** outputs, int samples);
  void ProcessSpectralRebuildRequest();

  uint16 mMBOptions = 0x4168;
  ZStringT<60> mMasterSection;
  int32 mBandCount = 1;
  // Written by crossover rebuilds (also on the audio thread), read by the
  // latency and tail reports on any thread.
  std::atomic<int32> mCrossoverKind{0};
  std::atomic<int32> mCrossoverLatency{0};
  bool mSplitSideChain = false;
  int32 mAutomationDepth = 0;
  std::atomic<bool> mCrossoverReinit{false};
  // Set by the audio thread for the timer: a rebuild it could not do, lines
  // that must grow.
  std::atomic<bool> mDeferredRebuild{false};
  std::atomic<bool> mDeferredAlignment{false};

  ZCrossoverGeneralized mAnalog;
  ZStaticListC<ZCrossoverGeneralized::StateOptimized, 0> mAnalogStates;
  bool mAnalogStatesActive = false;
  std::unique_ptr<ZCrossoverFIRFFT<float>> mFIR;
  // One per channel slot; emptied (Bands) while another kind runs.
  ZList<ZCrossoverFIRFFT<float>::State, 0> mFIRStates;
  bool mFIRStatesActive = false;
  ZCrossoverLevel mLevel;
  ZCrossoverPanorama mPanorama;
  // Spectral crossovers, one per input bus for each resolution step
  // (rint(4 x resolution)), at step x buses + bus, made when a spectral kind
  // is set up on the main thread: automation of the resolution switches
  // steps on the audio thread.
  static constexpr int SpectralSteps = 5;
  int GetSpectralStep() const;
  ZList<ZCrossoverSpectral, 0> mSpectral;
  int32 mSpectralBuses = 0;
  int32 mSpectralStep = 0;
  // The form last given to the band limits.
  ZValue* mLimitForm = nullptr;

  ZList<ZAudioPlugin, 0> mBandPlugins;
  ZXmlItem mBandDefaults;
  std::unique_ptr<ZAudioPlugin> mMaster;

  // Alignment: per band I x C lines (bus * C + channel), made for all six
  // bands by the set-up; the flags say whether the lists are in use.
  ZStaticListC<ZAlignmentDelay, 0> mCrossoverDelays;
  ZStaticListC<ZAlignmentDelay, 0> mDryDelays;
  int32 mLinesPerBand = 0;
  bool mCrossoverDelaysActive = false;
  bool mDryDelaysActive = false;
  int32 mAlignedLatency[MaxBands] = {};
  int32 mAlignedHigh = 0;

  // Scratch of the road, sized by the set-up: sum, work and band-output
  // sets, one dry channel and the level curve, mScratchBlock samples each.
  ZStaticList<float, 0> mScratch;
  int32 mScratchBlock = 0;
  int32 mScratchChannels = 0;
  // Merged gain-reduction curves, one per meter channel.
  ZStaticList<float, 0> mGainReduction;
  int32 mGainReductionBlock = 0;
  int32 mMeterChannels = 2;
};
