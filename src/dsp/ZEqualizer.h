#pragma once
// ZEqualizerBase: the parametric equalizer's engine. It owns the bands (a
// pull-point list of BandPoint, through its band graph), their parameters,
// the optional high-pass and low-pass cascades, the listening state and
// the settings its processor (ZEqualizerProcessor, dsp/equalizer) reads;
// it stores the whole equalizer as one document. Also the constants both
// variants share: the band frequency range as decimal logarithms and the
// band colours.
//
// Threads: the band values are edited on the user-interface thread (under
// Lock where the band graph edits) and written as processing copies by
// automation; sections and cascades are rebuilt under Lock, by the owner
// only (see the processor). The re-initialise flag and the listening state
// the graphs write (active band, width editing, auto-listen) are the
// values both sides read without the lock (atomics). Create, Setup, Store and
// InitEqualizerGraph allocate; Store throws the document errors of the
// store; Initialize throws "Could not acquire lock." when Lock cannot be
// entered.
#include <atomic>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZFilter.h"
#include "dsp/ZFilterType.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZColor.h"
#include "gui/graphs/ZAreasGraph.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZFunctionGraph.h"
#include "gui/graphs/ZGraph.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/graphs/ZPullPointGraph.h"
#include "gui/values/ZValueUnits.h"

class ZControl;
class ZModule;
class ZParameter;
class ZXmlStore;
class ZEqualizerBandPoint;

template <char Variant, char Dynamic, class Filter, class FilterType>
class ZEqualizerBase;

struct ZEqualizerProcessorFilter {
  // One band section: the filter, the channels it acts on (even channels
  // the left flag, odd ones the right) and the band it was built from.
  struct Filter {
    ZFilter Section;
    bool Left = false;
    bool Right = false;
    ZEqualizerBandPoint* Band = nullptr;
  };
};
struct ZDynamicEqProcessorFilters {
  struct Filter;
  struct FilterType;
};

using ZEqualizer = ZEqualizerBase<(char)0, (char)0, ZEqualizerProcessorFilter::Filter, ZFilterType>;
using ZDynamicEqualizer =
    ZEqualizerBase<(char)0, (char)1, ZDynamicEqProcessorFilters::Filter, ZDynamicEqProcessorFilters::FilterType>;

// Slopes of the cut cascades: "Off", a first-order stage, then 2 to 11
// second-order Butterworth stages ("HP 12" .. "HP 120").
struct ZHighPassType {
  enum Enum : int32 { Off = 0, Count = 12 };
  static const char* const Names[Count];
  static int ParseString(const ZStringT<60>& text);
};
struct ZLowPassType {
  enum Enum : int32 { Off = 0, Count = 12 };
  static const char* const Names[Count];
  static int ParseString(const ZStringT<60>& text);
};

// The dynamic settings a band carries (this equalizer never turns them on).
struct ZEqualizerBandPointDynamicSettings {
  bool Enabled = false;
  double Range = 0.0;  // dB
  ZEnvelope Transfer;
};

// The response of an equalizer (the two combined graphs) or of one band
// (the per-band graph), drawn by the curve painter as
// ZFunctionGraphT<ZEqualizerShapeGraph> (a 2-pixel line over a 0.3 fill
// down to 0 dB): the preparation (Paint) copies the sections under the
// equalizer lock, GetValue then reads only the copies. X is log10 of 20 Hz
// .. 20 kHz, Y the owner's response range in dB.
class ZEqualizerShapeGraph : public ZGraphWithRangesBase {
public:
  ZEqualizerShapeGraph() = default;
  ~ZEqualizerShapeGraph() override = default;
  ZEqualizerShapeGraph(const ZEqualizerShapeGraph&) = delete;
  ZEqualizerShapeGraph& operator=(const ZEqualizerShapeGraph&) = delete;

  // Copies what GetValue needs from the owner (user-interface thread;
  // takes the owner's lock waiting; allocates only while the copies grow).
  void Prepare();
  // Response in dB at log10 of the frequency. Throws ZException "Complex
  // division by zero." for a section whose denominator vanishes there.
  double GetValue(double x) const;
  // The preparation; the function graph draws the curve after it.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;
  // GetValue per column; a column whose division fails is left out (NaN).
  void Evaluate(const double* x, double* y, int count) const;
  // X from 20 Hz to 20 kHz; Y the owner's symmetric range (its range
  // variable, else +-24 dB) or its two stored limits.
  void ReadRanges(double& minX, double& maxX, double& minY, double& maxY) const;
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override {
    ReadRanges(minX, maxX, minY, maxY);
  }

