#pragma once
// ZSpectralAnalyzerT<float, 1024>: the spectrum analyser engine. It turns a
// stream of samples into averaged or held magnitude spectra on a display
// axis of 1024 log-spaced points (20 Hz to the maximum frequency). Staged
// mode runs five stages at the analysis rate divided by 1, 2, 4, 8 and 16,
// each serving its own part of the axis, cross-faded where two overlap.
//
// The engine holds what depends on the rate and the settings (FFT, window,
// tables, decimation filters); each State holds one stream's buffers and
// block processors (running averages and maxima), guarded by its own lock.
//
// Threads: Initialize, InitializeState, ResetState and RegisterListener are
// the set-up path (they allocate and wait on the state lock) and must not
// run while ProcessSamples runs on the same engine (the owner keeps them
// apart). ProcessSamples runs on the audio thread: it allocates nothing once
// the state is initialised and its block is no longer than PrepareBlock
// said, and only tries the state lock: while the drawing side holds it, the
// frame's analysis is skipped (its samples still move on through the
// stages). GetResults runs on a drawing thread: it holds the state lock only
// while it copies the accumulated spectra out and assembles the result in
// memory of its own, so any number of drawing threads may call it.
// Nothing here throws on the audio path.
#include <vector>

#include "core/ZEvent.h"
#include "core/ZLock.h"
#include "core/ZTypes.h"
#include "dsp/ZFFT.h"
#include "dsp/ZFilter.h"
#include "dsp/ZGraphColors.h"
#include "dsp/ZLogScaleConvertor.h"
#include "dsp/ZSignalWindow.h"

class ZXmlStore;
template <class T>
class ZSmoothingGauss;

struct ZSpectralAnalyzerBlockProcessorType {
  enum Enum : int32 {
    Average = 0,                      // mean of the last H frames
    AverageInfinite = 1,              // mean since reset
    Maximum = 2,                      // decaying maximum
    MaximumInfinite = 3,              // maximum since reset
    MaximumMinusAverageInfinite = 4,  // maximum minus mean, top at the maximum's top
    Count = 5
  };
};

// One analyser result: a value per display point. Floor is the level floor
// in dB of the conversions (-200 dB: amplitude 1e-10).
template <int N, class T, int Floor>
struct ZFFTState;

template <>
struct ZFFTState<1024, float, -200> {
  static constexpr int Count = 1024;
  static constexpr float FloorAmplitude = 1e-10f;

  float& operator[](int i) { return Values[i]; }
  float operator[](int i) const { return Values[i]; }
  float* GetData() { return Values; }
  const float* GetData() const { return Values; }
  void Clear();

  // Floor at 1e-10, then the natural logarithm.
  void ConvertToLog();
  // Floor at 1e-10, then 20 log10 (never below -200).
  void ConvertTodB();
  // The 1024 values as the item's value: 4096 bytes of little-endian
  // floats. Loading reads 4096 bytes as they are, other lengths of 4 bytes
  // or more stretched to 1024 values, and keeps the values with fewer.
  // Throws what the item's value reading throws.
  void Store(ZXmlStore& store);

  float Values[Count] = {};
};

template <class T, int N>
class ZSpectralAnalyzerT;

template <>
class ZSpectralAnalyzerT<float, 1024> : public ZEventTarget {
public:
  static constexpr int Points = 1024;
  static constexpr int StageCount = 5;
  static constexpr int TypeCount = ZSpectralAnalyzerBlockProcessorType::Count;
  static constexpr int SectionCount = 4;
  using Result = ZFFTState<1024, float, -200>;

  // --- Block processors: the summary of one stage's frames -----------------
  // Initialize is the set-up path; Process and Get allocate nothing.
  class BlockProcessor {
  public:
    virtual ~BlockProcessor() = default;
    // Sizes for fftSize / 2 bins; history H frames, P frames per second.
    virtual void Initialize(int history, int fftSize, double framesPerSecond) = 0;
    virtual void Reset(char logDomain) = 0;
    virtual void Process(const float* frame, int bins) = 0;
    virtual void Get(float* out, int bins) = 0;
    int GetBinCount() const { return mBins; }

