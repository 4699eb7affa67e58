// Line graphs: dragging through pointer events sent to a graph editor, the
// label boxes and their pointed backgrounds, the label text colour, the
// cursors, the inert line without a value, and pictures of both kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/ZPolygon.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFontTest.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZStringTest.h"

namespace ZLineGraphTests {
namespace {

using P = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
constexpr int Ctrl = Ev::ModifierCommand;

struct Changes : ZEventTarget {
  int Count = 0;
  intptr_t Sender = 0;
  void OnChange(ZOnNotifyParams& p) {
    ++Count;
    Sender = p.Data;
  }
};

// A plain editor whose field is (0, 0, 200, 100): a ratio of 0.5 lies on
// column 100 and row 50.
class LineGraphInput : public ::testing::Test {
public:
  LineGraphInput() {
    E.Size = P(201, 101);
    E.ClientRect = R(0, 0, 200, 100);
    E.AddGraph(Vertical, false);
    E.AddGraph(Horizontal, false);
    E.ActualiseState();
    Vertical.ValuePointer = &X;
    Horizontal.ValuePointer = &Y;
    Vertical.OnChange.Add(&Heard, &Changes::OnChange);
    Horizontal.OnChange.Add(&Heard, &Changes::OnChange);
  }
  Ev Make(int32 type, P at, int flags, int pointer) { return ZGraphEditorEvent(Window, E, type, at, flags, pointer); }
  int Send(int32 type, P at, int flags = 0, int pointer = 0) { return E.Event(Make(type, at, flags, pointer)); }
  // Straight to one line: the editor would pass unused events on.
  int SendTo(ZLineGraphBase& line, int32 type, P at, int flags = 0, int pointer = 0) {
    return line.Event(E, Make(type, at, flags, pointer));
  }
  // Where the system pointer is, in editor pixels.
  P Pointer() const { return W.System.Pointer - Window.Pos - E.TotalPos; }

  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& E = W.Attach(Window);
  ZLineGraphVertical Vertical;
  ZLineGraphHorizontal Horizontal;
  double X = 0.5, Y = 0.9;
  Changes Heard;
};

TEST(ZLineGraph, Defaults) {
  ZLineGraphVertical line;
  EXPECT_EQ(line.StdColor, ZStdColor::Shape);
  EXPECT_EQ(line.Color, ZColor(255, 255, 255, 0));
  EXPECT_FLOAT_EQ(line.Opacity, 0.9f);
  EXPECT_EQ(line.GraphFlags, 0x73);
  EXPECT_EQ(line.LabelRect, R(0, 0, -1, -1));
  EXPECT_EQ(line.DraggingPointer, -1);
  EXPECT_EQ(line.ValuePointer, nullptr);
  EXPECT_EQ(line.ShowValueWhileDragging, 1);
  EXPECT_EQ(line.LabelPosition, 0.0);
  EXPECT_EQ(line.LabelSide, 0);
  EXPECT_FALSE(line.ThickLine);
  double a, b, c, d;
  line.GetRange(a, b, c, d);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 1);
}

TEST_F(LineGraphInput, APressBesideTheLineKeepsItsDistance) {
  // 8 pixels away is outside the tolerance; 2 pixels grab the line.
  EXPECT_EQ(SendTo(Vertical, Ev::LeftButtonDown, P(108, 50)), 0);
  EXPECT_EQ(Vertical.DraggingPointer, -1);
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(102, 50)), 1);
  EXPECT_EQ(Vertical.DraggingPointer, 0);
  EXPECT_EQ(Vertical.DragOffset, -2);
  // The first move does not jump: the line stays two pixels left of the
  // pointer.
  EXPECT_EQ(Send(Ev::MouseMove, P(102, 50)), 1);
  EXPECT_DOUBLE_EQ(X, 0.5);
  EXPECT_EQ(Send(Ev::MouseMove, P(122, 60)), 1);
  EXPECT_DOUBLE_EQ(X, 0.6);
  EXPECT_EQ(Vertical.LastPointerPos, P(122, 60));
  EXPECT_EQ(Heard.Count, 2);
  EXPECT_EQ(Heard.Sender, reinterpret_cast<intptr_t>(&Vertical));
  // Past the field the ratio stops at the range.
  EXPECT_EQ(Send(Ev::MouseMove, P(-50, 60)), 1);
  EXPECT_DOUBLE_EQ(X, 0.0);
  EXPECT_EQ(Send(Ev::MouseMove, P(900, 60)), 1);
  EXPECT_DOUBLE_EQ(X, 1.0);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(900, 60)), 1);
  EXPECT_EQ(Vertical.DraggingPointer, -1);
  // Idle moves and releases are not the line's.
  EXPECT_EQ(SendTo(Vertical, Ev::MouseMove, P(100, 60)), 0);
  EXPECT_EQ(SendTo(Vertical, Ev::LeftButtonUp, P(100, 60)), 0);
  EXPECT_EQ(Heard.Count, 4);

  // A horizontal line is dragged up and down, ratio upwards.
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(30, 13)), 1);
  EXPECT_EQ(Horizontal.DragOffset, -3);
  EXPECT_EQ(Send(Ev::MouseMove, P(30, 53)), 1);
  EXPECT_DOUBLE_EQ(Y, 0.5);
  EXPECT_EQ(Send(Ev::MouseMove, P(30, 500)), 1);
  EXPECT_DOUBLE_EQ(Y, 0.0);
}

