#pragma once
// Meters and views of the meter panel: bar ranges, the classic and the
// from-top meter (gain reduction hanging from the top), the single-curve
// time graph and the views that bundle a source, a meter and a time graph
// for a processor to own and feed.
//
// Threads: a view's ProcessSamples, ProcessSamplesConst and ProcessChannels
// run on the audio thread, read only flags and allocate nothing (the
// constant feed uses 64 floats on the stack); everything else runs on the
// GUI thread. Controls and painting come with the widget toolkit.
#include <algorithm>
#include <cmath>

#include "gui/graphs/ZArrayGraph.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/meters/ZBarMeter.h"
#include "gui/meters/ZMeters.h"
#include "gui/meters/ZMetersSources.h"

// Bars, one per shown channel, with an optional value text. The meter's
// controls belong to the window they are made in; the meter forgets them
// when they go and deletes them when it goes first.
class ZMeters::ZMeterClassic : public ZMeters::ZMeter {
public:
  explicit ZMeterClassic(const ZStringT<60>& name = ZStringT<60>()) { Name = name; }
  ~ZMeterClassic() override { delete MeterControl; }
  void InitializeGUI() override {}
  void Initialize(int channelCount, double sampleRate) override {
    ZMeter::Initialize(channelCount, sampleRate);
    const std::size_t n = std::size_t(std::max(channelCount, 1));
    Bars2.resize(n);
    Tops2.resize(n);
    Bars3.resize(n);
    Tops3.resize(n);
    // The classic colours: shape, then red above the upper split (green
    // between the splits with three colours). The bars follow the storage.
    for (std::size_t i = 0; i < n; ++i) {
      for (auto* r : {&Bars2[i], &Tops2[i]}) {
        r->ColorIndex1 = ZStdColor::Shape;
        r->ColorIndex2 = ZStdColor::Red;
      }
      for (auto* r : {&Bars3[i], &Tops3[i]}) {
        r->ColorIndex1 = ZStdColor::Shape;
        r->ColorIndex2 = ZStdColor::Green;
        r->ColorIndex3 = ZStdColor::Red;
      }
    }
    AttachRanges();
  }
  // The meter's panel control in parent: one vertical bar per shown
  // channel (one for a source of value kind 1) side by side, and below them
  // the value text when ShowValueText is set. A right click on a bar or a
  // click on the text raises OnShowMenu. Replaces controls made before.
  void CreateMeter(ZControl& parent) override {
    delete MeterControl;
    auto* panel = new ZControl(parent, Name);
    panel->ControlType = ZControlType::NoBackground;
    panel->OnDestroy.Add(this, &ZMeterClassic::OnControlsDestroyed);
    MeterControl = panel;
    if (ShowValueText) {
      TextButton = new ZButton(*panel, ZStringT<60>("text"), ZContent(ZStringT<60>(" "), 24));
      TextButton->SetShowBackground(0);
      TextButton->SetFont(ZStdFont::Small);
      TextButton->LayoutRatio = ZVector2DT<int>(100, 0);
      TextButton->OnButtonClick.Add(this, &ZMeterClassic::OnTextClick);
      (new ZLayoutBottom(*panel))->Add(*TextButton);
    }
    auto* row = new ZLayoutTop(*panel);
    const int count = Source && Source->ValueKind == 1 ? 1 : std::max(ChannelCount, 1);
    for (int i = 0; i < count; ++i) {
      auto* bar = new ZBarMeter(*panel, ZStringT<60>("bar"), 0, 0, ZStdFont::Small, 0, 0);
      bar->Orientation = 2;
      bar->MinClientSize = ZVector2DT<int>(BarWidth, BarHeight);
      bar->OnRightClick.Add(this, &ZMeterClassic::OnBarClick);
      row->Add(*bar);
      BarControls.push_back(bar);
    }
    AttachRanges();
    ValueText = ZStringT<60>();
  }
  virtual double ConvertMeterValue(double value) { return value; }
  // A bar from 0 up to the value and a hair line at the held top, split
  // where the meter's splits say (two colours: the upper split; three:
  // both). Ends are written only when they change.
  virtual void UpdateMeter(int i, double value, double top) {
    if (i < 0 || i >= int(Bars2.size())) return;
    SetSplits(std::size_t(i));
    SetEnds(Bars2[std::size_t(i)], 0, value);
    SetEnds(Bars3[std::size_t(i)], 0, value);
    SetEnds(Tops2[std::size_t(i)], top, top + 1e-5);
    SetEnds(Tops3[std::size_t(i)], top, top + 1e-5);
  }
  // The GUI tick: one bar for value kind 1, one per channel for kind 2, and
  // the value text (the maximum with DisplayMaximum, else the held top).
  void Update() override {
    if (!Source) return;
    const auto convert = [this](double v) { return ConvertMeterValue(Source->ConvertMeterValue(v)); };
    if (Source->ValueKind == 1) {
      UpdateMeter(0, convert(Source->GetValue()), convert(Source->GetTopValue()));
    } else if (Source->ValueKind == 2) {
      for (int c = 0; c < ChannelCount && c < int(Bars2.size()); ++c)
        UpdateMeter(c, convert(Source->GetChannelValue(c)), convert(Source->GetChannelTopValue(c)));
    }
    const ZStringT<60> text = Source->GetString(DisplayMaximum ? Source->GetMaxValue() : Source->GetTextValue(), 1);
    const bool changed = text.Compare(ValueText) != 0;
    ValueText = text;
    if (changed && TextButton) TextButton->SetContent(ZContent(text, 24));
    for (ZBarMeter* bar : BarControls) bar->Invalidate();
  }

