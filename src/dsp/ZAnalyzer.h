#pragma once
// ZSpectralAnalyzerAdvancedT<float, 1024>: the complete spectrum analyser a
// module or the editor embeds: the engine with its two analysis states, the
// settings a user sets (stored by Store), five appearances each drawn as a
// pair of curves, a comparison curve, a sonogram and a prefilter curve.
//
// Owners construct it, set the option flags, Source and opacity, load
// stored settings through Store, point the external synchronizer at their
// plug-in's synchronizer and call Initialize from their set-up; on the
// audio thread they feed it through Process, or ProcessInput before and
// ProcessOutput after processing.
//
// Threads: Initialize, InitializeSubSystems, UpdateSmoothness and Store run
// on the set-up or user-interface side under the external synchronizer
// (waiting; null: no locking). Process, ProcessInput, ProcessOutput and
// ProcessChannels run on the audio thread: they only try the processing
// lock (busy: the block is not analysed), allocate nothing for blocks up to
// MaximumBlockSize (a longer block grows the buffers once) and throw
// nothing. ComputePeakMax and the graphs run on the drawing thread (never
// the audio thread): ComputePeakMax waits for the external synchronizer
// (in shared mode, which a plain lock, the plug-in's state lock as a rule,
// takes whole: a block that meets it passes dry) and holds it while the
// graphs pull their results, each holding
// its state's lock only while copying results out.
#include <vector>

#include "core/ZLock.h"
#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZSmoothingGauss.h"
#include "dsp/ZAnalyzerEngine.h"
#include "dsp/ZAnalyzerGraphs.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZZoomState.h"

class ZXmlStore;

struct ZSpectralAnalyzerChannelMode {
  enum Enum : int32 { Left = 0, Right = 1, Mix = 2, LeftAndRight = 3, Count = 4 };
  static constexpr const char* Names[Count + 1] = {"Left", "Right", "Mix", "Left and right", nullptr};
  // The mode named by text (case and diacritics ignored); -1 for none.
  static int ParseString(const ZStringT<60>& text);
};

template <class T, int N>
class ZSpectralAnalyzerAdvancedT;

template <>
class ZSpectralAnalyzerAdvancedT<float, 1024> : public ZSpectralAnalyzerT<float, 1024> {
public:
  using Engine = ZSpectralAnalyzerT<float, 1024>;
  using Curve = GraphStateT<GraphFunctionBase>;
  using ComparisonCurve = GraphStateConstantT<GraphFunctionBase>;
  using Sonogram = GraphStateT<GraphSonogramBase>;
  static constexpr int AppearanceCount = 5;

  // Option flags.
  enum : uint8 {
    SideChainAvailable = 0x01,
    InputAvailable = 0x02,
    FrequencyAxis = 0x04,
    GainAxis = 0x08,
    SecondGainAxis = 0x10,
    NoteNames = 0x20,
  };

  // The look of one statistic's pair of curves (or of the comparison).
  class ZAppearance {
  public:
    ZAppearance() = default;
    ZAppearance(float fill, float line, int lineWidth, bool peaks, bool colorValues, ZColor color0, ZColor color1)
        : Fill(fill), Line(line), LineWidth(lineWidth), Peaks(peaks), ShowColorValues(colorValues),
          Color0(color0), Color1(color1), DefaultColor0(color0), DefaultColor1(color1) {}
    // Each key against the store's default. Throws what the store throws.
    void Store(ZXmlStore& store);

    float Fill = 1.0f;
    float Line = 1.0f;
    int32 LineWidth = 1;
    bool Peaks = false;
    bool ShowColorValues = false;
    bool ShowColorValuesFill = false;
    ZColor Color0;
    ZColor Color1;
    ZColor DefaultColor0;
    ZColor DefaultColor1;
  };

  ZSpectralAnalyzerAdvancedT();
  ~ZSpectralAnalyzerAdvancedT() override;
  ZSpectralAnalyzerAdvancedT(const ZSpectralAnalyzerAdvancedT&) = delete;
  ZSpectralAnalyzerAdvancedT& operator=(const ZSpectralAnalyzerAdvancedT&) = delete;

  // The owner's synchronizer (not owned), taken around set-up.
  void SetStateLock(ZSynchronizer* lock) { ExternalSynchronizer = lock; }
  ZSynchronizer* GetStateLock() const { return ExternalSynchronizer; }

  // Sets the engine up for rate (ignored below 1) and applies the settings;
  // with reinitialise the states are rebuilt and reset.
  void Initialize(double rate, bool reinitialise);
  void InitializeSubSystems(bool reinitialise);
  void UpdateSmoothness();
  void UpdateGraphEditorSettings();
  int GetRealSource() const;
  bool AreTwoCurvesShown() const;

  void Process(float** input, float** sideChain, float** output, int count, int channels);
  void ProcessInput(float** input, float** sideChain, int count, int channels);
  void ProcessOutput(float** output, int count, int channels);
  // slot -1: the only signal, 0: the first of two (both the main state),
  // 1: the second of two (the second state).
  void ProcessChannels(float** channels, int count, int channelCount, int slot);
  void PostProcessResults(Result& result) override;

