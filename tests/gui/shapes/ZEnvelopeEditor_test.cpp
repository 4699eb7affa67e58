// The envelope editor window: its contents, Cancel and OK, its presets,
// and the envelope graph's mapping onto an editor's field.
#include "gui/shapes/ZEnvelopeEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ZLock.h"
#include "data/ZXmlItem.h"
#include "gui/ZCaptionButton.h"
#include "gui/controls/ZButton.h"
#include "ZEnvelopeGraphTest.h"
#include "support/ZShownWindowTest.h"
#include "support/ZUiTick.h"

namespace ZEnvelopeEditorTests {
namespace {

std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}

// The labels shown unzoomed (the finer ones appear when zooming in).
std::string Labels(const ZAxisRendererPercents& renderer) {
  std::string out;
  for (int i = 0; i < renderer.Labels.GetCount(); ++i)
    if (renderer.Labels[i]->ZoomLevel == 0) out += Narrow(renderer.Labels[i]->Content.GetText()) + " ";
  return out;
}

struct ChangeLog : ZEventTarget {
  void OnChange(ZOnNotifyParams& p) {
    ++Changes;
    Sender = p.Control;
  }
  void OnItem(ZOnItemParams<int>& p) {
    Items.push_back(p.Item);
    Data = p.Data;
  }
  int Changes = 0;
  ZControl* Sender = nullptr;
  std::vector<int> Items;
  intptr_t Data = 0;
};

struct Point {
  double x, y, c;
  uint8 flags;
};

std::vector<Point> Points(const ZEnvelope& e) {
  std::vector<Point> out;
  for (int i = 0; i < e.GetCount(); ++i) {
    const ZEnvelopeItem& p = e.GetItem(i);
    out.push_back({p.x, p.y, p.c, p.flags});
  }
  return out;
}

void ExpectSamePoints(const std::vector<Point>& a, const std::vector<Point>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].c, b[i].c);
    EXPECT_EQ(a[i].flags, b[i].flags);
  }
}

class EnvelopeEditor : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    Envelope.MinY = -1;
    Envelope.AddItem(new ZEnvelopeItem(0, -0.5, 0.6));
    Envelope.AddItem(new ZEnvelopeItem(0.4, 0.75, -0.3));
    Envelope.AddItem(new ZEnvelopeItem(1, 0.25, 0));
    Envelope.OverrideUnitsX = 8;
    Envelope.SnapToGridY = 1;
    Envelope.Settings |= ZEnvelope::ParametersExposed;
    Envelope.Assignable = 0;
    Envelope.Synchronizer = &Lock;
    Main->Show();
  }
  void TearDown() override {
    Editor.reset();
    ZShownWindowTest::TearDown();
  }
  ZEnvelopeEditor& Open() {
    Editor = std::make_unique<ZEnvelopeEditor>(*Main, ZStringT<60>("EnvelopeEditor"), ZStringT<60>("Shape"),
                                               Envelope);
    Editor->OnChange.Add(&Log, &ChangeLog::OnChange);
    return *Editor;
  }
  // Edits as the graph makes them: points and settings changed, then the
  // graph's change report.
  void EditSeveralTimes() {
    ZEnvelopeGraph& graph = Editor->Graph;
    Envelope.GetItem(1).y = 0.1;
    graph.ExecuteOnChangeEvents(1);
    Envelope.AddItem(new ZEnvelopeItem(0.7, 0.9, 0.2));
    Envelope.Sort();
    graph.ExecuteOnChangeEvents();
    Envelope.Points.Delete(0, 0, 0);
    Envelope.MinX = -2;
    Envelope.MaxY = 3;
    Envelope.DrawingMode = 1;
    Envelope.SnapToGridX = 1;
    Envelope.SnapToGridY = 0;
    Envelope.OverrideUnitsX = 0;
    Envelope.OverrideUnitsY = 5;
    graph.ExecuteOnChangeEvents();
    ZTestDrainUi();
  }

  ZRecordingSynchronizer Lock;
  ZEnvelope Envelope;
  ChangeLog Log;
  std::unique_ptr<ZEnvelopeEditor> Editor;
};

