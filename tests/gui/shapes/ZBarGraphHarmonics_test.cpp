// The harmonics bar graph in a plain graph editor whose field is
// (0, 0, 201, 101): its inside is 200 columns by 100 rows, so 8 bars are 25
// columns wide and a value v lies on row 100 - trunc(100 v). Painting goes
// through a recording software drawer with chosen colours and a synthetic
// font; editing through pointer events sent to the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/shapes/ZBarGraphHarmonics.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/views/ZMenu.h"
#include "support/ZAllocationCounter.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFontTest.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZMenuTest.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZBarGraphHarmonicsTests {
namespace {

using P = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
constexpr int Ctrl = Ev::ModifierCommand;

// Logs fills and mask blits; the standard colours and the font are the
// test's, and standard pixels are device pixels.
class RecordingDrawer : public ZDrawerToZBitmap {
public:
  explicit RecordingDrawer(ZBitmap* target) : ZDrawerToZBitmap(target) {
    for (int c = 0; c < 26; ++c) Text.SetMask('a' + c, 4, 7, 0, 7, 200);
    for (int c = 0; c < 10; ++c) Text.SetMask('0' + c, 4, 7, 0, 7, 200);
    Text.SetMask('F', 4, 7, 0, 7, 200);
    Text.SetMask('+', 4, 7, 0, 7, 200);
  }
  using ZDrawerToZBitmap::BitBltImage;

  ZColor GetColor(ZStdColor::Enum colour) override { return Colours[int(colour)]; }
  ZFont* GetFont(ZStdFont::Enum font) override {
    if (Logging) Fonts.push_back(int(font));
    return &Text.Font;
  }
  int ConvertStandardX(int v) override { return v; }
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override {
    if (Logging) {
      Log.push_back("fill " + ZLogText(rect) + " " + ZLogText(colour));
      Fills.push_back({rect, ZLogText(colour)});
    }
    ZDrawerToZBitmap::FillRectangle(rect, colour, op);
  }
  void BitBltImage(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> pos, ZColor colour,
                   ZColorOp::Enum op) override {
    if (Logging) {
      Log.push_back("mask " + ZLogText(dest) + " " + ZLogText(colour));
      Masks.push_back({dest, ZLogText(colour)});
    }
    ZDrawerToZBitmap::BitBltImage(dest, mask, pos, colour, op);
  }
  void StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override {
    if (Logging) Log.push_back("stretch " + ZLogText(dest));
    ZDrawerToZBitmap::StretchBlt(dest, bitmap, src, alpha, op);
  }
  std::vector<std::string> Only(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& s : Log)
      if (s.rfind(kind, 0) == 0) out.push_back(s);
    return out;
  }

  ZColor Colours[5] = {ZColor(255, 255, 255, 255), ZColor(200, 100, 0, 255), ZColor(255, 0, 0, 255),
                       ZColor(0, 255, 0, 255), ZColor(0, 0, 255, 200)};
  ZSyntheticFont Text;  // letters 5 wide, lines 10 high
  std::vector<std::string> Log;
  // The same fills and blits as rectangles and colours.
  std::vector<std::pair<ZRectT<int>, std::string>> Fills, Masks;
  std::vector<int> Fonts;
  bool Logging = true;
};

struct Changes : ZEventTarget {
  void OnChange(ZOnItemParams<int>& p) {
    Bars.push_back(p.Item);
    Control = p.GetControl();
  }
  std::vector<int> Bars;
  ZControl* Control = nullptr;
};

class HarmonicsGraph : public ::testing::Test {
public:
  HarmonicsGraph() {
    E.Size = P(202, 102);
    E.ClientRect = R(0, 0, 201, 101);
    E.AddGraph(Graph, 0);
    E.ActualiseState();
    Graph.Values = Values;
    Graph.Count = &Count;
    Graph.OnChange.Add(&Heard, &Changes::OnChange);
    Frame.Create(P(230, 120));
  }
  ~HarmonicsGraph() override { ZWindows::RightClickDefault = false; }

  Ev Make(int32 type, P at, int flags, int pointer) { return ZGraphEditorEvent(Window, E, type, at, flags, pointer); }
  int Send(int32 type, P at, int flags = 0, int pointer = 0) { return E.Event(Make(type, at, flags, pointer)); }
  // Straight to the graph: the editor hands what the graph leaves to the
  // control (a right click on a control with help offers "Help").
  int SendToGraph(int32 type, P at, int flags = 0, int pointer = 0) {
    return Graph.Event(E, Make(type, at, flags, pointer));
  }
  void Paint() {
    Drawer.Log.clear();
    Drawer.Fills.clear();
    Drawer.Masks.clear();
    Graph.Paint(E, Drawer);
  }
  // The middle column of bar i of 8.
  static int Column(int i) { return 1 + 25 * i + 12; }
  P Pointer() const { return W.System.Pointer - Window.Pos - E.TotalPos; }
  std::vector<float> First(int n) const { return std::vector<float>(Values, Values + n); }

  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& E = W.Attach(Window);
  ZBarGraphHarmonics Graph;
  float Values[256] = {};
  int Count = 8;
  Changes Heard;
  ZBitmap Frame;
  RecordingDrawer Drawer{&Frame};
};