TEST_F(LineGraphInput, CommandAdjustsFinelyAndPutsThePointerBack) {
  W.System.PointerMovable = true;
  ASSERT_EQ(Send(Ev::LeftButtonDown, P(100, 40)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(150, 70), Ctrl), 1);
  EXPECT_NEAR(X, 0.51, 1e-12);
  EXPECT_EQ(Pointer(), P(100, 40));
  EXPECT_EQ(Vertical.LastPointerPos, P(100, 40));
  // Every step counts from where the pointer was put back.
  EXPECT_EQ(Send(Ev::MouseMove, P(75, 40), Ctrl), 1);
  EXPECT_NEAR(X, 0.505, 1e-12);
  // Fine adjustment stops at 1 (and 0).
  X = 0.999;
  EXPECT_EQ(Send(Ev::MouseMove, P(150, 40), Ctrl), 1);
  EXPECT_EQ(X, 1.0);
  X = 0.001;
  EXPECT_EQ(Send(Ev::MouseMove, P(50, 40), Ctrl), 1);
  EXPECT_EQ(X, 0.0);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(50, 40)), 1);

  // Upwards raises a horizontal line.
  ASSERT_EQ(Send(Ev::LeftButtonDown, P(20, 10)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(20, -40), Ctrl), 1);
  EXPECT_NEAR(Y, 0.91, 1e-12);
  EXPECT_EQ(Pointer(), P(20, 10));
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(20, -40)), 1);

  // A touch pointer (and tablet mode) is never moved: the last position
  // follows it, and other pointers do not drive the drag.
  W.System.Pointer = P(0, 0);
  X = 0.5;
  ASSERT_EQ(Send(Ev::LeftButtonDown, P(100, 40), 0, 2), 1);
  EXPECT_EQ(Vertical.DraggingPointer, 2);
  EXPECT_EQ(SendTo(Vertical, Ev::MouseMove, P(150, 40), Ctrl, 0), 0);
  EXPECT_EQ(Send(Ev::MouseMove, P(150, 40), Ctrl, 2), 1);
  EXPECT_NEAR(X, 0.51, 1e-12);
  EXPECT_EQ(Vertical.LastPointerPos, P(150, 40));
  EXPECT_EQ(W.System.Pointer, P(0, 0));
  EXPECT_EQ(SendTo(Vertical, Ev::LeftButtonUp, P(150, 40), 0, 0), 0);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(150, 40), 0, 2), 1);
  ZWindows::EnableTabletMode = true;
  ASSERT_EQ(Send(Ev::LeftButtonDown, P(102, 40)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(152, 40), Ctrl), 1);
  ZWindows::EnableTabletMode = false;
  EXPECT_EQ(Vertical.LastPointerPos, P(152, 40));
  EXPECT_EQ(W.System.Pointer, P(0, 0));
}

