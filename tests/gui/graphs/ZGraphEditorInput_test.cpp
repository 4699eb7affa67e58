// The graph editor's input: zoom and scroll gestures, the graphs' turn,
// wheel and arrow keys, the cursor, help, documentation and the graphs'
// state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZZoomer.h"
#include "gui/stml/ZDocumentation.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZGraphEditorInputTests {
namespace {

using P = ZVector2DT<int>;
using Ev = ZSystemEventParams;
// The same bits serve twice: as the flags of a sent event and, in the cursor test, as the state
// held in W.System.Buttons.
constexpr int Ctrl = Ev::ModifierCommand, Alt = Ev::ModifierOption, Shift = Ev::ModifierShift;

// Records what reaches it; answers events and cursors as told.
class Probe : public ZGraph {
public:
  // The editor passes a graph's answer on as its own result. A test that sets 7 therefore proves
  // that the probe was asked, and 0 stands for an event nobody took.
  int Event(ZGraphEditor&, const ZSystemEventParams& e) override {
    Types.push_back(e.type);
    return Answer;
  }
  // A value of -1 expresses no wish, and the editor then picks a cursor itself.
  int GetCursor(ZGraphEditor&, ZVector2DT<int>, ZCursor**) override { return Cursor; }
  // Attributes are set only for texts that are not empty, so a probe without a name leaves
  // "controlname" absent instead of blank. Each help line becomes a "controlitem" child, the
  // element the editor later turns into a list entry.
  void GetHelpInfo(ZXmlItem& item) override {
    if (!HelpName.empty()) item.SetAttribute("controlname", ZVariant(ZStringT<60>(HelpName.c_str())));
    if (!HelpText.empty()) item.SetAttribute("control", ZVariant(ZStringT<60>(HelpText.c_str())));
    for (const std::string& line : HelpLines) {
      auto* child = new ZXmlItem(ZStringT<60>("controlitem"));
      child->Value = ZVariant(ZStringT<60>(line.c_str()));
      item.AddChild(child);
    }
  }
  void PrepareGenerateDoc(ZGraphEditor&) override { ++Prepared; }
  // The level is noted during the call because the editor puts it back afterwards; reading the
  // context later would not show that it had been raised.
  void ForwardGenerateDoc(ZGraphEditor&, ZDocumentationContext& context) override {
    Levels.push_back(context.SectionLevel);
  }
  char SaveState(ZXmlItem& item) override {
    if (Saved.empty()) return 0;
    item.SetAttribute("v", ZVariant(ZStringT<60>(Saved.c_str())));
    return 1;
  }
  // Two defaults tell two cases apart: Loaded stays "none" if this is never called and becomes "-"
  // if it is called with an item that has no "v".
  void LoadState(ZXmlItem& item) override { Loaded = Narrow(item.GetAttribute("v", ZStringT<60>("-"))); }

