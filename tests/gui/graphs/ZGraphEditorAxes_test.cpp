// What the graph editor paints besides its graphs, recorded call by call:
// the simple and the renderer axes with their grids, the order of the
// graphs, the axis lock and its guard, cursor lines, the text boxes and
// the zoom selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "graphics/ZDrawer.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFontTest.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZGraphEditorAxesTests {
namespace {

using P = ZVector2DT<int>;
using R = ZRectT<int>;

// The colours differ in a channel or in alpha, so a logged entry tells what was painted: FineGrid
// is Grid with half its alpha, 100 against 200, and Shape is the recorder's answer for standard
// colours other than blue.
const ZColor Units(200, 200, 200, 255);
const ZColor Grid(0, 200, 0, 200);
const ZColor FineGrid(0, 200, 0, 100);
const ZColor Shape(0, 0, 100, 255);

// Logs what the editor draws; a synthetic font (letters 5 pixels, lines
// 10) measures and writes the texts.
class Recorder : public ZDrawer {
public:
  // One written text with its rectangle, the alignment set as raw bits and its colour. Tests
  // compare the bits as plain numbers, so a change to the flag values shows up as a changed Flags.
  struct Text {
    R Rect;
    std::string Text;
    int Flags;
    ZColor Colour;
  };
  ZFont* GetFont(ZStdFont::Enum) override { return &Font.Font; }
  // Blue gets a colour of its own so that the zoom selection can be told from shapes painted in
  // the other standard colours.
  ZColor GetColor(ZStdColor::Enum c) override { return c == ZStdColor::Blue ? ZColor(0, 0, 255, 255) : Shape; }
  int GetMetrics(ZStyleMetrics::Enum) override { return 0; }
  // The clip is stored and handed back, and no call is cut to it; the default reaches far beyond
  // the fields used here, so painting is not limited unless a test sets it.
  ZRectT<int> GetClipRect() const override { return Clip; }
  void SetClipRect(const ZRectT<int>& r) override { Clip = r; }
  // Fills are kept twice: as values for Columns and Rows, which match coordinates, and as text in
  // Log, which keeps their order among the other calls.
  void FillRectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum) override {
    Fills.push_back({r, c});
    Log.push_back("fill" + ZLogText(r) + ZLogText(c));
  }
  void Rectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum) override { Log.push_back("rect" + ZLogText(r) + ZLogText(c)); }
  // The two end points are put into a rectangle just for printing. Their order is kept, so a
  // rising line logs a top greater than its bottom.
  void Line(const ZVector2DT<int>& a, const ZVector2DT<int>& b, const ZLineParams& p) override {
    Log.push_back("line" + ZLogText(R(a.x, a.y, b.x, b.y)) + ZLogText(p.Color));
  }
  void AlignedTextOutCore(ZFont&, ZRectT<int> r, const ZStringT<60>& text, ZSet<char> flags, ZColor c,
                          ZColorOp::Enum) override {
    Texts.push_back({r, Narrow(text), int(flags.GetBits()), c});
    Log.push_back("text" + ZLogText(r) + Narrow(text));
  }
  // Vertical one-pixel lines across rows top..bottom.
  std::vector<std::pair<int, ZColor>> Columns(int top, int bottom) const {
    // A fill counts when it is one pixel wide and spans exactly the given rows, which leaves out
    // backgrounds and shorter marks. With rows 0 to 99, the fill (50,0,50,99) gives column 50 and
    // its colour. The result is in painting order, not sorted by position.
    std::vector<std::pair<int, ZColor>> out;
    for (const auto& [r, c] : Fills)
      if (r.left == r.right && r.top == top && r.bottom == bottom) out.push_back({r.left, c});
    return out;
  }
  std::vector<std::pair<int, ZColor>> Rows(int left, int right) const {
    std::vector<std::pair<int, ZColor>> out;
    for (const auto& [r, c] : Fills)
      if (r.top == r.bottom && r.left == left && r.right == right) out.push_back({r.top, c});
    return out;
  }
  // Call this between two paints whose output is compared as a whole. The clip and the font stay
  // as they are.
  void Reset() {
    Fills.clear();
    Texts.clear();
    Log.clear();
  }

  ZSyntheticFont Font;
  R Clip = R(-10000, -10000, 10000, 10000);
  std::vector<std::pair<R, ZColor>> Fills;
  std::vector<Text> Texts;
  std::vector<std::string> Log;
};