TEST(ZBarGraphHarmonics, DefaultsAndLabels) {
  ZBarGraphHarmonics graph;
  EXPECT_EQ(graph.Values, nullptr);
  EXPECT_EQ(graph.Count, nullptr);
  EXPECT_EQ(graph.Minimum, 0.0);
  EXPECT_EQ(graph.Maximum, 1.0);
  EXPECT_EQ(graph.DefaultValue, 0.0);
  EXPECT_EQ(graph.Quantization, 1);
  EXPECT_EQ(graph.BarColor, ZStdColor::Shape);
  EXPECT_EQ(graph.OctaveColor, ZStdColor::Blue);
  EXPECT_EQ(graph.BarOpacity, 220);
  EXPECT_EQ(graph.Flags, 3);
  EXPECT_EQ(graph.LabelCache.GetBucketCount(), 0);
  for (const auto& s : graph.Pointers) {
    EXPECT_EQ(s.Editing, 0);
    EXPECT_EQ(s.Right, 0);
    EXPECT_EQ(s.Locked, -1);
  }
  const std::vector<std::pair<int, std::string>> labels = {
      {0, "Fundamental"}, {1, "+1 oct"}, {2, ""}, {3, "+2 oct"}, {7, "+3 oct"}, {8, ""}, {255, "+8 oct"}};
  for (const auto& [bar, text] : labels)
    EXPECT_EQ(ZStringT<60>(graph.GetLabel(bar)).CompareCS<60>(ZStringT<60>(text.c_str())), 0) << bar;
}

TEST_F(HarmonicsGraph, OctaveColumnsBarsAndLabelsInTheirColours) {
  Values[0] = 0.5f;
  Values[1] = 0.25f;
  Values[2] = 1.0f;
  Paint();
  // Bar colour alpha (256 * 220) >> 8 = 220; the octave colour (alpha 200)
  // weighs (201 * 70) >> 8 = 54 into it; the columns take alpha
  // (201 * 100) >> 8 = 78.
  const std::vector<std::string> fills = Drawer.Only("fill");
  ASSERT_EQ(fills.size(), 12u);
  EXPECT_EQ(fills[0], "fill (1,0,25,101) 0000ff4e");
  EXPECT_EQ(fills[1], "fill (2,50,24,100) 9d4e35dc");   // bar 0 up to 0.5
  EXPECT_EQ(fills[2], "fill (26,0,50,101) 0000ff4e");
  EXPECT_EQ(fills[3], "fill (27,75,49,100) 9d4e35dc");  // bar 1 up to 0.25
  EXPECT_EQ(fills[4], "fill (52,1,74,100) c86400dc");   // bar 2: plain, full
  EXPECT_EQ(fills[5], "fill (76,0,100,101) 0000ff4e");
  EXPECT_EQ(fills[6], "fill (77,100,99,100) 9d4e35dc");  // a value at the default: one row
  EXPECT_EQ(fills[11], "fill (177,100,199,100) 9d4e35dc");
  // Labels of bars 0, 1, 3 and 7 only, white on these dark bars, at the
  // bottom of rows 6 ... 95, centred in the bar's columns.
  const std::vector<std::string> masks = Drawer.Only("mask");
  ASSERT_EQ(masks.size(), 4u);
  EXPECT_EQ(masks[0], "mask (9,41,18,95) ffffffdc");  // "Fundamental": 10 x 55
  EXPECT_EQ(masks[1], "mask (34,68,43,95) ffffffdc");  // "+1 oct": 10 x 28
  EXPECT_EQ(Graph.LabelCache.GetCount(), 4);
  EXPECT_EQ(Graph.LabelCache.GetBucketCount(), 32);
  EXPECT_EQ(Drawer.Fonts, (std::vector<int>{0, 0, 0, 0}));
  // The clip rectangle is back as it was.
  EXPECT_EQ(Drawer.GetClipRect(), R(0, 0, 229, 119));

  // A light bar colour gives black labels; an octave colour of alpha below
  // 3 leaves octave bars in the bar colour.
  Drawer.Colours[1] = ZColor(250, 250, 250, 255);
  Drawer.Colours[4] = ZColor(0, 0, 255, 2);
  Paint();
  EXPECT_EQ(Drawer.Only("fill")[1], "fill (2,50,24,100) fafafadc");
  EXPECT_EQ(Drawer.Only("mask")[0], "mask (9,41,18,95) 000000dc");
  EXPECT_EQ(Drawer.Only("fill")[0], "fill (1,0,25,101) 0000ff01");
  // Without bit 1 the shades alternate: octave bars (100 + 20 + 80) and
  // even bars (20 + 80) and odd ones (80), of 256.
  Graph.Flags = ZBarGraphHarmonics::BarsHorizontal;
  Paint();
  EXPECT_EQ(Drawer.Only("fill")[1], "fill (2,50,24,100) fafafaab");  // 220 * 200 >> 8
  EXPECT_EQ(Drawer.Only("fill")[4], "fill (52,1,74,100) fafafa55");  // 220 * 100 >> 8
  EXPECT_EQ(Drawer.Only("fill")[8], "fill (127,100,149,100) fafafa44");  // bar 5: 220 * 80 >> 8
}