  std::vector<int> Types;
  int Answer = 0;
  int Cursor = -1;
  std::string HelpName, HelpText;
  std::vector<std::string> HelpLines;
  int Prepared = 0;
  std::vector<int> Levels;
  std::string Saved, Loaded = "none";
};

// A plain 200 x 100 editor (field (0, 0, 199, 99)) with both zoomers on.
class GraphEditorInput : public ::testing::Test {
public:
  // The options come first, as ActualiseState works from them. The graph is added last, so it
  // joins an editor that is already laid out.
  GraphEditorInput() {
    E.Options |= ZGraphEditor::ShowZoomerX | ZGraphEditor::ShowZoomerY;
    E.ActualiseState();
    E.AddGraph(Graph, false);
  }
  // Takes a point relative to the editor and adds TotalPos, since events carry positions in the
  // window's coordinates. The event goes straight to E.Event, so points outside the editor, such
  // as x = -3, can be sent as well. The flags are narrowed to eight bits.
  int Send(int32 type, P at, int flags, int wheel = 0, int key = 0) {
    Ev e;
    e.control = &Window;
    e.type = type;
    e.position = E.TotalPos + at;
    e.flags = uint8(flags);
    e.wheelDelta = wheel;
    e.key = key;
    return E.Event(e);
  }
  struct View {
    double MinX, MaxX, MinY, MaxY;
  };
  View Now() const { return {E.MinX.Get(), E.MaxX.Get(), E.MinY.Get(), E.MaxY.Get()}; }
  // The tolerance absorbs rounding on the way through the zoomers; it is far below one pixel,
  // which is about 0.005 of the unzoomed X axis.
  static void ExpectView(const View& got, const View& want) {
    EXPECT_NEAR(got.MinX, want.MinX, 1e-6);
    EXPECT_NEAR(got.MaxX, want.MaxX, 1e-6);
    EXPECT_NEAR(got.MinY, want.MinY, 1e-6);
    EXPECT_NEAR(got.MaxY, want.MaxY, 1e-6);
  }
  // Zooms into the middle half of both axes.
  void ZoomToMiddle() {
    // Position 0.25 with a page of 0.5 in the range 0 to 1 shows 0.25 to 0.75. That leaves 0.25
    // free on either side, so scrolling and zooming out both have room. ReadZoomersBack then
    // brings the zoomers' values into the view window.
    E.ZoomerX->SetAll(0, 1, 0.25, 0.5, 0);
    E.ZoomerY->SetAll(0, 1, 0.25, 0.5, 0);
    E.ReadZoomersBack();
  }

  // The order of these members matters, because they are initialised from top to bottom: Window
  // needs the module in W, and E is the editor that W attaches to Window.
  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& E = W.Attach(Window);
  Probe Graph;
};

TEST_F(GraphEditorInput, AnAltDragZoomsIntoItsRectangle) {
  // The drag runs from the lower right to the upper left, so the editor has to sort the corners
  // before it zooms.
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(150, 75), Alt), 1);
  EXPECT_TRUE(E.Options & ZGraphEditor::Selecting);
  EXPECT_EQ(Send(Ev::MouseMove, P(50, 25), Alt), 1);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(50, 25), Alt), 1);
  EXPECT_FALSE(E.Options & (ZGraphEditor::Selecting | ZGraphEditor::Panning));
  // Rows count downwards while Y values grow upwards: row 75 gives (99 - 75) / 99 = 24 / 99 as the
  // minimum and row 25 gives 74 / 99 as the maximum. Columns map directly, 50 / 199 to 150 / 199.
  ExpectView(Now(), {50 / 199.0, 150 / 199.0, 24 / 99.0, 74 / 99.0});
  EXPECT_TRUE(Graph.Types.empty());

  // Ending on the start column zooms nothing, yet the release is taken.
  const View before = Now();
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(60, 20), Alt), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(60, 80), Alt), 1);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(60, 80), Alt), 1);
  ExpectView(Now(), before);
  EXPECT_TRUE(Graph.Types.empty());
}

