#include "dsp/ZAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ZKeywordResolver.h"
#include "data/ZXmlStore.h"
#include "gui/controls/ZZoomer.h"

using ZAdvancedAnalyzer = ZSpectralAnalyzerAdvancedT<float, 1024>;

int ZSpectralAnalyzerChannelMode::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  return resolver.Get(text);
}

namespace {
// 20 Hz and 20 kHz as log10, the prefilter's horizontal range.
constexpr double ZAnalyzerLogMin = 1.3010299956639813;
constexpr double ZAnalyzerLogMax = 4.301029995663981;

// Attribute access of the single-function store: saving writes a value
// that differs from its default, loading reads it or takes the default.
struct ZAnalyzerKeys {
  ZXmlStore& store;
  ZXmlItem& item;

  void Flag(const char* key, bool& value, bool fallback) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (store.IsSaving()) {
      if (value != fallback) item.SetAttribute(name, ZVariant(char(value ? 1 : 0)));
    } else {
      value = item.HasAttribute(name) ? item.GetAttribute().GetInt8() != 0 : fallback;
    }
  }
  void Int(const char* key, int32& value, int32 fallback) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (store.IsSaving()) {
      if (value != fallback) item.SetAttribute(name, ZVariant(int(value)));
    } else {
      value = item.HasAttribute(name) ? item.GetAttribute().GetInt32() : fallback;
    }
  }
  void Double(const char* key, double& value, double fallback) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (store.IsSaving()) {
      if (!(std::abs(value - fallback) < 1e-10)) item.SetAttribute(name, ZVariant(value));
    } else {
      value = item.HasAttribute(name) ? item.GetAttribute().GetDouble() : fallback;
    }
  }
  void Float(const char* key, float& value, float fallback) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (store.IsSaving()) {
      if (!(std::abs(double(value) - double(fallback)) < 1e-10)) item.SetAttribute(name, ZVariant(value));
    } else {
      value = item.HasAttribute(name) ? item.GetAttribute().GetFloat() : fallback;
    }
  }
  void Color(const char* key, ZColor& value, ZColor fallback, bool always) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (store.IsSaving()) {
      if (always || !(value == fallback)) item.SetAttribute(name, ZVariant(value.GetString()));
    } else {
      value = fallback;
      if (item.HasAttribute(name)) value.ParseString(item.GetAttribute().GetString());
    }
  }
  // A power read from a plain size: the times it halves before reaching 1.
  void PowerOf(const char* key, int32& power) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (store.IsSaving() || !item.HasAttribute(name)) return;
    uint32 v = uint32(item.GetAttribute().GetInt32());
    int p = 0;
    while (v > 1) {
      v /= 2;
      ++p;
    }
    power = p;
  }
};

bool ZAnalyzerItemEmpty(const ZXmlItem& item) {
  return item.GetAttributes().IsEmpty() && item.GetChildren().IsEmpty();
}

ZValueToColor<5> ZAnalyzerDefaultColors() {
  ZValueToColor<5> c;
  c.Colors[0] = ZColor(0, 0, 0, 0);
  c.Colors[1] = ZColor(20, 60, 120, 255);
  c.Colors[2] = ZColor(190, 110, 0, 255);
  c.Colors[3] = ZColor(255, 190, 0, 255);
  c.Colors[4] = ZColor(255, 255, 255, 255);
  return c;
}
}  // namespace

// --- Construction ---------------------------------------------------------------------------