TEST_F(HarmonicsGraph, OneBarIsTheFundamental) {
  Count = 1;
  Values[0] = 1;
  Paint();
  EXPECT_EQ(Drawer.Only("fill"), (std::vector<std::string>{"fill (1,0,200,101) 0000ff4e",
                                                           "fill (2,1,199,100) 9d4e35dc"}));
  EXPECT_EQ(Drawer.Only("mask").size(), 1u);
  EXPECT_EQ(Graph.LabelCache.GetCount(), 1);
  ASSERT_NE(Graph.LabelCache.Get(0), nullptr);
  EXPECT_EQ(Graph.LabelCache.Get(0)->Text.CompareCS<60>(ZStringT<60>("Fundamental")), 0);
}

TEST_F(HarmonicsGraph, NothingBelowOnePixelPerBarAndAllAfterZoomingIn) {
  Count = 256;
  for (int i = 0; i < 256; ++i) Values[i] = 0.5f;
  Paint();
  EXPECT_TRUE(Drawer.Log.empty());
  EXPECT_EQ(Graph.LabelCache.GetCount(), 0);
  // The middle half: 1.5625 pixels per bar, bar 64 first at column 1.
  E.MinX.Set(0.25);
  E.MaxX.Set(0.75);
  Paint();
  const std::vector<std::string> fills = Drawer.Only("fill");
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills[0], "fill (1,50,1,100) c86400dc");  // bar 64, one column
  EXPECT_EQ(fills[1], "fill (2,50,3,100) c86400dc");  // bar 65, two columns
  EXPECT_EQ(fills.back(), "fill (199,50,200,100) c86400dc");  // bar 191
  EXPECT_EQ(fills.size(), 128u + 1u);  // and bar 127's octave column
  EXPECT_EQ(Graph.LabelCache.GetCount(), 1);  // "+7 oct", nothing off screen
  EXPECT_NE(Graph.LabelCache.Get(127), nullptr);
  // No bars or no values: nothing.
  Count = 0;
  Paint();
  EXPECT_TRUE(Drawer.Log.empty());
  Count = 8;
  Graph.Values = nullptr;
  Paint();
  EXPECT_TRUE(Drawer.Log.empty());
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(Column(0), 50)), 0);
}

TEST_F(HarmonicsGraph, TheCacheRendersALabelOnlyWhenItsTextChanges) {
  Paint();
  ASSERT_EQ(Drawer.Fonts.size(), 4u);
  ZAlphaMask* fundamental = Graph.LabelCache.Get(0);
  ASSERT_NE(fundamental, nullptr);
  ASSERT_EQ(fundamental->GetWidth(), 10);
  ASSERT_EQ(fundamental->GetHeight(), 55);
  const auto coverage = [](ZAlphaMask* m) {
    int sum = 0;
    for (int i = 0; i < m->GetWidth() * m->GetHeight(); ++i) sum += m->GetCoverage()[i];
    return sum;
  };
  const int rendered = coverage(fundamental);
  EXPECT_GT(rendered, 0);
  // The glyphs change; painting again renders nothing and allocates nothing.
  for (int c = 0; c < 26; ++c) Drawer.Text.SetMask('a' + c, 4, 7, 0, 7, 50);
  Drawer.Logging = false;
  const long long before = ZTestThreadAllocations();
  Graph.Paint(E, Drawer);
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
  Drawer.Logging = true;
  EXPECT_EQ(Drawer.Fonts.size(), 4u);
  EXPECT_EQ(coverage(fundamental), rendered);
  // A stored text unlike the label: only that bar renders again.
  Graph.LabelCache.Get(3)->Text = ZStringT<60>("+9 oct");
  const int other = coverage(Graph.LabelCache.Get(1));
  Paint();
  EXPECT_EQ(Drawer.Fonts.size(), 5u);
  EXPECT_EQ(Graph.LabelCache.Get(3)->Text.CompareCS<60>(ZStringT<60>("+2 oct")), 0);
  EXPECT_LT(coverage(Graph.LabelCache.Get(3)), other);
  EXPECT_EQ(coverage(Graph.LabelCache.Get(1)), other);
  EXPECT_EQ(Graph.LabelCache.Get(0), fundamental);
  // More bars: only the new octave bar renders.
  Count = 16;
  Paint();
  EXPECT_EQ(Drawer.Fonts.size(), 6u);
  EXPECT_EQ(Graph.LabelCache.GetCount(), 5);
}

TEST_F(HarmonicsGraph, DrawingAcrossBarsSetsEachBarUnderThePointer) {
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(Column(0), 25)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(1), 60)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(2) + 12, 100)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(3), -30)), 1);  // above: limited to 1
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(4), 150)), 1);  // below: limited to 0
  EXPECT_EQ(First(6), (std::vector<float>{0.75f, 0.4f, 0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(Heard.Bars, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Heard.Control, &E);
  // Past the last bar nothing changes, but the drag stays the graph's.
  EXPECT_EQ(Send(Ev::MouseMove, P(201, 10)), 1);
  EXPECT_EQ(Heard.Bars.size(), 5u);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(201, 10)), 1);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(201, 10)), 0);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(5), 10)), 0);
  // Two pointers draw at once, each on its own bar.
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(Column(5), 50), 0, 0), 1);
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(Column(6), 20), 0, 3), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(7), 90), 0, 3), 1);
  EXPECT_EQ(First(8)[5], 0.5f);
  EXPECT_EQ(First(8)[6], 0.8f);
  EXPECT_FLOAT_EQ(First(8)[7], 0.1f);
  // A pointer number outside 0 ... 15 is not the graph's.
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(Column(1), 0), 0, 16), 0);
}