// A flat style whose controls write with the synthetic font.
struct FontStyle : ZFlatTestStyle {
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  ZSyntheticFont Font;
};

// An editor of a given client size in a window without style (label
// spacings are taken as they are: 60 and 30 pixels).
class GraphEditorAxes : public ::testing::Test {
protected:
  // Rectangles include their last pixel, so a width of 610 gives columns 0 to 609. Options that
  // take up margin must be set before this call, because ActualiseState lays out the field that
  // the tests read afterwards.
  void Size(int w, int h) {
    E.Size = P(w, h);
    E.ClientRect = E.VisibleRect = R(0, 0, w - 1, h - 1);
    E.UnitsColor = Units;
    E.GridColor = Grid;
    E.ActualiseState();
  }
  ZGraphEditorHost Host;
  // A reference into Host, which therefore has to be declared before it.
  ZGraphEditor& E = Host.Editor;
  Recorder D;
};

// Counts how often the editor fires its paint event, to tell a skipped paint from one that merely
// draws nothing.
struct PaintCounter : ZEventTarget {
  int Count = 0;
  void OnPaint(ZOnNotifyParams&) { ++Count; }
};

// Margins of 5 on both sides leave 600 of the 610 pixels. At 60 pixels a label that makes 10
// intervals, hence 11 labels; the grid has 80 intervals and so 79 lines inside the field.
TEST_F(GraphEditorAxes, ASixHundredPixelFieldGetsElevenLabelsAndSeventyNineGridLines) {
  E.Options = ZGraphEditor::ShowXLabels | ZGraphEditor::ShowXGrid;
  Size(610, 60);
  const R f = E.Field;
  ASSERT_EQ(f.right - f.left + 1, 600);
  E.Paint(D);
  // The order is low end, high end, then the inner labels from left to right, which is why the
  // loop below reads index i + 1.
  ASSERT_EQ(D.Texts.size(), 11u);
  EXPECT_EQ(D.Texts[0].Flags, 24);
  EXPECT_EQ(D.Texts[0].Text, "0.0%");
  EXPECT_EQ(D.Texts[1].Flags, 26);
  EXPECT_EQ(D.Texts[1].Text, Narrow(ZGraphEditor::PercentsUnitNameCallback(&E, 1)));
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    const auto& t = D.Texts[size_t(i + 1)];
    const int x = f.left + 60 * i;
    // An inner label's rectangle reaches one spacing to each side of its position, so neighbouring
    // rectangles overlap and the text is placed around x by its flags.
    EXPECT_EQ(t.Rect, R(x - 60, f.bottom + 1, x + 60, E.ClientRect.bottom));
    EXPECT_EQ(t.Flags, 25);
    EXPECT_EQ(t.Text, Narrow(ZGraphEditor::PercentsUnitNameCallback(&E, i / 10.0)));
    EXPECT_EQ(t.Colour, Units);
  }
  const auto columns = D.Columns(f.top, f.bottom);
  ASSERT_EQ(columns.size(), 79u);
  for (int j = 1; j <= 79; ++j) {
    // Integer division rounds the 7.5 pixel step down: j = 1 lies 7 pixels from the left edge, j =
    // 2 lies 15. Each fourth line is a main one, 30 pixels from the last, so main lines come twice
    // as often as labels.
    EXPECT_EQ(columns[size_t(j - 1)].first, f.left + j * 600 / 80) << j;
    EXPECT_EQ(columns[size_t(j - 1)].second, j % 4 == 0 ? Grid : FineGrid) << j;
  }
  // The simple axis collects no grid values: snapping returns its argument.
  EXPECT_DOUBLE_EQ(E.SnapToGridX(0.123), 0.123);
}

