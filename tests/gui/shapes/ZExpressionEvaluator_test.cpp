// The point menu's formula box: its dialog, the points it samples from
// typed formulas and the count knob, and its run from the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/ZControlValue.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/shapes/ZExpressionEvaluator.h"
#include "support/ZDialogWatcher.h"
#include "support/ZSTMLDump.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZUiTick.h"
#include "ZEnvelopeGraphTest.h"

namespace ZExpressionEvaluatorTests {
namespace {

using ZEvaluator = ZEnvelopeGraphMenu::ZExpressionEvaluator;

// Characters typed into a window, as the window system delivers them.
void Type(ZControl& window, const std::string& text) {
  for (char c : text) {
    ZSystemEventParams e;
    e.control = &window;
    e.type = ZSystemEventParams::Character;
    e.character = ZChar(c);
    e.key = c;
    window.EventDispatcher(e);
  }
}

struct ZNotifyCount : ZEventTarget {
  void On(ZOnNotifyParams&) { ++Count; }
  int Count = 0;
};

class ExpressionEvaluator : public ZEnvelopeGraphFixture {
protected:
  ExpressionEvaluator() {
    Envelope().Synchronizer = &Lock;
    Log.Synchronizer = &Lock;
    // Points that the formulas replace.
    SetPoints({{0, 0.3}, {0.5, 0.6}, {1, 0.9}});
  }
  ~ExpressionEvaluator() override { Envelope().Synchronizer = nullptr; }

  std::unique_ptr<ZEvaluator> Open() { return std::make_unique<ZEvaluator>(Window, Graph); }
  // Replaces the text as a user would: select all, type, let the changes run.
  void Retype(ZEvaluator& dialog, const std::string& text) {
    dialog.Edit->SetSelection(0, ZControl::MaxInt);
    Type(dialog, text.empty() ? std::string(" ") : text);
    ZTestDrainUi();
  }
  void ExpectPoints(int n, const std::function<double(double)>& y) {
    const ZEnvelope& e = Envelope();
    ASSERT_EQ(e.GetCount(), n);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const ZEnvelopeItem& p = e.GetItem(i);
      EXPECT_NEAR(p.x, e.MinX + (e.MaxX - e.MinX) * i / (n - 1), 1e-12);
      EXPECT_NEAR(p.y, y(p.x), 1e-12);
      EXPECT_EQ(p.c, 0.0);
      EXPECT_TRUE(std::isfinite(p.y));
    }
  }