TEST_F(HarmonicsGraph, QuantisationSnapsDrawnValuesToLevels) {
  struct Case {
    int q;
    int row;
    float expected;
  };
  // Rows 40, 62 and 87 are the values 0.6, 0.38 and 0.13.
  const std::vector<Case> cases = {{1, 40, 0.6f},  {2, 40, 1.0f},  {2, 62, 0.0f}, {5, 40, 0.5f},
                                   {5, 62, 0.5f},  {5, 87, 0.25f}, {5, 0, 1.0f},  {5, 100, 0.0f}};
  for (const Case& c : cases) {
    Graph.Quantization = c.q;
    Send(Ev::LeftButtonDown, P(Column(2), c.row));
    Send(Ev::LeftButtonUp, P(Column(2), c.row));
    EXPECT_FLOAT_EQ(Values[2], c.expected) << c.q << " levels at row " << c.row;
  }
  // Over another range the levels are the range's.
  Graph.Minimum = -1;
  Graph.Maximum = 1;
  Graph.Quantization = 3;
  Send(Ev::LeftButtonDown, P(Column(2), 30));  // 0.4
  EXPECT_FLOAT_EQ(Values[2], 0.0f);
  Send(Ev::MouseMove, P(Column(2), 20));  // 0.6
  EXPECT_FLOAT_EQ(Values[2], 1.0f);
}

TEST_F(HarmonicsGraph, TheFineDragAdjustsTheLockedBarEndlessly) {
  W.System.PointerMovable = true;
  Values[2] = 0.5f;
  // The press locks bar 2; moving without vertical movement changes nothing.
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(Column(2), 50), Ctrl), 1);
  EXPECT_EQ(Graph.Pointers[0].Locked, 2);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(6), 50), Ctrl), 1);
  EXPECT_TRUE(Heard.Bars.empty());
  // 10 pixels up over bar 6: bar 2 rises by 1 %; the pointer goes back.
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(6), 40), Ctrl), 1);
  EXPECT_FLOAT_EQ(Values[2], 0.51f);
  EXPECT_EQ(Values[6], 0.0f);
  EXPECT_EQ(Pointer(), P(Column(2), 50));
  EXPECT_EQ(Graph.Anchor, P(Column(2), 50));
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(2), 70), Ctrl), 1);
  EXPECT_FLOAT_EQ(Values[2], 0.49f);
  // Limited at the top.
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(2), -950), Ctrl), 1);
  EXPECT_EQ(Values[2], 1.0f);
  EXPECT_EQ(Heard.Bars, (std::vector<int>{2, 2, 2}));
  // Releasing Command mid-drag draws again under the pointer.
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(5), 50)), 1);
  EXPECT_EQ(Values[5], 0.5f);
  EXPECT_EQ(Send(Ev::LeftButtonUp, P(Column(5), 50)), 1);
  EXPECT_EQ(Graph.Pointers[0].Locked, -1);

  // A touch contact cannot move the pointer: the anchor follows it.
  Values[4] = 0.5f;
  EXPECT_EQ(Send(Ev::LeftButtonDown, P(Column(4), 50), Ctrl, 3), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(4), 45), Ctrl, 3), 1);
  EXPECT_EQ(Graph.Anchor, P(Column(4), 45));
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(1), 40), Ctrl, 3), 1);
  EXPECT_FLOAT_EQ(Values[4], 0.51f);
  EXPECT_EQ(Values[1], 0.0f);
}