// Percent labels of a simple axis share one number format, with the
// decimals its step needs: never 0.00% beside 33.3%.
TEST_F(GraphEditorAxes, SimplePercentLabelsShareOneFormat) {
  E.Options = ZGraphEditor::ShowXLabels;
  Size(190, 60);
  // 180 pixels at 60 a label give three intervals, so the inner labels stand at one and two thirds
  // of the range. For -0.5 to 0.5 the first is -0.5 + 1/3, written -16.7%.
  ASSERT_EQ(E.Field.right - E.Field.left + 1, 180);
  struct Case {
    double from, to;
    std::vector<std::string> texts;  // low, high, then the ones between
  } cases[] = {
      {0, 1, {"0.0%", "100.0%", "33.3%", "66.7%"}},
      {0, 0.02, {"0.00%", "2.00%", "0.67%", "1.33%"}},
      {-0.5, 0.5, {"-50.0%", "50.0%", "-16.7%", "16.7%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    E.RangeMinX = c.from;
    E.RangeMaxX = c.to;
    D.Reset();
    E.Paint(D);
    std::vector<std::string> texts;
    for (const auto& t : D.Texts) texts.push_back(t.Text);
    EXPECT_EQ(texts, c.texts);
  }
  // Another unit callback writes its own texts.
  E.SetXUnitCallback(ZGraphEditor::NumberUnitNameCallback);
  E.RangeMinX = 0;
  E.RangeMaxX = 1;
  D.Reset();
  E.Paint(D);
  ASSERT_EQ(D.Texts.size(), 4u);
  // Index 2 is the first inner label, one third of the range 0 to 1.
  EXPECT_EQ(D.Texts[2].Text, Narrow(ZGraphEditor::NumberUnitNameCallback(&E, 1.0 / 3)));
}

TEST_F(GraphEditorAxes, AFieldWithoutWidthIsPaintedAndANegativeOneNotEvenFiresOnPaint) {
  PaintCounter counter;
  E.OnPaint.Add(&counter, &PaintCounter::OnPaint);
  E.Options = ZGraphEditor::DefaultOptions;
  // Client columns run from 0 to 46; taking 5 off the right gives 41, the same as the left margin.
  // The field still has one column, since its right edge is included.
  Size(46 + 1, 60);  // left margin 41, right 5: L = R = 41
  ASSERT_EQ(E.Field.left, E.Field.right);
  E.Paint(D);
  EXPECT_EQ(counter.Count, 1);
  EXPECT_FALSE(D.Log.empty());
  D.Reset();
  // One pixel less puts the right edge at 40, left of 41. The editor then returns before the event
  // and before any drawing, so the count stays at 1.
  Size(46, 60);
  ASSERT_LT(E.Field.right, E.Field.left);
  E.Paint(D);
  EXPECT_EQ(counter.Count, 1);
  EXPECT_TRUE(D.Log.empty());
}

TEST_F(GraphEditorAxes, SimpleYLabelsShowTheWindowOnlyWhileTheyFollowTheZoom) {
  E.Options = ZGraphEditor::ShowYLabels | ZGraphEditor::YLabelsFollowZoom;
  Size(100, 50);  // a field 40 rows high: no intermediate label
  E.RangeMinY = -10;
  E.RangeMaxY = 10;
  // The window covers the middle half of -10 to 10: -10 + 20 x 0.25 = -5 and -10 + 20 x 0.75 = 5.
  // After the option is cleared the same window is still set, yet the labels show -10 and 10.
  E.MinY.Set(0.25);
  E.MaxY.Set(0.75);
  E.Paint(D);
  ASSERT_EQ(D.Texts.size(), 2u);
  EXPECT_EQ(D.Texts[0].Text, Narrow(ZGraphEditor::PercentsUnitNameCallback(&E, -5)));
  EXPECT_EQ(D.Texts[0].Flags, 22);
  EXPECT_EQ(D.Texts[1].Text, Narrow(ZGraphEditor::PercentsUnitNameCallback(&E, 5)));
  EXPECT_EQ(D.Texts[1].Flags, 18);
  EXPECT_EQ(D.Texts[0].Rect, R(0, E.Field.top, E.Field.left - 4, E.Field.bottom));
  D.Reset();
  E.Options &= ~uint32(ZGraphEditor::YLabelsFollowZoom);
  E.Paint(D);
  ASSERT_EQ(D.Texts.size(), 2u);
  EXPECT_EQ(D.Texts[0].Text, Narrow(ZGraphEditor::PercentsUnitNameCallback(&E, -10)));
  EXPECT_EQ(D.Texts[1].Text, Narrow(ZGraphEditor::PercentsUnitNameCallback(&E, 10)));
}

// Lays out three labels at 0, 0.5 and 1, or declines.
class ThreeLabels : public ZAxisRenderer {
public:
  // Returning false declines the layout and throwing simulates a failing renderer; both leave the
  // result empty.
  bool Process(ZDrawer&, ZRectT<int> rect, ZOrientation::Enum orientation, Result& result, const Params&, double,
               double, ZStdFont::Enum) override {
    // Counted before the throw, so a test can prove that a failing renderer was really asked.
    ++Calls;
    if (Throw) throw ZException(ZStringT<60>(), ZStringT<60>("no labels"));
    if (!Answer) return false;
    const bool horizontal = orientation == ZOrientation::Horizontal;
    for (int i = 0; i < 3; ++i) {
      Item item;
      item.Content = ZContent(ZStringT<60>(i == 0 ? "a" : i == 1 ? "b" : "c"));
      item.Value = i / 2.0;
      // Vertical values grow upwards while rows grow downwards, so value 0 sits at the bottom.
      // Across columns 5 to 99, value 0.5 lands on 52.
      item.Position = horizontal ? rect.left + (rect.right - rect.left) * i / 2.0
                                 : rect.bottom - (rect.bottom - rect.top) * i / 2.0;
      // The box fits one letter of the synthetic font: 5 columns wide when horizontal, 10 rows
      // high when vertical, with both edges included.
      item.Box = horizontal ? R(int(item.Position), rect.top, int(item.Position) + 4, rect.bottom)
                            : R(rect.left, int(item.Position) - 5, rect.right, int(item.Position) + 4);
      result.Items.Insert(result.Items.GetCount(), item);
    }
    return true;
  }
  bool Answer = true;
  bool Throw = false;
  int Calls = 0;
};

TEST_F(GraphEditorAxes, ARendererGivesLabelsGridAndSnappingValuesButNotTheLinesUnderTheFrame) {
  ThreeLabels x;
  E.XAxisRenderer = &x;
  E.Options = ZGraphEditor::ShowXLabels | ZGraphEditor::ShowXGrid | ZGraphEditor::ShowFrame;
  // Two parts per interval put one fine line between neighbouring labels.
  E.XGridSubdivision = 2;
  Size(105, 60);
  const R f = E.Field;  // 5 .. 99
  E.Paint(D);
  // Labels a, b, c in the units colour; the middle grid line; the fine
  // lines halfway between, next to the frame too.
  std::vector<std::string> labels;
  for (const auto& t : D.Texts) {
    labels.push_back(t.Text);
    EXPECT_EQ(t.Colour, Units);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "b", "c"}));
  // The field is 5 to 99, so the middle is 5 + 47 = 52 and the fine lines fall on 28 and 75. The
  // lines of labels a and c would lie on 5 and 99, where the frame is, and are missing from the
  // expected columns.
  const int mid = f.left + (f.right - f.left) / 2;
  const auto columns = D.Columns(f.top, f.bottom);
  EXPECT_EQ(columns, (std::vector<std::pair<int, ZColor>>{
                         {mid, Grid}, {f.left + (mid - f.left) / 2, FineGrid}, {mid + (f.right - mid) / 2, FineGrid}}));
  EXPECT_DOUBLE_EQ(E.SnapToGridX(0.3), 0.25);
  // 0.9 is nearer to 1.0 than to the fine line at 0.75. The value of a line hidden by the frame
  // must therefore still be collected for snapping.
  EXPECT_DOUBLE_EQ(E.SnapToGridX(0.9), 1.0);

  // Declining falls back to the simple axis and collects nothing.
  x.Answer = false;
  D.Reset();
  E.Paint(D);
  // The values 0.25 and 1.0 of the earlier paint must be gone too, or 0.3 would still snap.
  EXPECT_DOUBLE_EQ(E.SnapToGridX(0.3), 0.3);
  ASSERT_GE(D.Texts.size(), 2u);
  EXPECT_EQ(D.Texts[0].Text, "0.0%");
}