  // The common normalisation peak of the shown graphs. Drawing thread:
  // waits for the external synchronizer.
  void ComputePeakMax();
  void AddGraphEditorGraphs(ZGraphEditor& editor);
  // Shows the analyser in editor (null: nothing): the peak is computed on
  // its paint notification, the graphs are added, the option flags give
  // its note read-out, frequency range and axes, its view follows Zoom.
  // Either may go first: a destroyed editor leaves AttachedEditors, a
  // destroyed analyser takes its graphs and its zoom out of the editor.
  // User-interface thread; allocates.
  void ConfigureGraphEditor(ZGraphEditor* editor);
  // The editor's paint notification: the common peak for this paint.
  void OnPaintHandler(ZOnNotifyParams& params);
  // A plain graph editor "Graph" (no zoomers, labels or frame, no
  // background, no note read-out) under parent, configured as above; the
  // parent owns it.
  ZGraphEditor* CreatePlainEditor(ZControl& parent);
  // Saves or loads every setting. Throws ZException for damaged values.
  void Store(ZXmlStore& store);

  // Samples handed to Process, counted whether analysed or not.
  int64 GetProcessedSamples() const { return mSamplesOffered; }
  // Whether results are still coming in.
  bool IsRunning() const { return Active || SonogramApplied; }
  // Repaints the editors that show the analyser (user-interface thread).
  void InvalidateListeners() {
    ++mInvalidations;
    for (ZGraphEditor* editor : AttachedEditors) editor->Invalidate();
  }
  int GetInvalidations() const { return mInvalidations; }

  ZSynchronizer* ExternalSynchronizer = nullptr;
  uint8 Options = FrequencyAxis | GainAxis | NoteNames;
  bool Enabled = true;
  bool Active = false;
  int32 Source = 1;
  bool SuperResolution = false;
  int32 ViewType = 0;
  int32 ResolutiondB = -60;
  int32 AppliedResolutiondB = -30;
  int32 FFTSizePow = 12;
  int32 OverlapPow = 2;
  int32 WindowType = 2;  // ZSignalWindowType::Hann
  double Slope = 3.0;
  double Gain = 0;
  double Deharmonize = 0;
  double Decay = 0;
  double AverageLength = 0.3;
  double Smoothness = 0.05;
  double TimeResolution = 0;
  int32 AnalyzerChannelMode = ZSpectralAnalyzerChannelMode::Mix;
  int32 AppliedChannelMode = ZSpectralAnalyzerChannelMode::Mix;
  bool Freeze = false;
  bool Normalize = true;
  bool MaximizedSmoothing = false;
  bool LogAveraging = true;
  bool EnableWhenHidden = false;
  float NormalisationReference = 1.0f;
  bool ReferenceEnable = true;
  bool SonogramEnabled = false;
  bool SonogramApplied = false;
  float SonogramAlpha = 1.0f;
  bool RainbowEnabled = false;
  float Alpha = 0.75f;
  float DefaultAlpha = 0.75f;
  ZEnvelope Prefiltering;
  bool PrefilterActive = false;
  double Depth = 1.0;
  float PrefilterCurve[Points] = {};
  Curve Curves[AppearanceCount][2];
  bool AppearanceEnabled[AppearanceCount] = {true, false, false, false, false};
  bool AppliedAppearanceEnabled[AppearanceCount] = {};
  ZAppearance Appearances[AppearanceCount];
  ZAppearance ComparisonAppearance;
  ZColor AxisColor;
  ZColor GridColor;
  ComparisonCurve Comparison;
  Result ComparisonSpectrum;
  bool ComparisonEnable = false;
  Sonogram SonogramGraph;
  std::vector<ZGraphEditor*> AttachedEditors;
  ZAxisRendererFrequencyLn FrequencyAxisRenderer{20, 20000};
  ZAxisRendererVolumedBValues GainAxisRenderer{-30, 0, 10, "dB"};
  ZZoomState Zoom;
  State MainState;
  State SecondState;
  std::vector<GraphBaseC*> AdditionalGraphs;
  ZSmoothingGauss<float> Smoother{1};
  ZLock ProcessingLock;
  // The longest block fed without allocating (grows with a longer one).
  int32 MaximumBlockSize = 4096;

private:
  void OnEditorDestroyed(ZOnNotifyParams& params);
  bool IsOwnGraph(const ZGraph* graph) const;
  void BindGraph(GraphBaseC& graph, bool withSmoother);
  void ApplyLook(GraphFunctionBase& graph, const ZAppearance& a, ZColor colour, bool peaks, int& row);
  bool ShouldProcess() const;
  // One audio entry (0 Process, 1 ProcessInput, 2 ProcessOutput).
  void Dispatch(int entry, float** input, float** sideChain, float** output, int count, int channels);
  void EnsureMixRoom(int count);

  std::vector<float> mMix;
  int64 mSamplesOffered = 0;
  int32 mInvalidations = 0;
  bool mPeaksOff = false;
};