TEST_F(GraphEditorInput, PressesThatStartNoGestureGoToTheGraphs) {
  Graph.Answer = 7;
  const struct {
    // Each row breaks one condition of the rectangle drag: a modifier too many, a start left of
    // column 0, or no Alt at all.
    const char* name;
    P at;
    int flags;
  } cases[] = {{"Alt + Shift", P(50, 50), Alt | Shift}, {"outside the field", P(-3, 50), Alt}, {"no Alt", P(50, 50), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Graph.Types.clear();
    EXPECT_EQ(Send(Ev::LeftButtonDown, c.at, c.flags), 7);
    EXPECT_EQ(Graph.Types, std::vector<int>{Ev::LeftButtonDown});
    EXPECT_FALSE(E.Options & (ZGraphEditor::Selecting | ZGraphEditor::Panning));
  }
  // A hidden or non-interactive graph is not asked.
  Graph.Types.clear();
  // Each flag is set alone here, which shows that a graph needs both of them to receive a press.
  Graph.GraphFlags = ZGraph::Visible;
  Send(Ev::LeftButtonDown, P(50, 50), 0);
  Graph.GraphFlags = ZGraph::Interactive;
  Send(Ev::LeftButtonDown, P(50, 50), 0);
  EXPECT_TRUE(Graph.Types.empty());
}

TEST_F(GraphEditorInput, AnAltCtrlDragKeepsThePointUnderTheCursor) {
  ZoomToMiddle();
  // The values under the pointer are taken before the press and must stay under it after each
  // move. Going from column 100 to 130 with a page of 0.5 shifts the window by 30 / 199 * 0.5,
  // about 0.075, so MinX falls from 0.25 to about 0.175.
  const double startX = E.PixelToViewX(100), startY = E.PixelToViewY(50);
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(100, 50), Alt | Ctrl), 1);
  EXPECT_TRUE(E.Options & ZGraphEditor::Panning);
  EXPECT_EQ(Send(Ev::MouseMove, P(130, 30), Alt | Ctrl), 1);
  EXPECT_NEAR(E.PixelToViewX(130), startX, 1e-6);
  EXPECT_NEAR(E.PixelToViewY(30), startY, 1e-6);
  // This move crosses the starting point to the other side, so an error that adds up from move to
  // move would show. Both moves stay clear of the ends of the range, where the window could not
  // follow.
  EXPECT_EQ(Send(Ev::MouseMove, P(90, 60), Alt | Ctrl), 1);
  EXPECT_NEAR(E.PixelToViewX(90), startX, 1e-6);
  EXPECT_NEAR(E.PixelToViewY(60), startY, 1e-6);
  // The release ends the drag without a zoom; the page stays.
  const View dragged = Now();
  Send(Ev::LeftButtonUp, P(90, 60), Alt | Ctrl);
  EXPECT_FALSE(E.Options & ZGraphEditor::Panning);
  ExpectView(Now(), dragged);
  // Scrolling shifts the window but must not change its width.
  EXPECT_NEAR(dragged.MaxX - dragged.MinX, 0.5, 1e-9);

  // Unzoomed there is nothing to scroll.
  E.ZoomerX->SetAll(0, 1, 0, 1, 0);
  E.ZoomerY->SetAll(0, 1, 0, 1, 0);
  E.ReadZoomersBack();
  Send(Ev::LeftButtonDown, P(100, 50), Alt | Ctrl);
  Send(Ev::MouseMove, P(180, 10), Alt | Ctrl);
  ExpectView(Now(), {0, 1, 0, 1});
}

// A field of one column (or one row) has no extent to scroll along: that
// axis keeps its place and the other still follows the cursor.
TEST_F(GraphEditorInput, AScrollDragOverAFieldWithoutWidthOrHeightMovesOnlyTheOtherAxis) {
  for (const bool narrow : {true, false}) {
    SCOPED_TRACE(narrow ? "no width" : "no height");
    E.Size = narrow ? P(1, 100) : P(200, 1);
    // The changed size has to reach the window tree and the editor's layout before the zoomers are
    // set and the drag is measured against the field.
    ZPlaceTestTree(Window);
    E.ActualiseState();
    ZoomToMiddle();
    const View before = Now();
    Send(Ev::LeftButtonDown, P(0, 0), Alt | Ctrl);
    Send(Ev::MouseMove, narrow ? P(0, 40) : P(40, 0), Alt | Ctrl);
    Send(Ev::LeftButtonUp, narrow ? P(0, 40) : P(40, 0), Alt | Ctrl);
    const View after = Now();
    // NaN is unequal to everything, so the EXPECT_NE checks below would pass on a broken value;
    // this loop rules that out.
    for (double v : {after.MinX, after.MaxX, after.MinY, after.MaxY}) EXPECT_TRUE(std::isfinite(v));
    if (narrow) {
      EXPECT_DOUBLE_EQ(after.MinX, before.MinX);
      EXPECT_NE(after.MinY, before.MinY);
    } else {
      EXPECT_DOUBLE_EQ(after.MinY, before.MinY);
      EXPECT_NE(after.MinX, before.MinX);
    }
  }
}