  bool TwoColors = true;
  bool ThreeColors = false;
  double Split1 = 0.5;
  double Split2 = 8.0 / 9.0;
  bool ShowValueText = true;
  // Least size of a bar, in pixels.
  int32 BarWidth = 8;
  int32 BarHeight = 60;
  std::vector<ZBarMeter::Range2Colors> Bars2, Tops2;
  std::vector<ZBarMeter::Range3Colors> Bars3, Tops3;
  ZStringT<60> ValueText;
  // The bars and the text in MeterControl (cleared with it).
  std::vector<ZBarMeter*> BarControls;
  ZButton* TextButton = nullptr;

protected:
  // The splits of channel i's ranges: the upper one with two colours, both
  // with three.
  void SetSplits(std::size_t i) {
    if (TwoColors) Bars2[i].Split = Tops2[i].Split = Split2;
    if (ThreeColors) {
      Bars3[i].LowerSplit = Tops3[i].LowerSplit = Split1;
      Bars3[i].UpperSplit = Tops3[i].UpperSplit = Split2;
    }
  }
  // Each end is written, and marked changed, only when it differs.
  static void SetEnds(ZBarMeter::RangeBase& range, double from, double to) {
    if (*range.From != from) {
      *range.From = from;
      range.FromChanged = 1;
    }
    if (*range.To != to) {
      *range.To = to;
      range.ToChanged = 1;
    }
  }

private:
  // Bar i paints range set i: the bar, then its top, of the colour sets
  // switched on. Run again whenever the range storage may have moved.
  void AttachRanges() {
    for (std::size_t i = 0; i < BarControls.size(); ++i) {
      ZBarMeter& bar = *BarControls[i];
      bar.Ranges.Clear(0, 0);
      if (i >= Bars2.size()) continue;
      if (TwoColors) {
        bar.Ranges.Add(&Bars2[i]);
        bar.Ranges.Add(&Tops2[i]);
      }
      if (ThreeColors) {
        bar.Ranges.Add(&Bars3[i]);
        bar.Ranges.Add(&Tops3[i]);
      }
    }
  }
  void RaiseShowMenu(ZControl* control) { OnShowMenu.ExecuteImmediately(ZOnNotifyParams(control)); }
  void OnBarClick(ZOnClickParams& params) { RaiseShowMenu(params.Control); }
  void OnTextClick(ZOnClickParams& params) { RaiseShowMenu(params.Control ? params.Control : TextButton); }
  void OnControlsDestroyed(ZOnNotifyParams&) {
    MeterControl = nullptr;
    TextButton = nullptr;
    BarControls.clear();
  }
};