ZAdvancedAnalyzer::ZSpectralAnalyzerAdvancedT() {
  Prefiltering.MinX = ZAnalyzerLogMin;
  Prefiltering.MaxX = ZAnalyzerLogMax;
  Prefiltering.MinY = -80;
  Prefiltering.MaxY = 20;
  Prefiltering.AddEnvelopePoints(0, 0);
  Appearances[0] = ZAppearance(1, 1, 1, true, true, ZColor(0, 15, 37, 255), ZColor(0, 52, 127, 255));
  Appearances[1] = ZAppearance(1, 1, 1, false, false, ZColor(5, 29, 0, 255), ZColor(27, 127, 0, 255));
  Appearances[2] = ZAppearance(1, 1, 1, false, false, ZColor(40, 0, 0, 255), ZColor(191, 0, 0, 255));
  Appearances[3] = ZAppearance(1, 1, 1, false, false, ZColor(40, 20, 0, 255), ZColor(191, 80, 0, 255));
  Appearances[4] = ZAppearance(1, 1, 1, false, false, ZColor(40, 20, 0, 255), ZColor(191, 80, 0, 255));
  ComparisonAppearance = ZAppearance(0.3f, 1, 2, false, false, ZColor(191, 0, 0, 255), ZColor(191, 0, 0, 255));
  for (int k = 0; k < AppearanceCount; ++k) {
    for (int c = 0; c < 2; ++c) {
      Curve& curve = Curves[k][c];
      BindGraph(curve, true);
      curve.StateToRead = c == 0 ? &MainState : &SecondState;
      curve.Type = k;
      curve.PeakLabels = c == 0 ? &Appearances[k].Peaks : &mPeaksOff;
      curve.Rainbow = &RainbowEnabled;
    }
  }
  BindGraph(Comparison, true);
  Comparison.Spectrum = &ComparisonSpectrum;
  Comparison.PeakLabels = &mPeaksOff;
  Comparison.Rainbow = &RainbowEnabled;
  BindGraph(SonogramGraph, false);
  SonogramGraph.StateToRead = &MainState;
  SonogramGraph.Type = 0;
  SonogramGraph.SetVisible(false);
  MainState.RegisterListener(SonogramGraph);
  AdditionalGraphs.push_back(&SonogramGraph);
  UpdateSmoothness();
}

ZAdvancedAnalyzer::~ZSpectralAnalyzerAdvancedT() {
  // Editors that outlive the analyser keep neither its graphs nor its zoom.
  for (ZGraphEditor* editor : AttachedEditors) {
    const auto ours = [this](ZGraph* g) { return IsOwnGraph(g); };
    for (int i = editor->Graphs.GetCount() - 1; i >= 0; --i) {
      ZGraph* graph = editor->Graphs[i];
      if (!ours(graph)) continue;
      if (graph->Editor == editor) {
        delete graph->OverlayPainter;
        graph->OverlayPainter = nullptr;
        graph->Editor = nullptr;
      }
      editor->Graphs.Delete(i, 0, 1);
    }
    editor->MinX.Unbind();
    editor->MaxX.Unbind();
    editor->MinY.Unbind();
    editor->MaxY.Unbind();
    if (editor->ZoomerX) editor->ZoomerX->SetLocked(ZTypeStorage<char, char>(Zoom.LX, 0), 0);
    if (editor->ZoomerY) editor->ZoomerY->SetLocked(ZTypeStorage<char, char>(Zoom.LY, 0), 0);
    editor->Invalidate();
  }
}

bool ZAdvancedAnalyzer::IsOwnGraph(const ZGraph* graph) const {
  if (graph == &Comparison || graph == &SonogramGraph) return true;
  for (const auto& pair : Curves)
    for (const Curve& curve : pair)
      if (graph == &curve) return true;
  for (const GraphBaseC* additional : AdditionalGraphs)
    if (graph == additional) return true;
  return false;
}