TEST_F(HarmonicsGraph, RightClicksResetOrOfferTheMenuAsTheSettingSays) {
  int menus = 0;
  std::vector<std::string> rows;
  int choose = 0, others = 0;
  W.System.ModalTurn = [&](ZControl& w) {
    auto* menu = dynamic_cast<ZMenu*>(&w);
    if (!menu) {
      ++others;  // the help window
      w.EndModal(ZModalOk);
      return;
    }
    ++menus;
    rows = ZMenuTexts(*menu);
    ZMenuClickRow(*menu, choose);
  };
  Graph.DefaultValue = 0.25;
  for (float& v : Values) v = 0.75f;
  struct Case {
    bool setting;
    int flags;
    bool resets;
  };
  const std::vector<Case> cases = {{false, 0, false},  {false, Ctrl, true}, {false, Ctrl | Ev::ModifierShift, false},
                                   {true, 0, true},    {true, Ctrl, false}, {true, Ev::ModifierOption, true}};
  for (const Case& c : cases) {
    ZWindows::RightClickDefault = c.setting;
    Values[1] = 0.75f;
    Heard.Bars.clear();
    const int before = menus;
    EXPECT_EQ(Send(Ev::RightButtonDown, P(Column(1), 50), c.flags), 1);
    EXPECT_EQ(menus - before, c.resets ? 0 : 1) << c.setting << " " << c.flags;
    // Either way bar 1 ends at the default: the menu's first row resets too.
    EXPECT_EQ(Values[1], 0.25f);
    EXPECT_EQ(Heard.Bars, std::vector<int>{1});
    Send(Ev::RightButtonUp, P(Column(1), 50), c.flags);
  }
  EXPECT_EQ(rows, std::vector<std::string>{"Default value"});
  // With a help text the menu offers "Help" too.
  E.SetHelpMessage(ZStringT<60>("The level of each harmonic."));
  ZWindows::RightClickDefault = false;
  Send(Ev::RightButtonDown, P(Column(1), 50));
  EXPECT_EQ(rows, (std::vector<std::string>{"Default value", "Help"}));
  EXPECT_EQ(others, 0);
  // "Help" shows the editor's help and leaves the bar alone.
  choose = 1;
  Values[1] = 0.75f;
  Send(Ev::RightButtonDown, P(Column(1), 50));
  EXPECT_EQ(Values[1], 0.75f);
  EXPECT_EQ(others, 1);
  choose = 0;
  // After a menu the press is over: moving opens no second menu.
  const int shown = menus;
  EXPECT_EQ(SendToGraph(Ev::MouseMove, P(Column(2), 50)), 0);
  EXPECT_EQ(SendToGraph(Ev::RightDoubleClick, P(Column(2), 50)), 0);
  EXPECT_EQ(menus, shown);

  // In reset mode a right drag resets every bar it crosses; a double click
  // resets again while the button is held.
  ZWindows::RightClickDefault = true;
  Heard.Bars.clear();
  EXPECT_EQ(Send(Ev::RightButtonDown, P(Column(3), 50)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(4), 10)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, P(Column(5), 90)), 1);
  EXPECT_EQ(Send(Ev::RightDoubleClick, P(Column(5), 90)), 1);
  EXPECT_EQ(Heard.Bars, (std::vector<int>{3, 4, 5, 5}));
  EXPECT_EQ(First(7), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.25f, 0.25f, 0.25f, 0.75f}));
  EXPECT_EQ(Send(Ev::RightButtonUp, P(Column(5), 90)), 1);
  EXPECT_EQ(SendToGraph(Ev::RightButtonUp, P(Column(5), 90)), 0);
  EXPECT_EQ(SendToGraph(Ev::MouseMove, P(Column(6), 90)), 0);
  // Past the last bar: handled, nothing changes.
  Heard.Bars.clear();
  EXPECT_EQ(Send(Ev::RightButtonDown, P(201, 50)), 1);
  EXPECT_TRUE(Heard.Bars.empty());
  EXPECT_EQ(menus, shown);
}

TEST_F(HarmonicsGraph, FocusLossClearsEveryPointerAndTheCursorFollowsTheMouse) {
  EXPECT_EQ(Graph.GetCursor(E, P(Column(0), 50), nullptr), ZStdCursor::Arrow);
  Send(Ev::LeftButtonDown, P(Column(0), 50));
  EXPECT_EQ(Graph.GetCursor(E, P(Column(0), 50), nullptr), ZStdCursor::Pen);
  W.System.Buttons = Ctrl;
  EXPECT_EQ(Graph.GetCursor(E, P(Column(0), 50), nullptr), ZStdCursor::Hollow);
  W.System.Buttons = 0;
  ZWindows::RightClickDefault = true;
  Send(Ev::RightButtonDown, P(Column(1), 50), 0, 5);
  Send(Ev::LeftButtonDown, P(Column(2), 50), Ctrl, 9);
  ASSERT_EQ(Graph.Pointers[9].Locked, 2);
  EXPECT_EQ(Send(Ev::FocusLost, P(0, 0)), 0);
  for (const auto& s : Graph.Pointers) {
    EXPECT_EQ(s.Editing, 0);
    EXPECT_EQ(s.Right, 0);
    EXPECT_EQ(s.Locked, -1);
  }
  EXPECT_EQ(Graph.GetCursor(E, P(Column(0), 50), nullptr), ZStdCursor::Arrow);
  Heard.Bars.clear();
  for (int pointer : {0, 5, 9}) EXPECT_EQ(Send(Ev::MouseMove, P(Column(3), 10), 0, pointer), 0);
  EXPECT_TRUE(Heard.Bars.empty());
  // The right button alone also shows the pen.
  Send(Ev::RightButtonDown, P(Column(1), 50));
  EXPECT_EQ(Graph.GetCursor(E, P(Column(0), 50), nullptr), ZStdCursor::Pen);
  // Default stores the default, reports and repaints.
  Values[6] = 0.9f;
  Heard.Bars.clear();
  Graph.Default(E, 6);
  EXPECT_EQ(Values[6], 0.0f);
  EXPECT_EQ(Heard.Bars, std::vector<int>{6});
}

// --- Both layouts

// A square field (0, 0, 201, 201), so that the transposed graph is the
// normal one mirrored about the anti-diagonal: 8 bars are 25 pixels each
// way and a value v lies 200 v pixels from the base (row 200 - 200 v, or
// transposed column 1 + 200 v).
class SquareGraph : public HarmonicsGraph {
public:
  SquareGraph() {
    E.Size = P(202, 202);
    E.ClientRect = R(0, 0, 201, 201);
    E.ActualiseState();
    Frame.Create(P(230, 230));
    Drawer.SetClipRect(R(0, 0, 229, 229));
  }
  bool Transposed() const { return !(Graph.Flags & ZBarGraphHarmonics::BarsHorizontal); }
  // The middle of bar i of 8 at level pixels from the base.
  P At(int bar, int level) const {
    const int along = 25 * bar + 12;
    return Transposed() ? P(1 + level, 200 - along) : P(1 + along, 200 - level);
  }
  // Where a normal rectangle lies in the transposed graph.
  static R Mirror(R r) { return R(201 - r.bottom, 201 - r.right, 201 - r.top, 201 - r.left); }
  // Zooms the bar axis and the value axis of the current layout.
  void Zoom(double barFrom, double barTo, double valueFrom, double valueTo) {
    E.MinX.Set(Transposed() ? valueFrom : barFrom);
    E.MaxX.Set(Transposed() ? valueTo : barTo);
    E.MinY.Set(Transposed() ? barFrom : valueFrom);
    E.MaxY.Set(Transposed() ? barTo : valueTo);
  }
};