// Gain reduction as a bar hanging from above the top of the scale down to
// the value, in the shape colour for the first split and red below it.
class ZMeters::ZMeterFromTop : public ZMeters::ZMeterClassic {
public:
  explicit ZMeterFromTop(const ZStringT<60>& name = ZStringT<60>()) : ZMeterClassic(name) {
    Split1 = 0.25;
    Split2 = 0.5;
  }
  void UpdateMeter(int i, double value, double top) override {
    if (i < 0 || i >= int(Bars2.size())) return;
    const double v = value + 1e-10 < 1 ? value : 1.01;
    const double t = top + 1e-10 < 1 ? top : 1.01;
    ZBarMeter::Range2Colors& bar2 = Bars2[std::size_t(i)];
    ZBarMeter::Range2Colors& top2 = Tops2[std::size_t(i)];
    ZBarMeter::Range3Colors& bar3 = Bars3[std::size_t(i)];
    ZBarMeter::Range3Colors& top3 = Tops3[std::size_t(i)];
    SetSplits(std::size_t(i));
    for (auto* r : {&bar2, &top2}) {
      r->ColorIndex1 = ZStdColor::Red;
      r->ColorIndex2 = ZStdColor::Shape;
      r->CustomColor1.A = r->CustomColor2.A = 0;
    }
    for (auto* r : {&bar3, &top3}) {
      r->ColorIndex1 = ZStdColor::Red;
      r->ColorIndex2 = ZStdColor::Blue;
      r->ColorIndex3 = ZStdColor::Shape;
      r->CustomColor1.A = r->CustomColor2.A = r->CustomColor3.A = 0;
    }
    SetEnds(bar2, v, 1.01);
    SetEnds(bar3, v, 1.01);
    SetEnds(top2, t, t + 1e-5);
    SetEnds(top3, t, t + 1e-5);
  }
};

// A time graph of one curve, drawn from a copy of the source's history.
class ZMeters::ZTimeGraphSingle : public ZMeters::ZTimeGraph {
public:
  explicit ZTimeGraphSingle(const ZStringT<60>& name = ZStringT<60>()) {
    Name = name;
    Graph.StdColor = ZStdColor::Shape;
    Graph.Color = ZColor(255, 255, 255, 0);
    Graph.Opacity = 1.0f;
    Graph.GraphFlags = 0x73;
    Graph.LineAlpha = 1.0f;
    Graph.LineWidth = 2;
    Graph.FillAlpha = 0.3f;
    Graph.DotAlpha = 0;
    Graph.DotRadius = 4;
    Graph.CurveFlags = 0;
    Graph.Baseline = 0;
  }
  void InitializeGUI() override { SetGraphVisualProperties(Graph); }
  void CreateTimeGraphs(ZGraphEditor& editor) override {
    Graph.Source = &TimeBuffer;
    editor.AddGraph(Graph, true);
  }
  // Under the panel lock: the history is resized and copied while the
  // audio feed only tries that lock.
  void PreparePainting(int length) override {
    if (!Source) return;
    ZLockerT<1> locker(Panel ? &Panel->Lock : nullptr, true, 1);
    Source->PrepareTimeGraphs(length);
    int start = 0;
    Source->GetTimeBuffer(TimeBuffer, start);
    Graph.SourceStart = start;
    Graph.PreparePainting();
  }

  ZArrayGraphFromListWithCopyT<float> Graph;
  std::vector<float> TimeBuffer;
};

