#include <gtest/gtest.h>

#include <cmath>

#include "support/ZStringTest.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZGraphWithRanges.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/meters/ZMeters.h"
#include "gui/graphs/ZZoomState.h"

namespace ZGraphTests {

TEST(ZGraph, DefaultsAndColourRule) {
  ZGraph graph;
  double a = 9, b = 9, c = 9, d = 9;
  graph.GetRange(a, b, c, d);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 1);
  EXPECT_TRUE(graph.IsShown());

  // Style colour with the opacity applied to its alpha.
  graph.Alpha = 0.5f;
  EXPECT_EQ(graph.ColorFrom(ZColor(10, 20, 30, 200)), ZColor(10, 20, 30, 100));
  // Own colour: ((clamp(0.5 x 255) + 1) x 200) >> 8 = 100.
  graph.Color = ZColor(1, 2, 3, 255);
  EXPECT_EQ(graph.ColorFrom(ZColor(10, 20, 30, 200)), ZColor(1, 2, 3, 100));
  // Never fully transparent.
  graph.Alpha = 0;
  EXPECT_EQ(graph.ColorFrom(ZColor(10, 20, 30, 200)).A, 1);
}

TEST(ZGraph, EditorTakesRangeFromFirstGraphOnly) {
  ZGraphEditor editor;
  ZGraphWithRangesBase first, second;
  first.MinX = 20;
  first.MaxX = 20000;
  second.MaxY = 7;
  editor.AddGraph(first, true);
  editor.AddGraph(second, true);
  EXPECT_EQ(first.Owner, &editor);
  EXPECT_EQ(editor.MinX, 20);
  EXPECT_EQ(editor.MaxX, 20000);
  EXPECT_EQ(editor.MaxY, 1);
  EXPECT_EQ(editor.Graphs.GetCount(), 2);
}

TEST(ZGraph, PixelTransformFollowsZoomOnlyWhereFlagged) {
  ZGraphEditor editor;
  editor.Field = ZRectT<int>(10, 0, 110, 50);
  editor.ZoomStartX = 0.5;
  editor.ZoomEndX = 1;
  editor.ZoomStartY = 0.5;
  ZGraphWithRanges<ZGraphWithRangesBase> graph;
  graph.MaxX = 2;
  graph.Flags = ZGraph::Shown | ZGraph::FollowZoomX;
  editor.AddGraph(graph, false);
  editor.NotifyZoomed();
  // X shows 1 ... 2 over 100 pixels; Y ignores the zoom: 0 at the bottom.
  EXPECT_DOUBLE_EQ(graph.XToPixel(1), 10);
  EXPECT_DOUBLE_EQ(graph.XToPixel(2), 110);
  EXPECT_DOUBLE_EQ(graph.PixelToX(60), 1.5);
  EXPECT_DOUBLE_EQ(graph.YToPixel(0), 50);
  EXPECT_DOUBLE_EQ(graph.YToPixel(1), 0);
  EXPECT_DOUBLE_EQ(graph.InverseRangeX, 0.5);

  // A degenerate range gives a finite transform.
  graph.MaxX = 0;
  graph.Actualise(editor);
  EXPECT_TRUE(std::isfinite(graph.ScaleX));
}

TEST(ZGraph, LineGraphsNameValuesThroughTheEditor) {
  ZGraphEditor editor;
  editor.SetYUnitCallback([](double v) { return v > 0 ? ZStringT<60>("up") : ZStringT<60>("down"); });
  ZLineGraphHorizontal line;
  EXPECT_EQ(line.PutValueInto01(0.25), 0.25);
  EXPECT_EQ(line.GetValueFrom01(0.75), 0.75);
  EXPECT_EQ(U16(line.GetValueText(editor, 1)), u"up");
  ZLineGraphVertical vertical;
  EXPECT_TRUE(vertical.GetValueText(editor, 1).IsEmpty());

  // The decibel line: -80 dB at the bottom, 0 dB at the top, unclamped.
  ZLineGraphHorizontaldBLR1 level;
  EXPECT_EQ(level.PutValueInto01(-80), 0.0);
  EXPECT_EQ(level.PutValueInto01(-40), 0.5);
  EXPECT_EQ(level.PutValueInto01(0), 1.0);
  EXPECT_EQ(level.PutValueInto01(-120), -0.5);
  EXPECT_EQ(level.GetValueFrom01(0.25), -60.0);
  EXPECT_EQ(U16(level.GetValueText(editor, -3)), u"down");
}

TEST(ZAxisRenderer, FrequencyTicksAreLogarithmic) {
  ZAxisRendererFrequencyLn axis(20, 20000);
  ASSERT_GT(axis.Items.GetCount(), 0);
  EXPECT_EQ(axis.Items.Get(0).Value, 20);
  EXPECT_EQ(axis.Items.Get(0).Position, 0);
  EXPECT_EQ(U16(axis.Items.Get(0).Text), u"20");
  const auto& last = axis.Items.Get(axis.Items.GetCount() - 1);
  EXPECT_EQ(last.Value, 20000);
  EXPECT_NEAR(last.Position, 1, 1e-12);
  EXPECT_EQ(U16(last.Text), u"20k");
  int labelled = 0;
  for (int i = 0; i < axis.Items.GetCount(); ++i) {
    const auto& item = axis.Items.Get(i);
    if (!item.Text.IsEmpty()) ++labelled;
    if (item.Value == 1000) { EXPECT_NEAR(item.Position, std::log(50.0) / std::log(1000.0), 1e-12); }
  }
  EXPECT_EQ(labelled, 10);  // 20 50 100 200 500 1k 2k 5k 10k 20k
}