  protected:
    int32 mBins = 0;
  };
  class BlockProcessorAverage;
  class BlockProcessorAverageInfinite;
  class BlockProcessorMaximum;
  class BlockProcessorMaximumInfinite;
  class BlockProcessorMaximumMinusAverageInfinite;
  struct BlockProcessorType {
    // The processor of the type (an unknown type gives the windowed average).
    static BlockProcessor* Create(int type);
  };

  struct StateSettings {
    double AveragingTime = 0;  // seconds of the windowed average
    double Overlap = 0;        // kept fraction of a frame, 0 <= overlap < 1
    bool Staged = true;
    bool LogDomain = true;
    bool ProcessorTypes[TypeCount] = {true, true, true, true, true};
  };

  class State;
  // Told on the audio thread, under the state's lock, after each frame of
  // stage 0. Registration is the set-up path; a listener removes itself
  // from every state it was registered with when it is destroyed.
  class Listener {
  public:
    virtual ~Listener();
    virtual void BlockProcessed(State& state) { (void)state; }

  private:
    friend class ZSpectralAnalyzerT<float, 1024>;
    friend class State;
    std::vector<std::vector<Listener*>*> mRegistrations;
  };

  struct StageInput {
    std::vector<float> Buffer;  // N samples once sized
    int32 Fill = 0;
    ZFilterState Filters[SectionCount];
  };
  struct Stage {
    BlockProcessor* Processors[TypeCount] = {};
  };

  class State : public ZLock {
  public:
    State() = default;
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Sizes and clears stage s, then initialises its processors.
    void InitializeStage(int stage, int history, int fftSize, double framesPerSecond);
    // Frees stage s's buffer and deletes its processors.
    void ClearStage(int stage);
    void RegisterListener(Listener& listener);

    bool IsInitialized() const { return !Inputs[0].Buffer.empty(); }
    bool HasProcessor(int stage, int type) const { return Stages[stage].Processors[type] != nullptr; }
    int GetHistory(int stage) const { return mHistory[stage]; }

    double AveragingTime = 0;
    int32 OverlapSamples = 0;
    bool Staged = true;
    bool LogDomain = true;
    StageInput Inputs[StageCount];
    Stage Stages[StageCount];
    std::vector<Listener*> Listeners;
    ZFilterState InputFilters[SectionCount];
    // Position within the input decimation's group; carried across blocks.
    int32 DecimationPhase = 0;

  private:
    int32 mHistory[StageCount] = {};
  };

  // --- Post-processing of a result on its way to the screen ---------------
  // Each member points at a setting owned elsewhere; null means absent.
  class PostProcessor {
  public:
    virtual ~PostProcessor() = default;
    virtual double GetSlope() { return Slope ? *Slope : 0; }
    virtual double GetGain() { return Gain ? *Gain : 0; }
    virtual double GetDeharmonize() { return Deharmonize ? *Deharmonize : 0; }
    virtual bool IsNormalize() { return Normalize ? *Normalize : false; }

    // Tilt, gain, smoothing and bar grouping, in place, over 1024 points.
    void ProcessResultPre(Result& result);
    // Bars for the bar-graph type: 0 none, 1 thirty, 2 ten.
    static int GetBarGraphCount(int type);
    static constexpr int BarGraphTypeCount[3] = {0, 30, 10};

    double* Slope = nullptr;
    double* Gain = nullptr;
    double* Deharmonize = nullptr;
    ZSmoothingGauss<float>* Smoother = nullptr;
    int32* BarCount = nullptr;
    int32* BarGraphType = nullptr;
    bool* MaximizedSmoothing = nullptr;
    bool* Normalize = nullptr;
    float* Reference = nullptr;
    bool* ReferenceEnable = nullptr;
  };

  // Graphs of the analyser (ZAnalyzerGraphs.h).
  class GraphBaseC;
  class GraphFunctionBase;
  class GraphSonogramBase;
  template <class Base>
  class GraphStateT;
  template <class Base>
  class GraphStateConstantT;

  // Memory a result assembly works in; GetResults keeps one per thread, a
  // caller on the audio thread passes one sized on its set-up path.
  struct ResultScratch {
    std::vector<float> Summaries;
    std::vector<float> Work;
    std::vector<float> Deharmonize;
    // Room for FFT frames of fftSize samples.
    void Reserve(int fftSize);
  };