template <class G>
void ZMeters::ZTimeGraph::SetGraphVisualProperties(G& graph) {
  if (Panel && !Panel->Enabled) {
    graph.SetVisible(false);
    return;
  }
  graph.SetVisible(Visible && Available);
  graph.Opacity = Alpha;
  // The colour rescaled so its brightest channel is t: the shape colour's
  // brightest channel when that is 128 or more, else the colour's own
  // (at most 128); black becomes grey t.
  const ZColor shape = Panel ? Panel->ShapeColor : ZColor(255, 255, 255, 255);
  const int shapeTop = std::max({int(shape.R), int(shape.G), int(shape.B)});
  const int own = std::max({int(Color.R), int(Color.G), int(Color.B)});
  const int t = shapeTop >= 128 ? shapeTop : std::min(own, 128);
  ZColor c = Color;
  if (own == 0) {
    c.R = c.G = c.B = uint8(t);
  } else {
    c.R = uint8(Color.R * t / own);
    c.G = uint8(Color.G * t / own);
    c.B = uint8(Color.B * t / own);
  }
  graph.Color = c;
  graph.LineAlpha = LineAlpha;
  graph.LineWidth = LineWidth;
  graph.FillAlpha = FillAlpha;
  graph.DotRadius = DotRadius;
  graph.DotAlpha = DotRadius > 0 ? 1.0f : 0.0f;
  graph.Baseline = Source ? Source->IdleValue : 0;
}

// A source, a meter and a time graph under one object a processor owns and
// feeds; the panel owns the three once they are added.
class ZMeters::ZView : public ZEventTarget {
public:
  ~ZView() override { delete Menu; }
  virtual void CreateObjects(const ZStringT<60>& meterName, const ZStringT<60>& timeGraphName) = 0;
  virtual void AddObjects(ZMeters& panel) = 0;
  virtual void Clear() = 0;
  virtual void SetVisible(char visible) = 0;
  virtual void SetColor(ZColor colour) { (void)colour; }
  virtual void SetColorAdjustable(char adjustable) { (void)adjustable; }
  virtual void SetGroups(const ZStringT<60>& groups) = 0;
  virtual void SetGroupName(const ZStringT<60>& name) = 0;
  virtual void ProcessSamples(int channel, float* samples, int count) = 0;
  virtual void ProcessSamplesConst(int channel, float value, int count) = 0;
  virtual void ProcessChannels(float** channels, int count, int channelCount) = 0;
  virtual void AddMenuItems(ZMenu& menu) { (void)menu; }
  virtual bool ProcessMenu(ZMenu& menu, int id, ZControl& control) {
    (void)menu;
    (void)id;
    (void)control;
    return false;
  }

  // The context menu of the control that raised the meter's show-menu
  // event: filled by AddMenuItems and shown without waiting; when it
  // closes, its result goes to ProcessMenu. Replaces (and deletes) the menu
  // shown before; the last one stays until the view goes, as its close
  // event may still be running.
  void ShowMenu(ZControl& control) {
    MenuControl = &control;
    auto* menu = new ZMenu(control, ZStringT<60>());
    delete Menu;
    Menu = menu;
    AddMenuItems(*menu);
    if (menu->GetCount() == 0) return;
    menu->OnClose.Add(this, &ZView::OnShowMenuHandler);
    menu->ShowModal();
  }
  void OnShowMenuHandler(ZOnNotifyParams&) {
    if (Menu && MenuControl && Menu->Result >= INT32_MIN && Menu->Result <= INT32_MAX)
      ProcessMenu(*Menu, int(Menu->Result), *MenuControl);
  }
  void OnShowMenu(ZOnNotifyParams& params) {
    if (ZControl* control = params.GetControl()) ShowMenu(*control);
  }

  ZMenu* Menu = nullptr;
  ZControl* MenuControl = nullptr;

protected:
  // A constant in pieces of at most 64 samples from one stack block.
  static void FeedConst(ZSource& source, int channel, float value, int count) {
    float block[64];
    std::fill(block, block + std::min(count, 64), value);
    while (count > 0) {
      const int m = std::min(count, 64);
      source.ProcessSamples(channel, block, m);
      count -= m;
    }
  }
  // Channels limited to the panel's channel count.
  static void FeedChannels(ZSource& source, float** channels, int count, int channelCount) {
    const int most = source.Panel ? source.Panel->MaxChannelCount : 8;
    source.ProcessChannels(channels, count, std::min(channelCount, most));
  }
};