TEST_F(LineGraphInput, CursorsAndTheLabel) {
  // Near the line (either side within 8) or on the label: the arrows.
  EXPECT_EQ(E.GetCursor(P(93, 50), nullptr), ZStdCursor::ArrowLR);
  EXPECT_EQ(E.GetCursor(P(107, 50), nullptr), ZStdCursor::ArrowLR);
  EXPECT_NE(E.GetCursor(P(108, 50), nullptr), ZStdCursor::ArrowLR);
  EXPECT_EQ(E.GetCursor(P(30, 12), nullptr), ZStdCursor::ArrowUD);
  EXPECT_EQ(Horizontal.GetCursor(E, P(30, 30), nullptr), -1);
  Horizontal.LabelRect = R(20, 25, 60, 35);
  EXPECT_EQ(Horizontal.GetCursor(E, P(30, 30), nullptr), ZStdCursor::ArrowUD);
  // A press on the label grabs the line however far it is.
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(30, 30)), 1);
  EXPECT_EQ(Horizontal.DragOffset, -20);
  // While dragging: the arrows anywhere, hollow while Command is held.
  EXPECT_EQ(Horizontal.GetCursor(E, P(190, 90), nullptr), ZStdCursor::ArrowUD);
  W.System.Buttons = Ctrl;
  EXPECT_EQ(Horizontal.GetCursor(E, P(190, 90), nullptr), ZStdCursor::Hollow);
  W.System.Buttons = 0;
  Send(Ev::LeftButtonUp, P(30, 30));
}

TEST_F(LineGraphInput, ALineWithoutAValueIsInert) {
  Vertical.ValuePointer = nullptr;
  EXPECT_EQ(SendTo(Vertical, Ev::LeftButtonDown, P(100, 50)), 0);
  EXPECT_EQ(Vertical.DraggingPointer, -1);
  Vertical.DraggingPointer = 0;
  EXPECT_EQ(Vertical.GetCursor(E, P(100, 50), nullptr), -1);
  EXPECT_EQ(SendTo(Vertical, Ev::MouseMove, P(120, 50)), 0);
  EXPECT_EQ(Heard.Count, 0);
  Vertical.DraggingPointer = -1;
  W.PaintWhole();
  // Column 100 looks like its neighbours: no line is drawn there.
  EXPECT_EQ(W.At(100, 70), W.At(60, 70));
  EXPECT_EQ(W.At(100, 30), W.At(140, 30));
  EXPECT_NE(W.At(100, 10), W.At(100, 70));  // the horizontal line is
}

// --- Painting through a recording drawer

class RecordingDrawer : public ZDrawer {
public:
  ZFont* GetFont(ZStdFont::Enum font) override {
    Fonts.push_back(int(font));
    return &Text.Font;
  }
  ZColor GetColor(ZStdColor::Enum) override { return Standard; }
  ZRectT<int> GetClipRect() const override { return Clip; }
  void SetClipRect(const ZRectT<int>& rect) override { Clip = rect; }
  void LineF(const ZVector2DT<double>& from, const ZVector2DT<double>& to, const ZLineParams& params) override {
    Log.push_back("line " + std::to_string(from.x) + "," + std::to_string(from.y) + " " + std::to_string(to.x) + "," +
                  std::to_string(to.y) + " w" + std::to_string(params.Width) + " " + ZLogText(params.Color) +
                  " clip " + ZLogText(Clip));
  }
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override {
    Log.push_back("fill " + ZLogText(rect) + " " + ZLogText(colour) + " op" + std::to_string(int(op)));
  }
  void FillPolygon(ZPolygonT<ZVector2DT<int> >& polygon, ZColor colour, ZColorOp::Enum op,
                   const ZVector2DT<int>& offset) override {
    std::string s = "polygon";
    for (int i = 0; i < polygon.GetCount(); ++i)
      s += " " + std::to_string(polygon[i].x + offset.x) + "," + std::to_string(polygon[i].y + offset.y);
    Log.push_back(s + " " + ZLogText(colour) + " op" + std::to_string(int(op)));
  }
  void AlignedTextOutCore(ZFont&, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum) override {
    Log.push_back("text " + Narrow(text) + " " + ZLogText(rect) + " f" + std::to_string(int(flags.GetBits())) + " " +
                  ZLogText(colour));
  }

