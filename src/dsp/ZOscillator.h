#pragma once
// ZOscillator: the single-cycle wave-shape model. It owns one table of 8192
// samples holding one period, renders it from the shape form (a morph of 16
// essential shapes, a drawn shape, a step sequence, a custom sample and a
// chain of shape operations) or from the harmonics form (up to 256 sine
// harmonics, generated or analysed), and keeps band-limited copies of the
// table for audio-rate owners.
//
// Threads: editors, parameters' edited side and documents change the
// edited copies on the user-interface thread; parameters' processing side
// writes the processing copies on the audio thread and asks for a render
// (RequestRender); the owner polls RenderPending at the start of a block and
// calls Initialize. On a thread marked ZNoWaitScope (the audio thread)
// Initialize and the band-limited builds only try their locks, use memory
// that comes with the oscillator and allocate nothing; a busy lock keeps the
// old table (and RenderPending set) or reads the full table for that block.
// Everything else (generator runs, analysis, loading) belongs to the
// user-interface thread and may allocate and wait.
#include <atomic>
#include <cmath>
#include <memory>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZOnItemParams.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZFFT.h"
#include "dsp/ZOscillatorInterpolator.h"
#include "dsp/ZSmoothingGauss.h"
#include "gui/presets/ZPresetManager.h"

class ZXmlStore;
class ZAudioBuffer;
class ZParameterExtOscillator;

// Which form renders the table.
struct ZOscillatorMode {
  enum Enum : int32 { Normal = 0, Harmonics = 1 };
  static constexpr const char* Names[3] = {"Normal", "Harmonics", nullptr};
  // Case-insensitive; an unknown name gives Normal.
  static int Resolve(const ZStringT<60>& name);
};

// One work record of the shared 8192-point FFT: the transform and its work
// memory, used by one caller at a time.
struct ZFFTTempType {
  ZFFT<float> FFT;
};

// Borrows an FFT work record from the process-wide pool for its lifetime.
// The pool grows to the largest number of simultaneous users and never
// shrinks; a new record allocates and plans (not for the audio thread).
class ZOscillatorFFTTemp {
public:
  ZOscillatorFFTTemp();
  ~ZOscillatorFFTTemp();
  ZOscillatorFFTTemp(const ZOscillatorFFTTemp&) = delete;
  ZOscillatorFFTTemp& operator=(const ZOscillatorFFTTemp&) = delete;

  ZFFTTempType& Get() { return *Record; }

  static ZLock Lock;
  static ZList<ZFFTTempType, 0> Temps;
  static ZStaticList<ZFFTTempType*, 0> TempsAvailable;

private:
  ZFFTTempType* Record;
};

class ZOscillator : public ZPresetBase {
public:
  static constexpr int TableSize = ZOscillatorInterpolator::TableSize;
  static constexpr int StepCount = 32;
  static constexpr int StepShapeSize = 1024;
  static constexpr int ShapeHarmonicCount = 7;
  static constexpr int HarmonicCount = 256;
  static constexpr int GeneratorSettingCount = 10;
  static constexpr int TypeCount = 16;
  static constexpr int StepSequencerTypeCount = 37;
  static constexpr int BandLimitedCount = 22;

  // The shape-form settings with an edited and a processing copy.
  struct ParameterSetNormal {
    ParameterSetNormal() {
      for (int i = 0; i < StepCount; ++i) Item[i] = i % 2 == 0 ? 1.0 : -1.0;
    }
    // Shape position 0 .. 15 over the 16 essential shapes (5: "Sine").
    double Value = 5.0;
    // Weight of the custom shape, 0 .. 1.
    double EnvelopeDepth = 0;
    // Weight and scale of the step sequence, 0 .. 1.
    double StepDepth = 0;
    // Gaussian smoothing amount, 0 .. 1.
    double Smoothness = 0;
    // Weight of the custom sample, 0 .. 1.
    double CustomSampleDepth = 0;
    // Cyclic shift in cycles, -1 .. 1.
    double Phase = 0;
    double Skew = 0;
    double FullSkew = 0;
    double Halve = 0;
    // Added harmonics 2 to 8: gains -1 .. 1 and phases 0 .. 1.
    double Harmonic[ShapeHarmonicCount] = {};
    double HarmonicPhase[ShapeHarmonicCount] = {};
    // Step values -1 .. 1.
    double Item[StepCount];
    bool PostEnable = false;
    bool PostWrap = false;
    // Post-processing scale 0 .. 10 and offset -1 .. 1.
    double PostScale = 1.0;
    double PostAdd = 0;
  };