// The feeding half of a view over its source type: audio reaches the
// source only while the view's meter or time graph is shown.
template <class S>
class ZMetersViewFeedT : public ZMeters::ZView {
public:
  void ProcessSamples(int channel, float* samples, int count) override {
    if (IsFed()) SourceObject->ProcessSamples(channel, samples, count);
  }
  void ProcessSamplesConst(int channel, float value, int count) override {
    if (IsFed()) FeedConst(*SourceObject, channel, value, count);
  }
  void ProcessChannels(float** channels, int count, int channelCount) override {
    if (IsFed()) FeedChannels(*SourceObject, channels, count, channelCount);
  }

  bool Created = false;
  S* SourceObject = nullptr;

protected:
  virtual bool IsFed() const = 0;
};

template <class S, class M, class T>
class ZMeters::ZViewMT : public ZMetersViewFeedT<S> {
public:
  using ZMetersViewFeedT<S>::Created;
  using ZMetersViewFeedT<S>::SourceObject;
  void CreateObjects(const ZStringT<60>& meterName, const ZStringT<60>& timeGraphName) override {
    SourceObject = new S();
    MeterObject = new M(meterName);
    MeterObject->Source = SourceObject;
    TimeGraphObject = new T(timeGraphName);
    TimeGraphObject->Source = SourceObject;
  }
  void AddObjects(ZMeters& panel) override {
    panel.AddSource(*SourceObject);
    panel.AddMeter(*MeterObject);
    panel.AddTimeGraph(*TimeGraphObject);
    Created = true;
  }
  void Clear() override {
    Created = false;
    SourceObject = nullptr;
    MeterObject = nullptr;
    TimeGraphObject = nullptr;
  }
  void SetVisible(char visible) override {
    if (!Created) return;
    MeterObject->Visible = MeterObject->VisibleDefault = visible != 0;
    TimeGraphObject->Visible = TimeGraphObject->VisibleDefault = visible != 0;
  }
  virtual void SetAvailable(char available) {
    if (!Created) return;
    MeterObject->Available = available != 0;
    TimeGraphObject->Available = available != 0;
  }
  void SetColor(ZColor colour) override {
    if (!Created) return;
    TimeGraphObject->Color = TimeGraphObject->ColorDefault = colour;
  }
  void SetColorAdjustable(char adjustable) override {
    if (Created) TimeGraphObject->ColorAdjustable = adjustable != 0;
  }
  void SetGroups(const ZStringT<60>& groups) override {
    if (!Created) return;
    MeterObject->Groups = groups;
    TimeGraphObject->Groups = groups;
  }
  void SetGroupName(const ZStringT<60>& name) override {
    if (!Created) return;
    MeterObject->GroupName = name;
    TimeGraphObject->GroupName = name;
  }
  void AddMenuItems(ZMenu& menu) override {
    if (Created) MeterObject->AddMenuItems(menu);
  }
  bool ProcessMenu(ZMenu& menu, int id, ZControl& control) override {
    return Created && MeterObject->ProcessMenu(menu, id, control);
  }


  M* MeterObject = nullptr;
  T* TimeGraphObject = nullptr;

protected:
  // Hidden meters cost one test.
  bool IsFed() const override {
    if (!Created) return false;
    ZMeters* panel = MeterObject->Panel;
    if (panel && panel->IsMeterVisible(*MeterObject)) return true;
    ZMeters* graphPanel = TimeGraphObject->Panel;
    return graphPanel && graphPanel->IsTimeGraphVisible(*TimeGraphObject);
  }
};

// The limiter's gain-reduction view.
class ZMeters::ZViewGainReduction
    : public ZMeters::ZViewMT<ZMeters::ZSourceTransformLog3<ZMeters::ZSourceGainReduction>, ZMeters::ZMeterFromTop,
                              ZMeters::ZTimeGraphSingle> {
public:
  void CreateObjects(const ZStringT<60>& meterName, const ZStringT<60>& timeGraphName) override {
    ZViewMT::CreateObjects(meterName, timeGraphName);
    MeterObject->OnShowMenu.Add<ZView>(this, &ZView::OnShowMenu);
    TimeGraphObject->FillAlpha = 0.5f;
    TimeGraphObject->LineAlpha = 1.0f;
    TimeGraphObject->LineWidth = 1;
    TimeGraphObject->DotRadius = 0;
  }
};