  ZSyntheticFont Text;  // letters 5 wide, lines 10 high
  ZColor Standard = ZColor(200, 200, 200, 255);
  ZRectT<int> Clip = ZRectT<int>(0, 0, 999, 999);
  std::vector<std::string> Log;
  std::vector<int> Fonts;
};

class LineGraphLabels : public ::testing::Test {
public:
  LineGraphLabels() {
    Host.Editor.MakePlain();
    Host.Editor.Size = P(201, 101);
    Host.Editor.ClientRect = R(0, 0, 200, 100);
    Host.Editor.ActualiseState();
  }
  // The label's log lines and box for a line rect.
  std::vector<std::string> Label(ZLineGraphBase& line, R along, bool vertical, double position, int side) {
    line.Name = ZStringT<60>("abcdef");
    line.LabelPosition = position;
    line.LabelSide = int8(side);
    Drawer.Log.clear();
    line.PaintName(Host.Editor, Drawer, along, char(vertical));
    return Drawer.Log;
  }

  ZGraphEditorHost Host;
  RecordingDrawer Drawer;
};

TEST_F(LineGraphLabels, BoxesAndPointsByPositionAndSide) {
  // The synthetic font: "abcdef" is 30 x 10; the colour is the standard
  // colour at 0.9 opacity (alpha 229), so the text is black.
  ASSERT_EQ(Drawer.Text.Font.GetTextSize(ZStringT<60>("abcdef")), P(30, 10));
  const std::string c = "c8c8c8e5 op1";
  const struct Case {
    bool vertical;
    double position;
    int side;
    R box;
    std::string background;
  } cases[] = {
      // A horizontal line on row 50 from column 10 to 209: boxes 38 wide,
      // 12 high, points 6 deep.
      {false, 0, 0, R(10, 44, 47, 55), "polygon 10,44 10,55 47,55 53,49 47,44"},
      {false, 0, 1, R(10, 38, 47, 50), "polygon 10,38 10,50 53,50 47,38"},
      {false, 0, -1, R(10, 50, 47, 62), "polygon 10,50 10,62 47,62 53,50"},
      {false, 1, 0, R(172, 44, 209, 55), "polygon 209,44 209,55 172,55 166,49 172,44"},
      {false, 1, 1, R(172, 38, 209, 50), "polygon 209,38 209,50 166,50 172,38"},
      {false, 1, -1, R(172, 50, 209, 62), "polygon 209,50 209,62 172,62 166,50"},
      {false, 0.999, 0, R(191, 44, 229, 55), "polygon 191,55 229,55 235,49 229,44 191,44 185,49"},
      {false, 0.999, 1, R(191, 38, 229, 50), "polygon 191,38 229,38 235,50 185,50"},
      {false, 0.999, -1, R(191, 50, 229, 62), "polygon 191,62 229,62 235,50 185,50"},
      {false, 0.5, 2, R(91, 44, 129, 55), ""},
      // A vertical line on column 100 from row 5 to 104: boxes 18 high,
      // the background 2 wider on each side and 1 higher.
      {true, 0, 0, R(84, 5, 115, 22), "fill (82,4,117,23)"},
      {true, 0, 1, R(100, 5, 132, 22), "fill (98,4,134,23)"},
      {true, 0, -1, R(68, 5, 100, 22), "fill (66,4,102,23)"},
      {true, 1, 0, R(84, 87, 115, 104), "fill (82,86,117,105)"},
      {true, 0.999, 0, R(84, 96, 115, 113), "fill (82,95,117,114)"},
      {true, 0.25, -1, R(68, 21, 100, 38), "fill (66,20,102,39)"},
      {true, 0.5, -2, R(84, 46, 115, 63), ""},
  };
  ZLineGraphHorizontal horizontal;
  ZLineGraphVertical vertical;
  for (const Case& k : cases) {
    const std::string name = std::string(k.vertical ? "vertical " : "horizontal ") + std::to_string(k.position) +
                             " side " + std::to_string(k.side);
    ZLineGraphBase& line = k.vertical ? static_cast<ZLineGraphBase&>(vertical) : horizontal;
    const std::vector<std::string> log =
        Label(line, k.vertical ? R(100, 5, 100, 104) : R(10, 50, 209, 50), k.vertical, k.position, k.side);
    std::vector<std::string> want;
    if (!k.background.empty()) want.push_back(k.background + " " + c);
    want.push_back("text abcdef " + ZLogText(k.box) + " f25 000000e5");
    EXPECT_EQ(log, want) << name;
    EXPECT_EQ(line.LabelRect, k.box) << name;
  }
  EXPECT_EQ(Drawer.Fonts.back(), -1);

  // No name or no show-name bit: no label, and nothing left to grab.
  horizontal.Name = ZStringT<60>();
  Drawer.Log.clear();
  horizontal.PaintName(Host.Editor, Drawer, R(10, 50, 209, 50), 0);
  EXPECT_TRUE(Drawer.Log.empty());
  EXPECT_EQ(horizontal.LabelRect, R(0, 0, -1, -1));
  horizontal.Name = ZStringT<60>("abcdef");
  horizontal.SetFlag(ZGraph::ShowName, false);
  horizontal.PaintName(Host.Editor, Drawer, R(10, 50, 209, 50), 0);
  EXPECT_TRUE(Drawer.Log.empty());
  EXPECT_EQ(horizontal.LabelRect, R(0, 0, -1, -1));
}