TEST_F(GraphEditorInput, AltDoubleClicksZoomAndOtherModifiersDoNot) {
  GraphEditorInput* self = this;
  // Starts from the same middle window each time and returns the event's result with the new page
  // width divided by the old one. Above 1 the view was zoomed out, below 1 zoomed in, and exactly
  // 1 means it was left alone.
  const auto zoomedBy = [self](int32 type, int flags) {
    self->ZoomToMiddle();
    const double page = self->E.MaxX.Get() - self->E.MinX.Get();
    const int result = self->Send(type, P(100, 50), flags);
    return std::make_pair(result, (self->E.MaxX.Get() - self->E.MinX.Get()) / page);
  };
  // The left button zooms out and the right one zooms in.
  auto [out, outRatio] = zoomedBy(Ev::LeftDoubleClick, Alt);
  EXPECT_EQ(out, 1);
  EXPECT_GT(outRatio, 1.0);
  auto [in, inRatio] = zoomedBy(Ev::RightDoubleClick, Alt);
  EXPECT_EQ(in, 1);
  EXPECT_LT(inRatio, 1.0);
  for (int flags : {Alt | Ctrl, Alt | Shift, 0}) {
    SCOPED_TRACE(flags);
    for (int32 type : {Ev::LeftDoubleClick, Ev::RightDoubleClick}) {
      Graph.Types.clear();
      auto [result, ratio] = zoomedBy(type, flags);
      // The 0 is the probe's answer, as the editor passes the double click on when it does not
      // zoom.
      EXPECT_EQ(result, 0);
      EXPECT_DOUBLE_EQ(ratio, 1.0);
      EXPECT_EQ(Graph.Types, std::vector<int>{type});
    }
  }
}