// A time graph of a band between two curves: the lower history of an
// interval source (the single curve's buffer) and its upper one.
class ZMeters::ZTimeGraphInterval : public ZMeters::ZTimeGraphSingle {
public:
  using ZTimeGraphSingle::ZTimeGraphSingle;
  void CreateTimeGraphs(ZGraphEditor& editor) override {
    Graph.Source2 = &Upper;
    Graph.CurveFlags |= decltype(Graph)::Interval;
    ZTimeGraphSingle::CreateTimeGraphs(editor);
  }
  void PreparePainting(int length) override {
    ZTimeGraphSingle::PreparePainting(length);
    if (!Source) return;
    ZLockerT<1> locker(Panel ? &Panel->Lock : nullptr, true, 1);
    int start = 0;
    Source->GetChannelTimeBuffer(1, Upper, start);
    Graph.Source2Start = start;
    Graph.PreparePainting();
  }

  std::vector<float> Upper;
};

// A source and a time graph (no meter) under one object a processor owns
// and feeds; it feeds only while the panel shows the time graph.
template <class S, class T>
class ZMeters::ZViewT : public ZMetersViewFeedT<S> {
public:
  using ZMetersViewFeedT<S>::Created;
  using ZMetersViewFeedT<S>::SourceObject;
  void CreateObjects(const ZStringT<60>& meterName, const ZStringT<60>& timeGraphName) override {
    (void)meterName;
    SourceObject = new S();
    TimeGraphObject = new T(timeGraphName);
    TimeGraphObject->Source = SourceObject;
  }
  void AddObjects(ZMeters& panel) override {
    panel.AddSource(*SourceObject);
    panel.AddTimeGraph(*TimeGraphObject);
    Created = true;
  }
  void Clear() override {
    Created = false;
    SourceObject = nullptr;
    TimeGraphObject = nullptr;
  }
  void SetVisible(char visible) override {
    if (Created) TimeGraphObject->Visible = TimeGraphObject->VisibleDefault = visible != 0;
  }
  virtual void SetAvailable(char available) {
    if (Created) TimeGraphObject->Available = available != 0;
  }
  void SetColor(ZColor colour) override {
    if (Created) TimeGraphObject->Color = TimeGraphObject->ColorDefault = colour;
  }
  void SetColorAdjustable(char adjustable) override {
    if (Created) TimeGraphObject->ColorAdjustable = adjustable != 0;
  }
  void SetGroups(const ZStringT<60>& groups) override {
    if (Created) TimeGraphObject->Groups = groups;
  }
  void SetGroupName(const ZStringT<60>& name) override {
    if (Created) TimeGraphObject->GroupName = name;
  }

  T* TimeGraphObject = nullptr;

protected:
  bool IsFed() const override {
    if (!Created) return false;
    ZMeters* panel = TimeGraphObject->Panel;
    return panel && panel->IsTimeGraphVisible(*TimeGraphObject);
  }
};

// The waveform view: the band of magnitudes each time-graph column reaches.
class ZMeters::ZViewWaveformAbs : public ZMeters::ZViewT<ZMeters::ZSourceWaveformAbs, ZMeters::ZTimeGraphInterval> {
public:
  void CreateObjects(const ZStringT<60>& meterName, const ZStringT<60>& timeGraphName) override {
    ZViewT::CreateObjects(meterName, timeGraphName);
    TimeGraphObject->FillAlpha = 0.8f;
    TimeGraphObject->LineAlpha = 1.0f;
    TimeGraphObject->LineWidth = 1;
  }
};

// The modulators' level views: logarithmic and linear.
using ZMetersViewLevelLog =
    ZMeters::ZViewMT<ZMeters::ZSourceTransformLog1<ZMeters::ZSourceSingleValueMultiChannelMaximize>,
                     ZMeters::ZMeterClassic, ZMeters::ZTimeGraphSingle>;
using ZMetersViewLevel =
    ZMeters::ZViewMT<ZMeters::ZSourceSingleValueMultiChannelMaximize, ZMeters::ZMeterClassic, ZMeters::ZTimeGraphSingle>;
