// Meter sources, meters, views and time graphs of the meter panel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/meters/ZMetersViews.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZLockHolder.h"
#include "support/ZMenuTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace ZMetersTests {
namespace {

class TestControl : public ZControl {};

using GainSource = ZMeters::ZSourceTransformLog3<ZMeters::ZSourceGainReduction>;

double ToDB(double gain) { return 20 * std::log10(gain); }

// A panel at 44.1 kHz with one gain-reduction source of two channels.
struct GainFixture {
  GainFixture() {
    source = new GainSource;
    panel.AddSource(*source);
    panel.Initialize(44100);
    panel.Reset();
  }
  void Feed(float gain, int samples) {
    std::vector<float> g(static_cast<size_t>(samples), gain);
    float* channels[2] = {g.data(), g.data()};
    source->ProcessChannels(channels, samples, 2);
  }
  ZMeters panel;
  GainSource* source;
};

TEST(ZMetersSources, GainReductionReleasesAt43dBPerSecond) {
  GainFixture f;
  EXPECT_EQ(f.panel.BlockSize, 220);
  const float tenDB = float(std::pow(10.0, -0.5));
  f.Feed(tenDB, 44100);
  EXPECT_NEAR(ToDB(f.source->GetChannelValue(0)), -10, 1e-4);
  f.Feed(1.0f, 4410);
  EXPECT_NEAR(ToDB(f.source->GetChannelValue(0)), -5.657, 0.01);
  EXPECT_NEAR(ToDB(f.source->GetChannelTopValue(0)), -10, 1e-4);  // held for 2 s
  f.Feed(1.0f, 6000);
  EXPECT_NEAR(f.source->GetChannelValue(0), 1, 1e-12);
  EXPECT_NEAR(ToDB(f.source->GetMaxValue()), -10, 1e-4);
  f.Feed(1.0f, 88200);
  EXPECT_EQ(f.source->GetChannelTopValue(0), 1);

  // 0.999995 is no reduction; 0 is 100 dB for top and maximum.
  f.panel.Reset();
  f.Feed(0.999995f, 220);
  EXPECT_EQ(f.source->GetChannelValue(0), 1);
  f.Feed(0.0f, 220);
  EXPECT_NEAR(ToDB(f.source->GetChannelTopValue(0)), -100, 1e-6);
  EXPECT_NEAR(ToDB(f.source->GetChannelValue(0)), -40, 1e-6);
}

TEST(ZMetersSources, TransformsAndGetters) {
  GainSource s;
  EXPECT_NEAR(s.ConvertMeterValue(0.1), 0, 1e-12);
  EXPECT_NEAR(s.ConvertMeterValue(1), 1, 1e-12);
  EXPECT_NEAR(s.ConvertTimeGraphValue(0.1), 0.5, 1e-12);  // range -40 without a panel
  EXPECT_EQ(s.ValueKind, 2);
  EXPECT_EQ(s.IdleValue, 1.0f);
  ZMeters::ZSourceSingleValue plain;
  EXPECT_EQ(plain.GetChannelValue(0), -1);
}

TEST(ZMetersSources, BlocksCutTheStreamIntoPixels) {
  GainFixture f;
  ZMeters::ZTimeGraphSingle graph;
  graph.Source = f.source;
  f.panel.SecondsPerPixel = 240.0 / 44100;
  f.panel.Initialize(44100);
  EXPECT_EQ(f.panel.BlockSize, 240);
  f.source->PrepareTimeGraphs(10);
  ASSERT_EQ(f.source->Overall.History.size(), 10u);
  f.Feed(0.5f, 100);
  f.Feed(0.5f, 100);
  EXPECT_EQ(f.source->Overall.WritePosition, 0);
  f.Feed(0.5f, 100);  // completes the first block after 40 samples
  EXPECT_EQ(f.source->Overall.WritePosition, 1);
  EXPECT_EQ(f.source->BlockFill, 60);
  EXPECT_NEAR(f.source->Overall.History[0], (-40 - 20 * std::log10(0.5)) / -40, 1e-6);
}

TEST(ZMetersSources, HistoryRotationGrowthAndShrinking) {
  ZMeters::ZChannel c;
  c.History = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  c.WritePosition = 7;
  c.SyncHistory(3);
  EXPECT_EQ(c.History[3], 7);
  EXPECT_EQ(c.WritePosition, 3);

  c.History = {1, 2, 3, 4};  // a b c d
  c.WritePosition = 0;
  c.PrepareBuffers(6, false, 9);
  EXPECT_EQ(c.History, (std::vector<float>{9, 9, 1, 2, 3, 4}));
  c.History = {1, 2, 3, 4};
  c.PrepareBuffers(3, false, 9);
  EXPECT_EQ(c.History, (std::vector<float>{2, 3, 4}));
  c.WritePosition = 2;
  c.PrepareBuffers(2, true, 9);
  EXPECT_EQ(c.WritePosition, 0);
}

TEST(ZMetersSources, WithoutHistoryAWholeCallIsOneBlock) {
  struct Counting : ZMeters::ZSourceSingleValueMultiChannel {
    void ProcessBlock(float**, int count, int) override { counts.push_back(count); }
    std::vector<int> counts;
  };
  ZMeters panel;
  auto* s = new Counting;
  panel.AddSource(*s);
  panel.Initialize(48000);
  std::vector<float> x(512, 0.1f);
  float* channels[2] = {x.data(), x.data()};
  s->ProcessChannels(channels, 512, 2);
  EXPECT_EQ(s->counts, (std::vector<int>{512}));
}

// The classic meter grows from 0 up to the value in shape, then red above
// 8/9 (green from 0.5 with three colours); the from-top meter hangs from
// above the scale down to the value, red below 0.5 (blue from 0.25).
TEST(ZMetersViews, MetersPlaceTheirRangesByValueAndTop) {
  ZMeters::ZMeterClassic classic("Level");
  ZMeters::ZMeterFromTop fromTop("GR");
  const struct {
    ZMeters::ZMeterClassic* Meter;
    double Value, Top;
    double BarFrom, BarTo, TopFrom, Split, Lower, Upper;
    int Colour1, Colour2, Middle;
  } cases[] = {
      {&classic, 0.95, 0.97, 0, 0.95, 0.97, 8.0 / 9, 0.5, 8.0 / 9, ZStdColor::Shape, ZStdColor::Red, ZStdColor::Green},
      {&fromTop, 0.25, 0.9999999999, 0.25, 1.01, 1.01, 0.5, 0.25, 0.5, ZStdColor::Red, ZStdColor::Shape,
       ZStdColor::Blue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Meter->Name));
    ZMeters::ZMeterClassic& meter = *c.Meter;
    meter.ThreeColors = true;
    meter.Initialize(2, 44100);
    meter.UpdateMeter(1, c.Value, c.Top);
    EXPECT_EQ(*meter.Bars2[1].From, c.BarFrom);
    EXPECT_EQ(*meter.Bars2[1].To, c.BarTo);
    EXPECT_EQ(*meter.Bars3[1].To, c.BarTo);
    EXPECT_DOUBLE_EQ(meter.Bars2[1].Split, c.Split);
    EXPECT_EQ(meter.Bars2[1].ColorIndex1, c.Colour1);
    EXPECT_EQ(meter.Bars2[1].ColorIndex2, c.Colour2);
    EXPECT_EQ(meter.Bars3[1].ColorIndex2, c.Middle);
    EXPECT_EQ(meter.Bars3[1].LowerSplit, c.Lower);
    EXPECT_DOUBLE_EQ(meter.Bars3[1].UpperSplit, c.Upper);
    EXPECT_EQ(*meter.Tops2[1].From, c.TopFrom);
    EXPECT_DOUBLE_EQ(*meter.Tops3[1].To, c.TopFrom + 1e-5);
    // A channel outside is ignored.
    meter.UpdateMeter(2, 0.5, 0.5);
    meter.UpdateMeter(-1, 0.5, 0.5);
    EXPECT_EQ(*meter.Bars2[0].To, 0.0);
  }
  ZMeters::ZMeterFromTop& meter = fromTop;
  meter.UpdateMeter(0, 0.25, 0.5);
  // An end is marked changed only when it is written with a new value.
  meter.Bars2[0].FromChanged = meter.Bars2[0].ToChanged = 0;
  meter.UpdateMeter(0, 0.25, 0.5);
  EXPECT_EQ(meter.Bars2[0].FromChanged, 0);
  meter.UpdateMeter(0, 0.5, 0.5);
  EXPECT_EQ(meter.Bars2[0].FromChanged, 1);
  EXPECT_EQ(meter.Bars2[0].ToChanged, 0);
  // Ranges moved by a growing channel count read their own values, not
  // those of the ranges they were copied from.
  meter.Initialize(8, 44100);
  EXPECT_EQ(meter.Bars2[0].From, &meter.Bars2[0].OwnFrom);
  EXPECT_EQ(*meter.Bars2[0].From, 0.5);
  EXPECT_EQ(meter.Tops3[0].To, &meter.Tops3[0].OwnTo);
}