void ZAdvancedAnalyzer::ConfigureGraphEditor(ZGraphEditor* editor) {
  if (!editor) return;
  editor->OnPaint.Add(this, &ZAdvancedAnalyzer::OnPaintHandler);
  editor->OnDestroy.Add(this, &ZAdvancedAnalyzer::OnEditorDestroyed);
  AddGraphEditorGraphs(*editor);
  if (Options & NoteNames) {
    editor->Options |= ZGraphEditor::ShowPositionText | ZGraphEditor::ShowCursorXLine | ZGraphEditor::ShowCursorYLine;
    editor->SetPositionCallback(ZGraphEditor::LogFrequencyWithNotePositionNameCallback);
  }
  if (Options & FrequencyAxis) {
    editor->RangeMinX = ZAnalyzerLogMin;
    editor->RangeMaxX = ZAnalyzerLogMax;
    editor->SetXUnitCallback(ZGraphEditor::LogFrequencyUnitNameCallback);
    editor->XAxisRenderer = &FrequencyAxisRenderer;
  }
  if (Options & GainAxis) editor->SetYUnitCallback(ZGraphEditor::GainUnitNameCallback);
  if (Options & SecondGainAxis) {
    editor->Options |= ZGraphEditor::ShowY2Labels;
    editor->SetY2UnitCallback(ZGraphEditor::GainUnitNameCallback);
    // The curves keep their dB scale while the view zooms; so does its axis.
    if (!(Comparison.GraphFlags & ZGraph::FollowZoomY)) editor->Options &= ~uint32(ZGraphEditor::Y2LabelsFollowZoom);
  }
  AttachedEditors.push_back(editor);
  editor->SetZoomState(Zoom);
  UpdateGraphEditorSettings();
}

void ZAdvancedAnalyzer::OnPaintHandler(ZOnNotifyParams& params) {
  (void)params;
  ComputePeakMax();
}

void ZAdvancedAnalyzer::OnEditorDestroyed(ZOnNotifyParams& params) {
  AttachedEditors.erase(std::remove_if(AttachedEditors.begin(), AttachedEditors.end(),
                                       [&params](ZGraphEditor* e) { return static_cast<ZControl*>(e) == params.Control; }),
                        AttachedEditors.end());
}

ZGraphEditor* ZAdvancedAnalyzer::CreatePlainEditor(ZControl& parent) {
  auto* editor = new ZGraphEditor(parent, ZStringT<60>("Graph"));
  editor->ControlType = ZControlType::NoBackground;
  Options = uint8(Options & ~NoteNames);
  ConfigureGraphEditor(editor);
  editor->MakePlain();
  return editor;
}

void ZAdvancedAnalyzer::BindGraph(GraphBaseC& graph, bool withSmoother) {
  graph.Analyzer = this;
  graph.Slope = &Slope;
  graph.Gain = &Gain;
  graph.Deharmonize = &Deharmonize;
  graph.Smoother = withSmoother ? &Smoother : nullptr;
  graph.BarGraphType = &ViewType;
  graph.MaximizedSmoothing = &MaximizedSmoothing;
  graph.Normalize = &Normalize;
  graph.Reference = &NormalisationReference;
  graph.ReferenceEnable = &ReferenceEnable;
  graph.Decay = &Decay;
  // The dB scale stays put while the user zooms.
  graph.GraphFlags = uint8(graph.GraphFlags & ~ZGraph::FollowZoomY);
}

// --- Set-up ----------------------------------------------------------------------------------

void ZAdvancedAnalyzer::Initialize(double rate, bool reinitialise) {
  if (!(rate >= 1)) return;
  {
    ZLockerT<1> external(ExternalSynchronizer, true, 1);
    // The audio thread only tries this lock: it skips blocks meanwhile.
    ZLockerT<1> processing(ProcessingLock, true, 1);
    const int power = std::min(std::max(int(FFTSizePow), 2), 16);
    const int n = SuperResolution ? 2048 : 1 << power;
    SetWindowType(std::min(std::max(int(WindowType), 0), int(ZSignalWindowType::Count) - 1));
    Engine::Initialize(rate, n, 20000, TimeResolution);
    PrepareBlock(MaximumBlockSize);
    SonogramGraph.Scratch.Reserve(n);
    EnsureMixRoom(std::min(int(MaximumBlockSize), 1 << 16));
    // States of another frame size (or none yet) are rebuilt now rather than
    // lazily on the audio thread.
    if (int(MainState.Inputs[0].Buffer.size()) != n || int(SecondState.Inputs[0].Buffer.size()) != n)
      reinitialise = true;
  }
  InitializeSubSystems(reinitialise);
}