TEST_F(EnvelopeEditor, IsAWindowOverTheOwnersWithTheEnvelopeInItsEditor) {
  ZEnvelopeEditor& w = Open();
  EXPECT_TRUE(w.IsTopLevel());
  EXPECT_EQ(w.OwnerWindow, Main);
  EXPECT_EQ(Narrow(w.ID), "EnvelopeEditor");
  EXPECT_EQ(Narrow(w.Caption), "Shape");
  EXPECT_EQ(w.CaptionType, ZCaptionType::Normal);
  ExpectSamePoints(Points(w.Backup), Points(Envelope));
  EXPECT_EQ(w.Backup.OverrideUnitsX, 8);

  // Axes from the envelope's ranges: X 0 .. 1, Y -1 .. 1 in steps of 20 %.
  EXPECT_EQ(Labels(w.XAxisRenderer), "0% 20% 40% 60% 80% 100% ");
  EXPECT_EQ(Labels(w.YAxisRenderer), "-100% -80% -60% -40% -20% 0% 20% 40% 60% 80% 100% ");

  ASSERT_NE(w.Editor, nullptr);
  EXPECT_EQ(Narrow(w.Editor->ID), "EnvelopeEditorGraph");
  EXPECT_EQ(w.Editor->Parent, &w);
  EXPECT_EQ(w.ClientLayoutControl, w.Editor);
  EXPECT_EQ(Narrow(w.Editor->HelpMessage), "<name>Graph editor</name> lets you edit the envelope graph.");
  EXPECT_EQ(w.Editor->MinClientSize, ZVector2DT<int>(400, 400));
  EXPECT_EQ(w.Editor->XAxisRenderer, &w.XAxisRenderer);
  EXPECT_EQ(w.Editor->YAxisRenderer, &w.YAxisRenderer);
  ASSERT_EQ(w.Editor->Graphs.GetCount(), 1);
  EXPECT_EQ(w.Editor->Graphs[0], &w.Graph);

  // The graph borrows the envelope; the indicator is left to the owners.
  EXPECT_EQ(w.Graph.GetEnvelope(), &Envelope);
  EXPECT_EQ(w.Graph.Flags & ZEnvelopeGraph::OwnEnvelope, 0);
  EXPECT_EQ(w.Indicator.Color, ZColor(255, 255, 255, 255));
  EXPECT_EQ(w.Indicator.Opacity, 0.5f);
  EXPECT_EQ(w.Indicator.LinkedGraph, &w.Graph);

  ASSERT_NE(w.OkButton, nullptr);
  ASSERT_NE(w.CancelButton, nullptr);
  EXPECT_EQ(w.OkButton->ClickModalValue, ZModalOk);
  EXPECT_EQ(w.CancelButton->ClickModalValue, ZModalCancel);

  EXPECT_EQ(Narrow(w.PresetManager.Name), "zenvelope");
  EXPECT_EQ(w.PresetManager.Owner, static_cast<ZPresetBase*>(&w.Graph));
  EXPECT_EQ(w.PresetManager.Control, &w);
  std::string buttons;
  for (int i = 0; i < w.CaptionButtons.GetCount(); ++i) buttons += Narrow(w.CaptionButtons[i]->Name) + " ";
  // The selector's arguments (1, off, on, on) bring the random-preset button.
  EXPECT_EQ(buttons, "Presets Previous Next Random Copy Paste ");
  // A notification of the envelope repaints the editor, once.
  EXPECT_EQ(Envelope.OnChanged.GetHandlerCount(), 1);
  Editor.reset();
  EXPECT_EQ(Envelope.OnChanged.GetHandlerCount(), 0);
  EXPECT_EQ(Envelope.OnItemChanged.GetHandlerCount(), 0);
  EXPECT_EQ(Envelope.GetCount(), 3);
}

TEST_F(EnvelopeEditor, CancelRestoresEveryPointAndSettingAndNotifiesOnce) {
  const std::vector<Point> before = Points(Envelope);
  ZEnvelopeEditor& w = Open();
  EditSeveralTimes();
  EXPECT_GE(Log.Changes, 1);
  EXPECT_EQ(Log.Sender, &w);

  Log.Changes = 0;
  const int counter = Envelope.ChangeCounter;
  const int exclusive = Lock.Exclusive;
  w.CancelButton->Click(ZVector2DT<int>(1, 1));
  EXPECT_EQ(Log.Changes, 1);
  // Restored under the envelope's lock, released before notifying.
  EXPECT_EQ(Lock.Exclusive, exclusive + 1);
  EXPECT_FALSE(Lock.HeldExclusive());
  ZTestDrainUi();
  EXPECT_EQ(Log.Changes, 1);
  EXPECT_EQ(Log.Sender, &w);
  EXPECT_FALSE(w.Visible);

  ExpectSamePoints(Points(Envelope), before);
  EXPECT_EQ(Envelope.MinX, 0);
  EXPECT_EQ(Envelope.MaxX, 1);
  EXPECT_EQ(Envelope.MinY, -1);
  EXPECT_EQ(Envelope.MaxY, 1);
  EXPECT_EQ(Envelope.DrawingMode, 0);
  EXPECT_EQ(Envelope.SnapToGridX, 0);
  EXPECT_EQ(Envelope.SnapToGridY, 1);
  EXPECT_EQ(Envelope.OverrideUnitsX, 8);
  EXPECT_EQ(Envelope.OverrideUnitsY, 0);
  EXPECT_NE(Envelope.ChangeCounter, counter);
  EXPECT_NE(Envelope.ChangeCounter, -1);
  // What the window cannot edit stays the envelope's own.
  EXPECT_NE(Envelope.Settings & ZEnvelope::ParametersExposed, 0);
  EXPECT_EQ(Envelope.Assignable, 0);
  EXPECT_EQ(Envelope.Synchronizer, &Lock);
  // The fast copy holds the restored points again.
  EXPECT_EQ(Envelope.FastCopy[1].y, 0.75);
}

