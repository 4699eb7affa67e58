#pragma once
// ZMeters: a meter panel. It owns the sources that the audio thread feeds
// (level, gain reduction), the meters that show their numbers and the time
// graphs that show their history, and holds the settings they share: the
// block of samples per time-graph pixel, the channel count, the static or
// scrolling time graphs and the meter range.
//
// Threads: the set-up calls (Add*, Initialize) and the GUI side (Reset,
// UpdateMode, the time graphs' history copies) run on the user-interface
// thread and wait on the panel lock where they touch what the audio feed
// writes; the feed only tries that lock. The visibility tests read atomic
// flags of the panel and plain flags of the meters and take no lock: the
// panel counts as shown only while an editor has it on screen (Shown), so
// until then every query answers false and nothing is fed.
#include <atomic>
#include <cmath>
#include <vector>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLocale.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "graphics/ZColor.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/ZSpacer.h"
#include "gui/views/ZMenu.h"

class ZGraphEditor;

class ZMeters : public ZEventTarget {
public:
  class ZSource;
  class ZMeterBase;
  class ZMeter;
  class ZTimeGraph;
  // Sources (ZMetersSources.h), meters, views and time graphs
  // (ZMetersViews.h).
  class ZChannel;
  class ZSourceSingleValue;
  class ZSourceSingleValueMultiChannel;
  class ZSourceSingleValueMultiChannelMinimize;
  class ZSourceGainReduction;
  template <class T>
  class ZSourceTransformMLog3;
  template <class T>
  class ZSourceTransformTLogByMeter;
  template <class T>
  using ZSourceTransformLog3 = ZSourceTransformTLogByMeter<ZSourceTransformMLog3<T>>;
  class ZMeterClassic;
  class ZMeterFromTop;
  class ZTimeGraphSingle;
  class ZView;
  template <class S, class M, class T>
  class ZViewMT;
  class ZViewGainReduction;
  // The level, logarithmic level and waveform views of the modulators.
  class ZSourceSingleValueMultiChannelMaximize;
  template <class T>
  class ZSourceTransformMLog1;
  template <class T>
  using ZSourceTransformLog1 = ZSourceTransformTLogByMeter<ZSourceTransformMLog1<T>>;
  class ZSourceSingleValueInterval;
  class ZSourceWaveformAbs;
  class ZTimeGraphInterval;
  template <class S, class T>
  class ZViewT;
  class ZViewWaveformAbs;

  ~ZMeters() override {
    TimeGraphs.Clear(0, 1);
    Meters.Clear(0, 1);
    Sources.Clear(0, 1);
  }

  // The panel owns what it is given and deletes it with itself.
  inline void AddSource(ZSource& source);
  inline void AddMeter(ZMeter& meter);
  inline void AddTimeGraph(ZTimeGraph& graph);

  // The owner's set-up: channelCount channels, of which at most
  // MaxChannelCount are shown from FirstShownChannel on (moved back so the
  // shown ones exist), then Initialize(sampleRate).
  inline void Initialize(int channelCount, double sampleRate);
  // Block size and channel count for the sample rate, then Initialize of
  // every source, meter and time graph.
  inline void Initialize(double sampleRate);
  // Under the owner's lock (OwnerLock; waits, none when null), then the
  // panel lock: Reset of every source and meter. Throws ZException "Could
  // not acquire lock." when a lock cannot be entered.
  inline void Reset();
  // Call when the time graphs may have been shown or hidden: on showing
  // (and unless hidden graphs are processed anyway) every source moves to
  // the shared time-graph position, under the panel lock.
  inline void UpdateMode();

  // User-interface tick: UpdateMode, then, under the panel lock, Update of
  // every visible meter and time graph.
  inline void Update();

  // The panel's settings item, carried whole: loading keeps a copy of the
  // store's item, saving writes that copy back into the store's item (which
  // keeps its own name). Nothing in it is read, so keys of other versions
  // and broken values come back as they went in; a panel never loaded
  // leaves the item empty. Main thread; allocates; throws nothing of its own.
  inline void Store(ZXmlStore& store);

  inline bool IsMeterVisible(const ZMeter& meter) const;
  inline bool IsTimeGraphVisible(const ZTimeGraph& graph) const;

  // Samples per time-graph pixel: max(1, rint(SecondsPerPixel x rate)).
  static int BlockSizeFor(double secondsPerPixel, double sampleRate) {
    const double b = std::rint(secondsPerPixel * sampleRate);
    return b >= 1 && b < 1e9 ? int(b) : 1;
  }