void ZAdvancedAnalyzer::EnsureMixRoom(int count) {
  if (int(mMix.size()) < count) mMix.resize(std::size_t(count));
}

void ZAdvancedAnalyzer::UpdateSmoothness() {
  ZLockerT<1> external(ExternalSynchronizer, true, 1);
  const double n = std::isfinite(Smoothness) ? std::nearbyint(Smoothness * 1024) : 0;
  Smoother.Initialize(n > 2 ? std::min(n, 1024.0) : 1.0, 0);
  Smoother.PrepareSamples(Points, 1);
}

void ZAdvancedAnalyzer::InitializeSubSystems(bool reinitialise) {
  if (!(GetRate() >= 1)) return;
  const bool a = Enabled;
  if (a || SonogramEnabled) {
    if (Depth > 1e-10 && Prefiltering.IsUndefined(0)) {
      PrefilterActive = false;
    } else {
      PrefilterActive = true;
      ZEnvelopeComputer computer;
      computer.Initialize(Prefiltering, 0, 1);
      const double span = Prefiltering.MaxX - Prefiltering.MinX;
      for (int i = 0; i < Points; ++i) PrefilterCurve[i] = float(computer.Get(Prefiltering.MinX + i * span / 1023));
      const float depth = float(Depth);
      for (float& v : PrefilterCurve) v = std::exp(-v * depth * 0.115129255f);
    }
  }
  if (reinitialise) {
    ZLockerT<1> external(ExternalSynchronizer, true, 1);
    ZLockerT<1> processing(ProcessingLock, true, 1);
    StateSettings settings;
    settings.AveragingTime = AverageLength;
    const int overlapPower = std::min(std::max(int(OverlapPow), 0), 16);
    settings.Overlap = 1 - 1.0 / double(1 << overlapPower);
    settings.Staged = SuperResolution;
    settings.LogDomain = LogAveraging;
    for (int k = 0; k < AppearanceCount; ++k) {
      settings.ProcessorTypes[k] = a && AppearanceEnabled[k];
      AppliedAppearanceEnabled[k] = settings.ProcessorTypes[k];
    }
    if (SonogramEnabled) settings.ProcessorTypes[0] = true;
    AppliedChannelMode = AnalyzerChannelMode;
    if (a || SonogramEnabled || EnableWhenHidden) {
      InitializeState(MainState, settings);
      ResetState(MainState);
      InitializeState(SecondState, settings);
      ResetState(SecondState);
    }
    const bool two = AreTwoCurvesShown();
    for (int k = 0; k < AppearanceCount; ++k) {
      Curves[k][0].SetVisible(a && AppearanceEnabled[k]);
      Curves[k][1].SetVisible(a && AppearanceEnabled[k] && two);
    }
    SonogramGraph.SetVisible(SonogramEnabled);
    if (!SonogramEnabled) SonogramGraph.Clear();
  }
  Active = a;
  SonogramApplied = SonogramEnabled;
  Comparison.SetVisible(ComparisonEnable);
  UpdateGraphEditorSettings();
}

void ZAdvancedAnalyzer::ApplyLook(GraphFunctionBase& graph, const ZAppearance& a, ZColor colour, bool peaks,
                                  int& row) {
  graph.Opacity = Alpha;
  graph.LineAlpha = a.Line;
  graph.LineWidth = a.LineWidth;
  graph.FillAlpha = a.Fill;
  (void)peaks;
  graph.ShowColorValues = a.ShowColorValues;
  graph.ColorValuesFill = a.ShowColorValuesFill;
  if (graph.IsVisible() && a.ShowColorValues && !a.ShowColorValuesFill) graph.ColorStripRow = row++;
  // A colour of alpha 0 paints in the style's graph colour.
  if (colour.A == 0) {
    graph.StdColor = ZStdColor::Shape;
    graph.Color.A = 0;
  } else {
    graph.Color = colour;
  }
}