TEST(ZAxisRenderer, DecibelTicksAtRoundedSteps) {
  ZAxisRendererVolumedBValues axis(-24, 24, 6, "dB");
  EXPECT_EQ(axis.Step, 10);
  ASSERT_EQ(axis.Items.GetCount(), 5);
  EXPECT_EQ(axis.Items.Get(0).Value, -20);
  EXPECT_EQ(U16(axis.Items.Get(0).Text), u"-20 dB");
  EXPECT_EQ(U16(axis.Items.Get(2).Text), u"0 dB");
  EXPECT_DOUBLE_EQ(axis.Items.Get(2).Position, 0.5);
  axis.Initialize(-100, 0, 4, "");
  EXPECT_EQ(axis.Step, 25);
  EXPECT_EQ(axis.Items.GetCount(), 5);
  EXPECT_EQ(U16(axis.Items.Get(1).Text), u"-75");
  axis.Initialize(0, 0, 4, "dB");
  EXPECT_EQ(axis.Items.GetCount(), 0);
}

TEST(ZZoomState, StoresOnlyWhatDiffersAndRemovesAnEmptyItem) {
  ZXmlItem root("root");
  {
    ZZoomState zoom;
    ZXmlStore store(root, ZXmlStore::Saving);
    zoom.Store(store, "Zoom");
  }
  EXPECT_EQ(root.GetExistingSubItem("Zoom"), nullptr);

  ZZoomState zoom;
  zoom.MinX = 0.25;
  zoom.LockY = true;
  {
    ZXmlStore store(root, ZXmlStore::Saving);
    zoom.Store(store, "Zoom");
  }
  const ZXmlItem* item = root.GetExistingSubItem("Zoom");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetAttributes().GetCount(), 2);
  ZZoomState loaded;
  loaded.MaxY = 5;
  ZXmlStore store(root, 0);
  loaded.Store(store, "Zoom");
  EXPECT_EQ(loaded, zoom);
}

class CountingSource : public ZMeters::ZSource {
public:
  void Initialize(int channelCount, double) override { Channels = channelCount; }
  void Reset() override { ++Resets; }
  void SyncTimeGraphCounter(int position) override { Synced = position; }
  int Channels = -1;
  int Resets = 0;
  int Synced = -1;
};

class PlainTimeGraph : public ZMeters::ZTimeGraph {
public:
  void InitializeGUI() override {}
};

TEST(ZMeters, BlockSizeChannelsAndVisibility) {
  EXPECT_EQ(ZMeters::BlockSizeFor(0.005, 44100), 220);
  EXPECT_EQ(ZMeters::BlockSizeFor(0.005, 48000), 240);
  EXPECT_EQ(ZMeters::BlockSizeFor(0.005, 0), 1);

  ZMeters panel;
  auto* source = new CountingSource;
  auto* graph = new PlainTimeGraph;
  panel.AddSource(*source);
  panel.AddTimeGraph(*graph);
  EXPECT_EQ(source->Panel, &panel);
  EXPECT_EQ(graph->Panel, &panel);
  panel.RequestedChannelCount = 12;
  panel.Initialize(44100);
  EXPECT_EQ(panel.BlockSize, 220);
  EXPECT_EQ(source->Channels, 8);
  EXPECT_EQ(graph->ChannelCount, 8);

  panel.Reset();
  EXPECT_EQ(source->Resets, 1);

  EXPECT_FALSE(panel.IsTimeGraphVisible(*graph));
  panel.TimeGraphPosition = 17;
  panel.TimeGraphMode = true;
  panel.UpdateMode();
  EXPECT_EQ(source->Synced, 17);
  EXPECT_TRUE(panel.IsTimeGraphVisible(*graph));
  graph->Visible = false;
  EXPECT_FALSE(panel.IsTimeGraphVisible(*graph));
  panel.ProcessHiddenGraphs = true;
  EXPECT_TRUE(panel.IsTimeGraphVisible(*graph));
  panel.Enabled = false;
  EXPECT_FALSE(panel.IsTimeGraphVisible(*graph));
}

}  // namespace ZGraphTests

namespace ZGraphTests {

TEST(ZGraphEditor, AnalyserUnitTexts) {
  ZGraphEditor editor;
  EXPECT_EQ(U16(ZGraphEditor::GainUnitNameCallback(editor, 3)), u"+3.00 dB");
  EXPECT_EQ(U16(ZGraphEditor::GainUnitNameCallback(editor, 0)), u"0.00 dB");
  EXPECT_EQ(U16(ZGraphEditor::GainUnitNameCallback(editor, -6)), u"-6.00 dB");
  EXPECT_EQ(U16(ZGraphEditor::LogFrequencyUnitNameCallback(editor, 3)), U16(ZFREQUENCYTOSTRING(1000)));
  editor.SetYUnitCallback([&editor](double y) { return ZGraphEditor::GainUnitNameCallback(editor, y); });
  const auto text = U16(ZGraphEditor::LogFrequencyWithNotePositionNameCallback(editor, ZVector2DT<double>(3, -6)));
  EXPECT_EQ(text, U16(ZFREQUENCYTOSTRING(1000)) + u"\n" + U16(ZFREQUENCYTOSTRINGASNOTEWITHCENTS(1000)) + u"\n-6.00 dB");
}

}  // namespace ZGraphTests