TEST_F(GraphEditorAxes, TheSecondYRendererLabelsEvenWithItsLabelsOff) {
  ThreeLabels y2;
  E.Y2AxisRenderer = &y2;
  E.Options = ZGraphEditor::ShowFrame;
  Size(100, 60);
  E.Paint(D);
  ASSERT_EQ(D.Texts.size(), 3u);
  for (const auto& t : D.Texts) EXPECT_GE(t.Rect.left, E.Field.right + 4);
  // Without a renderer the switch decides.
  E.Y2AxisRenderer = nullptr;
  D.Reset();
  E.Paint(D);
  EXPECT_TRUE(D.Texts.empty());
  E.Options |= ZGraphEditor::ShowY2Labels;
  E.RangeMinY2 = 100;
  E.RangeMaxY2 = 200;
  // Sizing again lets the layout take account of the newly set label option before the paint.
  Size(100, 60);
  E.Paint(D);
  ASSERT_EQ(D.Texts.size(), 2u);
  EXPECT_EQ(D.Texts[0].Flags, 20);
  EXPECT_EQ(D.Texts[0].Text, Narrow(ZGraphEditor::PercentsUnitNameCallback(&E, 100)));
  EXPECT_EQ(D.Texts[1].Flags, 16);
  EXPECT_EQ(D.Texts[0].Rect.left, E.Field.right + 4);
}