void ZAdvancedAnalyzer::UpdateGraphEditorSettings() {
  int row = 0;
  const bool two = AreTwoCurvesShown();
  for (int k = 0; k < AppearanceCount; ++k) {
    const ZAppearance& a = Appearances[k];
    ApplyLook(Curves[k][0], a, two ? a.Color0 : a.Color1, a.Peaks, row);
    ApplyLook(Curves[k][1], a, a.Color1, false, row);
  }
  for (GraphBaseC* graph : AdditionalGraphs) {
    graph->Opacity = Alpha;
    if (graph->IsVisible() && graph->ShowColorValues && !graph->ColorValuesFill) graph->ColorStripRow = row++;
  }
  int comparisonRow = row;
  ApplyLook(Comparison, ComparisonAppearance, ComparisonAppearance.Color0, false, comparisonRow);
  SonogramGraph.Opacity = Alpha * SonogramAlpha;
  for (ZGraphEditor* editor : AttachedEditors) {
    DisplayFloor = ResolutiondB;
    const auto gainAxis = [this](double& low, double& high, ZAxisRenderer*& renderer) {
      low = ResolutiondB;
      high = 0;
      if (ResolutiondB != AppliedResolutiondB) {
        GainAxisRenderer.Initialize(ResolutiondB, 0, 10, ZStringT<60>("dB"));
        AppliedResolutiondB = ResolutiondB;
      }
      renderer = &GainAxisRenderer;
    };
    if (Options & GainAxis) gainAxis(editor->RangeMinY, editor->RangeMaxY, editor->YAxisRenderer);
    if (Options & SecondGainAxis) gainAxis(editor->RangeMinY2, editor->RangeMaxY2, editor->Y2AxisRenderer);
    AppliedResolutiondB = ResolutiondB;
    editor->UnitsColor = AxisColor;
    editor->GridColor = GridColor;
    editor->Invalidate();
  }
}

int ZAdvancedAnalyzer::GetRealSource() const {
  static constexpr int InputOnly[6] = {0, 1, 3, 3, 3, 3};
  static constexpr int SideChainOnly[6] = {1, 2, 5, 1, 1, 1};
  const int s = std::min(std::max(int(Source), 0), 5);
  const bool input = (Options & InputAvailable) != 0, side = (Options & SideChainAvailable) != 0;
  if (input && side) return s;
  if (input) return InputOnly[s];
  if (side) return SideChainOnly[s];
  return 1;
}

bool ZAdvancedAnalyzer::AreTwoCurvesShown() const {
  return AppliedChannelMode == ZSpectralAnalyzerChannelMode::LeftAndRight || GetRealSource() >= 3;
}

// --- Audio ------------------------------------------------------------------------------------

bool ZAdvancedAnalyzer::ShouldProcess() const {
  return (Active || SonogramApplied || EnableWhenHidden) && (EnableWhenHidden || (!AttachedEditors.empty() && !Freeze));
}

namespace {
// Which signal (0 input, 1 side chain, 2 output) goes to which state slot,
// per entry (Process, ProcessInput, ProcessOutput) and real source; at most
// two routes each, signal -1 ends the list.
struct ZAnalyzerRoute {
  int8 Signal;
  int8 Slot;
};
constexpr ZAnalyzerRoute ZAnalyzerRoutes[3][6][2] = {
    {{{0, -1}, {-1, 0}}, {{2, -1}, {-1, 0}}, {{1, -1}, {-1, 0}}, {{0, 0}, {2, 1}}, {{0, 0}, {1, 1}}, {{2, 0}, {1, 1}}},
    {{{0, -1}, {-1, 0}}, {{-1, 0}, {-1, 0}}, {{1, -1}, {-1, 0}}, {{0, 0}, {-1, 0}}, {{0, 0}, {1, 1}}, {{1, 1}, {-1, 0}}},
    {{{-1, 0}, {-1, 0}}, {{2, -1}, {-1, 0}}, {{-1, 0}, {-1, 0}}, {{2, 1}, {-1, 0}}, {{-1, 0}, {-1, 0}}, {{2, 0}, {-1, 0}}},
};
}  // namespace