  // The equalizer whose bands are shown (the graph base's Owner is the
  // editor).
  ZEqualizer* Equalizer = nullptr;
  int32 Channel = 0;
  double SampleRate = 0.0;
  double NyquistX = 0.0;
  ZList<ZEqualizerProcessorFilter::Filter, 0> Sections;
  ZEqualizerBandPoint* Band = nullptr;
  int32 SectionCount = 0;
  int32 Mode = 0;
  bool HighPassOn = false;
  bool LowPassOn = false;
  bool CascadeOn = false;
  ZFilter HighPass[10];
  int32 HighPassCount = 0;
  ZFilter LowPass[10];
  int32 LowPassCount = 0;

private:
  // Sections and cascades built from the bands while the owner's are stale.
  ZList<ZEqualizerProcessorFilter::Filter, 0> Built;
  ZFilter BuiltHigh[10];
  ZFilter BuiltLow[10];
};

class ZEqualizerBandPoint : public ZPullPoint {
public:
  static constexpr double DefaultQ = 0.8746168546108438;
  static constexpr int HarmonicFlagCount = 16;

  ZEqualizerBandPoint();
  ZEqualizerBandPoint(const ZEqualizerBandPoint&) = delete;
  ZEqualizerBandPoint& operator=(const ZEqualizerBandPoint&) = delete;
  ~ZEqualizerBandPoint() override = default;

  // Settings back to their defaults (X, Y, Enabled, Selected and the
  // dynamic settings stay), then the processing copies refreshed.
  void Clear();
  // The band's document form; loading refreshes the processing copies.
  void Store(ZXmlStore& store);
  void RefreshProcessing() {
    ProcessingX = X;
    ProcessingY = Y;
    ProcessingQ = q;
    ProcessingDynamicRange = Dynamic.Range;
  }
  ZStringT<60> GetWidthText() const;
  ZStringT<60> GetHeightText() const;
  // What the band graph shows and edits: first-order types have no width;
  // the height handle is the dynamic range of a gain type with dynamics on.
  bool HasWidth() const {
    return type != ZFilterType::LowPass6 && type != ZFilterType::HighPass6 && type != ZFilterType::AllPass6;
  }
  bool HasHeight() const { return ZFilterType::HasGain(type) && Dynamic.Enabled; }
  double& HeightRange() { return Dynamic.Range; }
  double HeightRange() const { return Dynamic.Range; }

  double q = DefaultQ;
  int32 type = ZFilterType::Peak;
  int32 Order = 0;
  bool L = true;
  bool R = true;
  ZBitmap* Bitmap = nullptr;
  bool Mute = false;
  ZFunctionGraphT<ZEqualizerShapeGraph> ShapeGraph;
  double ProcessingX = 0.0;
  double ProcessingY = 0.0;
  double ProcessingQ = DefaultQ;
  double ProcessingDynamicRange = 0.0;
  double HarmonicsDepth = 0.0;
  int32 HarmonicsMaxCount = 16;
  double HarmonicsSemitones = 12.0;
  bool HarmonicFlags[HarmonicFlagCount];
  bool HarmonicsLinear = false;
  ZEqualizerBandPointDynamicSettings Dynamic;
};

// Vertical frequency lines of the editor: the value is a log10 frequency.
class ZLineGraphVerticalLogFrequency : public ZLineGraphVertical {
public:
  // log10 Hz to 0..1 between 20 Hz and 20 kHz, and back.
  double PutValueInto01(double value) override;
  double GetValueFrom01(double position) override;
  ZStringT<60> GetValueText(ZGraphEditor& editor, double value) override;
};

extern template class ZPullPointGraph<ZPullPointList<ZEqualizerBandPoint> >;

// A press and drag on the field that picks the frequency (horizontal) and
// width (vertical) of the equalizer's listen band-pass while the button is
// held: with AutoListenEnabled, or with Shift. Shows the frequency and its
// note while listening. User-interface thread; never waits.
class ZEqualizerAutoListenGraph : public ZGraph {
public:
  int Event(ZGraphEditor& editor, const ZSystemEventParams& params) override;
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;