TEST_F(GraphEditorInput, TheWheelZoomsOneStepPerEventAndScrollsWithShiftOrCtrl) {
  // Whatever its size, one event is one zoom step at the pointer.
  ZGraphEditorTestWindow other;
  ZControl otherWindow{other.Module.GetRootControl(), ZStringT<60>("W")};
  other.Attach(otherWindow);
  // Both editors need the same options, and so the same field, or the same pixel would mean
  // different values. The second editor is zoomed by direct calls and supplies the expected
  // window.
  other.Editor->Options = E.Options;
  other.Editor->ActualiseState();
  // A delta of 240 is two notches of 120, yet it has to match a single ZoomIn call.
  EXPECT_EQ(Send(Ev::MouseWheel, P(40, 30), 0, 240), 1);
  other.Editor->ZoomIn(P(40, 30), 3);
  ExpectView(Now(), {other.Editor->MinX.Get(), other.Editor->MaxX.Get(), other.Editor->MinY.Get(),
                     other.Editor->MaxY.Get()});
  EXPECT_LT(E.MaxX.Get() - E.MinX.Get(), 1.0);
  // Half a notch still counts as one whole zoom step.
  EXPECT_EQ(Send(Ev::MouseWheel, P(40, 30), 0, -60), 1);
  other.Editor->ZoomOut(P(40, 30), 3);
  ExpectView(Now(), {other.Editor->MinX.Get(), other.Editor->MaxX.Get(), other.Editor->MinY.Get(),
                     other.Editor->MaxY.Get()});

  // Shift scrolls the X zoomer by the notches (a positive delta backwards),
  // Ctrl the Y zoomer.
  ZoomToMiddle();
  ZScrollBar& xBar = *E.ZoomerX->ScrollBar;
  ZScrollBar& yBar = *E.ZoomerY->ScrollBar;
  // With a step of 0 the expected movements below would all be 0 and the checks would prove
  // nothing.
  ASSERT_GT(xBar.Step, 0);
  // Steps are the delta divided by 120 with the sign turned: 360 gives -3. A delta of -60 is only
  // half a notch but still moves one whole step. When Shift and Ctrl are both held, Shift decides
  // and the X bar moves.
  const struct {
    int flags, delta;
    ZScrollBar* bar;
    int steps;
  } cases[] = {{Shift, 360, &xBar, -3}, {Shift, -60, &xBar, 1}, {Ctrl, 120, &yBar, -1}, {Ctrl | Shift, -240, &xBar, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    // The cases run on from each other without a reset, so both positions are read again in each
    // round.
    const int x = xBar.Position, y = yBar.Position;
    const double minX = E.MinX.Get();
    EXPECT_EQ(Send(Ev::MouseWheel, P(40, 30), c.flags, c.delta), 1);
    // The zoomer writes its bar back from its position: within a unit.
    EXPECT_NEAR(c.bar->Position - (c.bar == &xBar ? x : y), c.steps * c.bar->Step, 1);
    // The other bar must not move at all, so this comparison has no tolerance.
    EXPECT_EQ((c.bar == &xBar ? yBar.Position : xBar.Position), c.bar == &xBar ? y : x);
    // The zoomer's change reached the view window.
    if (c.bar == &xBar) {
      EXPECT_NE(E.MinX.Get(), minX);
    }
  }

  // With Alt the editor leaves the wheel alone.
  const View before = Now();
  EXPECT_EQ(Send(Ev::MouseWheel, P(40, 30), Alt, 240), 0);
  ExpectView(Now(), before);
  EXPECT_EQ(Graph.Types.back(), Ev::MouseWheel);
}

TEST_F(GraphEditorInput, WithoutZoomersOnlyTheLabelAreasZoom) {
  // Clearing the options hides the zoomers but does not remove them: the X bar is still scrolled
  // and read at the end of this test.
  E.Options &= ~uint32(ZGraphEditor::ShowZoomerX | ZGraphEditor::ShowZoomerY);
  E.ActualiseState();
  Graph.Answer = 0;
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(50, 50), Alt), 0);
  EXPECT_FALSE(E.Options & ZGraphEditor::Selecting);
  EXPECT_EQ(Send(Ev::RightDoubleClick, P(50, 50), Alt), 0);
  // Over the field the wheel is taken, hence the 1, although it changes nothing.
  EXPECT_EQ(Send(Ev::MouseWheel, P(50, 50), 0, 120), 1);
  ExpectView(Now(), {0, 1, 0, 1});
  // Left of the field the Y axis zooms, below it the X axis.
  EXPECT_EQ(Send(Ev::MouseWheel, P(-1, 50), 0, 120), 1);
  EXPECT_LT(E.MaxY.Get() - E.MinY.Get(), 1.0);
  EXPECT_DOUBLE_EQ(E.MaxX.Get() - E.MinX.Get(), 1.0);
  // The field ends at row 99, so row 100 is the first one below it, just as column -1 is the first
  // one to its left.
  EXPECT_EQ(Send(Ev::MouseWheel, P(50, 100), 0, 120), 1);
  EXPECT_LT(E.MaxX.Get() - E.MinX.Get(), 1.0);
  // Shift still scrolls.
  const int x = E.ZoomerX->ScrollBar->Position;
  // The wheel below the field has left X zoomed in, which gives the bar room to move. A delta of
  // -120 takes it one step forward.
  EXPECT_EQ(Send(Ev::MouseWheel, P(50, 50), Shift, -120), 1);
  EXPECT_NEAR(E.ZoomerX->ScrollBar->Position, x + E.ZoomerX->ScrollBar->Step, 1);
}

