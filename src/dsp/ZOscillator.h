#pragma once
// ZOscillator: the single-cycle wave-shape model. So far it holds what its
// parameter set needs of it: the shape and harmonic settings in an edited
// and a processing copy, the step shapes and the invert switch, the three
// shape envelopes, the change, item and group notification events, the
// render request flags, the lock and the name tables. Rendering, the
// essential shapes, the band-limited tables, the harmonic generator's
// algorithm and the document form come with the oscillator itself.
//
// Threads: editors, parameters' edited side and documents change the
// edited copies on the user-interface thread; parameters' processing side
// writes the processing copies on the audio thread without a lock and asks
// for a render (RequestRender); the owner polls RenderPending at the start
// of a block.
#include <cmath>

#include "core/ZEvent.h"
#include "core/ZLock.h"
#include "core/ZOnItemParams.h"
#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZOscillatorInterpolator.h"

class ZXmlStore;

class ZParameterExtOscillator;

class ZOscillator : public ZEventTarget {
public:
  static constexpr int StepCount = 32;
  static constexpr int ShapeHarmonicCount = 7;
  static constexpr int HarmonicCount = 256;
  static constexpr int GeneratorSettingCount = 10;
  static constexpr int TypeCount = 16;
  static constexpr int StepSequencerTypeCount = 37;

  // The shape-form settings with an edited and a processing copy.
  struct ParameterSetNormal {
    ParameterSetNormal() {
      for (int i = 0; i < StepCount; ++i) Item[i] = i % 2 == 0 ? 1.0 : -1.0;
    }
    // Shape position 0 .. 15 over the 16 essential shapes (5: "Sine").
    double Value = 5.0;
    // Weight of the custom shape ("custom morph"), 0 .. 1.
    double EnvelopeDepth = 0;
    // The step-sequencer setting, 0 .. 1.
    double StepDepth = 0;
    double Smoothness = 0;
    // The custom-sample amount, 0 .. 1.
    double CustomSampleDepth = 0;
    double Phase = 0;
    double Skew = 0;
    double FullSkew = 0;
    double Halve = 0;
    // Shape harmonics 2 to 8: levels -1 .. 1 and phases 0 .. 1.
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
    float Magnitudes[HarmonicCount] = {};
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
    SettingsNormal() {
      CustomShape.MinY = -1;
      AmplitudeTransform.MinX = -1;
      AmplitudeTransform.MinY = -1;
    }
    // The drawn custom shape, y -1 .. 1.
    ZEnvelope CustomShape;
    // Step-shape index of each step, 0 .. 36; one copy for both sides.
    int32 Types[StepCount] = {};
    // Phase warp and transfer curve of the shape transformations.
    ZEnvelope Transform;
    ZEnvelope AmplitudeTransform;
  };

  // The table holds one sine cycle until rendering comes with the
  // oscillator model.
  ZOscillator() : Synchronizer(&RWLock) {
    constexpr int n = ZOscillatorInterpolator::TableSize;
    for (int i = 0; i < n; ++i) TableData[i + 1] = float(std::sin(6.283185307179586 * i / n));
    TableData[0] = TableData[n];
    TableData[n + 1] = TableData[1];
    TableData[n + 2] = TableData[2];
    Interpolator.Table = TableData + 1;
  }
  ZOscillator(const ZOscillator&) = delete;
  ZOscillator& operator=(const ZOscillator&) = delete;

  // Copies the edited copies of the shape settings, harmonic levels, phases
  // and generator settings into the processing copies. No lock, no event,
  // no render request.
  void InitializeByEdited() {
    ProcessingNormal = EditedNormal;
    ProcessingHarmonics = EditedHarmonics;
  }

  // The document form. Until the oscillator model comes it writes and reads
  // nothing, so an owner's sub-item for it stays empty.
  void Store(ZXmlStore& store) { (void)store; }

  // Recomputes the harmonic levels and phases of set from its generator
  // settings under the oscillator's lock (the one rendering takes). The
  // generator algorithm comes with the oscillator model; the stand-in only
  // takes the lock. Throws ZException when the lock cannot be taken.
  void HarmonicGenerator(ParameterSetHarmonics& set) {
    ZLockerT<1> lock(Synchronizer, true, 1);
    (void)set;
  }

  // Asks the owner for a render: sets RenderPending, sets or clears
  // GeneratorPending and queues OnChange once on the global event
  // processor. Any thread; allocates only when the processor's queue grows.
  void RequestRender(bool generatorPending) {
    RenderPending = true;
    GeneratorPending = generatorPending;
    OnChange.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
  }

  SettingsNormal Normal;
  // The rendered table with its guard samples, and the record readers see
  // it through.
  float TableData[ZOscillatorInterpolator::TableSize + 3];
  ZOscillatorInterpolator Interpolator;
  ParameterSetNormal ProcessingNormal;
  ParameterSetNormal EditedNormal;
  ParameterSetHarmonics ProcessingHarmonics;
  ParameterSetHarmonics EditedHarmonics;
  // Negates the rendered table; one byte for both sides (a switch
  // parameter binds it).
  char Invert = 0;

  // Taken exclusively while rendering and while the generator runs.
  ZRWLock RWLock;
  ZSynchronizer* Synchronizer;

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
  // Queued once after changes that need a new table.
  ZEvent<ZOnNotifyParams> OnChange;

  // --- Flags --------------------------------------------------------------
  // Audio-rate oscillator (set by the oscillator module).
  bool HFO = false;
  // The parameter set that exposes the oscillator; set when it registers.
  ZParameterExtOscillator* ParameterSet = nullptr;
  // The shape parameters may be assigned in the plug-in (stored under
  // "Assignable").
  bool Assignable = true;
  // The processing settings changed: the owner renders before its next
  // block. Plain flags, set anywhere, cleared by the polling owner.
  bool RenderPending = false;
  // The harmonic generator must run on the processing settings first.
  bool GeneratorPending = false;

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
};