  ZEqualizer* Owner = nullptr;

private:
  int Update(ZGraphEditor& editor, ZVector2DT<int> p);
};

template <char Variant, char Dynamic, class Filter, class FilterType>
class ZEqualizerBase : public ZEventTarget {
public:
  static constexpr int BandColorCount = 10;
  static constexpr int MaxBands = 10;
  // log10(20) and log10(20000).
  static constexpr double MINEQFREQUENCYLOG = 1.3010299956639813;
  static constexpr double MAXEQFREQUENCYLOG = 4.301029995663981;
  // Sections one band may build: the fundamental and 16 harmonics, or
  // Order 16 plus one.
  static constexpr int MaxSectionsPerBand = 17;

  // Opaque colours of alternating value around the hue circle; the ninth
  // and tenth repeat the first two. Built once, when the module loads.
  struct BandColors {
    ZColor Colors[BandColorCount];
    BandColors() {
      static constexpr uint8 hsv[BandColorCount][3] = {{192, 255, 120}, {160, 255, 60}, {128, 255, 120}, {96, 255, 60},
                                                {64, 255, 120},  {32, 255, 60},  {255, 255, 120}, {224, 255, 60},
                                                {192, 255, 120}, {160, 255, 60}};
      for (int i = 0; i < BandColorCount; ++i) {
        ZColor color(255, 255, 255, 255);
        color.SetHSV(hsv[i][0], hsv[i][1], hsv[i][2]);
        color.A = 255;
        Colors[i] = color;
      }
    }
    const ZColor& operator[](int i) const { return Colors[i]; }
  };
  static inline const BandColors ZEqualizerBandColors{};

  using BandPoint = ZEqualizerBandPoint;
  using EqShapeGraph = ZEqualizerShapeGraph;
  using ZAutoListenGraph = ZEqualizerAutoListenGraph;
  using BandList = ZPullPointList<BandPoint>;
  // The band graph; adds its help line.
  class BandGraphType : public ZPullPointGraph<BandList> {
  public:
    void GetHelpInfo(ZXmlItem& item) override {
      ZPullPointGraph<BandList>::GetHelpInfo(item);
      this->AddHelpLine(item,
                        "<control>Right mouse button</control> can be used to change filter type of a band.");
    }
  };
  class ZValueQ;
  class ZParameterExtEQ;

  // One channel's running data.
  struct State {
    ZStaticList<ZFilterState, 4> Sections;  // capacity: see Reserve
    int32 ActiveStates = 0;
    ZFilterState HighPass[10];
    ZFilterState LowPass[10];
    // Room for count section states, so processing never allocates.
    void Reserve(int count) {
      if (Sections.GetCount() < count) Sections.SetCountZeroIfChanged(count);
    }
    void Clear() {
      Sections.Clear(0, 1);
      ActiveStates = 0;
    }
  };

  // One cut side: the stored frequency (log10 Hz) and slope the owner
  // attaches, and the parameters that edit them (owned, optional).
  struct CutSide {
    double* Frequency = nullptr;
    int32* Slope = nullptr;
    ZParameter* FrequencyParameter = nullptr;
    ZParameter* SlopeParameter = nullptr;
  };

  ZEqualizerBase();
  ZEqualizerBase(const ZEqualizerBase&) = delete;
  ZEqualizerBase& operator=(const ZEqualizerBase&) = delete;
  ~ZEqualizerBase() override;

  // Module, band count (1 .. 10) and parallel flag; creates the band
  // parameters and the bands.
  void Create(ZModule* module, int bandCount, char parallel);
  // Channel count and sample rate; refreshes the processing copies, sizes
  // the sections for the most the bands allow and asks for a rebuild.
  virtual void Setup(int channels, double sampleRate);
  // The cut cascades; fires the change event.
  virtual void Initialize();
  virtual void InitializeState(State& state) { state.Reserve(MaxSections()); }
  virtual void ResetState(State& state);
  // Clears the repaint flag and repaints the attached editor.
  virtual void ProcessUpdate();
  // Creates, removes or lays out the bands; re-binds the parameters.
  void InitEqualizerGraph(char reset);
  void Store(ZXmlStore& store);
  static ZStringT<60> RatioToQText(double width);