  double SecondsPerPixel = 0.005;
  int32 BlockSize = 1;
  double SampleRate = 0;
  int32 RequestedChannelCount = 2;
  int32 MaxChannelCount = 8;
  int32 ChannelCount = 2;
  bool TimeGraphStatic = true;          // "TimeGraphStatic"
  int32 TimeGraphPosition = 0;          // shared write position of static graphs
  int32 MeterRange = -40;               // dB
  std::atomic<bool> ProcessHiddenGraphs{false};  // "ProcessHiddenGraphs"
  std::atomic<bool> Enabled{true};      // "Enabled"
  // The panel is on screen: set by the editor that shows its meter layout,
  // cleared when it goes. Off, nothing is visible and nothing is fed.
  std::atomic<bool> Shown{false};
  std::atomic<bool> TimeGraphMode{false};  // time graphs shown in place of the meters
  // The first of the shown channels.
  int32 FirstShownChannel = 0;
  // The owner's synchronizer (borrowed), set before Initialize.
  ZSynchronizer* OwnerLock = nullptr;
  ZControl* MeterLayout = nullptr;      // where meters make their controls
  // The longest block the feed is sized for at Initialize; a longer one
  // grows the sources' buffers on the audio thread once.
  int32 MaxBlockSize = 4096;
  // The style's shape colour, which sets the brightness of time graphs.
  ZColor ShapeColor = ZColor(255, 255, 255, 255);

  ZListT<ZSource, ZItemType::Owned, 0, 0> Sources;
  ZListT<ZMeter, ZItemType::Owned, 0, 0> Meters;
  ZListT<ZTimeGraph, ZItemType::Owned, 0, 0> TimeGraphs;
  ZLock Lock;

private:
  bool mTimeGraphsShown = false;
  ZXmlItem mKeptSettings;
};

// A source of meter values, fed on the audio thread and read on the GUI
// side. The defaults are those of a source without channels or history.
class ZMeters::ZSource {
public:
  virtual ~ZSource() = default;
  virtual bool NeedsStore() { return false; }
  virtual void Store(ZXmlStore& store) { (void)store; }
  virtual void Initialize(int channelCount, double sampleRate) {
    (void)channelCount;
    (void)sampleRate;
  }
  virtual void Reset() {}
  virtual void ResetTimeGraph() {}
  virtual void SyncTimeGraphCounter(int position) { (void)position; }
  virtual void ProcessSamples(int channel, float* samples, int count) {
    (void)channel;
    (void)samples;
    (void)count;
  }
  virtual void ProcessChannels(float** channels, int count, int channelCount) {
    (void)channels;
    (void)count;
    (void)channelCount;
  }

  // "12.3 dB" with the unit, else the number alone.
  virtual ZStringT<60> GetString(double value, char withUnit) {
    return withUnit ? ZVOLUMETOSTRING(value) : ZVOLUMETOSTRING_NODB(value);
  }
  virtual void PrepareTimeGraphs(int length) { (void)length; }
  virtual double ConvertMeterValue(double value) { return value; }
  virtual double ConvertTimeGraphValue(double value) { return value; }
  virtual double GetValue() { return 0; }
  virtual double GetTopValue() { return 0; }
  virtual double GetTextValue() { return GetTopValue(); }
  virtual bool IsMaxValueAvailable() { return true; }
  virtual double GetMaxValue() { return 0; }
  virtual void GetTimeBuffer(std::vector<float>& out, int& start) {
    out.clear();
    start = 0;
  }
  virtual double GetChannelValue(int channel) {
    (void)channel;
    return -1.0;
  }
  virtual double GetChannelTopValue(int channel) {
    (void)channel;
    return -1.0;
  }
  virtual double GetChannelTextValue(int channel) { return GetChannelTopValue(channel); }
  virtual double GetChannelMaxValue(int channel) {
    (void)channel;
    return -1.0;
  }
  virtual void GetChannelTimeBuffer(int channel, std::vector<float>& out, int& start) {
    (void)channel;
    (void)out;
    (void)start;
  }

  ZMeters* Panel = nullptr;
  int32 ValueKind = 1;  // 1: one value for all channels; 2: one per channel
  float IdleValue = 0;
};