  // The harmonics-form settings with an edited and a processing copy.
  struct ParameterSetHarmonics {
    ParameterSetHarmonics() { Magnitudes[0] = 1.0f; }
    // Index i: harmonic i + 1; the amplitude rendered is the square.
    float Magnitudes[HarmonicCount] = {};
    // Start phases in cycles, sine phase.
    float Phases[HarmonicCount] = {};
    // The generator settings, then its post-processing.
    double Harmonicity = 0.5;
    double Slope = -0.5;
    double Fullness = 0.5;
    double FundamentalMinimum = 0.75;
    double SampleRatio = 1.0;
    double Sharpen = 0;
    double Noise = 0;
    double Clean = 0;
    double Compress = 0;
    double Harmonize = 0;

    // Generator setting i (0 .. 9) in the order above.
    double& Generator(int i) { return this->*GeneratorFields[i]; }

  private:
    static constexpr double ParameterSetHarmonics::*GeneratorFields[GeneratorSettingCount] = {
        &ParameterSetHarmonics::Harmonicity, &ParameterSetHarmonics::Slope,
        &ParameterSetHarmonics::Fullness,    &ParameterSetHarmonics::FundamentalMinimum,
        &ParameterSetHarmonics::SampleRatio, &ParameterSetHarmonics::Sharpen,
        &ParameterSetHarmonics::Noise,       &ParameterSetHarmonics::Clean,
        &ParameterSetHarmonics::Compress,    &ParameterSetHarmonics::Harmonize};
  };

  // The shape-form settings without an edited/processing pair.
  struct SettingsNormal {
    SettingsNormal();
    // Resets every field to its default.
    void Clear();
    // The four points (0, 0), (0.25, 1), (0.75, -1), (1, 0).
    void CreateDefaultCustomShape();
    // The drawn custom shape, y -1 .. 1.
    ZEnvelope CustomShape;
    bool CustomSampleAvailable = false;
    // The custom sample resampled to one table length.
    float CustomSample[TableSize] = {};
    // Steps of the sequence, 1 .. 32.
    int32 StepItemCount = 8;
    // Step-shape index of each step, 0 .. 36; one copy for both sides.
    int32 Types[StepCount] = {};
    // Step shapes rise from -1 (else from 0).
    bool StepBaseLowest = true;
    // For editors only.
    int32 StepQuantization = 1;
    // Gain of the shape itself when harmonics are added.
    double Fundamental = 1.0;
    bool TransformEnable = false;
    bool AmplitudeTransformEnable = false;
    // Phase warp and transfer curve of the shape operations.
    ZEnvelope Transform;
    ZEnvelope AmplitudeTransform;
  };

  // How a sample period is resampled before its analysis.
  struct ZHarmonicDetectionMode {
    enum Enum : int32 { Quick = 0, AccurateByDetection = 1, AccurateByPitch = 2 };
    static constexpr int Count = 3;
    static constexpr Enum Fallback = AccurateByPitch;
    static constexpr Enum Default = AccurateByPitch;
    static constexpr const char* Names[4] = {"Quick", "Accurate by detection", "Accurate by pitch", nullptr};
    // Case-insensitive; -1 for an unknown name.
    static int Resolve(const ZStringT<60>& name);
    // Case-insensitive; Fallback for an empty or unknown name.
    static Enum ParseString(const ZStringT<60>& name) {
      const int mode = Resolve(name);
      return mode < 0 ? Fallback : Enum(mode);
    }
  };