  ZRecordingSynchronizer Lock;
};

TEST_F(ExpressionEvaluator, TheDialogHasItsEditKnobAndButtons) {
  auto dialog = Open();
  EXPECT_EQ(ZSTMLNarrow(dialog->ID), "GraphExpression");
  EXPECT_EQ(ZSTMLNarrow(dialog->Caption), "Expression evaluator");
  EXPECT_EQ(dialog->Edit->GetText().GetLength(), 0);
  EXPECT_NE(dialog->CancelButton, nullptr);
  EXPECT_EQ(dialog->InfoEdit, nullptr);
  ASSERT_NE(dialog->CountKnob, nullptr);
  EXPECT_EQ(ZSTMLNarrow(dialog->CountKnob->ID), "Count");
  EXPECT_EQ(dialog->CountKnob->Parent, dialog->Container);
  EXPECT_EQ(dialog->CountKnob->Value, &dialog->Count);
  EXPECT_EQ(ZSTMLNarrow(dialog->CountKnob->GetLabelContent().GetData().Text), "Number of points");
  EXPECT_EQ(ZSTMLNarrow(dialog->Count.GetId()), "value");
  EXPECT_EQ(dialog->Count.GetValue(), 16);
  EXPECT_EQ(dialog->Count.Default, 16);
  EXPECT_EQ(dialog->Count.Min, 2);
  EXPECT_EQ(dialog->Count.Max, 256);
  EXPECT_EQ(dialog->Count.Inc, 1);
  EXPECT_EQ(dialog->Count.MaxInc, 10);
  // Opening changes nothing.
  EXPECT_EQ(Envelope().GetCount(), 3);
}

TEST_F(ExpressionEvaluator, FormulasAreSampledOverTheXRangeAndLimitedToTheYRange) {
  struct Case {
    const char* formula;
    int count;
    double minX, maxX, minY, maxY;
    std::function<double(double)> y;
  } cases[] = {
      {"x", 16, 0, 1, 0, 1, [](double x) { return x; }},
      {"2*x", 16, 0, 1, 0, 1, [](double x) { return std::min(2 * x, 1.0); }},
      {"0.5", 2, -1, 3, 0, 1, [](double) { return 0.5; }},
      {"x*x-1", 9, -2, 2, -1, 2, [](double x) { return std::min(x * x - 1, 2.0); }},
      // The logarithm's guard keeps it finite: far below the range.
      {"ln(x-2)", 16, 0, 1, -5, 5, [](double) { return -5.0; }},
      // Values that are no number are stored at the bottom of the range,
      // infinities limited like any value.
      {"asin(2)", 4, 0, 1, -1, 1, [](double) { return -1.0; }},
      {"x^0.5", 5, -1, 1, 0, 1, [](double x) { return x < 0 ? 0.0 : std::sqrt(x); }},
      {"exp(1000)", 3, 0, 1, -1, 1, [](double) { return 1.0; }},
      {"-exp(1000)", 3, 0, 1, -1, 1, [](double) { return -1.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Envelope().MinX = c.minX;
    Envelope().MaxX = c.maxX;
    Envelope().MinY = c.minY;
    Envelope().MaxY = c.maxY;
    auto dialog = Open();
    dialog->Count.Storage.Write(c.count);
    const int exclusive = Lock.Exclusive;
    Envelope().ChangeCounter = 100;  // clear of the restart below -1
    const int32 counter = 100;
    Log.Indexes.clear();
    dialog->Edit->SetText(ZStringT<60>(c.formula));
    dialog->Edit->ExecuteOnChangeImmediately();
    ZTestDrainUi();
    ExpectPoints(c.count, c.y);
    // One exclusive entry; cleared, repaired and counted: three steps,
    // but no change event.
    EXPECT_EQ(Lock.Exclusive, exclusive + 1);
    EXPECT_EQ(Lock.ExclusiveDepth, 0);
    EXPECT_EQ(Envelope().ChangeCounter, int32(uint32(counter) + 3u));
    EXPECT_TRUE(Log.Indexes.empty());
    EXPECT_EQ(Envelope().FastCopy[c.count - 1].x, Envelope().GetItem(c.count - 1).x);
  }
}

TEST_F(ExpressionEvaluator, AnIncompleteFormulaKeepsThePointsOfTheLastCompleteOne) {
  auto dialog = Open();
  // Nothing parsed yet: the envelope keeps the points it had.
  Type(*dialog, "(");
  ZTestDrainUi();
  ASSERT_EQ(Envelope().GetCount(), 3);
  EXPECT_EQ(Envelope().GetItem(1).y, 0.6);
  Retype(*dialog, "x/2");
  ExpectPoints(16, [](double x) { return x / 2; });
  const int32 counter = Envelope().ChangeCounter;
  // Typed on, every step short of a whole formula.
  for (char c : std::string("+(")) {
    Type(*dialog, std::string(1, c));
    ZTestDrainUi();
    ExpectPoints(16, [](double x) { return x / 2; });
  }
  // Pasted over all of it.
  dialog->Edit->SetText(ZStringT<60>("sin("));
  dialog->Edit->SetTextCursorPos(4);
  dialog->Edit->ExecuteOnChangeImmediately();
  ZTestDrainUi();
  ExpectPoints(16, [](double x) { return x / 2; });
  EXPECT_EQ(Envelope().ChangeCounter, counter);
  Type(*dialog, "x)");
  ZTestDrainUi();
  ExpectPoints(16, [](double x) { return std::sin(x); });
}

TEST_F(ExpressionEvaluator, TheCountKnobRegeneratesAtOnceWithinTwoTo256) {
  auto dialog = Open();
  Retype(*dialog, "1-x");
  ExpectPoints(16, [](double x) { return 1 - x; });
  ZKnob& knob = *dialog->CountKnob;
  knob.Increase(4, 0);  // a wheel notch; no tick: the knob's change runs at once
  ExpectPoints(17, [](double x) { return 1 - x; });
  knob.Increase(40, 0);
  ExpectPoints(27, [](double x) { return 1 - x; });
  knob.SetRatio(0, 0);
  ExpectPoints(2, [](double x) { return 1 - x; });
  knob.Increase(-40, 0);
  EXPECT_EQ(dialog->Count.GetValue(), 2);
  knob.SetRatio(1, 0);
  ExpectPoints(256, [](double x) { return 1 - x; });
  knob.Increase(40, 0);
  EXPECT_EQ(dialog->Count.GetValue(), 256);
  ExpectPoints(256, [](double x) { return 1 - x; });
  // Each dialog starts again at 16.
  dialog = Open();
  EXPECT_EQ(dialog->Count.GetValue(), 16);
}

TEST_F(ExpressionEvaluator, TheMenuRunsTheDialogAndKeepsWhatWasGenerated) {
  ZPointerList<ZEnvelopeItem, 8> list;
  ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), list, 1);
  ZNotifyCount menuChanges;
  menu.OnChange.Add(&menuChanges, &ZNotifyCount::On);
  int runs = 0;
  std::string typedBefore;
  W.System.ModalTurn = [&](ZControl& w) {
    auto* dialog = dynamic_cast<ZEvaluator*>(&w);
    ASSERT_NE(dialog, nullptr);
    ++runs;
    EXPECT_EQ(dialog->Graph, &Graph);
    typedBefore = ZSTMLNarrow(dialog->Edit->GetText());
    Type(w, "1-x*x");
    ZTestDrainUi();
    dialog->CountKnob->Increase(-24, 0);
    // Cancelled: what was generated stays.
    dialog->CancelButton->Click(ZVector2DT<int>(1, 1));
  };
  ZOnNotifyParams params(&menu);
  menu.OnExpression(params);
  W.System.ModalTurn = nullptr;
  ZTestDrainUi();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(typedBefore, "");
  ExpectPoints(10, [](double x) { return 1 - x * x; });
  // The dialog's changes reached the menu as its own.
  EXPECT_GE(menuChanges.Count, 5);
  EXPECT_TRUE(Log.Indexes.empty());
}

TEST_F(ExpressionEvaluator, AnErrorWhileTheDialogRunsIsShown) {
  ZPointerList<ZEnvelopeItem, 8> list;
  ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), list, 1);
  ZDialogWatcher watcher(W.System);
  // The watcher answers the error window; the formula box's run fails.
  auto answer = W.System.DialogTurn;
  W.System.DialogTurn = [&](ZControl& w) {
    if (dynamic_cast<ZEvaluator*>(&w)) throw ZException(ZStringT<60>(), ZStringT<60>("The window went away."));
    return answer(w);
  };
  ZOnNotifyParams params(&menu);
  menu.OnExpression(params);
  EXPECT_EQ(watcher.Texts(), std::vector<std::string>({"Error: The window went away."}));
  EXPECT_EQ(Envelope().GetCount(), 3);
}

}  // namespace