  // Reads a 1024-point display array at a position 0 ... 1.
  struct Interpolator {
    const float* Display = nullptr;
    int32 HalfWidth = 0;
    double GetValue_Interpolated(double x) const;
    double GetValue_Max(double x) const;
    double GetValue_ArrayMax(double x) const;
  };

  ZSpectralAnalyzerT();
  ~ZSpectralAnalyzerT() override;
  ZSpectralAnalyzerT(const ZSpectralAnalyzerT&) = delete;
  ZSpectralAnalyzerT& operator=(const ZSpectralAnalyzerT&) = delete;

  // Decimation, FFT size, window, frequency tables and stage filters for a
  // rate. States are left alone: run InitializeState for each afterwards.
  // Throws ZException for an FFT size ZFFT does not support.
  void Initialize(double rate, int fftSize, int maxFrequency, double timeResolution);
  // Sizes the input decimation for blocks of up to maxBlock samples, so the
  // audio path does not allocate for them.
  void PrepareBlock(int maxBlock);
  void InitializeState(State& state, const StateSettings& settings);
  void ResetState(State& state);

  // Audio thread: a block of mono samples.
  void ProcessSamples(State& state, const float* samples, int count);
  // Analyses stage s's full frame.
  void ProcessBuffer(State& state, int stage);
  // Turns one spectrum (packed real-FFT form) into magnitudes and feeds
  // stage s's processors. The caller holds the state's lock.
  void ProcessBuffer(State& state, float* spectrum, int stage);

  // Drawing thread: the 1024-point linear result of one processor type.
  virtual void GetResults(State& state, Result& result, int type, double deharmonize);
  // The same in the caller's memory: allocates nothing when the scratch has
  // room for this engine's FFT size.
  void GetResults(State& state, Result& result, int type, double deharmonize, ResultScratch& scratch);
  virtual void PostProcessResults(Result& result) { (void)result; }

  // Suppresses harmonics in place (linear magnitudes): each low bin weighs
  // by the energy around two and three times its frequency.
  // Scratch of count floats, or null: the stack up to 1024 bins, else a
  // buffer of this thread.
  static void PerformDeharmonize(float* magnitudes, int count, double amount, float* scratch = nullptr);
  static int DecimationFactorFor(double rate);

  double GetRate() const { return mInputRate; }
  double GetAnalysisRate() const { return mAnalysisRate; }
  int GetDecimationFactor() const { return mDecimation; }
  int GetFFTSize() const { return mFFT.GetSize(); }
  int GetWindowLength() const { return mWindow.GetLength(); }
  int GetWindowType() const { return mWindow.GetType(); }
  // The frequency of every display point.
  const float* GetFrequencies() const { return mConvertor.GetFrequencies(); }
  const ZLogScaleConvertor<float>& GetConvertor(int stage) const { return mStageConvertors[stage]; }
  // The magnitudes of the last analysed frame (audio thread's buffer).
  const float* GetMagnitudes() const { return mMagnitudes.data(); }

  static constexpr int StageLowest[StageCount] = {613, 408, 203, 0, 0};
  static constexpr int StageHighest[StageCount] = {1023, 818, 613, 408, 203};
  static constexpr int BandBoundaries[StageCount + 1] = {1023, 818, 613, 408, 203, 0};

  double PeakDetection = 0;             // 0 (off) ... 1
  double PeakDetectionThreshold = -40;  // dB below the frame maximum
  double DisplayFloor = -120;           // dB; the graphs' bottom
  ZValueToColor<5> Colors;

protected:
  // Sets the window's type and rebuilds it at its length.
  void SetWindowType(int type);

private:
  void ProcessStage0(State& state, const float* samples, int count);
  void AnalyseFrame(State& state, int stage);
  void Cascade(State& state, int stage, int hop);
  static void PerformStageCrossFade(float* scratch, int stage);

  double mAnalysisRate = 0;
  ZFFT<float> mFFT;
  ZSignalWindow<float> mWindow;
  float mWindowNormalisation = 1;
  std::vector<float> mFrame;
  std::vector<float> mMagnitudes;
  ZLogScaleConvertor<float> mConvertor;
  ZLogScaleConvertor<float> mStageConvertors[StageCount];
  double mInputRate = 0;
  int32 mDecimation = 1;
  std::vector<float> mDecimated;
  std::vector<float> mCascade;
  ZFilter mInputFilters[SectionCount];
  ZFilter mStageFilters[SectionCount];
};