  // One band-limited copy of the table: the first h harmonics of the
  // current spectrum. Begins with the interpolator's field, so the kernels
  // read it as an interpolator.
  struct ZBandLimited {
    explicit ZBandLimited(int harmonics);
    ZBandLimited(const ZBandLimited&) = delete;
    ZBandLimited& operator=(const ZBandLimited&) = delete;
    // Builds from spectrum unless built (waits for Lock; on a no-wait
    // thread only tries it and returns false when busy). fft is the work
    // record the inverse transform runs on.
    bool Initialize(ZFFTTempType& fft, const float* spectrum, char normalize, char invert);

    const float* Table = nullptr;
    // Tested before Lock and again under it.
    std::atomic<bool> Built{false};
    // 2h + 2 spectrum values kept.
    int32 ValueCount;
    std::unique_ptr<float[]> Buffer;
    // Set by every reader that is handed the entry.
    std::atomic<bool> Used{false};
    ZLock Lock;
  };

  ZOscillator();
  ~ZOscillator() override;
  ZOscillator(const ZOscillator&) = delete;
  ZOscillator& operator=(const ZOscillator&) = delete;

  // --- Model --------------------------------------------------------------
  // Builds the shared tables once per process. Thread-safe.
  static void InitializeEssentialShapes();
  // Resets every setting of both copies and re-renders. User-interface thread.
  void SetDefault();
  // Text of a shape position 0 .. 15: a shape's name or "70% Sine, 30% Harmonics".
  static ZStringT<60> GetText(double position);
  // The preset manager's randomise handler: asks for a render with the generator.
  void OnRandomizeHandler(ZOnNotifyParams& params);

  // Copies the edited settings into the processing copies. No lock, no
  // event, no render request.
  void InitializeByEdited() {
    ProcessingNormal = EditedNormal;
    ProcessingHarmonics = EditedHarmonics;
  }

  // Asks the owner for a render: sets RenderPending, sets or clears
  // GeneratorPending and queues OnChange once on the global event
  // processor. Any thread; never waits.
  void RequestRender(bool generatorPending) {
    RenderPending = true;
    GeneratorPending = generatorPending;
    OnChange.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
  }

  // --- Rendering ----------------------------------------------------------
  // Renders the processing settings into the table, writes its guards,
  // invalidates the band-limited entries and queues OnRendered. Waits for
  // Synchronizer, or on a no-wait thread only tries it (and the smoother's
  // lock): when busy the old table stays and RenderPending is set again.
  // Throws nothing on a no-wait thread.
  void Initialize();
  // Renders the edited settings of the current form into out (8192 floats)
  // for display; the table stays. User-interface thread.
  void RenderEdited(float* out);
  // Shape-form render of set into out. Clamps set.Value and the operation
  // settings into their ranges; clears set.CustomSampleDepth without a
  // custom sample. False only when a no-wait render found the smoother busy
  // (out untouched then).
  bool RenderNormal(float* out, ParameterSetNormal& set, char forProcessing);
  // The step sequence, each value times depth, into out (8192 floats).
  void RenderStepSequencer(const ParameterSetNormal& set, float* out, double depth) const;

  // --- Band-limited tables ------------------------------------------------
  // Appends the 22 entries with their buffers and sets BandLimitedActive.
  // Set-up path of the audio-rate owner, once.
  void ActivateBandLimited();
  // The entry to read for a fundamental frequency, or -1 for the full table.
  int GetBandLimitedIndex20000(double frequency, double sampleRate, char force) const;
  // Entry index built if needed (Used set); null for index < 0 and, on a
  // no-wait thread, when its lock is busy (read the full table then).
  ZBandLimited* GetBandLimited(int index);