class CountingLock : public ZSynchronizer {
public:
  // Grants each request and records whether the caller was willing to wait, so a test sees both
  // the pairing and the kind of entry.
  bool Enter(bool wait, int, bool) override {
    Log.push_back(wait ? "enter" : "try");
    return true;
  }
  void Exit(int) override { Log.push_back("exit"); }
  std::vector<std::string> Log;
};

class OrderGraph : public ZGraph {
public:
  OrderGraph(std::vector<std::string>& log, std::string name, CountingLock* lock = nullptr)
      : Log(log), Label(std::move(name)), Lock(lock) {}
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override {
    Log.push_back(Label);
    // Records the lock's latest event at the moment this graph paints: "enter" would mean the axis
    // lock is still held, "exit" that it has been released.
    if (Lock) Log.push_back(Lock->Log.empty() ? "unlocked" : Lock->Log.back());
    if (!CursorText.empty()) {
      ZStringT<60> text(CursorText.c_str());
      editor.PaintCursorText(drawer, text, ZColor(1, 2, 3, 255));
    }
  }
  std::vector<std::string>& Log;
  std::string Label;
  CountingLock* Lock;
  std::string CursorText;
};

TEST_F(GraphEditorAxes, GraphsPaintLastAddedFirstThoseOnTopAfterUnderTheReleasedAxisLock) {
  std::vector<std::string> log;
  CountingLock lock;
  OrderGraph a(log, "a", &lock), b(log, "b"), c(log, "c"), hidden(log, "hidden");
  b.GraphFlags |= ZGraph::OnTop;
  hidden.SetVisible(false);
  for (ZGraph* g : {static_cast<ZGraph*>(&a), static_cast<ZGraph*>(&b), static_cast<ZGraph*>(&c),
                    static_cast<ZGraph*>(&hidden)})
    E.AddGraph(*g, false);
  // The lock and the throwing renderer are combined on purpose: the exit has to happen although
  // Process throws, otherwise graph a would log "enter".
  E.AxisLock = &lock;
  ThreeLabels x;
  x.Throw = true;  // a failing axis still lets the graphs paint
  E.XAxisRenderer = &x;
  E.UpperCaseAllowed = true;
  Size(100, 60);
  E.Paint(D);
  EXPECT_EQ(x.Calls, 1);
  // Added as a, b, c, hidden and walked backwards: hidden is skipped, c paints, b is put off as an
  // on-top graph, a paints and notes "exit", and b follows last.
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "exit", "b"}));
  EXPECT_EQ(lock.Log, (std::vector<std::string>{"enter", "exit"}));
  // Set to true before the paint and expected unchanged after it, even though the axis threw in
  // between.
  EXPECT_TRUE(E.UpperCaseAllowed);
}