constexpr int NormalLayout = ZBarGraphHarmonics::BarsHorizontal | ZBarGraphHarmonics::PlainColors;
constexpr int TransposedLayout = ZBarGraphHarmonics::PlainColors;

TEST_F(SquareGraph, TheTransposedPaintIsTheNormalPaintMirrored) {
  struct Case {
    int count;
    double barFrom, barTo, valueFrom, valueTo;
    size_t fills;
  };
  const std::vector<Case> cases = {
      {8, 0, 1, 0, 1, 12},       {1, 0, 1, 0, 1, 2},          {8, 0.2, 0.7, 0, 1, 7},
      {8, 0, 1, 0.25, 0.75, 12}, {256, 0, 1, 0, 1, 0},        {256, 0.25, 0.75, 0, 1, 128 + 1},
      {256, 0, 0.125, 0, 1, 32 + 6}};
  for (int i = 0; i < 256; ++i) Values[i] = float((i * 37 % 101) / 100.0);
  Graph.DefaultValue = 0.3;
  for (const Case& c : cases) {
    Count = c.count;
    Graph.Flags = NormalLayout;
    Zoom(c.barFrom, c.barTo, c.valueFrom, c.valueTo);
    Paint();
    const auto normal = Drawer.Fills;
    Graph.Flags = TransposedLayout;
    Zoom(c.barFrom, c.barTo, c.valueFrom, c.valueTo);
    Paint();
    EXPECT_EQ(normal.size(), c.fills) << c.count << " bars from " << c.barFrom;
    ASSERT_EQ(Drawer.Fills.size(), normal.size()) << c.count << " bars from " << c.barFrom;
    for (size_t f = 0; f < normal.size(); ++f) {
      EXPECT_EQ(Drawer.Fills[f].first, Mirror(normal[f].first)) << c.count << " bars, fill " << f;
      EXPECT_EQ(Drawer.Fills[f].second, normal[f].second) << c.count << " bars, fill " << f;
    }
    EXPECT_EQ(Drawer.GetClipRect(), R(0, 0, 229, 229));
  }
}

TEST_F(SquareGraph, TransposedLabelsAreHorizontalAtTheBarsBase) {
  Graph.Flags = TransposedLayout;
  Paint();
  // Octave bars lie on tinted rows over the whole width; bar 0 covers rows
  // 176 ... 200 at the bottom.
  ASSERT_EQ(Drawer.Fills.size(), 12u);
  EXPECT_EQ(Drawer.Fills[0].first, R(0, 176, 201, 200));
  EXPECT_EQ(Drawer.Fills[0].second, "0000ff4e");
  EXPECT_EQ(Drawer.Fills[1].first, R(1, 177, 1, 199));  // a value at the default: one column
  // Horizontal masks ("Fundamental" 55 x 10), left in columns 6 ... 195,
  // centred in the bar's rows, white on the dark octave colour.
  const std::vector<std::string> masks = Drawer.Only("mask");
  ASSERT_EQ(masks.size(), 4u);
  EXPECT_EQ(masks[0], "mask (6,184,60,193) ffffffdc");
  EXPECT_EQ(masks[1], "mask (6,159,33,168) ffffffdc");  // "+1 oct": 28 x 10
  ASSERT_NE(Graph.LabelCache.Get(-1), nullptr);
  EXPECT_EQ(Graph.LabelCache.Get(-1)->GetWidth(), 55);
  EXPECT_EQ(Graph.LabelCache.Get(-1)->GetHeight(), 10);
  EXPECT_EQ(Graph.LabelCache.Get(-1)->Text.CompareCS<60>(ZStringT<60>("Fundamental")), 0);
  EXPECT_EQ(Graph.LabelCache.Get(0), nullptr);
  EXPECT_EQ(Drawer.Fonts.size(), 4u);
  // Each orientation keeps its own masks: switching layouts renders the
  // other's labels once, and switching back renders nothing.
  Graph.Flags = NormalLayout;
  Paint();
  EXPECT_EQ(Drawer.Fonts.size(), 8u);
  EXPECT_EQ(Graph.LabelCache.Get(0)->GetWidth(), 10);
  EXPECT_EQ(Drawer.Only("mask")[0], "mask (9,141,18,195) ffffffdc");
  Graph.Flags = TransposedLayout;
  Paint();
  Graph.Flags = NormalLayout;
  Paint();
  EXPECT_EQ(Drawer.Fonts.size(), 8u);
  EXPECT_EQ(Graph.LabelCache.GetCount(), 8);
  // A changed text renders only that bar again.
  Graph.Flags = TransposedLayout;
  Graph.LabelCache.Get(-4)->Text = ZStringT<60>("+9 oct");
  Paint();
  EXPECT_EQ(Drawer.Fonts.size(), 9u);
  EXPECT_EQ(Graph.LabelCache.Get(-4)->Text.CompareCS<60>(ZStringT<60>("+2 oct")), 0);
}