TEST_F(LineGraphLabels, TheTextIsWhiteOnDarkAndBlackOnLight) {
  const struct {
    ZColor own;
    std::string text;
  } cases[] = {
      {ZColor(128, 0, 0, 255), "ffffffe5"},      // dark red
      {ZColor(255, 255, 0, 255), "000000e5"},    // yellow
      {ZColor(0, 0, 255, 255), "ffffffe5"},      // blue is dark
      {ZColor(129, 129, 129, 255), "000000e5"},  // luminance just above one half
      {ZColor(128, 128, 128, 255), "ffffffe5"},
  };
  for (const auto& k : cases) {
    ZLineGraphVertical line;
    line.Color = k.own;
    const std::vector<std::string> log = Label(line, R(100, 5, 100, 104), true, 0, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "text abcdef (84,5,115,22) f25 " + k.text) << ZLogText(k.own);
    EXPECT_EQ(log[0], "fill (82,4,117,23) " + ZLogText(ZColor(k.own.R, k.own.G, k.own.B, 229)) + " op1");
  }
}

TEST_F(LineGraphLabels, PaintDrawsTheLineInTheFieldAndTheHint) {
  ZGraphEditor& editor = Host.Editor;
  editor.SetXUnitCallback([](ZGraphEditor*, double v) { return ZStringT<60>(v == 0.25 ? "quarter" : "other"); });
  ZLineGraphVertical line;
  editor.AddGraph(line, false);
  editor.ActualiseState();
  line.Paint(editor, Drawer);
  EXPECT_TRUE(Drawer.Log.empty());  // no value

  double value = 0.25;
  line.ValuePointer = &value;
  line.Name = ZStringT<60>("ab");
  Drawer.Clip = R(0, 0, 150, 999);
  line.Paint(editor, Drawer);
  ASSERT_EQ(Drawer.Log.size(), 3u);
  EXPECT_EQ(Drawer.Log[0], "line 50.000000,0.000000 50.000000,100.000000 w1 c8c8c8e5 clip (0,0,150,100)");
  EXPECT_EQ(Drawer.Log[2], "text ab (44,0,55,17) f25 000000e5");
  EXPECT_EQ(Drawer.Clip, R(0, 0, 150, 999));
  EXPECT_TRUE(editor.CursorText.IsEmpty());

  // Thick while dragging, with the value as the hint at its default place.
  line.ThickLine = true;
  line.DraggingPointer = 0;
  editor.CursorTextPos = P(3, 3);
  Drawer.Log.clear();
  line.Paint(editor, Drawer);
  EXPECT_EQ(Drawer.Log[0], "line 50.000000,0.000000 50.000000,100.000000 w3 c8c8c8e5 clip (0,0,150,100)");
  EXPECT_EQ(U16(editor.CursorText), u"quarter");
  EXPECT_EQ(editor.CursorTextPos, P(2147483647, 2147483647));
  line.ShowValueWhileDragging = 0;
  editor.CursorText = ZStringT<60>();
  line.Paint(editor, Drawer);
  EXPECT_TRUE(editor.CursorText.IsEmpty());

  // A clip outside the field paints nothing.
  Drawer.Clip = R(300, 300, 400, 400);
  Drawer.Log.clear();
  line.Paint(editor, Drawer);
  EXPECT_TRUE(Drawer.Log.empty());

  // A horizontal line at 0.25 of the height lies on row 75.
  ZLineGraphHorizontal level;
  editor.AddGraph(level, false);
  editor.ActualiseState();
  level.ValuePointer = &value;
  Drawer.Clip = R(0, 0, 999, 999);
  level.Paint(editor, Drawer);
  EXPECT_EQ(Drawer.Log[0], "line 0.000000,75.000000 200.000000,75.000000 w1 c8c8c8e5 clip (0,0,200,100)");

  // A value that maps nowhere: no line, no label to grab, no cursor.
  value = std::nan("");
  line.DraggingPointer = -1;
  line.LabelRect = R(1, 1, 5, 5);
  Drawer.Clip = R(0, 0, 999, 999);
  Drawer.Log.clear();
  line.Paint(editor, Drawer);
  EXPECT_TRUE(Drawer.Log.empty());
  EXPECT_EQ(line.LabelRect, R(0, 0, -1, -1));
  EXPECT_EQ(line.GetCursor(editor, P(0, 50), nullptr), -1);
}