  // --- Harmonics form -----------------------------------------------------
  void RenderHarmonics(float* table, ParameterSetHarmonics& set, char forProcessing);
  // Analyses 8192 samples of one cycle into 256 magnitudes and phases, then
  // switches to the harmonics form with Count 256 and re-renders.
  void ConvertBufferToHarmonics(const float* buffer, float (&magnitudes)[HarmonicCount],
                                float (&phases)[HarmonicCount]);
  void ConvertShapeToHarmonics();
  // Overwrites the 256 magnitudes and phases of set from its generator
  // settings, Seed and the analysed sample. Holds Synchronizer (tried on a
  // no-wait thread; returns without change when busy).
  void HarmonicGenerator(ParameterSetHarmonics& set);
  // New generator settings in EditedHarmonics (and at full strength a new Seed).
  void RandomizeHarmonicGenerator(double strength);

  // --- Samples ------------------------------------------------------------
  // The buffer's first channel, resampled in place to 8192 frames, becomes
  // the custom sample. Throws ZException "The specified sample is empty.".
  void LoadCustomSample(ZAudioBuffer& buffer);
  void ClearCustomSample();
  // Analyses the sample buffer into SampleMagnitudes and SamplePhases; the
  // status text tells the outcome. User-interface thread.
  void HarmonicGeneratorAnalyzeSample();
  // FFT size of the analysis's pitch detector at a sample rate.
  static int GetAnalysisFFTSize(double sampleRate);
  ZAudioBuffer& GetSampleBuffer() { return *mSampleBuffer; }
  ZAudioBuffer& GetPeriodBuffer() { return *mPeriodBuffer; }