// A source with one value per channel, as a stereo level meter has.
struct StereoLevels : ZMeters::ZSourceSingleValueMultiChannelMaximize {
  StereoLevels() { ValueKind = 2; }
};

TEST(ZMetersViews, ClassicMeterMakesABarPerShownChannelAndItsTextAndForgetsThemWithTheirWindow) {
  ZWindowsModule module;
  ZFlatTestStyle style;
  module.DefaultStyle = &style;
  auto* layout = new ZControl(module.GetRootControl(), ZStringT<60>("Meters"));
  for (const auto& [kind, bars] : {std::pair{2, 2}, {1, 1}}) {
    ZMeters panel;
    panel.MeterLayout = layout;
    auto* source = new StereoLevels;
    source->ValueKind = kind;
    panel.AddSource(*source);
    auto* meter = new ZMeters::ZMeterClassic("Level");
    meter->Source = source;
    meter->ThreeColors = true;
    panel.AddMeter(*meter);
    panel.Initialize(2, 48000);
    ASSERT_NE(meter->MeterControl, nullptr);
    EXPECT_EQ(meter->MeterControl->Parent, layout);
    ASSERT_EQ(int(meter->BarControls.size()), bars);
    EXPECT_EQ(meter->BarControls[0]->Ranges.GetCount(), 4);  // both colour sets, bar and top
    EXPECT_EQ(meter->BarControls[0]->Ranges[0], &meter->Bars2[0]);
    ASSERT_NE(meter->TextButton, nullptr);
    // A right click on a bar asks for the menu with that bar.
    ZControl* asked = nullptr;
    struct Listener : ZEventTarget {
      void OnMenu(ZOnNotifyParams& params) { *Asked = params.GetControl(); }
      ZControl** Asked;
    } listener;
    listener.Asked = &asked;
    meter->OnShowMenu.Add(&listener, &Listener::OnMenu);
    ZOnClickParams click(meter->BarControls[0], ZVector2DT<int>(1, 1));
    meter->BarControls[0]->OnRightClick.ExecuteImmediately(click);
    EXPECT_EQ(asked, meter->BarControls[0]);

    // Fed and ticked: the bars' ranges and the text follow the source.
    panel.Shown = true;
    std::vector<float> left(4800, 0.5f), right(4800, 0.25f);
    float* channels[2] = {left.data(), right.data()};
    source->ProcessChannels(channels, 4800, 2);
    panel.Update();
    EXPECT_NEAR(*meter->Bars2[0].To, 0.5, 1e-6);
    if (kind == 2) {
      EXPECT_NEAR(*meter->Bars2[1].To, 0.25, 1e-6);
    }
    EXPECT_EQ(U16(meter->ValueText), U16(ZVOLUMETOSTRING(0.5)));
    if (kind == 1) {
      // The window takes the controls first: the meter forgets them.
      delete meter->MeterControl;
      EXPECT_EQ(meter->MeterControl, nullptr);
      EXPECT_TRUE(meter->BarControls.empty());
      panel.Update();
    }
  }
  // Each meter was followed by a gap in one row; the meters' own controls
  // went with them.
  ASSERT_EQ(layout->Layouts.GetCount(), 1);
  EXPECT_EQ(layout->Children.GetCount(), 2);
  delete layout;
  module.DefaultStyle = nullptr;
}