  // Attaches a cut side (the engine takes the parameters over).
  void AttachHighPass(double* frequency, int32* slope, ZParameter* frequencyParameter, ZParameter* slopeParameter);
  void AttachLowPass(double* frequency, int32* slope, ZParameter* frequencyParameter, ZParameter* slopeParameter);

  // The sections of one band built at index of sections (which holds
  // enough), by the normal or the listening rules; returns the new index.
  int ProcessBand(BandPoint& band, ZList<Filter, 0>& sections, int index, char ignored, float gainScale);
  // All band sections into sections from index 0; the active count.
  int BuildSections(ZList<Filter, 0>& sections);
  // The cut cascades from the attached sides.
  void BuildCascades(bool& highOn, ZFilter* high, int32& highCount, bool& lowOn, ZFilter* low,
                     int32& lowCount) const;
  bool IsListeningToBand() const { return (AutoListenEnabled || WidthEditing) && ActiveBandIndex >= 0; }
  int MaxSections() const { return BandCount * MaxSectionsPerBand + 1; }
  int GetBandCount() const { return BandGraph.List.GetCount(); }
  BandPoint& GetBand(int index) { return BandGraph.List[index]; }
  void RefreshProcessingCopies() {
    for (int i = 0; i < GetBandCount(); ++i) GetBand(i).RefreshProcessing();
  }
  // Sets the re-initialise flag and queues the change event (the sender in
  // its data). Any thread; never waits.
  void NotifyChanged(const void* sender);
  bool NeedsInitialize() const { return ReinitializeFlag.load(std::memory_order_acquire); }
  // The band graph's reports: an edited band's processing copies are
  // refreshed under the lock and the sections rebuilt.
  void OnBandEdited(ZOnItemParams<int>& params);
  // A right click on a band: a menu of the band types (the editor of the
  // report is its parent); the chosen type is the band's.
  void OnBandRightClick(ZOnItemParams<int>& params);

  int32 BandCount = 0;
  bool Parallel = false;
  ZBitmap Bitmaps[32];
  ZEvent<ZOnNotifyParams> OnChange;
  ZControl* Editor = nullptr;
  ZAxisRendererFrequencyLn FrequencyAxis{20, 20000};
  ZAxisRendererVolumedBValues LevelAxis{-24.0, 24.0, 6, ZStringT<60>("dB")};
  bool RepaintFlag = false;
  BandGraphType BandGraph;
  ZAreasGraphT<ZValueFrequencyLog> AreasGraph;
  std::atomic<bool> AutoListenEnabled{false};
  std::atomic<uint8> WidthEditing{0};
  std::atomic<int32> ActiveBandIndex{-1};
  std::atomic<bool> Listening{false};
  std::atomic<double> ListenFrequency{0.0};
  std::atomic<double> ListenLevel{0.0};
  double* ResponseRange = nullptr;
  bool SymmetricRange = true;
  int32 ResponseMin = -60;
  int32 ResponseMax = 20;
  double FrequencyFactor = 1.0;
  ZSynchronizer* Lock = nullptr;
  bool BandsEnabled = true;
  double SampleRate = 0.0;
  int32 ChannelCount = 1;
  ZList<Filter, 0> Sections;
  int32 ActiveSectionCount = 0;
  int32 CombinationMode = 0;
  float GainScale = 1.0f;
  bool HighPassOn = false;
  bool LowPassOn = false;
  ZFilter HighPass[10];
  int32 HighPassCount = 0;
  ZFilter LowPass[10];
  int32 LowPassCount = 0;
  ZFunctionGraphT<EqShapeGraph> ResponseGraphs[2];
  ZAutoListenGraph AutoListenGraph;
  ZParameterExtEQ* Parameters = nullptr;
  ZModule* Module = nullptr;
  std::atomic<bool> ReinitializeFlag{true};
  CutSide HighPassSide;
  CutSide LowPassSide;
  ZLineGraphVerticalLogFrequency HighPassLine;
  ZLineGraphVerticalLogFrequency LowPassLine;
};

extern template class ZEqualizerBase<(char)0, (char)0, ZEqualizerProcessorFilter::Filter, ZFilterType>;