TEST_F(GraphEditorAxes, DiagonalsRunBetweenTheRangeCornersInsideTheField) {
  E.Options = ZGraphEditor::ShowDiagonal | ZGraphEditor::ShowAntiDiagonal;
  Size(101, 51);
  E.Paint(D);
  const R f = E.Field;
  EXPECT_EQ(D.Log, (std::vector<std::string>{
                       "line" + ZLogText(R(f.left, f.bottom, f.right, f.top)) + ZLogText(Grid),
                       "line" + ZLogText(R(f.left, f.top, f.right, f.bottom)) + ZLogText(Grid)}));
}

// A largest channel of up to 127 is stretched to 255 and the others with it: 100 becomes 255 and
// 50 becomes 50 x 255 / 100 = 127. From 128 on the result is black. Black has nothing to stretch
// and turns white. Alpha passes through, as the 9 shows.
TEST(ZGraphEditorContrast, ContrastColours) {
  const struct {
    ZColor in, out;
  } cases[] = {{ZColor(0, 0, 0, 9), ZColor(255, 255, 255, 9)},
               {ZColor(100, 50, 0, 255), ZColor(255, 127, 0, 255)},
               {ZColor(200, 10, 10, 255), ZColor(0, 0, 0, 255)},
               {ZColor(127, 127, 127, 255), ZColor(255, 255, 255, 255)},
               {ZColor(128, 0, 0, 255), ZColor(0, 0, 0, 255)}};
  for (const auto& c : cases) EXPECT_EQ(ZGraphEditor::GetContrastColor(c.in), c.out) << ZLogText(c.in);
}

// Text boxes and decorations at the pointer need the window system: the
// test window with a style writing the synthetic font (a text "ab" is
// 10 x 10, its box 14 x 14).
class GraphEditorCursorTexts : public ::testing::Test {
protected:
  GraphEditorCursorTexts() {
    Window.Style = &Style;
    E.UnitsColor = Units;
    E.GridColor = Grid;
    // Without grid lines the log holds little besides what each test asks for, so whole logs can
    // be compared.
    E.Options &= ~uint32(ZGraphEditor::ShowXGrid | ZGraphEditor::ShowYGrid);
    E.ActualiseState();
  }
  // The window outlives the style.
  ~GraphEditorCursorTexts() override { Window.Style = &W.Style; }
  // Takes a point relative to the editor and adds the window's and the editor's positions, because
  // the system pointer is kept in screen coordinates.
  void PointAt(P p) { W.System.Pointer = P(Window.Pos.x + E.TotalPos.x + p.x, Window.Pos.y + E.TotalPos.y + p.y); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    // Keeps the outlines and drops their colour. In "rect(25,25,38,38)" the bracket closes at
    // index 16, so 16 - 3 = 13 characters from index 4 cover the coordinates with both brackets.
    for (const std::string& s : D.Log)
      if (s.rfind("rect", 0) == 0) out.push_back(s.substr(4, s.find(')') - 3));
    return out;
  }

  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  FontStyle Style;
  // Attach needs the finished Window, so this member must stay below it.
  ZGraphEditor& E = W.Attach(Window);
  Recorder D;
};