void ZAdvancedAnalyzer::Dispatch(int entry, float** input, float** sideChain, float** output, int count, int channels) {
  if (count <= 0 || channels <= 0 || !ShouldProcess()) return;
  ZTryLocker locker(ProcessingLock, 1);
  if (!locker.IsHeld()) return;
  float** signals[3] = {input, sideChain, output};
  for (const ZAnalyzerRoute& route : ZAnalyzerRoutes[entry][GetRealSource()])
    if (route.Signal >= 0) ProcessChannels(signals[route.Signal], count, channels, route.Slot);
}

void ZAdvancedAnalyzer::Process(float** input, float** sideChain, float** output, int count, int channels) {
  if (count > 0) mSamplesOffered += count;
  Dispatch(0, input, sideChain, output, count, channels);
}

void ZAdvancedAnalyzer::ProcessInput(float** input, float** sideChain, int count, int channels) {
  Dispatch(1, input, sideChain, nullptr, count, channels);
}

void ZAdvancedAnalyzer::ProcessOutput(float** output, int count, int channels) {
  Dispatch(2, nullptr, nullptr, output, count, channels);
}

void ZAdvancedAnalyzer::ProcessChannels(float** channels, int count, int channelCount, int slot) {
  if (!channels || count <= 0 || channelCount <= 0) return;
  State& target = slot == 1 ? SecondState : MainState;
  if (channelCount < 2) {
    if (channels[0]) ProcessSamples(target, channels[0], count);
    return;
  }
  ZTryLocker locker(ProcessingLock, 1);
  if (!locker.IsHeld()) return;
  for (int c = 0; c < channelCount; ++c)
    if (!channels[c]) return;
  switch (AnalyzerChannelMode) {
    case ZSpectralAnalyzerChannelMode::Left:
      ProcessSamples(target, channels[0], count);
      return;
    case ZSpectralAnalyzerChannelMode::Right:
      ProcessSamples(target, channels[1], count);
      return;
    case ZSpectralAnalyzerChannelMode::LeftAndRight:
      if (slot == -1) {
        ProcessSamples(MainState, channels[0], count);
        ProcessSamples(SecondState, channels[1], count);
        return;
      }
      break;
    case ZSpectralAnalyzerChannelMode::Mix:
      break;
    default:
      return;
  }
  // The mix, in pieces the size of the buffer made on the set-up path (the
  // analysis is a stream, so pieces give the same result as one block).
  if (mMix.empty()) return;
  const int piece = int(mMix.size());
  float* m = mMix.data();
  for (int done = 0; done < count; done += piece) {
    const int n = std::min(piece, count - done);
    if (channelCount == 2) {
      const float* l = channels[0] + done;
      const float* r = channels[1] + done;
      for (int i = 0; i < n; ++i) m[i] = l[i] * 0.5f;
      for (int i = 0; i < n; ++i) m[i] += r[i] * 0.5f;
    } else {
      std::memcpy(m, channels[0] + done, sizeof(float) * std::size_t(n));
      for (int c = 1; c < channelCount; ++c) {
        const float* x = channels[c] + done;
        for (int i = 0; i < n; ++i) m[i] += x[i];
      }
      const float f = 1.0f / float(channelCount);
      for (int i = 0; i < n; ++i) m[i] *= f;
    }
    ProcessSamples(target, m, n);
  }
}

void ZAdvancedAnalyzer::PostProcessResults(Result& result) {
  if ((Active || SonogramApplied) && PrefilterActive)
    for (int i = 0; i < Points; ++i) result[i] *= PrefilterCurve[i];
}

// --- Graphs -----------------------------------------------------------------------------------