// --- Pictures

class LineGraphPictures : public ZSkinnedStyleTest {
protected:
  // The two labels sit at their own places along their lines.
  ZBitmap Picture(double x, double y, double verticalAt, double horizontalAt, int side, bool thick) {
    UseDefaultSkin();
    Frame.Create(P(220, 150));
    auto* editor = new ZGraphEditor(*Window, ZStringT<60>("graph"));
    Window->SetClientLayout(editor);
    Window->Size = P(220, 150);
    ZLineGraphVertical vertical;
    ZLineGraphHorizontal horizontal;
    vertical.Name = ZStringT<60>("Start");
    horizontal.Name = ZStringT<60>("Threshold");
    horizontal.Color = ZColor(230, 200, 40, 255);
    vertical.LabelPosition = verticalAt;
    horizontal.LabelPosition = horizontalAt;
    for (ZLineGraphBase* line : {static_cast<ZLineGraphBase*>(&vertical), static_cast<ZLineGraphBase*>(&horizontal)}) {
      line->LabelSide = int8(side);
      line->ThickLine = thick;
      editor->AddGraph(*line, false);
    }
    vertical.ValuePointer = &x;
    horizontal.ValuePointer = &y;
    Window->Initialized = false;
    Window->FirstInitialize();
    editor->Actualise();
    System->Pointer = P(-100, -100);
    return PaintWindowCut(*Window);
  }
};

TEST_F(LineGraphPictures, LinesWithTheirLabelsMatchTheirPictures) {
  std::vector<ZBitmap> cells;
  cells.push_back(Picture(0.3, 0.6, 0, 0, 1, false));
  cells.push_back(Picture(0.75, 0.4, 0.25, 0.35, 0, true));
  cells.push_back(Picture(0.8, 0.7, 1, 1, -1, false));
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/grapheditor/lines.png",
                  {"start, right/above", "middle, centred, thick", "end, left/below"}, 2);
}

}  // namespace
}  // namespace ZLineGraphTests