TEST_F(GraphEditorCursorTexts, TheTextAtTheCursorStaysInsideTheFieldNearEveryCorner) {
  // The field is (0, 0, 199, 99); the offset from the pointer is 20.
  ZStringT<60> text("ab");
  // A box that would cross the right or bottom edge moves to the other side of the pointer: 190 -
  // 20 - 14 - 1 = 155. A pointer outside is first limited to the field, so 400 counts as 199 and
  // 99, giving 164 and 64.
  const struct {
    P at;
    R box;
  } cases[] = {{P(5, 5), R(25, 25, 38, 38)},
               {P(190, 5), R(155, 25, 168, 38)},
               {P(5, 95), R(25, 60, 38, 73)},
               {P(195, 95), R(160, 60, 173, 73)},
               {P(-50, -50), R(20, 20, 33, 33)},
               {P(400, 400), R(164, 64, 177, 77)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ZLogText(R(c.at.x, c.at.y, 0, 0)));
    D.Reset();
    PointAt(c.at);
    // The largest int as position means that none is given and the pointer is used.
    E.PaintCursorTextImmediately(D, text, ZColor(9, 9, 9, 255), P(2147483647, 2147483647));
    EXPECT_EQ(Boxes(), std::vector<std::string>{ZLogText(c.box)});
  }
  // At a given position the box starts there and flips without the offset.
  D.Reset();
  E.PaintCursorTextImmediately(D, text, ZColor(9, 9, 9, 255), P(195, 95));
  // Without the 20 pixel offset the flipped box starts at 195 - 14 - 1 = 180 and 95 - 14 - 1 = 80.
  EXPECT_EQ(Boxes(), std::vector<std::string>{ZLogText(R(180, 80, 193, 93))});
}

TEST_F(GraphEditorCursorTexts, PaintTextOutlinesShadesAndWrites) {
  ZStringT<60> text("ab");
  E.PaintText(D, text, ZColor(0, 0, 0, 0), ZColor(10, 20, 30, 200), Style.Font.Font, R(10, 10, 30, 20));
  // Each layer lies one pixel further in: outline, shade, text. This is why a box is 4 pixels
  // larger than its text. The shade keeps the outline's colour and lowers alpha from 200 to 78.
  EXPECT_EQ(D.Log, (std::vector<std::string>{"rect(10,10,30,20)0a141ec8", "fill(11,11,29,19)0a141e4e",
                                             "text(12,12,28,18)ab"}));
  // A transparent colour writes in the shape colour's contrast.
  ASSERT_EQ(D.Texts.size(), 1u);
  EXPECT_EQ(D.Texts[0].Colour, ZGraphEditor::GetContrastColor(Shape));
  EXPECT_EQ(D.Texts[0].Flags, 0);
  // The default colour at the cursor casts a grey shadow of its contrast.
  D.Reset();
  PointAt(P(50, 50));
  // The x value alone selects the pointer, whatever y holds: the box starts at 50 + 20 = 70 in
  // both directions.
  E.PaintCursorTextImmediately(D, text, ZColor(0, 0, 0, 0), P(2147483647, 0));
  ASSERT_EQ(D.Texts.size(), 1u);
  EXPECT_EQ(D.Texts[0].Colour, ZColor(0, 0, 255, 255));
  ASSERT_FALSE(D.Log.empty());
  // The text colour (0,0,255) has a channel above 127, so its contrast, used for the outline, is
  // black.
  EXPECT_EQ(D.Log[0], "rect(70,70,83,83)" + ZLogText(ZColor(0, 0, 0, 255)));
}

TEST_F(GraphEditorCursorTexts, RectsInTheFieldFlipAtTheEdges) {
  // The two switches add the 20 pixel offset per axis. At 190 a width of 30 does not fit, so the
  // left edge becomes 190 - 30 - 1 = 159, or 139 with the offset. A rectangle larger than the
  // field starts at 0 and runs over the far edges.
  const struct {
    P at, size;
    char ox, oy;
    R want;
  } cases[] = {{P(10, 10), P(30, 20), 0, 0, R(10, 10, 39, 29)},
               {P(10, 10), P(30, 20), 1, 1, R(30, 30, 59, 49)},
               {P(190, 90), P(30, 20), 0, 0, R(159, 69, 188, 88)},
               {P(190, 90), P(30, 20), 1, 1, R(139, 49, 168, 68)},
               {P(-20, 500), P(30, 20), 0, 1, R(0, 58, 29, 77)},
               {P(100, 50), P(300, 300), 0, 0, R(0, 0, 299, 299)}};
  for (const auto& c : cases) EXPECT_EQ(E.GetRectInField(c.at, c.size, c.ox, c.oy), c.want) << ZLogText(c.want);
}