void ZAdvancedAnalyzer::ComputePeakMax() {
  // Shared: set-up, which rebuilds the states and the applied settings read
  // here, holds it exclusively.
  ZLockerT<0> external(ExternalSynchronizer, true, 0);
  float peak = 0;
  const bool two = AreTwoCurvesShown();
  for (int k = 0; k < AppearanceCount; ++k)
    if (AppliedAppearanceEnabled[k]) peak = std::max(peak, Curves[k][0].ProcessSource());
  if (two)
    for (int k = 0; k < AppearanceCount; ++k)
      if (AppliedAppearanceEnabled[k]) peak = std::max(peak, Curves[k][1].ProcessSource());
  for (GraphBaseC* graph : AdditionalGraphs) {
    if (!graph->IsVisible()) continue;
    const float v = graph->ProcessSource();
    if (graph->Reference == &NormalisationReference) peak = std::max(peak, v);
  }
  if (Comparison.IsVisible()) peak = std::max(peak, Comparison.ProcessSource());
  NormalisationReference = peak;
}

void ZAdvancedAnalyzer::AddGraphEditorGraphs(ZGraphEditor& editor) {
  editor.AddGraph(Comparison, true);
  for (int k = 0; k < AppearanceCount; ++k) {
    editor.AddGraph(Curves[k][0], true);
    editor.AddGraph(Curves[k][1], true);
  }
  for (GraphBaseC* graph : AdditionalGraphs) editor.AddGraph(*graph, true);
}

// --- Store ------------------------------------------------------------------------------------

void ZAdvancedAnalyzer::ZAppearance::Store(ZXmlStore& store) {
  ZAnalyzerKeys keys{store, store.GetItem()};
  keys.Float("Fill", Fill, 1.0f);
  keys.Float("Line", Line, 1.0f);
  keys.Int("LineWidth", LineWidth, 1);
  keys.Flag("Peaks", Peaks, false);
  keys.Flag("ShowColorValues", ShowColorValues, false);
  keys.Flag("ShowColorValuesFill", ShowColorValuesFill, false);
  keys.Color("Color0", Color0, DefaultColor0, false);
  keys.Color("Color1", Color1, DefaultColor1, false);
}