TEST_F(EnvelopeEditor, OkKeepsTheEditsWithoutAnotherNotification) {
  ZEnvelopeEditor& w = Open();
  EditSeveralTimes();
  const std::vector<Point> edited = Points(Envelope);
  Log.Changes = 0;
  w.OkButton->Click(ZVector2DT<int>(1, 1));
  ZTestDrainUi();
  EXPECT_EQ(Log.Changes, 0);
  EXPECT_FALSE(w.Visible);
  ExpectSamePoints(Points(Envelope), edited);
  EXPECT_EQ(Envelope.MinX, -2);
  EXPECT_EQ(Envelope.DrawingMode, 1);
  EXPECT_EQ(Envelope.OverrideUnitsY, 5);
}

// The window's manager saves into "zenvelope.presets" of the (temporary)
// user data folder and loads back through the graph's hooks under the
// envelope's lock; a graph without an envelope neither saves nor loads.
TEST_F(EnvelopeEditor, PresetsGoThroughTheGraphsHooksWithAndWithoutAnEnvelope) {
  ZEnvelopeEditor& w = Open();
  ZEnvelopeGraph& graph = w.Graph;
  EXPECT_EQ(graph.GetPresetEnvelope(), &Envelope);
  EXPECT_EQ(graph.GetPresetEnvelopeLock(), &Lock);
  EXPECT_TRUE(graph.IsPresetContentNeedData());

  ZEnvelopeGraphPresetManager& manager = w.PresetManager;
  EXPECT_EQ(Narrow(manager.GetPresetFileName()), "zenvelope.presets");
  manager.LoadXML();
  auto* preset = new ZXmlItem(ZStringT<60>("preset"));
  EXPECT_TRUE(graph.SavePreset(*preset, 0, w, 1, ZStringT<60>()));
  preset->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>("Three points")));
  manager.Library.AddChild(preset);
  manager.SaveLibrary();
  const std::string path = Narrow(manager.GetPresetFilePath());
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(std::filesystem::path(path).filename(), "zenvelope.presets");

  const std::vector<Point> saved = Points(Envelope);
  Envelope.DeleteAll();
  Envelope.AddItem(new ZEnvelopeItem(0.5, 0.5, 0));
  Envelope.OnItemChanged.Add(&Log, &ChangeLog::OnItem);
  ZEnvelopeGraphPresetManager reader;
  reader.Initialize(graph, &w);
  reader.LoadXML();
  ZXmlItem stored(ZStringT<60>("preset"));
  ZPresetManager::Lister(reader).GetItemExtracted(0, stored);
  const int counter = Envelope.ChangeCounter;
  Log.Changes = 0;
  ASSERT_TRUE(reader.LoadPreset(stored, &w));
  ExpectSamePoints(Points(Envelope), saved);
  EXPECT_EQ(Log.Items, std::vector<int>{-1});
  EXPECT_EQ(Log.Data, reinterpret_cast<intptr_t>(&graph));
  EXPECT_NE(Envelope.ChangeCounter, counter);
  ZTestDrainUi();
  EXPECT_EQ(Log.Changes, 1);

  ZEnvelopeGraph empty;
  empty.SetEnvelope(nullptr, 0);
  EXPECT_EQ(empty.GetPresetEnvelope(), nullptr);
  EXPECT_EQ(empty.GetPresetEnvelopeLock(), nullptr);
  empty.PresetEnvelopeLoaded();
  ZXmlItem nothing(ZStringT<60>("preset"));
  EXPECT_TRUE(empty.SavePreset(nothing, 0, w, 1, ZStringT<60>()));
  EXPECT_FALSE(nothing.HasAttribute(ZStringAndHashT<24>("minx")));
  EXPECT_EQ(nothing.GetChildren().GetFirst(), nullptr);
  EXPECT_TRUE(empty.LoadPreset(stored, &w));
  EXPECT_EQ(Log.Items.size(), 1u);
}

class EnvelopeMapping : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    Editor = new ZGraphEditor(*Main, ZStringT<60>("G"));
    Envelope.MinY = -1;
    Graph.SetEnvelope(&Envelope, 0);
    Editor->AddGraph(Graph, 0);
  }
  void Map(ZRectT<int> field) {
    Editor->Field = field;
    Graph.Actualise(*Editor);
  }
  ZGraphEditor* Editor = nullptr;
  ZEnvelope Envelope;
  ZEnvelopeGraph Graph;
};