  // --- Document form and presets ------------------------------------------
  // Saves or loads; loading ends with a re-render. Throws what the item
  // model and the FLAC reader throw for damaged documents.
  void Store(ZXmlStore& store);
  void StoreHarmonics(ZXmlStore& store);
  void StoreHarmonicGenerator(ZXmlStore& store);
  void StoreAdvancedSettings(ZXmlStore& store);
  bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) override;
  bool LoadPreset(ZXmlItem& item, ZControl* control) override;
  void RandomizeUsingPresets() override;

  // --- Fields -------------------------------------------------------------
  ZOscillatorInterpolator Interpolator;
  double Ratio = 1.0;
  double ScaledLength = TableSize;
  double MorphFraction = 0;
  // Guard sample, the 8192 samples of one cycle, two guard samples.
  float TableData[TableSize + 3] = {};
  double RangeA = 1.0;
  double RangeB = 1.0;
  bool Normalize = true;
  // Negates the rendered table; one byte for both sides (a switch
  // parameter binds it).
  char Invert = 0;
  // Taken exclusively while rendering and while the generator runs; null
  // during construction.
  ZSynchronizer* Synchronizer = nullptr;
  ZRWLock RWLock;
  ZSmoothingGauss<float> Smoother{1};
  ZLock SmootherLock;
  SettingsNormal Normal;
  ParameterSetNormal ProcessingNormal;
  ParameterSetNormal EditedNormal;

  // The harmonic generator block.
  int32 Count = 32;
  int64 Seed = 0;
  double SamplePosition = 0.2;
  double SampleAveraging = 1.0;
  int32 DetectionMode = ZHarmonicDetectionMode::AccurateByPitch;
  ZStringT<60> SampleFilePath;
  char SampleAvailable = 0;
  float SampleMagnitudes[HarmonicCount] = {};
  float SamplePhases[HarmonicCount] = {};
  ZStringT<60> AnalysisStatus;

  ParameterSetHarmonics ProcessingHarmonics;
  ParameterSetHarmonics EditedHarmonics;
  ZPresetManager PresetManager;

  // --- Events -------------------------------------------------------------
  // Raised by the oscillator's editors after they changed that setting.
  ZEvent<ZOnNotifyParams> OnValueChange;
  ZEvent<ZOnNotifyParams> OnEnvelopeDepthChange;
  ZEvent<ZOnNotifyParams> OnStepDepthChange;
  ZEvent<ZOnNotifyParams> OnSmoothnessChange;
  ZEvent<ZOnNotifyParams> OnPhaseChange;
  ZEvent<ZOnNotifyParams> OnSkewChange;
  ZEvent<ZOnNotifyParams> OnFullSkewChange;
  ZEvent<ZOnNotifyParams> OnHalveChange;
  ZEvent<ZOnNotifyParams> OnInvertChange;
  ZEvent<ZOnNotifyParams> OnCustomSampleDepthChange;
  ZEvent<ZOnNotifyParams> OnPostScaleChange;
  ZEvent<ZOnNotifyParams> OnPostAddChange;
  // One element changed (its index): step values, step shapes, shape
  // harmonic levels and phases.
  ZEvent<ZOnItemParams<int>> OnItemChange;
  ZEvent<ZOnItemParams<int>> OnTypeChange;
  ZEvent<ZOnItemParams<int>> OnHarmonicChange;
  ZEvent<ZOnItemParams<int>> OnHarmonicPhaseChange;
  // The ten generator settings, in ParameterSetHarmonics order.
  ZEvent<ZOnNotifyParams> OnGeneratorChange[GeneratorSettingCount];
  // One harmonic level or phase changed (its index).
  ZEvent<ZOnItemParams<int>> OnMagnitudeChange;
  ZEvent<ZOnItemParams<int>> OnMagnitudePhaseChange;
  // Group notifications for the editors; bound parameters chain their
  // OnChangeGUI into them.
  ZEvent<ZOnNotifyParams> OnShapeNotify;
  ZEvent<ZOnNotifyParams> OnShapeOperationsNotify;
  ZEvent<ZOnNotifyParams> OnStepSequencerNotify;
  ZEvent<ZOnNotifyParams> OnGeneratorNotify;
  ZEvent<ZOnNotifyParams> OnHarmonicsNotify;
  // The sample analysis changed its status text.
  ZEvent<ZOnNotifyParams> OnSampleNotify;
  // Queued once after changes that need a new table.
  ZEvent<ZOnNotifyParams> OnChange;
  // Queued once after every Initialize.
  ZEvent<ZOnNotifyParams> OnRendered;
  // Run by the owner on its user-interface tick while positions are shown,
  // with the oscillator as the notification's object: open editors repaint
  // the marked position.
  ZEvent<ZOnNotifyParams> OnPositionChange;

  // --- Flags --------------------------------------------------------------
  int32 Mode = ZOscillatorMode::Normal;
  // Audio-rate oscillator: hard rectangle and band-limited selection. Set
  // only after ActivateBandLimited.
  bool HFO = false;
  bool InterpolateShapeChanges = true;
  ZParameterExtOscillator* ParameterSet = nullptr;
  // The cycle position editors mark, 0..1; negative: none. The owner's
  // audio thread stores it each block, editors read it on their tick.
  std::atomic<double> HighlightPosition{-1.0};
  // The guards continue the table cyclically.
  bool Interpolate10 = true;
  bool Assignable = true;
  // With a parameter set: editors request renders (queued once) instead
  // of rendering inside their handlers.
  bool DeferredRender = false;
  // Plain flags, set anywhere, cleared by the polling owner.
  bool RenderPending = false;
  bool GeneratorPending = false;
  ZList<ZBandLimited, 0> BandLimited;
  // Significant harmonics of the last processing render.
  int32 HarmonicLimit = 2147483647;
  // Spectrum of the last processing render, packed real layout.
  float Spectrum[TableSize] = {};
  bool BandLimitedActive = false;

  // --- Shared tables ------------------------------------------------------
  static inline float Essentials[TypeCount][TableSize];
  static inline float EssentialsRectangleHFO[TableSize];
  static inline float StepSequencerShapes[StepSequencerTypeCount][StepShapeSize];
  static inline std::atomic<int32> PrecomputationDone{0};
  static inline double Triangle = -1.0;
  static inline double Sine = -1.0;
  static inline double Default = -1.0;
  static inline double Rectangle = -1.0;
  static inline double Saw = -1.0;
  static inline bool ShowHighlightPosition = true;

  // Names of the 16 essential shapes and of the 37 step shapes.
  static constexpr const char* TypeNames[TypeCount] = {
      "Exponential", "Triangle", "Sine power 8", "Sine power 4", "Sine square", "Sine",
      "Harmonics",   "More harmonics", "Disharmonics", "Sine square root", "Sine 4-root",
      "Rectangle",   "Rect-saw", "Saw", "Noise", "Mess"};
  static constexpr const char* StepSequencerTypeNames[StepSequencerTypeCount] = {
      "Default",         "Linear up",         "Linear down",       "Sqr up",            "Sqr down",
      "4th up",          "4th down",          "SqrRoot up",        "SqrRoot down",      "1/4th up",
      "1/4th down",      "Sine up",           "Sine down",         "Step left smooth",  "Step right smooth",
      "Step left",       "Step right",        "Saw",               "Saw down",          "Sine saw",
      "Sine saw down",   "Wobble 1",          "Wobble 2",          "Wobble 3",          "Wobble 4",
      "Wobble 1",        "Wobble 2",          "Wobble 3",          "Wobble 4",          "Wobble 1 mirror",
      "Wobble 2 mirror", "Wobble 3 mirror",   "Wobble 4 mirror",   "Wobble 1 mirror",   "Wobble 2 mirror",
      "Wobble 3 mirror", "Wobble 4 mirror"};

  // The preset folder shared with the generator shapes.
  static constexpr const char* PresetFolder = "Oscillators";