TEST_F(GraphEditorCursorTexts, CursorLinesPositionTextAndAGraphsTextTakeTheirTurns) {
  E.Options |= ZGraphEditor::ShowCursorXLine | ZGraphEditor::ShowCursorYLine | ZGraphEditor::ShowPositionText;
  E.SetPositionCallback([](ZGraphEditor*, const ZVector2DT<double>& v) {
    return ZStringFormatter("{0.2};{1.2}").arg(v.x).arg(v.y).GetString();
  });
  PointAt(P(50, 33));
  E.Paint(D);
  const ZColor line(0, 0, 100, uint8(256 * 80 / 256));
  ASSERT_GE(D.Log.size(), 3u);
  EXPECT_EQ(D.Log[0], "fill(0,33,199,33)" + ZLogText(line));
  EXPECT_EQ(D.Log[1], "fill(50,0,50,99)" + ZLogText(line));
  ASSERT_EQ(D.Texts.size(), 1u);
  // 200 columns make 199 steps, so column 50 is 50 / 199. Rows count downwards and values upwards:
  // row 33 is (99 - 33) / 99.
  EXPECT_EQ(D.Texts[0].Text, Narrow(ZStringFormatter("{0.2};{1.2}").arg(50 / 199.0).arg(66 / 99.0).GetString()));
  EXPECT_EQ(E.CursorPos, P(50, 33));

  // Outside the field: no lines, no position text.
  D.Reset();
  PointAt(P(250, 33));
  E.Paint(D);
  EXPECT_TRUE(D.Log.empty());

  // A graph's text replaces the position text for that paint only.
  std::vector<std::string> log;
  OrderGraph g(log, "g");
  g.CursorText = "mine";
  E.AddGraph(g, false);
  PointAt(P(50, 33));
  D.Reset();
  E.Paint(D);
  ASSERT_EQ(D.Texts.size(), 1u);
  EXPECT_EQ(D.Texts[0].Text, "mine");
  EXPECT_EQ(D.Texts[0].Colour, ZColor(1, 2, 3, 255));
  // With its text gone the graph still paints, and the position text must come back; a cursor text
  // kept from the previous paint would fail here.
  g.CursorText.clear();
  D.Reset();
  E.Paint(D);
  ASSERT_EQ(D.Texts.size(), 1u);
  EXPECT_NE(D.Texts[0].Text, "mine");
}

TEST_F(GraphEditorCursorTexts, TheZoomSelectionIsDrawnWhileSelecting) {
  // The corners are given as x, y, x, y with the larger x first, so the painted rectangle also
  // proves that the editor sorts them.
  E.Selection[0] = 0.75;
  E.Selection[1] = 0.5;
  E.Selection[2] = 0.25;
  E.Selection[3] = 1.0;
  E.Paint(D);
  // Selection values alone draw nothing; the Selecting option turns the rectangle on.
  EXPECT_TRUE(D.Log.empty());
  E.Options |= ZGraphEditor::Selecting;
  E.Paint(D);
  // x 0.25 -> 49.75, 0.75 -> 149.25; y 1 -> 0, 0.5 -> 49.5
  EXPECT_EQ(D.Log, (std::vector<std::string>{"fill(50,0,149,50)" + ZLogText(ZColor(0, 0, 255, 50)),
                                             "rect(50,0,149,50)" + ZLogText(ZColor(0, 0, 255, 255))}));
}

}  // namespace
}  // namespace ZGraphEditorAxesTests