// The dialog as a user sees it in the default skin.
namespace {

class ExpressionEvaluatorPicture : public ZSkinnedStyleTest {};

TEST_F(ExpressionEvaluatorPicture, TheDialogMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(ZVector2DT<int>(1200, 700));
  auto* editor = new ZGraphEditor(*Window, ZStringT<60>("Editor"));
  ZEnvelopeGraph graph;
  editor->AddGraph(graph, 1);
  std::vector<ZBitmap> pictures;
  System->Pointer = ZVector2DT<int>(-100, -100);
  System->ModalTurn = [&](ZControl& w) {
    auto& dialog = dynamic_cast<ZEvaluator&>(w);
    Type(w, "sin(x*pi)");
    ZTestDrainUi();
    dialog.CountKnob->Increase(32, 0);
    pictures.push_back(PaintWindowCut(w));
    ExpectReadableTexts("expression evaluator", OutsideEnabledValues(w));
    w.EndModal(ZModalCancel);
  };
  {
    ZEvaluator dialog(*Window, graph);
    dialog.DoModal();
    dialog.DestroySystemWindow();
  }
  System->ModalTurn = nullptr;
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(graph.GetEnvelope()->GetCount(), 24);
  ZExpectSnapshot(pictures[0], std::string(VANDRELL_TESTS_DIR) + "/gui/shapes/snapshots/expression_evaluator.png",
                  {"sin(x*pi), 24 points"}, 2);
}

}  // namespace
}  // namespace ZExpressionEvaluatorTests