void ZAdvancedAnalyzer::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  ZAnalyzerKeys keys{store, item};
  const bool saving = store.IsSaving();
  keys.Flag("Enabled", Enabled, true);
  keys.Int("Source", Source, 3);
  if (!(Options & (InputAvailable | SideChainAvailable))) Source = 0;
  keys.Double("Slope", Slope, 3.0);
  keys.Double("Gain", Gain, 0);
  keys.Double("Deharmonize", Deharmonize, 0);
  keys.Double("Decay", Decay, 0);
  if (saving) {
    if (AnalyzerChannelMode != ZSpectralAnalyzerChannelMode::Mix && AnalyzerChannelMode >= 0 &&
        AnalyzerChannelMode < ZSpectralAnalyzerChannelMode::Count)
      item.SetAttribute("AnalyzerChannelMode", ZVariant(ZStringT<60>(ZSpectralAnalyzerChannelMode::Names[AnalyzerChannelMode])));
  } else {
    const int mode = ZSpectralAnalyzerChannelMode::ParseString(item.GetAttribute("AnalyzerChannelMode", ZStringT<60>()));
    AnalyzerChannelMode = mode < 0 ? int32(ZSpectralAnalyzerChannelMode::Mix) : mode;
  }
  keys.Flag("Normalize", Normalize, true);
  keys.Flag("Freeze", Freeze, false);
  keys.Flag("SuperResolution", SuperResolution, false);
  keys.Int("ViewType", ViewType, 0);
  keys.Float("Alpha", Alpha, DefaultAlpha);
  keys.Double("AverageLength", AverageLength, 0.3);
  keys.Double("Smoothness", Smoothness, 0.01);
  keys.Double("TimeResolution", TimeResolution, 0);
  keys.Double("PeakDetection", PeakDetection, 0);
  keys.Double("PeakDetectionThreshold", PeakDetectionThreshold, -40);
  keys.Flag("MaximizedSmoothing", MaximizedSmoothing, false);
  keys.Flag("LogAveraging", LogAveraging, true);
  keys.Flag("EnableWhenHidden", EnableWhenHidden, false);
  keys.Flag("RainbowEnabled", RainbowEnabled, false);
  if (!saving) UpdateSmoothness();
  Zoom.Store(store, "Zoom");
  keys.Int("ResolutiondB", ResolutiondB, -60);
  keys.Int("FFTSizePow", FFTSizePow, 12);
  keys.PowerOf("FFTSize", FFTSizePow);
  keys.Int("OverlapPow", OverlapPow, 2);
  keys.PowerOf("Overlap", OverlapPow);
  if (saving) {
    const int w = WindowType >= 0 && WindowType < ZSignalWindowType::Count ? int(WindowType) : 2;
    item.SetAttribute("WindowType", ZVariant(ZStringT<60>(ZSignalWindowType::Names[w])));
  } else {
    const int w = ZSignalWindowType::ParseString(item.GetAttribute("WindowType", ZStringT<60>()));
    WindowType = w < 0 ? int32(ZSignalWindowType::Hann) : w;
  }
  keys.Color("AxisColor", AxisColor, ZColor(0, 0, 0, 0), true);
  keys.Color("GridColor", GridColor, ZColor(0, 0, 0, 0), true);

  {
    ZXmlItem& sub = item.GetSubItem("Prefiltering");
    ZXmlStore substore(store, sub);
    Prefiltering.Store(substore, 1);
    if (Prefiltering.GetCount() == 0) Prefiltering.AddEnvelopePoints(0, 0);
    ZAnalyzerKeys subkeys{substore, sub};
    subkeys.Double("Depth", Depth, 1.0);
  }
  for (int k = 0; k < AppearanceCount; ++k) {
    ZStringT<60> name("AP");
    name << ZStringFormatter("{0}").arg(k).GetString();
    ZXmlItem& sub = item.GetSubItem(name);
    ZXmlStore substore(store, sub);
    ZAnalyzerKeys subkeys{substore, sub};
    subkeys.Flag("Enabled", AppearanceEnabled[k], false);
    Appearances[k].Store(substore);
    if (ZAnalyzerItemEmpty(sub)) sub.Delete();
  }
  if (!saving && std::none_of(AppearanceEnabled, AppearanceEnabled + AppearanceCount, [](bool e) { return e; }))
    AppearanceEnabled[0] = true;
  keys.Flag("ComparisonEnable", ComparisonEnable, false);
  if (!saving && item.HasAttribute("ShowComparison")) ComparisonEnable = item.GetAttribute().GetInt8() != 0;
  if (ComparisonEnable) {
    ZXmlItem& sub = item.GetSubItem("Comparison");
    ZXmlStore substore(store, sub);
    ComparisonSpectrum.Store(substore);
    ComparisonAppearance.Store(substore);
  }
  {
    ZXmlItem& sub = item.GetSubItem("Sonogram");
    ZXmlStore substore(store, sub);
    ZAnalyzerKeys subkeys{substore, sub};
    subkeys.Flag("Enabled", SonogramEnabled, false);
    subkeys.Float("Alpha", SonogramAlpha, 1.0f);
    if (ZAnalyzerItemEmpty(sub)) sub.Delete();
  }
  const ZValueToColor<5> defaults = ZAnalyzerDefaultColors();
  if (saving) {
    if (!(Colors == defaults)) {
      ZXmlStore substore(store, item.GetSubItem("Colors"));
      Colors.Store(substore);
    }
  } else if (ZXmlItem* sub = item.GetExistingSubItem("Colors")) {
    ZXmlStore substore(store, *sub);
    Colors.Store(substore);
  } else {
    Colors = defaults;
  }
}