TEST_F(EnvelopeMapping, FollowsTheEditorsZoomWhereTheGraphAsks) {
  Map(ZRectT<int>(0, 0, 400, 300));
  EXPECT_DOUBLE_EQ(Graph.ScaleX, 400);
  EXPECT_DOUBLE_EQ(Graph.InverseScaleX, 1.0 / 400);
  EXPECT_DOUBLE_EQ(Graph.OffsetX, 0);
  EXPECT_DOUBLE_EQ(Graph.Left, 0);
  // Y -1 .. 1 over rows 300 (bottom) to 0: negative scales.
  EXPECT_DOUBLE_EQ(Graph.ScaleY, -150);
  EXPECT_DOUBLE_EQ(Graph.InverseScaleY, -1.0 / 150);
  EXPECT_DOUBLE_EQ(Graph.OffsetY, 1);
  EXPECT_DOUBLE_EQ(Graph.Bottom, 300);
  EXPECT_DOUBLE_EQ(Graph.InverseRangeX, 1);
  EXPECT_DOUBLE_EQ(Graph.InverseRangeY, 0.5);
  EXPECT_DOUBLE_EQ(Graph.YToPixel(0), 150);

  Editor->MinX.Set(0.25);
  Editor->MaxX.Set(0.75);
  Editor->MinY.Set(0.5);
  Map(ZRectT<int>(0, 0, 400, 300));
  EXPECT_DOUBLE_EQ(Graph.OffsetX, -0.25);
  EXPECT_DOUBLE_EQ(Graph.ScaleX, 800);
  EXPECT_DOUBLE_EQ(Graph.XToPixel(0.75), 400);
  // Y shows 0 .. 1.
  EXPECT_DOUBLE_EQ(Graph.OffsetY, 0);
  EXPECT_DOUBLE_EQ(Graph.ScaleY, -300);

  // Without the zoom flags the whole ranges show.
  Graph.SetFlag(ZGraph::FollowZoomX, false);
  Graph.SetFlag(ZGraph::FollowZoomY, false);
  Map(ZRectT<int>(10, 20, 410, 320));
  EXPECT_DOUBLE_EQ(Graph.OffsetX, 0);
  EXPECT_DOUBLE_EQ(Graph.ScaleX, 400);
  EXPECT_DOUBLE_EQ(Graph.Left, 10);
  EXPECT_DOUBLE_EQ(Graph.ScaleY, -150);
  EXPECT_DOUBLE_EQ(Graph.Bottom, 320);
}

// A zero divisor gives scale and inverse scale 0 (values land on the
// field's left or bottom edge), and a range of no width an inverse of 0.
TEST_F(EnvelopeMapping, AZeroDivisorGivesZeroScales) {
  struct Case {
    const char* name;
    ZRectT<int> field;
    double zoomStart, zoomEnd;
    double minX, maxX;
  };
  const Case cases[] = {
      {"field one pixel wide and high", ZRectT<int>(50, 80, 50, 80), 0, 1, 0, 1},
      {"zoom range of zero", ZRectT<int>(50, 0, 450, 80), 0.5, 0.5, 0, 1},
      {"envelope range of zero", ZRectT<int>(50, 0, 450, 80), 0, 1, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Envelope.MinX = c.minX;
    Envelope.MaxX = c.maxX;
    Envelope.MinY = c.minX;
    Envelope.MaxY = c.maxX;
    Editor->MinX.Set(c.zoomStart);
    Editor->MaxX.Set(c.zoomEnd);
    Editor->MinY.Set(c.zoomStart);
    Editor->MaxY.Set(c.zoomEnd);
    Map(c.field);
    EXPECT_EQ(Graph.ScaleX, 0);
    EXPECT_EQ(Graph.InverseScaleX, 0);
    EXPECT_EQ(Graph.ScaleY, 0);
    EXPECT_EQ(Graph.InverseScaleY, 0);
    EXPECT_EQ(Graph.XToPixel(0.3), c.field.left);
    EXPECT_EQ(Graph.YToPixel(0.7), c.field.bottom);
    EXPECT_TRUE(std::isfinite(Graph.PixelToX(60)));
    EXPECT_TRUE(std::isfinite(Graph.PixelToY(60)));
    EXPECT_EQ(Graph.InverseRangeX, c.minX == c.maxX ? 0 : 1);
    EXPECT_EQ(Graph.InverseRangeY, c.minX == c.maxX ? 0 : 1);
  }
}

}  // namespace
}  // namespace ZEnvelopeEditorTests