private:
  // What one render borrows: three arrays of 8192 floats, the envelope
  // evaluators and an FFT record.
  struct RenderContext {
    float* Work = nullptr;
    ZEnvelopeComputer* CustomShape = nullptr;
    ZEnvelopeComputer* Transform = nullptr;
    ZEnvelopeComputer* AmplitudeTransform = nullptr;
    ZFFTTempType* FFT = nullptr;
    bool NoWait = false;
  };
  bool RenderNormalWith(RenderContext& context, float* out, ParameterSetNormal& set, char forProcessing);
  void RenderHarmonicsWith(ZFFTTempType& fft, float* scratch, float* table, ParameterSetHarmonics& set,
                           char forProcessing);
  void WriteGuards();
  // After a processing render: marks every entry not built when the
  // spectrum values the entries keep, the normalisation or the polarity
  // changed since the last render. Thread of the render; no allocation.
  void InvalidateBandLimited();
  // A document's values kept inside the ranges the renderers need.
  static void LimitNormal(ParameterSetNormal& set);
  void StoreNormal(ZXmlStore& store);
  void StoreCustomSample(ZXmlStore& store);

  // Memory of the processing render, owned so that an audio-thread render
  // borrows nothing.
  std::unique_ptr<float[]> mProcessingWork;
  ZFFTTempType mProcessingFFT;
  ZFFTTempType mBandLimitedFFT;
  ZLock mBandLimitedFFTLock;
  // The spectrum values of the last processing render that the largest
  // entry keeps, with its Normalize and Invert, to tell which entries a new
  // render changed. Sized by ActivateBandLimited.
  std::unique_ptr<float[]> mRenderedSpectrum;
  int32 mRenderedCount = 0;
  bool mRenderedValid = false;
  bool mRenderedNormalize = true;
  char mRenderedInvert = 0;
  ZEnvelopeComputer mCustomShapeComputer;
  ZEnvelopeComputer mTransformComputer;
  ZEnvelopeComputer mAmplitudeTransformComputer;
  std::unique_ptr<ZAudioBuffer> mSampleBuffer;
  std::unique_ptr<ZAudioBuffer> mPeriodBuffer;
};