// Editing behaves alike in both layouts, the bar taken along the bars and
// the value along the values.
class HarmonicsLayouts : public SquareGraph, public ::testing::WithParamInterface<int> {
public:
  HarmonicsLayouts() { Graph.Flags = uint8(GetParam()); }
};

TEST_P(HarmonicsLayouts, DrawingAcrossBarsSetsEachBarUnderThePointer) {
  EXPECT_EQ(Send(Ev::LeftButtonDown, At(0, 150)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, At(1, 80)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, At(2, 0)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, At(3, 260)), 1);  // past the top: limited to 1
  EXPECT_EQ(Send(Ev::MouseMove, At(4, -50)), 1);  // below the base: limited to 0
  EXPECT_EQ(First(6), (std::vector<float>{0.75f, 0.4f, 0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(Heard.Bars, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Graph.GetCursor(E, At(4, 0), nullptr), ZStdCursor::Pen);
  // Past the last bar nothing changes, but the drag stays the graph's.
  EXPECT_EQ(Send(Ev::MouseMove, At(8, 100)), 1);
  EXPECT_EQ(Heard.Bars.size(), 5u);
  EXPECT_EQ(Send(Ev::LeftButtonUp, At(8, 100)), 1);
  EXPECT_EQ(Send(Ev::LeftButtonUp, At(8, 100)), 0);
  EXPECT_EQ(Graph.GetCursor(E, At(4, 0), nullptr), ZStdCursor::Arrow);
  // Zoomed into the bars 4 ... 7, the pointer's middle bar is 5.
  Zoom(0.5, 1, 0, 1);
  Send(Ev::LeftButtonDown, At(2, 100));
  Send(Ev::LeftButtonUp, At(2, 100));
  EXPECT_EQ(Heard.Bars.back(), 5);
  EXPECT_EQ(Values[5], 0.5f);
}

TEST_P(HarmonicsLayouts, QuantisationSnapsDrawnValuesToLevels) {
  struct Case {
    int q;
    int level;
    float expected;
  };
  // Levels 120, 76 and 26 are the values 0.6, 0.38 and 0.13.
  const std::vector<Case> cases = {{1, 120, 0.6f}, {2, 120, 1.0f}, {2, 76, 0.0f}, {5, 120, 0.5f},
                                   {5, 76, 0.5f},  {5, 26, 0.25f}, {5, 200, 1.0f}, {5, 0, 0.0f}};
  for (const Case& c : cases) {
    Graph.Quantization = c.q;
    Send(Ev::LeftButtonDown, At(2, c.level));
    Send(Ev::LeftButtonUp, At(2, c.level));
    EXPECT_FLOAT_EQ(Values[2], c.expected) << c.q << " levels at " << c.level;
  }
}

TEST_P(HarmonicsLayouts, TheFineDragAdjustsTheLockedBarEndlessly) {
  W.System.PointerMovable = true;
  Values[2] = 0.5f;
  EXPECT_EQ(Send(Ev::LeftButtonDown, At(2, 100), Ctrl), 1);
  EXPECT_EQ(Graph.Pointers[0].Locked, 2);
  // Along the bars alone: no change.
  EXPECT_EQ(Send(Ev::MouseMove, At(6, 100), Ctrl), 1);
  EXPECT_TRUE(Heard.Bars.empty());
  // 10 pixels away from the base over bar 6: bar 2 rises by 1 %, and the
  // pointer goes back.
  EXPECT_EQ(Send(Ev::MouseMove, At(6, 110), Ctrl), 1);
  EXPECT_FLOAT_EQ(Values[2], 0.51f);
  EXPECT_EQ(Values[6], 0.0f);
  EXPECT_EQ(Pointer(), At(2, 100));
  W.System.Buttons = Ctrl;
  EXPECT_EQ(Graph.GetCursor(E, At(2, 100), nullptr), ZStdCursor::Hollow);
  W.System.Buttons = 0;
  EXPECT_EQ(Send(Ev::MouseMove, At(2, 80), Ctrl), 1);
  EXPECT_FLOAT_EQ(Values[2], 0.49f);
  EXPECT_EQ(Send(Ev::MouseMove, At(2, 1100), Ctrl), 1);
  EXPECT_EQ(Values[2], 1.0f);
  EXPECT_EQ(Heard.Bars, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(Send(Ev::LeftButtonUp, At(2, 100)), 1);
}

TEST_P(HarmonicsLayouts, RightClicksResetOrOfferTheMenu) {
  int menus = 0;
  W.System.ModalTurn = [&](ZControl& w) {
    ++menus;
    if (auto* menu = dynamic_cast<ZMenu*>(&w)) ZMenuClickRow(*menu, 0);
  };
  Graph.DefaultValue = 0.25;
  for (float& v : Values) v = 0.75f;
  ZWindows::RightClickDefault = true;
  EXPECT_EQ(Send(Ev::RightButtonDown, At(3, 100)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, At(4, 20)), 1);
  EXPECT_EQ(Send(Ev::MouseMove, At(5, 180)), 1);
  EXPECT_EQ(Send(Ev::RightButtonUp, At(5, 180)), 1);
  EXPECT_EQ(Heard.Bars, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(First(7), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.25f, 0.25f, 0.25f, 0.75f}));
  EXPECT_EQ(menus, 0);
  // Command turns it into the menu, whose first row resets.
  EXPECT_EQ(Send(Ev::RightButtonDown, At(1, 100), Ctrl), 1);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(Values[1], 0.25f);
  // Past the last bar: handled, nothing changes.
  Heard.Bars.clear();
  EXPECT_EQ(Send(Ev::RightButtonDown, At(8, 100)), 1);
  EXPECT_TRUE(Heard.Bars.empty());
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, HarmonicsLayouts, ::testing::Values(NormalLayout, TransposedLayout),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == NormalLayout ? "Normal" : "Transposed");
                         });

// --- The harmonic number axis

// Unzoomed, the axis shows only multiples of one round step and the end;
// the numbers between come at finer zoom levels, each an even subdivision.
TEST(HarmonicsAxis, UnzoomedLabelsAreMultiplesOfOneRoundStep) {
  struct Case {
    int count, step, fineStep, finerStep;
  } cases[] = {{1, 1, 1, 1},    {8, 1, 1, 1},     {9, 2, 1, 1},      {16, 2, 1, 1},    {17, 5, 1, 1},
               {32, 5, 1, 1},   {41, 10, 5, 1},   {64, 10, 5, 1},    {100, 20, 10, 5}, {256, 50, 10, 5},
               {512, 100, 50, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ZAxisRendererList axis;
    ZFillHarmonicsAxis(axis, c.count);
    ASSERT_EQ(axis.Labels.GetCount(), c.count + 1);
    for (int i = 0; i <= c.count; ++i) {
      const auto& label = *axis.Labels[i];
      EXPECT_EQ(ZSTMLNarrow(label.Content.GetText()), std::to_string(i));
      EXPECT_EQ(label.Value, double(i) / c.count);
      EXPECT_EQ(label.ZoomLevel == 0, i % c.step == 0 || i == c.count) << i;
      if (i % c.step == 0 || i == c.count) continue;
      EXPECT_EQ(label.ZoomLevel, i % c.fineStep == 0 ? 1 : i % c.finerStep == 0 ? 2 : 3) << i;
    }
    // At most eight steps unzoomed.
    EXPECT_LE(c.count, 8 * c.step);
  }
  ZAxisRendererList empty;
  ZFillHarmonicsAxis(empty, 0);
  EXPECT_EQ(empty.Labels.GetCount(), 0);
}

// --- Pictures

class HarmonicsGraphPictures : public ZSkinnedStyleTest {
protected:
  // Zoomed along the bars: horizontally, or transposed vertically.
  ZBitmap Picture(int count, double zoomFrom, double zoomTo, bool transposed = false, P size = P(260, 150)) {
    UseDefaultSkin();
    Frame.Create(size);
    auto* editor = new ZGraphEditor(*Window, ZStringT<60>("Magnitudes"));
    Window->SetClientLayout(editor);
    Window->Size = size;
    ZBarGraphHarmonics graph;
    if (transposed) graph.Flags = ZBarGraphHarmonics::PlainColors;
    float values[256];
    for (int i = 0; i < 256; ++i) values[i] = float(1.0 / (1 + i * 0.35));
    graph.Values = values;
    graph.Count = &count;
    editor->AddGraph(graph, 0);
    // Numbered by harmonic along the bars, as the oscillator editor does.
    ZAxisRendererList axis;
    ZFillHarmonicsAxis(axis, count);
    (transposed ? editor->YAxisRenderer : editor->XAxisRenderer) = &axis;
    Window->Initialized = false;
    Window->FirstInitialize();
    (transposed ? editor->MinY : editor->MinX).Set(zoomFrom);
    (transposed ? editor->MaxY : editor->MaxX).Set(zoomTo);
    editor->Actualise();
    System->Pointer = P(-100, -100);
    ZBitmap picture = PaintWindowCut(*Window);
    (transposed ? editor->YAxisRenderer : editor->XAxisRenderer) = nullptr;
    return picture;
  }
};

TEST_F(HarmonicsGraphPictures, BarsWithOctaveColumnsAndLabelsMatchTheirPicture) {
  std::vector<ZBitmap> cells;
  cells.push_back(Picture(8, 0, 1));
  cells.push_back(Picture(32, 0, 1));
  cells.push_back(Picture(256, 0, 1));
  cells.push_back(Picture(256, 0, 0.125));
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/harmonics_bar_graph.png",
                  {"8 bars", "32 bars", "256 bars: too narrow", "256 bars zoomed to the first 32"}, 2);
}

TEST_F(HarmonicsGraphPictures, TransposedBarsWithOctaveRowsAndLabelsMatchTheirPicture) {
  const P size(260, 300);
  std::vector<ZBitmap> cells;
  cells.push_back(Picture(8, 0, 1, true, size));
  cells.push_back(Picture(16, 0, 1, true, size));
  cells.push_back(Picture(256, 0, 1, true, size));
  cells.push_back(Picture(256, 0, 1.0 / 16, true, size));
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/harmonics_bar_graph_transposed.png",
                  {"8 bars", "16 bars", "256 bars: too narrow", "256 bars zoomed to the first 16"}, 2);
}

}  // namespace
}  // namespace ZBarGraphHarmonicsTests