// The common part of meters and time graphs.
class ZMeters::ZMeterBase : public ZEventTarget {
public:
  ~ZMeterBase() override = default;
  // Stores the channel count only.
  virtual void Initialize(int channelCount, double sampleRate) {
    (void)sampleRate;
    ChannelCount = channelCount;
  }
  virtual void InitializeGUI() = 0;
  virtual void Reset() {
    if (Source) Source->Reset();
  }
  virtual ZStringT<60> GetString(double value, char withUnit) {
    return Source ? Source->GetString(value, withUnit) : ZStringT<60>();
  }
  // The source's own settings in "Source" (when it has any), then
  // "DisplayMaximum" against its default. Throws what the store throws.
  virtual void Store(ZXmlStore& store) {
    ZXmlItem& item = store.GetItem();
    if (Source && Source->NeedsStore()) {
      ZXmlStore sub(store, item.GetSubItem("Source"));
      Source->Store(sub);
    }
    if (store.IsSaving()) {
      if (DisplayMaximum != DisplayMaximumDefault) item.SetAttribute("DisplayMaximum", ZVariant(char(DisplayMaximum)));
    } else {
      DisplayMaximum = item.HasAttribute("DisplayMaximum") ? item.GetAttribute().GetInt8() != 0 : DisplayMaximumDefault;
    }
  }
  // "Maximum value" (id 1000) when the source keeps a maximum.
  virtual void AddMenuItems(ZMenu& menu) {
    if (!Source || !Source->IsMaxValueAvailable()) return;
    menu.AddItem(new ZMenuItem("Maximum value", "Displays maximum value instead of current temporary maximum",
                           DisplayMaximum ? ZStdIcon::checkboxon : ZStdIcon::checkboxoff, 1000));
  }
  // Id 1000 toggles the maximum display; other ids are not this meter's.
  virtual bool ProcessMenu(ZMenu& menu, int id, ZControl& control) {
    (void)menu;
    (void)control;
    if (id != 1000) return false;
    DisplayMaximum = !DisplayMaximum;
    return true;
  }

  ZMeters* Panel = nullptr;
  ZSource* Source = nullptr;  // not owned
  ZStringT<60> Name;
  int32 ChannelCount = 2;
  // Read by the audio thread's visibility queries.
  std::atomic<bool> Available{true};
  std::atomic<bool> Visible{true};
  bool VisibleDefault = true;
  bool DisplayMaximum = false;
  bool DisplayMaximumDefault = false;
  ZStringT<60> Groups;
  ZStringT<60> GroupName;
  ZEvent<ZOnNotifyParams> OnShowMenu;
};

// A meter: makes its controls in the panel and updates them on the tick.
class ZMeters::ZMeter : public ZMeterBase {
public:
  // Makes the meter's control (MeterControl) with its children in parent.
  virtual void CreateMeter(ZControl& parent) { (void)parent; }
  virtual void Update() {}

  // The control CreateMeter made, borrowed from its window; null before
  // and once the window has destroyed it.
  ZControl* MeterControl = nullptr;
};

// A time graph: draws a source's history in the panel's graph editor.
class ZMeters::ZTimeGraph : public ZMeterBase {
public:
  void Reset() override {
    if (Source) Source->ResetTimeGraph();
  }
  // "Visible", "Alpha" and (when adjustable) "Color", each against its
  // default. Throws what the store throws.
  void Store(ZXmlStore& store) override {
    ZXmlItem& item = store.GetItem();
    if (store.IsSaving()) {
      if (Visible != VisibleDefault) item.SetAttribute("Visible", ZVariant(char(Visible)));
      if (std::abs(double(Alpha) - double(AlphaDefault)) >= 1e-10) item.SetAttribute("Alpha", ZVariant(Alpha));
      if (ColorAdjustable && !(Color == ColorDefault)) item.SetAttribute("Color", ZVariant(Color.GetString()));
      return;
    }
    Visible = item.HasAttribute("Visible") ? item.GetAttribute().GetInt8() != 0 : VisibleDefault;
    Alpha = item.HasAttribute("Alpha") ? item.GetAttribute().GetFloat() : AlphaDefault;
    if (!std::isfinite(Alpha)) Alpha = AlphaDefault;
    if (ColorAdjustable) {
      Color = ColorDefault;
      if (item.HasAttribute("Color")) Color.ParseString(item.GetAttribute().GetString());
    }
  }
  virtual void CreateTimeGraphs(ZGraphEditor& editor) { (void)editor; }
  // Refreshes what the graph paints from (GUI thread).
  virtual void PreparePainting(int length) {
    if (Source) Source->PrepareTimeGraphs(length);
  }
  virtual void Update() {}
  // The time graph's look on an array graph (defined with the array graph
  // in ZMetersViews.h).
  template <class G>
  void SetGraphVisualProperties(G& graph);