TEST(ZMetersViews, ConstantFeedInPiecesOf64AndChannelCap) {
  struct Recording : ZMeters::ZSourceSingleValue {
    Recording() = default;
    void ProcessSamples(int, float* samples, int count) override {
      counts.push_back(count);
      values.push_back(samples[count - 1]);
    }
    void ProcessChannels(float**, int, int n) override { channels = n; }
    std::vector<int> counts;
    std::vector<float> values;
    int channels = 0;
  };
  struct Meter : ZMeters::ZMeterClassic {
    explicit Meter(const ZStringT<60>& name) : ZMeterClassic(name) {}
  };
  ZMeters panel;
  ZMeters::ZViewMT<Recording, Meter, ZMeters::ZTimeGraphSingle> view;
  view.ProcessSamplesConst(0, 1, 10);  // not created: nothing
  view.CreateObjects("m", "t");
  view.AddObjects(panel);
  view.ProcessSamplesConst(0, 0.5f, 10);  // off screen: nothing
  EXPECT_TRUE(view.SourceObject->counts.empty());
  panel.Shown = true;
  view.ProcessSamplesConst(0, 0.5f, 150);
  EXPECT_EQ(view.SourceObject->counts, (std::vector<int>{64, 64, 22}));
  EXPECT_EQ(view.SourceObject->values[2], 0.5f);
  std::vector<float*> many(12, nullptr);
  view.ProcessChannels(many.data(), 0, 12);
  EXPECT_EQ(view.SourceObject->channels, 8);
  // Hidden: nothing is fed.
  panel.Enabled = false;
  view.ProcessSamplesConst(0, 0.5f, 10);
  EXPECT_EQ(view.SourceObject->counts.size(), 3u);
}