TEST_F(GraphEditorInput, ArrowKeysScrollTheZoomersAndTheirReleasesAreTaken) {
  ZoomToMiddle();
  const struct {
    int key;
    ZZoomer* zoomer;
    int direction;
  } cases[] = {{Ev::KeyArrowLeft, E.ZoomerX, -1},
               {Ev::KeyArrowRight, E.ZoomerX, 1},
               {Ev::KeyArrowUp, E.ZoomerY, -1},
               {Ev::KeyArrowDown, E.ZoomerY, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const int before = c.zoomer->ScrollBar->Position;
    const View view = Now();
    // The probe answers 0 in this test, so a 1 must come from the editor itself, here and for the
    // release.
    EXPECT_EQ(Send(Ev::KeyDown, P(0, 0), 0, 0, c.key), 1);
    EXPECT_NEAR(c.zoomer->ScrollBar->Position - before, c.direction * c.zoomer->ScrollBar->Step, 1);
    const View after = Now();
    // The vertical zoomer runs from the top.
    if (c.zoomer == E.ZoomerX) {
      EXPECT_EQ(after.MinX > view.MinX, c.direction > 0);
    } else {
      // Moving the bar down shows lower values, so a positive direction has to reduce MinY.
      EXPECT_EQ(after.MinY < view.MinY, c.direction > 0);
    }
    EXPECT_EQ(Send(Ev::KeyUp, P(0, 0), 0, 0, c.key), 1);
  }
  Graph.Types.clear();
  EXPECT_EQ(Send(Ev::KeyDown, P(0, 0), 0, 0, '5'), 0);
  EXPECT_EQ(Send(Ev::KeyUp, P(0, 0), 0, 0, '5'), 0);
  EXPECT_EQ(Graph.Types, (std::vector<int>{Ev::KeyDown, Ev::KeyUp}));
}

TEST_F(GraphEditorInput, TheCursorFollowsTheGestureTheGraphsAndTheArea) {
  E.Options = ZGraphEditor::DefaultOptions;  // labels left of and below the field
  E.ActualiseState();
  const ZRectT<int> f = E.Field;
  // The label strips must exist, since the cases below use points one pixel left of and below the
  // field.
  ASSERT_GT(f.left, 0);
  ASSERT_LT(f.bottom, 99);
  const P inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
  // The rows fix the order of precedence. A running drag beats the graph's wish, the graph's wish
  // beats a held Alt, and the area under the pointer decides last. In the corner, the area left of
  // the field wins over the one below it.
  const struct {
    const char* name;
    uint32 state;
    int graph;
    int buttons;
    P at;
    const char* cursor;
  } cases[] = {
      {"scroll drag", ZGraphEditor::Panning, 4, 0, inside, "move"},
      {"rectangle drag", ZGraphEditor::Selecting, 4, 0, inside, "cross"},
      {"the graph's", 0, ZStdCursor::Pen, Alt, inside, "pen"},
      {"Alt", 0, -1, Alt, inside, "cross"},
      {"Alt + Ctrl", 0, -1, Alt | Ctrl, inside, "move"},
      {"Alt + Shift", 0, -1, Alt | Shift, inside, "arrow"},
      {"left of the field", 0, -1, 0, P(f.left - 1, inside.y), "arrowud"},
      {"below the field", 0, -1, 0, P(inside.x, f.bottom + 1), "arrowlr"},
      {"in the corner", 0, -1, 0, P(f.left - 1, f.bottom + 1), "arrowud"},
      {"over the field", 0, -1, 0, inside, "arrow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The drag state is forced through the option bits, so no real drag is needed to reach it.
    E.Options = (E.Options & ~uint32(ZGraphEditor::Panning | ZGraphEditor::Selecting)) | c.state;
    Graph.Cursor = c.graph;
    // GetCursor is given no event, so the modifiers come from the system's button state.
    W.System.Buttons = c.buttons;
    const int cursor = E.GetCursor(c.at, nullptr);
    // The result is used as an index into Names, so a negative one has to stop the test first.
    ASSERT_GE(cursor, 0);
    EXPECT_STREQ(ZStdCursor::Names[cursor], c.cursor);
  }
  // With only the Y zoomer Alt alone picks nothing, Alt + Ctrl still moves.
  E.Options &= ~uint32(ZGraphEditor::ShowZoomerX | ZGraphEditor::Panning | ZGraphEditor::Selecting);
  Graph.Cursor = -1;
  W.System.Buttons = Alt;
  EXPECT_EQ(E.GetCursor(inside, nullptr), ZStdCursor::Arrow);
  W.System.Buttons = Alt | Ctrl;
  EXPECT_EQ(E.GetCursor(inside, nullptr), ZStdCursor::Move);
  W.System.Buttons = 0;
}

TEST_F(GraphEditorInput, HelpListsTheZoomGesturesAndANamedSectionPerShownGraph) {
  Graph.HelpName = "Curve";
  Graph.HelpText = "Shows the curve.";
  Graph.HelpLines = {"Drag it.", "Click it."};
  Probe unnamed, hidden;
  // A text without a name must not produce a section, nor must a named graph that is not visible.
  unnamed.HelpText = "No name, no section.";
  hidden.HelpName = "Hidden";
  hidden.SetVisible(false);
  E.AddGraph(unnamed, false);
  E.AddGraph(hidden, false);
  // Collects the texts of the direct "controlitem" entries in order; the iterator has to be
  // advanced once before it stands on the first one.
  const auto items = [](ZXmlItem& help) {
    std::vector<std::string> texts;
    ZXmlItem::IteratorName it;
    it.Reset(help, ZStringT<60>("controlitem"));
    while (++it) texts.push_back(Narrow(it->Value.GetString()));
    return texts;
  };
  E.HelpMessage = ZStringT<60>("Before. ");
  ZXmlItem help;
  E.GetHelpInfo(help);
  EXPECT_EQ(Narrow(help.GetAttribute("controlname", ZStringT<60>())), "Graph editor");
  EXPECT_EQ(Narrow(help.GetAttribute("control", ZStringT<60>())), "Graph editor will show and edit one or more graphs.");
  const std::vector<std::string> all = items(help);
  // The size must be certain before the entries are read by index.
  ASSERT_EQ(all.size(), 4u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text and leaves the rest free.
  EXPECT_EQ(all[0].rfind("<control>Zoomers</control>", 0), 0u);
  EXPECT_EQ(all[1].rfind("<control>Mouse wheel</control> zooms in or out.", 0), 0u);
  EXPECT_EQ(all[2].rfind("<control>Drag a rectangle", 0), 0u);
  EXPECT_EQ(all[3].rfind("<control>Drag using the left mouse button while holding Alt and Ctrl</control>", 0), 0u);
  // The editor's HelpMessage comes first, then the graph's name as a heading, its text, and each
  // of its help lines as a list entry.
  EXPECT_EQ(Narrow(help.GetAttribute("info", ZStringT<60>())),
            "Before. <header1>Curve</header1>Shows the curve.<li>Drag it.</li><li>Click it.</li>");

  // One zoomer: only the zoomers' entry; none and no graph section: no info
  // added.
  E.Options &= ~uint32(ZGraphEditor::ShowZoomerY);
  ZXmlItem one;
  E.GetHelpInfo(one);
  EXPECT_EQ(items(one).size(), 1u);
  E.Options &= ~uint32(ZGraphEditor::ShowZoomerX);
  // Without a name the section disappears, and with an empty HelpMessage there is nothing left to
  // write, so the attribute must be missing and not merely empty.
  Graph.HelpName.clear();
  E.HelpMessage = ZStringT<60>();
  ZXmlItem none;
  E.GetHelpInfo(none);
  EXPECT_TRUE(items(none).empty());
  EXPECT_FALSE(none.HasAttribute("info"));
}

// Both handlers write to one log, which shows their order as well as their number. The forward
// entry includes the section level the event sees.
struct DocListener : ZEventTarget {
  void OnPrepare(ZOnNotifyParams&) { Log.push_back("prepare"); }
  void OnForward(ZOnItemParams<ZDocumentationContext*>& p) { Log.push_back("forward " + std::to_string(p.Item->SectionLevel)); }
  std::vector<std::string> Log;
};

TEST_F(GraphEditorInput, DocumentationRunsTheGraphsOneSectionDownThenTheEvents) {
  Probe second;
  E.AddGraph(second, false);
  DocListener listener;
  E.OnPrepareGenerateDoc.Add(&listener, &DocListener::OnPrepare);
  E.OnForwardGenerateDoc.Add(&listener, &DocListener::OnForward);
  E.PrepareGenerateDoc();
  EXPECT_EQ(listener.Log, std::vector<std::string>{"prepare"});
  EXPECT_EQ(Graph.Prepared, 1);
  EXPECT_EQ(second.Prepared, 1);

  ZDocumentationContext context;
  context.SectionLevel = 2;
  // This setting is static and outlives the test, so its value is kept here and put back after the
  // last call that depends on it.
  const int8 mode = ZWindows::EnableDocumentation;
  ZWindows::EnableDocumentation = 1;
  E.ForwardGenerateDoc(context);
  // The graphs see level 2 + 1 = 3. The level is back at 2 before the event runs, as "forward 2"
  // in the log shows.
  EXPECT_EQ(Graph.Levels, std::vector<int>{3});
  EXPECT_EQ(second.Levels, std::vector<int>{3});
  EXPECT_EQ(context.SectionLevel, 2);
  // The reduced mode leaves the graphs out.
  ZWindows::EnableDocumentation = 2;
  E.ForwardGenerateDoc(context);
  ZWindows::EnableDocumentation = mode;
  EXPECT_EQ(Graph.Levels.size(), 1u);
  EXPECT_EQ(listener.Log, (std::vector<std::string>{"prepare", "forward 2", "forward 2"}));
  // The result tells whether the event has a listener: true while one is attached, false once it
  // has been deleted.
  EXPECT_TRUE(E.ExecuteForwardGenerateDoc(context));
  E.OnForwardGenerateDoc.Delete(&listener);
  EXPECT_FALSE(E.ExecuteForwardGenerateDoc(context));
}

TEST_F(GraphEditorInput, EachGraphKeepsItsStateInASubItemByIndex) {
  Probe second;
  E.AddGraph(second, false);
  ZXmlItem silent;
  E.SaveState(silent);
  // GetExistingSubItem only looks, so these checks cannot create the items they ask for. The items
  // are present even though neither graph saved anything.
  EXPECT_NE(silent.GetExistingSubItem(ZStringT<60>("graph0")), nullptr);
  EXPECT_NE(silent.GetExistingSubItem(ZStringT<60>("graph1")), nullptr);

  second.Saved = "two";
  ZXmlItem state;
  EXPECT_TRUE(E.SaveState(state));
  EXPECT_EQ(Narrow(state.GetSubItem(ZStringT<60>("graph1")).GetAttribute("v", ZStringT<60>())), "two");

  // Only graph1 present: the first graph is left alone.
  ZXmlItem only;
  // GetSubItem creates the item if it is missing, which gives a state with "graph1" and no
  // "graph0".
  only.GetSubItem(ZStringT<60>("graph1")).SetAttribute("v", ZVariant(ZStringT<60>("loaded")));
  E.LoadState(only);
  // The value "none" shows that LoadState was not called at all; a call with an empty item would
  // have left "-".
  EXPECT_EQ(Graph.Loaded, "none");
  EXPECT_EQ(second.Loaded, "loaded");
}

// The zoomers' items may carry another range or numbers that are not
// finite: the view window stays a part of 0 ... 1.
TEST_F(GraphEditorInput, ADamagedZoomerStateKeepsTheViewWindowInsideTheRange) {
  const double nan = std::nan("");
  // The cases are a range far wider than 0 to 1, a position and page that are no numbers, a
  // reversed range with a negative page, and a page that would end at 0.9 + 0.5 = 1.4.
  const struct {
    double min, max, pos, page;
  } cases[] = {{-5, 10, -5, 15}, {0, 1, nan, nan}, {2, 1, 0.5, -1}, {0, 1, 0.9, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    ZXmlItem state;
    for (const char* name : {"ZoomerX", "ZoomerY"}) {
      ZXmlItem& zoomer = state.GetSubItem(ZStringT<60>(name));
      zoomer.SetAttribute("mmin", ZVariant(c.min));
      zoomer.SetAttribute("mmax", ZVariant(c.max));
      zoomer.SetAttribute("pos", ZVariant(c.pos));
      zoomer.SetAttribute("pagesize", ZVariant(c.page));
    }
    E.LoadState(state);
    const View v = Now();
    for (double x : {v.MinX, v.MaxX, v.MinY, v.MaxY}) {
      EXPECT_TRUE(std::isfinite(x));
      EXPECT_GE(x, 0.0);
      EXPECT_LE(x, 1.0);
    }
    // Equal ends are allowed: the window may shrink to nothing but must not be reversed.
    EXPECT_LE(v.MinX, v.MaxX);
    EXPECT_LE(v.MinY, v.MaxY);
  }
}

}  // namespace
}  // namespace ZGraphEditorInputTests