  float FillAlpha = 0.5f;
  float LineAlpha = 1.0f;
  int32 LineWidth = 1;  // standard pixels
  int32 DotRadius = 0;  // standard pixels; 0: no dots
  ZColor Color;
  ZColor ColorDefault;
  bool ColorAdjustable = true;
  float Alpha = 0.5f;
  float AlphaDefault = 0.5f;
};

void ZMeters::AddSource(ZSource& source) {
  source.Panel = this;
  Sources.Add(&source);
}

void ZMeters::AddMeter(ZMeter& meter) {
  meter.Panel = this;
  Meters.Add(&meter);
  meter.Initialize(ChannelCount, SampleRate);
  if (!MeterLayout) return;
  meter.CreateMeter(*MeterLayout);
  // Each meter's controls, then a gap, along one row of the layout.
  ZLayout* row = MeterLayout->Layouts.IsEmpty() ? new ZLayoutTop(*MeterLayout) : MeterLayout->Layouts[0];
  if (meter.MeterControl && !meter.MeterControl->PlacingLayout) row->Add(*meter.MeterControl);
  auto* gap = new ZSpacer(*MeterLayout, ZStringT<60>());
  gap->ControlType = ZControlType::NoBackground;
  gap->MinClientSize = ZVector2DT<int>(4, 1);
  gap->LayoutRatio = ZVector2DT<int>(0, 100);
  row->Add(*gap);
}

void ZMeters::AddTimeGraph(ZTimeGraph& graph) {
  graph.Panel = this;
  TimeGraphs.Add(&graph);
}

void ZMeters::Initialize(int channelCount, double sampleRate) {
  FirstShownChannel = std::max(std::min(FirstShownChannel, channelCount - MaxChannelCount), 0);
  RequestedChannelCount = channelCount;
  Initialize(sampleRate);
}

void ZMeters::Initialize(double sampleRate) {
  SampleRate = sampleRate;
  BlockSize = BlockSizeFor(SecondsPerPixel, sampleRate);
  ChannelCount = RequestedChannelCount < MaxChannelCount ? RequestedChannelCount : MaxChannelCount;
  if (ChannelCount < 0) ChannelCount = 0;
  ZLockerT<1> locker(Lock, true, 1);
  for (int i = 0; i < Sources.GetCount(); ++i) Sources[i]->Initialize(ChannelCount, sampleRate);
  for (int i = 0; i < Meters.GetCount(); ++i) Meters[i]->Initialize(ChannelCount, sampleRate);
  for (int i = 0; i < TimeGraphs.GetCount(); ++i) TimeGraphs[i]->Initialize(ChannelCount, sampleRate);
}

void ZMeters::Reset() {
  ZLockerT<1> owner(OwnerLock, true, 1);
  ZLockerT<1> locker(Lock, true, 1);
  for (int i = 0; i < Sources.GetCount(); ++i) Sources[i]->Reset();
  for (int i = 0; i < Meters.GetCount(); ++i) Meters[i]->Reset();
}

void ZMeters::UpdateMode() {
  const bool shown = Enabled && Shown && TimeGraphMode;
  const bool becameShown = shown && !mTimeGraphsShown;
  mTimeGraphsShown = shown;
  if (!becameShown || ProcessHiddenGraphs) return;
  ZLockerT<1> locker(Lock, true, 1);
  for (int i = 0; i < Sources.GetCount(); ++i) Sources[i]->SyncTimeGraphCounter(TimeGraphPosition);
}

void ZMeters::Update() {
  UpdateMode();
  ZLockerT<1> locker(Lock, true, 1);
  for (int i = 0; i < Meters.GetCount(); ++i)
    if (IsMeterVisible(*Meters[i])) Meters[i]->Update();
  for (int i = 0; i < TimeGraphs.GetCount(); ++i)
    if (IsTimeGraphVisible(*TimeGraphs[i])) TimeGraphs[i]->Update();
}

void ZMeters::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  if (store.IsLoading()) {
    mKeptSettings = item;
    return;
  }
  const ZStringT<60> name = item.Name;
  item = mKeptSettings;
  item.Name = name;
}

bool ZMeters::IsMeterVisible(const ZMeter& meter) const {
  return Enabled && Shown && !TimeGraphMode && meter.Available;
}

bool ZMeters::IsTimeGraphVisible(const ZTimeGraph& graph) const {
  return Enabled && Shown && (ProcessHiddenGraphs || (TimeGraphMode && graph.Visible && graph.Available));
}