TEST(ZMetersViews, MeterMenuAndStore) {
  ZMeters panel;
  ZMeters::ZViewGainReduction view;
  view.CreateObjects("Gain reduction", "GR graph");
  view.AddObjects(panel);
  ZMeters::ZMeterFromTop& meter = *view.MeterObject;
  TestControl control;
  ZMenu menu(control, ZStringT<60>());
  view.AddMenuItems(menu);
  ASSERT_EQ(menu.GetCount(), 1);
  EXPECT_EQ(menu.GetItem(0).Id, 1000);
  EXPECT_EQ(ZMenuRowText(menu.GetItem(0)), "Maximum value");
  EXPECT_EQ(ZMenuRowIcon(menu.GetItem(0)), "checkboxoff");
  EXPECT_TRUE(view.ProcessMenu(menu, 1000, control));
  EXPECT_TRUE(meter.DisplayMaximum);
  EXPECT_FALSE(view.ProcessMenu(menu, 7, control));

  ZXmlItem item("meter");
  {
    ZXmlStore store(item, ZXmlStore::Saving);
    meter.Store(store);
  }
  EXPECT_TRUE(item.HasAttribute("DisplayMaximum"));
  meter.DisplayMaximum = false;
  {
    ZXmlStore store(item, 0);
    meter.Store(store);
  }
  EXPECT_TRUE(meter.DisplayMaximum);
  ZXmlItem empty("meter");
  {
    ZXmlStore store(empty, 0);
    meter.Store(store);
  }
  EXPECT_FALSE(meter.DisplayMaximum);

  ZMeters::ZMeterClassic bare;
  ZMenu none(control, ZStringT<60>());
  bare.AddMenuItems(none);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(ZMetersViews, TheMenuRunsWithoutWaitingAndItsResultIsProcessedWhenItCloses) {
  ZTestUiQueueScope queue;
  ZWindowsModule module;
  ZRecordingWindowSystem system;
  ZFlatTestStyle style;
  module.DefaultStyle = &style;
  auto* window = new ZControl(module.GetRootControl(), ZStringT<60>("W"));
  window->MakeWindow(nullptr, ZStringT<60>("W"), 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(100, 50), 0);
  window->Show();
  ZMeters panel;
  ZMeters::ZViewGainReduction view;
  view.CreateObjects("Gain reduction", "GR graph");
  view.AddObjects(panel);
  ZMeters::ZMeterFromTop& meter = *view.MeterObject;

  view.ShowMenu(*window);
  ASSERT_NE(view.Menu, nullptr);
  EXPECT_TRUE(view.Menu->Modal);  // shown, not waited for
  EXPECT_EQ(view.MenuControl, window);
  ZMenuClickRow(*view.Menu, 0);
  EXPECT_FALSE(meter.DisplayMaximum);  // the close event runs on the tick
  ZTestDrainUi();
  EXPECT_TRUE(meter.DisplayMaximum);
  // Closed without a choice, or replaced while open: nothing is toggled.
  view.ShowMenu(*window);
  ZMenuKey(*view.Menu, ZSystemEventParams::KeyEscape);
  view.ShowMenu(*window);
  ZTestDrainUi();
  EXPECT_TRUE(meter.DisplayMaximum);
  delete view.Menu;
  view.Menu = nullptr;
  delete window;
  module.DefaultStyle = nullptr;
}

TEST(ZMetersViews, TimeGraphStoreAndLook) {
  ZMeters::ZTimeGraphSingle graph("t");
  ZXmlItem item("graph");
  graph.Alpha = 0.5f;
  graph.Color = ZColor(1, 2, 3, 255);
  graph.ColorAdjustable = false;
  {
    ZXmlStore store(item, ZXmlStore::Saving);
    graph.Store(store);
  }
  EXPECT_EQ(item.GetAttributes().GetCount(), 0);
  graph.ColorAdjustable = true;
  graph.Visible = false;
  graph.Alpha = 0.25f;
  {
    ZXmlStore store(item, ZXmlStore::Saving);
    graph.Store(store);
  }
  EXPECT_EQ(item.GetAttributes().GetCount(), 3);
  ZMeters::ZTimeGraphSingle loaded("t");
  {
    ZXmlStore store(item, 0);
    loaded.Store(store);
  }
  EXPECT_FALSE(loaded.Visible);
  EXPECT_EQ(loaded.Alpha, 0.25f);
  EXPECT_EQ(loaded.Color, ZColor(1, 2, 3, 255));

  // The look: the colour rescaled to the shape colour's brightness.
  ZMeters panel;
  panel.ShapeColor = ZColor(200, 100, 0, 255);
  loaded.Panel = &panel;
  loaded.Visible = true;
  loaded.Color = ZColor(50, 25, 0, 255);
  GainSource source;
  loaded.Source = &source;
  loaded.InitializeGUI();
  EXPECT_EQ(loaded.Graph.Color, ZColor(200, 100, 0, 255));
  EXPECT_TRUE(loaded.Graph.IsVisible());
  EXPECT_EQ(loaded.Graph.Baseline, 1.0);
  panel.Enabled = false;
  loaded.InitializeGUI();
  EXPECT_FALSE(loaded.Graph.IsVisible());
}

TEST(ZArrayGraph, CopyUnrollsAndPointsFollowThePlotWidth) {
  ZArrayGraphFromListWithCopyT<float> graph;
  std::vector<float> source = {0, 1, 2, 3, 4, 5, 6, 7};
  graph.Source = &source;
  graph.SourceStart = 5;
  graph.PreparePainting();
  EXPECT_EQ(graph.Values, (std::vector<float>{5, 6, 7, 0, 1, 2, 3, 4}));
  std::vector<float> empty;
  graph.Source = &empty;
  graph.PreparePainting();
  EXPECT_EQ(graph.Values, (std::vector<float>{0}));

  std::vector<float> history(300, 0.5f);
  graph.Source = &history;
  graph.SourceStart = 0;
  graph.PreparePainting();
  ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  ZGraphEditor& editor = *new ZGraphEditor(window, ZStringT<60>("G"));
  const struct {
    int width;
    int points;
    double step;
  } cases[] = {{300, 300, 1}, {600, 300, 2}, {100, 100, 1}};
  for (const auto& c : cases) {
    editor.Field = ZRectT<int>(0, 0, c.width - 1, 99);
    graph.BuildPoints(editor);
    ASSERT_EQ(graph.Points.GetCount(), c.points) << c.width;
    EXPECT_EQ(graph.Points[1].x - graph.Points[0].x, c.step);
  }
}

TEST(ZMetersSources, MaximizingChannelFallsByTheReleaseFactorAndHoldsItsTop) {
  const double rate = 1000;
  ZMeters::ZSourceSingleValueMultiChannelMaximize source;
  source.Initialize(1, rate);
  std::vector<float> one(1, 1.0f), silence(size_t(rate), 0.0f);
  float* channel[1] = {one.data()};
  source.ProcessChannels(channel, 1, 1);
  channel[0] = silence.data();
  source.ProcessChannels(channel, int(rate), 1);
  EXPECT_NEAR(source.Channels[0].ValueSquared, std::exp(-10.0), 1e-9);
  EXPECT_EQ(source.GetChannelTopValue(0), 1.0);
  // The top falls to the block level once the hold length (2 s) has passed.
  source.ProcessChannels(channel, int(rate), 1);
  EXPECT_EQ(source.GetChannelTopValue(0), 0.0);
  EXPECT_EQ(source.GetChannelMaxValue(0), 1.0);
}

TEST(ZMetersSources, LogarithmicMeterValueIsOnePlusDecibelsOver80) {
  ZMeters::ZSourceTransformLog1<ZMeters::ZSourceSingleValueMultiChannelMaximize> source;
  EXPECT_EQ(source.ConvertMeterValue(1.0), 1.0);
  EXPECT_NEAR(source.ConvertMeterValue(0.01), 0.5, 1e-12);
  EXPECT_NEAR(source.ConvertMeterValue(0.0), -4.0, 1e-12);
  EXPECT_NEAR(source.ConvertTimeGraphValue(0.1), 0.5, 1e-12);  // 1 + dB / 40
}

TEST(ZMetersSources, WaveformBlocksGiveTheirRangeOfMagnitudes) {
  struct Case {
    float Lo, Hi;
    double Lower, Upper;
  };
  const Case cases[] = {{-0.5f, 0.25f, 0.0, 0.5}, {0.1f, 0.3f, 0.1, 0.3}, {-0.3f, -0.1f, 0.1, 0.3}};
  for (const Case& c : cases) {
    ZMeters::ZSourceWaveformAbs source;
    source.Initialize(1, 48000);
    source.PrepareTimeGraphs(4);
    std::vector<float> block = {c.Lo, (c.Lo + c.Hi) / 2, c.Hi};
    float* channel[1] = {block.data()};
    source.ProcessBlock(channel, 3, 1);
    EXPECT_NEAR(source.GetValue(), c.Lower, 1e-7);
    EXPECT_NEAR(source.GetTopValue(), c.Upper, 1e-7);
    source.UpdateBlock();
    std::vector<float> lower, upper;
    int start = 0;
    source.GetChannelTimeBuffer(0, lower, start);
    source.GetChannelTimeBuffer(1, upper, start);
    ASSERT_EQ(upper.size(), 4u);
    EXPECT_NEAR(lower[0], c.Lower, 1e-7);
    EXPECT_NEAR(upper[0], c.Upper, 1e-7);
  }
  // No samples: both 0.
  ZMeters::ZSourceWaveformAbs empty;
  empty.Initialize(1, 48000);
  empty.ProcessBlock(nullptr, 0, 1);
  EXPECT_EQ(empty.GetTopValue(), 0.0);
}

TEST(ZMetersViews, WaveformViewFeedsOnlyWhileItsGraphIsShown) {
  ZMeters panel;
  ZMeters::ZViewWaveformAbs view;
  std::vector<float> block = {-0.5f, 0.25f};
  float* channel[1] = {block.data()};
  view.ProcessChannels(channel, 2, 1);  // not created: nothing
  view.CreateObjects("", "waveform");
  view.AddObjects(panel);
  panel.Initialize(48000);
  panel.Shown = true;
  EXPECT_EQ(view.TimeGraphObject->FillAlpha, 0.8f);
  view.ProcessChannels(channel, 2, 1);  // the meters are shown, not the graphs
  EXPECT_EQ(view.SourceObject->GetTopValue(), 0.0);
  panel.TimeGraphMode = true;
  view.ProcessChannels(channel, 2, 1);
  EXPECT_EQ(view.SourceObject->GetTopValue(), 0.5);
}

// --- Panel: tick and settings item ------------------------------------------------------------

// Counts the ticks that reach it.
class CountingMeter : public ZMeters::ZMeter {
public:
  void InitializeGUI() override {}
  void Update() override { ++Updates; }
  int Updates = 0;
};
class CountingGraph : public ZMeters::ZTimeGraph {
public:
  void InitializeGUI() override {}
  void Update() override { ++Updates; }
  int Updates = 0;
};

TEST(ZMetersPanel, TickUpdatesOnlyWhatThePanelShows) {
  struct Case {
    bool Enabled, Shown, TimeGraphMode, ProcessHidden;
    int MeterUpdates, GraphUpdates;
  };
  const Case cases[] = {
      {true, true, false, false, 1, 0},  // meters shown
      {true, true, true, false, 0, 1},   // time graphs in their place
      {true, true, false, true, 1, 1},   // hidden graphs processed anyway
      {false, true, false, true, 0, 0},  // a disabled panel shows nothing
      {true, false, true, false, 0, 0},  // nor one off screen
  };
  for (const Case& c : cases) {
    ZMeters panel;
    auto* meter = new CountingMeter;
    auto* graph = new CountingGraph;
    panel.AddMeter(*meter);
    panel.AddTimeGraph(*graph);
    panel.Enabled = c.Enabled;
    panel.Shown = c.Shown;
    panel.TimeGraphMode = c.TimeGraphMode;
    panel.ProcessHiddenGraphs = c.ProcessHidden;
    panel.Update();
    EXPECT_EQ(meter->Updates, c.MeterUpdates) << c.Enabled << c.Shown << c.TimeGraphMode << c.ProcessHidden;
    EXPECT_EQ(graph->Updates, c.GraphUpdates) << c.Enabled << c.Shown << c.TimeGraphMode << c.ProcessHidden;
  }
}

TEST(ZMetersPanel, InitializeShowsAtMostTheMaximumFromAFirstChannelThatExists) {
  const struct {
    int Channels, First, Shown, FirstAfter;
  } cases[] = {{12, 6, 8, 4}, {1, 0, 1, 0}, {1, 3, 1, 0}, {8, 2, 8, 0}, {10, 1, 8, 1}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    ZMeters panel;
    panel.FirstShownChannel = c.First;
    panel.Initialize(c.Channels, 48000);
    EXPECT_EQ(panel.ChannelCount, c.Shown) << c.Channels << " from " << c.First;
    EXPECT_EQ(panel.FirstShownChannel, c.FirstAfter) << c.Channels << " from " << c.First;
    EXPECT_EQ(panel.SampleRate, 48000);
  }
}

TEST(ZMetersPanel, ResetWaitsForTheOwnersLock) {
  ZMeters panel;
  ZLock owner;
  panel.OwnerLock = &owner;
  panel.Initialize(2, 48000);
  std::atomic<bool> done{false};
  std::optional<ZTestLockHolder> holder;
  holder.emplace(owner);
  std::thread reset([&] {
    panel.Reset();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done);
  holder.reset();
  reset.join();
  EXPECT_TRUE(done);
}

// Without a meter view on screen nothing is visible, and the audio thread's
// queries answer at once while the panel's and the owner's locks are busy.
TEST(ZMetersPanel, OffScreenBothVisibilityQueriesAnswerFalseWithoutALock) {
  ZMeters panel;
  ZLock owner;
  panel.OwnerLock = &owner;
  ZMeters::ZViewGainReduction view;
  view.CreateObjects("Gain reduction", "GR graph");
  view.AddObjects(panel);
  panel.Initialize(2, 48000);
  panel.Reset();
  panel.ProcessHiddenGraphs = true;
  EXPECT_FALSE(panel.Shown);
  {
    ZTestLockHolder ownerHeld(owner);
    ZTestLockHolder panelHeld(panel.Lock);
    std::atomic<int> answers{0};
    std::thread audio([&] {
      for (bool graphs : {false, true}) {
        panel.TimeGraphMode = graphs;
        if (!panel.IsMeterVisible(*view.MeterObject)) ++answers;
        if (!panel.IsTimeGraphVisible(*view.TimeGraphObject)) ++answers;
      }
    });
    audio.join();
    EXPECT_EQ(answers, 4);
  }
  std::vector<float> gains(64, 0.5f);
  view.ProcessSamples(1, gains.data(), 64);
  EXPECT_EQ(view.SourceObject->GetChannelTopValue(1), 1.0);  // nothing fed
  panel.Shown = true;
  panel.TimeGraphMode = false;
  EXPECT_TRUE(panel.IsMeterVisible(*view.MeterObject));
  view.ProcessSamples(1, gains.data(), 64);
  EXPECT_EQ(view.SourceObject->GetChannelTopValue(1), 0.5);
}

TEST(ZMetersPanel, SettingsItemComesBackAsItWasLoaded) {
  // A new panel leaves its item empty, under the owner's name.
  ZMeters panel;
  {
    ZXmlItem item(ZStringT<60>("Meters2"));
    item.SetAttribute(ZStringAndHashT<24>("Stale"), ZVariant(1));
    ZXmlStore save(item, ZXmlStore::Saving);
    panel.Store(save);
    EXPECT_EQ(U16(item.Name), u"Meters2");
    EXPECT_TRUE(item.GetAttributes().IsEmpty());
    EXPECT_TRUE(item.GetChildren().IsEmpty());
  }
  // Whatever was loaded, unknown keys and broken values included, is
  // written back unchanged, whatever the item it is loaded from or saved
  // into is called; a later load replaces it whole.
  ZXmlItem stored(ZStringT<60>("Panel"));
  stored.SetAttribute(ZStringAndHashT<24>("TimeGraphStatic"), ZVariant(ZStringT<60>("not a number")));
  stored.SetAttribute(ZStringAndHashT<24>("Unknown"), ZVariant(2.5));
  ZXmlItem& meter = stored.GetSubItem(ZStringT<60>("InM"));
  meter.SetAttribute(ZStringAndHashT<24>("DisplayMaximum"), ZVariant(char(0)));
  meter.GetSubItem(ZStringT<60>("Source")).SetAttribute(ZStringAndHashT<24>("Prefiltering"), ZVariant(char(0)));
  {
    ZXmlStore load(stored, 0);
    panel.Store(load);
  }
  for (int round = 0; round < 2; ++round) {
    ZXmlItem saved(ZStringT<60>("Meters2"));
    ZXmlStore save(saved, ZXmlStore::Saving);
    panel.Store(save);
    EXPECT_EQ(U16(saved.Name), u"Meters2");
    saved.Name = stored.Name;
    EXPECT_EQ(saved.CompareTheEntireXML(stored), 0);
  }
  ZXmlItem empty(ZStringT<60>("Meters2"));
  {
    ZXmlStore load(empty, 0);
    panel.Store(load);
  }
  ZXmlItem saved(ZStringT<60>("Meters2"));
  ZXmlStore save(saved, ZXmlStore::Saving);
  panel.Store(save);
  EXPECT_TRUE(saved.GetAttributes().IsEmpty());
  EXPECT_TRUE(saved.GetChildren().IsEmpty());
}

}  // namespace
}  // namespace ZMetersTests
