#include "gui/views/ZTreeControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZException.h"
#include "core/ZString.h"
#include "support/ZControlPixelsTest.h"

namespace ZTreeControlTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
using Node = ZTreeControlItem;

const ZColor Grey(120, 120, 120, 255), White(250, 250, 250, 255), LineColour(255, 255, 0, 255),
    Closed(0, 0, 255, 255), OpenColour(0, 255, 255, 255), Checked(0, 200, 0, 255), Unchecked(200, 0, 0, 255);

// The flat style with rows of RowMetric units and check boxes of 6: rows
// grey (selected white), lines yellow, crosses blue (open: cyan), check
// boxes green or red. Remembers the calls.
class TreeStyle : public ZFlatTestStyle {
public:
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::DefaultTreeItemHeight) return RowMetric;
    if (metric == ZStyleMetrics::TreeItemCheckBoxSize) return 6;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  void PaintControlItem(ZControl&, ZDrawer& drawer, const R& row, ZListItemState::Set s, bool selected) override {
    Rows.push_back({row, s.GetBits(), selected});
    drawer.FillRectangle(row, (s.GetBits() & ZListItemState::Selected) ? White : Grey, ZColorOp::Copy);
  }
  void PaintControlCheck(ZControl&, ZDrawer& drawer, ZListItemState::Set s, const R& box) override {
    Checks.push_back(box);
    drawer.FillRectangle(box, (s.GetBits() & ZListItemState::CheckMask) ? Checked : Unchecked, ZColorOp::Copy);
  }
  void PaintTreeControlLine(ZControl&, ZDrawer& drawer, int x1, int y1, int x2, int y2) override {
    Lines.push_back(R(x1, y1, x2, y2));
    drawer.Line(V(x1, y1), V(x2, y2), ZLineParams{LineColour, 1, ZColorOp::Copy});
  }
  void PaintTreeControlParentCross(ZControl&, ZDrawer& drawer, const R& box, int x, int y, bool open) override {
    Crosses.push_back({box, V(x, y), open});
    drawer.FillRectangle(box, open ? OpenColour : Closed, ZColorOp::Copy);
  }
  struct Row {
    R Rect;
    uint8 State;
    bool Selected;
  };
  struct Cross {
    R Box;
    V Centre;
    bool Open;
  };
  void Forget() {
    Rows.clear();
    Checks.clear();
    Lines.clear();
    Crosses.clear();
  }
  int RowMetric = 10;
  std::vector<Row> Rows;
  std::vector<R> Checks, Lines;
  std::vector<Cross> Crosses;
};

std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}
std::string Name(const Node* item) { return item ? Narrow(item->Content.GetText()) : "-"; }

// What the tree's events reported, in order.
struct Log : ZEventTarget {
  std::vector<std::string> Lines;
  void Select(ZOnNotifyParams&) { Lines.push_back("select"); }
  void Scroll(ZOnNotifyParams&) { Lines.push_back("scroll"); }
  void Open(ZOnItemParams<Node*>& p) { Lines.push_back("open " + Name(p.Item)); }
  void Check(ZOnItemParams<Node*>& p) { Lines.push_back("check " + Name(p.Item)); }
  std::vector<std::string> Take() {
    ZTestDrainUi();
    std::vector<std::string> out;
    out.swap(Lines);
    return out;
  }
};

Node* Add(Node* parent, const char* text, bool open = true) {
  auto* item = new Node;
  item->Content = ZContent(ZStringT<60>(text));
  item->SetOpen(open);
  parent->AddChild(item);
  return item;
}

ZXmlItem* Element(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  auto* item = new ZXmlItem(ZStringT<60>(name));
  ZSetTextAttributes(*item, attributes);
  return item;
}

class Trees : public ZControlPixelsTest {
protected:
  TreeStyle Look;
  Log Heard;

  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Module.DefaultStyle = &Look;
    Window.Style = &Look;
  }
  void TearDown() override {
    ZControlPixelsTest::TearDown();
    Window.Style = &Style;  // the window outlives this fixture's style
  }

  // An empty tree, its events logged; Layout places it.
  ZTreeControl* MakeEmpty() {
    auto* tree = new ZTreeControl(Window, ZStringT<60>("T"));
    tree->OnSelect.Add(&Heard, &Log::Select);
    tree->OnScroll.Add(&Heard, &Log::Scroll);
    tree->OnOpen.Add(&Heard, &Log::Open);
    tree->OnCheck.Add(&Heard, &Log::Check);
    return tree;
  }
  // A client area 100 wide and height tall, the scroll bar to its right.
  void Layout(ZTreeControl& tree, int height) {
    Place(&tree, R(0, 0, 107, height - 1));
    tree.VScrollBar->Pos = V(100, 0);
    tree.VScrollBar->Size = V(8, height);
    ZPlaceTestTree(Window);
    tree.ClientRect = R(0, 0, 99, height - 1);
    tree.InitializeControl();
    Heard.Take();
  }
  // Root
  //   A: A1, A2
  //   B: B1: B1a
  //   C
  ZTreeControl* Make(int height = 40, bool showRoot = true) {
    ZTreeControl* tree = MakeEmpty();
    tree->CreateRoot();
    Node* root = tree->Root;
    root->Content = ZContent(ZStringT<60>("Root"));
    Node* a = Add(root, "A");
    Add(a, "A1");
    Add(a, "A2");
    Node* b = Add(root, "B");
    Add(Add(b, "B1"), "B1a");
    Add(root, "C");
    tree->SetOption(ZTreeControl::ShowRoot, showRoot);
    Layout(*tree, height);
    return tree;
  }
  // top-level items "T0" .. "T<count-1>" under a hidden root, closed.
  ZTreeControl* MakeFlat(int count, int height = 40) {
    ZTreeControl* tree = MakeEmpty();
    tree->CreateRoot();
    for (int i = 0; i < count; ++i) Add(tree->Root, ("T" + std::to_string(i)).c_str(), false);
    tree->SetOption(ZTreeControl::ShowRoot, false);
    Layout(*tree, height);
    return tree;
  }
  static Node* Find(Node* from, const std::string& text) {
    if (!from) return nullptr;
    if (Name(from) == text) return from;
    for (int i = 0; i < from->GetChildCount(); ++i)
      if (Node* hit = Find(from->GetChild(i), text)) return hit;
    return nullptr;
  }
  static std::vector<std::string> Rows(ZTreeControl& tree) {
    std::vector<std::string> out;
    for (Node* p = tree.GetTopItem(); p && int(out.size()) < tree.RowsPerPage; p = tree.GetNextVisibleItem(p))
      out.push_back(Name(p));
    return out;
  }
  static int Key(ZTreeControl& tree, int32 key, int32 type = Ev::KeyDown) {
    return tree.Event(Event(type, V(), 0, key));
  }
  static Ev Wheel(int delta, uint8 flags = 0) {
    Ev e = Event(Ev::MouseWheel, V(50, 15), flags);
    e.wheelDelta = delta;
    return e;
  }
};

// --- The node and the item

TEST_F(Trees, ChildrenAreLinkedInOrderAndTheArrayGrowsByPowersOfTwo) {
  Node root;
  std::vector<int> capacities;
  for (int i = 0; i < 5; ++i) {
    Add(&root, ("c" + std::to_string(i)).c_str());
    capacities.push_back(root.Capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
  Node* middle = root.GetChild(2);
  EXPECT_EQ(middle->Parent, &root);
  EXPECT_EQ(middle->Level, 1);
  EXPECT_EQ(Name(middle->PrevSibling), "c1");
  EXPECT_EQ(Name(middle->NextSibling), "c3");
  EXPECT_EQ(root.GetChild(0)->PrevSibling, nullptr);
  EXPECT_EQ(root.GetChild(4)->NextSibling, nullptr);
  EXPECT_EQ(Add(middle, "g")->Level, 2);
  EXPECT_EQ(root.GetChild(5), nullptr);
  // A new item: enabled, open, with a check box, one line "left,center".
  Node fresh;
  EXPECT_EQ(fresh.State, 0x34);
  EXPECT_EQ(fresh.Content.GetData().Alignment, ZAlignment::Left);
  EXPECT_TRUE(fresh.Content.GetData().TextFlags & ZContentData::OneLine);
}

TEST_F(Trees, TheVisibleWalkSkipsClosedBranches) {
  ZTreeControl* tree = Make(100);
  Find(tree->Root, "B1")->SetOpen(false);
  tree->Actualise();
  std::vector<std::string> down, up;
  for (Node* p = tree->GetFirstRowItem(); p; p = tree->GetNextVisibleItem(p)) down.push_back(Name(p));
  for (Node* p = tree->GetLastVisibleItem(); p; p = tree->GetPrevVisibleItem(p)) up.push_back(Name(p));
  EXPECT_EQ(down, (std::vector<std::string>{"Root", "A", "A1", "A2", "B", "B1", "C"}));
  EXPECT_EQ(up, (std::vector<std::string>{"C", "B1", "B", "A2", "A1", "A", "Root"}));
  EXPECT_EQ(tree->VisibleCount, 7);
  tree->SetOption(ZTreeControl::ShowRoot, false);
  EXPECT_EQ(Name(tree->GetFirstRowItem()), "A");
}

// --- Opening, closing, checks

TEST_F(Trees, ClosingAnItemHoldingTheSelectionSelectsItThenReportsOpenAndSelect) {
  ZTreeControl* tree = Make(100);
  tree->SetSelectedItem(Find(tree->Root, "B1a"), 0);
  Node* b = Find(tree->Root, "B");
  tree->ToggleOpenItem(b);
  EXPECT_FALSE(b->IsOpen());
  EXPECT_EQ(tree->SelectedItem, b);
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"open B", "select"}));
  // Closing elsewhere keeps the selection; an item without children does
  // nothing.
  tree->ToggleOpenItem(Find(tree->Root, "A"));
  EXPECT_EQ(tree->SelectedItem, b);
  tree->ToggleOpenItem(Find(tree->Root, "C"));
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"open A", "select"}));
}

// Four rows; the selected T3 (last row) opens with few or many children.
TEST_F(Trees, OpeningNearTheBottomScrollsItsLastChildInWithoutLosingTheItem) {
  const struct {
    int Children;
    std::vector<std::string> Want;
  } cases[] = {{2, {"T2", "T3", "c0", "c1"}}, {6, {"T3", "c0", "c1", "c2"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Children);
    ZTreeControl* tree = MakeFlat(6);
    Node* t3 = Find(tree->Root, "T3");
    for (int i = 0; i < c.Children; ++i) Add(t3, ("c" + std::to_string(i)).c_str());
    tree->SetSelectedItem(t3, 0);
    Key(*tree, Ev::KeyReturn);
    EXPECT_TRUE(t3->IsOpen());
    EXPECT_EQ(Rows(*tree), c.Want);
    EXPECT_EQ(tree->SelectedItem, t3);
    std::vector<std::string> heard = Heard.Take();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ((std::vector<std::string>(heard.end() - 2, heard.end())), (std::vector<std::string>{"open T3", "select"}));
    Window.DestroyControls(0);
  }
}

TEST_F(Trees, ExpandTreeOpensEverythingBelowButClosesOnlyDirectChildren) {
  ZTreeControl* tree = Make(100);
  Node* b1 = Find(tree->Root, "B1");
  tree->ExpandTree(nullptr, 0, 1);
  EXPECT_FALSE(Find(tree->Root, "A")->IsOpen());
  EXPECT_TRUE(b1->IsOpen());  // hidden by its closed parent
  EXPECT_EQ(tree->VisibleCount, 4);
  for (const char* text : {"A", "B", "B1"}) Find(tree->Root, text)->SetOpen(false);
  tree->Root->SetOpen(false);
  // Expanding B1 opens its ancestors too, but not B1 itself.
  tree->ExpandTree(b1, 1, 1);
  EXPECT_TRUE(Find(tree->Root, "B")->IsOpen());
  EXPECT_TRUE(tree->Root->IsOpen());
  EXPECT_FALSE(b1->IsOpen());
  EXPECT_FALSE(Find(tree->Root, "A")->IsOpen());
  EXPECT_EQ(tree->VisibleCount, 5);
}

TEST_F(Trees, ToggleCheckFlipsOneEnabledItemAndReportsIt) {
  ZTreeControl* tree = Make(100);
  const struct {
    const char* Item;
    uint8 Check;
    bool Enabled;
    uint8 Want;
  } cases[] = {{"A", 0, true, 1}, {"A1", 1, true, 0}, {"A2", 2, true, 0}, {"B", 3, true, 0}, {"C", 0, false, 0}};
  std::vector<std::string> want;
  for (const auto& c : cases) {
    Node* item = Find(tree->Root, c.Item);
    item->SetCheck(c.Check);
    item->SetFlag(ZListItemState::Enabled, c.Enabled);
    tree->ToggleCheck(item);
    EXPECT_EQ(item->GetCheck(), c.Want) << c.Item;
    if (c.Enabled) want.push_back(std::string("check ") + c.Item);
  }
  EXPECT_EQ(Find(tree->Root, "B1")->GetCheck(), 0);  // no propagation
  EXPECT_EQ(Heard.Take(), want);
}

// --- Rows, scrolling and the scroll bar

TEST_F(Trees, RowsAndRectanglesCountAPartialRowBelowThePage) {
  ZTreeControl* tree = Make(35);
  EXPECT_EQ(tree->RowHeight, 10);
  EXPECT_EQ(tree->RowsPerPage, 3);
  R r(-1, -1, -1, -1);
  EXPECT_EQ(tree->GetItemRect(Find(tree->Root, "A1"), r), 2);
  EXPECT_EQ(r, R(0, 20, 99, 29));
  EXPECT_EQ(tree->GetItemRect(Find(tree->Root, "A2"), r), 3);  // the partial row
  EXPECT_EQ(r, R(0, 30, 99, 39));
  EXPECT_EQ(tree->GetItemRect(Find(tree->Root, "B"), r), -1);
  EXPECT_EQ(Name(tree->GetItemAtPos(-7)), "Root");
  EXPECT_EQ(Name(tree->GetItemAtPos(25)), "A1");
  EXPECT_EQ(tree->GetItemAtPos(200), nullptr);
  // Bringing the partial row in puts it on the last whole row.
  tree->SetSelectedItem(Find(tree->Root, "A2"), 0);
  tree->EnsureVisible(Find(tree->Root, "A2"));
  EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"A", "A1", "A2"}));
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"scroll"}));
  EXPECT_EQ(tree->VScrollBar->Maximum, 7);
  EXPECT_EQ(tree->VScrollBar->PageSize, 3);
  EXPECT_EQ(tree->VScrollBar->Position, 1);
  EXPECT_TRUE(tree->VScrollBar->Enabled);
}

TEST_F(Trees, AShortTreeScrolledDownIsPulledBackUntilThePageIsFull) {
  ZTreeControl* tree = Make(40);
  tree->SetSelectedItem(Find(tree->Root, "C"), 0);
  tree->ScrollTo(Find(tree->Root, "C"));
  EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"B", "B1", "B1a", "C"}));
  EXPECT_EQ(tree->TopIndex, 4);
  EXPECT_EQ(tree->RowsUsed, 4);
  // With fewer items than rows the first row item stays on top.
  for (const char* text : {"A", "B"}) Find(tree->Root, text)->SetOpen(false);
  tree->Actualise();
  EXPECT_EQ(Name(tree->TopItem), "Root");
  EXPECT_EQ(tree->RowsUsed, 4);
  EXPECT_FALSE(tree->VScrollBar->Enabled);
}

TEST_F(Trees, HomeAndEndSelectTheEndsAndEndFillsThePage) {
  ZTreeControl* tree = Make(40, false);
  Key(*tree, Ev::KeyEnd);
  EXPECT_EQ(Name(tree->SelectedItem), "C");
  EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"B", "B1", "B1a", "C"}));
  Key(*tree, Ev::KeyHome);
  EXPECT_EQ(Name(tree->SelectedItem), "A");
  EXPECT_EQ(Name(tree->TopItem), "A");
  // The hidden root never becomes the top item.
  tree->ScrollTo(tree->Root);
  EXPECT_EQ(Name(tree->TopItem), "A");
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select", "scroll", "select", "scroll"}));
}

// With the root hidden, upward moves stop at the first row item; with the
// root shown Up on the root does nothing.
TEST_F(Trees, ArrowsAndPagesMoveTheSelectionAndStopAtTheFirstRow) {
  for (bool showRoot : {false, true}) {
    SCOPED_TRACE(showRoot ? "root shown" : "root hidden");
    ZTreeControl* tree = Make(40, showRoot);
    const std::string first = showRoot ? "Root" : "A";
    EXPECT_EQ(Name(tree->SelectedItem), first);
    Key(*tree, Ev::KeyArrowUp);
    EXPECT_EQ(Name(tree->SelectedItem), first);
    EXPECT_TRUE(Heard.Take().empty());
    Key(*tree, Ev::KeyArrowDown);
    Key(*tree, Ev::KeyArrowDown);
    const std::string second = showRoot ? "A1" : "A2";
    EXPECT_EQ(Name(tree->SelectedItem), second);
    Key(*tree, Ev::KeyPageDown);
    EXPECT_EQ(Name(tree->SelectedItem), showRoot ? "B1a" : "C");
    EXPECT_EQ(Name(tree->GetNextVisibleItem(tree->TopItem)), showRoot ? "B" : "B1");  // on the last row
    Key(*tree, Ev::KeyPageUp);
    Key(*tree, Ev::KeyPageUp);
    EXPECT_EQ(Name(tree->SelectedItem), first);
    EXPECT_EQ(Name(tree->TopItem), first);
    // Key ups of the handled codes are taken; Left goes on to the base.
    EXPECT_EQ(Key(*tree, Ev::KeyArrowUp, Ev::KeyUp), 1);
    const Ev left = Event(Ev::KeyDown, V(), 0, Ev::KeyArrowLeft);
    EXPECT_EQ(tree->Event(left), tree->ZControl::Event(left));
    Window.DestroyControls(0);
  }
}

TEST_F(Trees, EnterAndSpaceOpenOrCheckTheSelectedItem) {
  ZTreeControl* tree = Make(100);
  Node* a = Find(tree->Root, "A");
  tree->SetSelectedItem(a, 0);
  Key(*tree, Ev::KeyReturn);
  EXPECT_FALSE(a->IsOpen());
  Key(*tree, Ev::KeySpace);  // without check boxes Space opens too
  EXPECT_TRUE(a->IsOpen());
  tree->SetChecksShown(true);
  Key(*tree, Ev::KeySpace);
  EXPECT_EQ(a->GetCheck(), 1);
  a->SetFlag(ZListItemState::HasCheckBox, false);
  Key(*tree, Ev::KeySpace);
  EXPECT_FALSE(a->IsOpen());
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"open A", "select", "open A", "select", "check A", "open A",
                                                    "select"}));
}

TEST_F(Trees, TheWheelScrollsThroughAVisibleBarAndMovesTheSelectionWithout) {
  ZTreeControl* tree = Make(40);
  tree->SetSelectedItem(Find(tree->Root, "A2"), 0);
  tree->Event(Wheel(-120));
  EXPECT_EQ(Name(tree->TopItem), "A");
  EXPECT_EQ(Name(tree->SelectedItem), "A2");
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"scroll"}));
  // With a modifier the wheel goes on to the base.
  const Ev shifted = Wheel(-120, Ev::ModifierShift);
  EXPECT_EQ(tree->Event(shifted), tree->ZControl::Event(shifted));
  EXPECT_EQ(Name(tree->TopItem), "A");
  // Without the bar: one item per event, whatever the delta.
  tree->VScrollBar->Visible = false;
  tree->Event(Wheel(-360));
  EXPECT_EQ(Name(tree->SelectedItem), "B");
  tree->Event(Wheel(40));
  tree->Event(Wheel(0));
  EXPECT_EQ(Name(tree->SelectedItem), "A2");
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select", "select"}));
}

// Geometry with the root shown: the root's box starts at 16, its
// children's at 30; the opener of a child is 16..30.
TEST_F(Trees, ClicksHitCheckBoxesOpenersAndRows) {
  ZTreeControl* tree = Make(60);
  tree->SetChecksShown(true);
  tree->Actualise();
  Node* a = Find(tree->Root, "A");
  const V aBox(30 + 3, 15), aOpener(20, 15), margin(1, 25);
  EXPECT_EQ(tree->IsPointCheckBox(V(30, 15)), a);
  EXPECT_EQ(tree->IsPointCheckBox(V(36, 15)), a);
  EXPECT_EQ(tree->IsPointCheckBox(V(37, 15)), nullptr);
  EXPECT_EQ(tree->IsPointOpener(V(16, 15)), a);
  EXPECT_EQ(tree->IsPointOpener(V(15, 15)), nullptr);
  EXPECT_EQ(tree->IsPointOpener(V(20, 25)), nullptr);  // A1 has no children
  EXPECT_EQ(tree->GetCursor(aBox, nullptr), ZStdCursor::Link);
  EXPECT_EQ(tree->GetCursor(aOpener, nullptr), ZStdCursor::Link);

  Ev press = Event(Ev::LeftButtonDown, aBox);
  Window.EventDispatcher(press);
  EXPECT_EQ(a->GetCheck(), 1);
  EXPECT_EQ(tree->SelectedItem, tree->Root);
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"check A"}));
  a->SetFlag(ZListItemState::Enabled, false);
  tree->Event(Event(Ev::LeftButtonDown, aBox));
  EXPECT_EQ(a->GetCheck(), 1);
  EXPECT_EQ(tree->SelectedItem, tree->Root);
  EXPECT_TRUE(Heard.Take().empty());
  tree->Event(Event(Ev::LeftButtonDown, aOpener));
  EXPECT_FALSE(a->IsOpen());
  EXPECT_EQ(tree->SelectedItem, tree->Root);
  tree->Event(Event(Ev::LeftButtonDown, margin));
  EXPECT_EQ(Name(tree->SelectedItem), "B");  // A1 and A2 are hidden now
  // Outside the client area (over the scroll bar) the base has the press.
  const Ev outside = Event(Ev::LeftButtonDown, V(103, 5));
  EXPECT_EQ(tree->Event(outside), tree->ZControl::Event(outside));
  EXPECT_EQ(Name(tree->SelectedItem), "B");
  // A double click selects and opens or closes.
  tree->Event(Event(Ev::LeftDoubleClick, V(60, 25)));
  EXPECT_FALSE(Find(tree->Root, "B")->IsOpen());
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"open A", "select", "select", "open B", "select"}));
}

TEST_F(Trees, AutoOpenClosesOthersAndOpensTheClickedItemsBranch) {
  ZTreeControl* tree = Make(100, false);
  tree->SetOption(ZTreeControl::AutoOpen, true);
  Find(tree->Root, "B")->SetOpen(false);
  // Rows A, A1, A2, B: a click on B's text closes A and opens B.
  tree->Event(Event(Ev::LeftButtonDown, V(40, 35)));
  EXPECT_EQ(Name(tree->SelectedItem), "B");
  EXPECT_FALSE(Find(tree->Root, "A")->IsOpen());
  EXPECT_TRUE(Find(tree->Root, "B")->IsOpen());
  EXPECT_EQ(tree->VisibleCount, 5);
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select"}));
  // Without "close others" the open branches stay.
  tree->SetOption(ZTreeControl::CloseOthers, false);
  tree->Event(Event(Ev::LeftButtonDown, V(40, 5)));
  EXPECT_TRUE(Find(tree->Root, "A")->IsOpen());
  EXPECT_TRUE(Find(tree->Root, "B")->IsOpen());
}

// A top item that a closed branch hides gives its place to the row that
// hides it: the page never shows rows of a closed branch.
TEST_F(Trees, ATopItemHiddenByAClosedBranchGivesWayToItsClosedAncestor) {
  ZTreeControl* tree = Make(40, false);
  tree->SetSelectedItem(Find(tree->Root, "B1"), 0);
  tree->ScrollTo(Find(tree->Root, "A2"));
  EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"A2", "B", "B1", "B1a"}));
  tree->SetOption(ZTreeControl::AutoOpen, true);
  tree->Event(Event(Ev::LeftButtonDown, V(40, 15)));
  EXPECT_EQ(Name(tree->SelectedItem), "B");
  EXPECT_FALSE(Find(tree->Root, "A")->IsOpen());
  EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"A", "B", "B1", "B1a"}));
  EXPECT_EQ(tree->TopIndex, 0);
  // Deeper: the outermost closed ancestor takes the place.
  tree->ScrollTo(Find(tree->Root, "B1a"));
  Find(tree->Root, "B1")->SetOpen(false);
  Find(tree->Root, "B")->SetOpen(false);
  tree->Actualise();
  EXPECT_EQ(Name(tree->TopItem), "A");  // B, then pulled up to fill the page
  EXPECT_EQ(tree->ShownItemFor(Find(tree->Root, "B1a")), Find(tree->Root, "B"));
  EXPECT_EQ(tree->ShownItemFor(tree->Root), Find(tree->Root, "A"));
}

// The row height: the setting in standard units (pixels with the pixel
// flag), at least the style's tree row height; check boxes scale too.
TEST_F(Trees, RowsAreTheSettingOrTheStylesHeightWhicheverIsTaller) {
  const struct {
    int Setting;
    bool Pixels;
    double Factor;
    int Row, Box;
  } cases[] = {{0, false, 1.0, 10, 6}, {14, false, 1.0, 14, 6}, {14, false, 2.0, 28, 12},
               {14, true, 2.0, 20, 12}, {4, false, 1.5, 15, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Setting << (c.Pixels ? " px" : " units") << " x" << c.Factor);
    Look.ResizeFactor = c.Factor;
    ZTreeControl* tree = Make(60);
    EXPECT_EQ(tree->ItemHeight, 10);  // the style's, read at construction
    tree->ItemHeight = c.Setting;
    tree->ListFlags = uint8(c.Pixels ? ZListBoxBase::PixelItemHeight : 0);
    tree->Actualise();
    EXPECT_EQ(tree->RowHeight, c.Row);
    EXPECT_EQ(tree->CheckBoxSize, c.Box);
    EXPECT_EQ(tree->RowsPerPage, 60 / c.Row);
    Window.DestroyControls(0);
  }
  Look.ResizeFactor = 1.0;
}

// A style may ask for rows of 0 pixels: they count as 1.
TEST_F(Trees, RowHeightBelowOneCountsAsOne) {
  Look.RowMetric = 0;
  ZTreeControl* tree = MakeEmpty();
  tree->ItemHeight = 0;
  tree->CreateRoot();
  Add(tree->Root, "x");
  Layout(*tree, 40);
  EXPECT_EQ(tree->RowHeight, 1);
  EXPECT_EQ(tree->RowsPerPage, 40);
  EXPECT_EQ(Name(tree->GetItemAtPos(1)), "x");
  int x = -1, y = -1;
  tree->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 2);
  PaintWhole();
}

TEST_F(Trees, AHiddenRootWithoutChildrenHasNoRowsAndIgnoresInput) {
  ZTreeControl* tree = MakeEmpty();
  tree->CreateRoot();
  tree->SetOption(ZTreeControl::ShowRoot, false);
  Layout(*tree, 40);
  EXPECT_EQ(tree->SelectedItem, nullptr);
  EXPECT_EQ(tree->VisibleCount, 0);
  EXPECT_EQ(tree->VScrollBar->Maximum, -1);
  EXPECT_EQ(tree->VScrollBar->PageSize, 1);
  EXPECT_FALSE(tree->VScrollBar->Enabled);
  for (int32 key : {Ev::KeyHome, Ev::KeyEnd, Ev::KeyArrowDown, Ev::KeyPageUp, Ev::KeyReturn, Ev::KeySpace})
    EXPECT_EQ(Key(*tree, key), 1);
  tree->Event(Event(Ev::LeftButtonDown, V(50, 5)));
  EXPECT_EQ(tree->SelectedItem, nullptr);
  EXPECT_TRUE(Heard.Take().empty());
  // Without a root every event goes to the base.
  ZTreeControl* bare = MakeEmpty();
  Layout(*bare, 40);
  const Ev down = Event(Ev::KeyDown, V(), 0, Ev::KeyArrowDown);
  EXPECT_EQ(bare->Event(down), bare->ZControl::Event(down));
  PaintWhole();
}

// --- Painting

TEST_F(Trees, PaintingDrawsRowsLinesCrossesAndChecksWhereTheyBelong) {
  ZTreeControl* tree = Make(45);
  tree->SetChecksShown(true);
  Find(tree->Root, "A")->SetCheck(1);
  Find(tree->Root, "A1")->SetFlag(ZListItemState::Enabled, false);
  tree->SetSelectedItem(Find(tree->Root, "A"), 0);
  tree->Actualise();
  Look.Forget();
  Frame.Fill(ZColor(0, 0, 0, 255));
  PaintWhole();
  // Root, A, A1, A2 and the partial row of B.
  ASSERT_EQ(Look.Rows.size(), 5u);
  EXPECT_EQ(Look.Rows[0].Rect, R(2, 0, 97, 9));
  EXPECT_EQ(Look.Rows[1].State, 0x34 | 1 | ZListItemState::Selected);
  EXPECT_TRUE(Look.Rows[1].Selected);
  EXPECT_EQ(Look.Rows[2].State, 0x30);
  EXPECT_EQ(Look.Rows[4].Rect, R(2, 40, 97, 49));
  // Check boxes at x0 = 2 + column * 14, centred in the row.
  ASSERT_EQ(Look.Checks.size(), 5u);
  EXPECT_EQ(Look.Checks[0], R(16, 2, 21, 7));
  EXPECT_EQ(Look.Checks[1], R(30, 12, 35, 17));
  // Row A: its line from the top to the bottom (B follows), the branch to
  // the box, the cross around (21, 14).
  EXPECT_EQ(Look.Lines[2], R(21, 10, 21, 19));
  EXPECT_EQ(Look.Lines[3], R(21, 14, 28, 14));
  ASSERT_EQ(Look.Crosses.size(), 3u);  // Root, A, B
  EXPECT_EQ(Look.Crosses[1].Box, R(17, 10, 26, 19));
  EXPECT_EQ(Look.Crosses[1].Centre, V(21, 14));
  EXPECT_TRUE(Look.Crosses[1].Open);
  // Row A2: its line ends at the middle (last child), the ancestor line of
  // A continues down to B.
  EXPECT_EQ(Look.Lines[7], R(35, 30, 35, 34));
  EXPECT_EQ(Look.Lines[9], R(21, 30, 21, 39));

  // Pixels: the selected row white, the check green and red, the lines
  // yellow, the open cross cyan; nothing outside the client area.
  EXPECT_EQ(Pixel(60, 15), White);
  EXPECT_EQ(Pixel(60, 25), Grey);
  EXPECT_EQ(Pixel(32, 14), Checked);
  EXPECT_EQ(Look.Checks[2], R(44, 22, 49, 27));
  EXPECT_EQ(Pixel(46, 26), Unchecked);
  EXPECT_EQ(Pixel(35, 29), LineColour);
  EXPECT_EQ(Pixel(35, 31), LineColour);
  EXPECT_EQ(Pixel(40, 34), LineColour);
  EXPECT_EQ(Pixel(40, 36), Grey);
  EXPECT_EQ(Pixel(21, 36), LineColour);
  EXPECT_EQ(Pixel(19, 14), OpenColour);
  // Rows are narrowed by 2 pixels on each side.
  const ZColor background = ZFlatTestStyle::StateColor(tree->GetControlState());
  EXPECT_EQ(Pixel(1, 15), background);
  EXPECT_EQ(Pixel(98, 15), background);
  // Closing A paints its cross blue.
  Find(tree->Root, "A")->SetOpen(false);
  tree->Actualise();
  PaintWhole();
  EXPECT_EQ(Pixel(19, 14), Closed);
  WriteSnapshot("tree", R(0, 0, 107, 44));
}

TEST_F(Trees, PaintingTouchesOnlyRowsInTheClip) {
  ZTreeControl* tree = Make(60);
  Look.Forget();
  Drawer.SetClipRect(R(0, 22, 99, 38));
  tree->Paint(Drawer);
  ASSERT_EQ(Look.Rows.size(), 2u);
  EXPECT_EQ(Look.Rows[0].Rect.top, 20);
  EXPECT_EQ(Drawer.GetClipRect(), R(0, 22, 99, 38));
}

// --- Definitions

std::vector<std::string> Path(ZXmlItem& state, const char* name) {
  std::vector<std::string> out;
  ZXmlItem* path = state.GetExistingSubItem(ZStringT<60>(name));
  if (!path) return {"absent"};
  for (ZXmlItem* step = path->GetChildren().GetFirst(); step; step = step->GetNext())
    out.push_back(Narrow(step->GetAttribute(ZStringAndHashT<24>("id"), ZStringT<60>())));
  return out;
}


TEST_F(Trees, DefinitionsBuildTheTreeAndTheLaterMarkWins) {
  ZXmlItem def(ZStringT<60>("treecontrol"));
  ZSetTextAttributes(def, {{"checkboxes", "1"}, {"showroot", "0"}, {"itemheight", "12"}});
  ZXmlItem* root = Element("item", {{"text", "Root"}});
  ZXmlItem* a = Element("item", {{"text", "A"}, {"selected", "1"}, {"check", "6"}, {"open", "0"}});
  a->AddChild(Element("item", {{"text", "A1"}, {"selected", "1"}, {"enabled", "0"}, {"hascheckbox", "0"}}));
  root->AddChild(a);
  root->AddChild(Element("item", {{"text", "B"}, {"selected", "2"}}));
  root->AddChild(Element("item", {{"text", "C"}}));
  def.AddChild(root);
  auto* tree = MakeEmpty();
  tree->LoadDefinition(def);
  Layout(*tree, 40);
  ASSERT_NE(tree->Root, nullptr);
  EXPECT_EQ(tree->Root->GetChildCount(), 3);
  EXPECT_EQ(Name(tree->SelectedItem), "B");
  EXPECT_TRUE(tree->ChecksShown());
  EXPECT_FALSE(tree->Has(ZTreeControl::ShowRoot));
  EXPECT_TRUE(tree->Has(ZTreeControl::OwnsRoot));
  EXPECT_EQ(tree->ItemHeight, 12);
  Node* na = Find(tree->Root, "A");
  EXPECT_EQ(na->State, ZListItemState::Enabled | ZListItemState::HasCheckBox | 2);
  EXPECT_EQ(Find(tree->Root, "A1")->State, ZListItemState::Open);
  EXPECT_EQ(Find(tree->Root, "A1")->Level, 2);
  EXPECT_TRUE(Heard.Take().empty());
  // A marked parent with a marked child selects the child.
  ZXmlItem nested(ZStringT<60>("treecontrol"));
  ZXmlItem* parent = Element("item", {{"text", "P"}, {"selected", "1"}});
  parent->AddChild(Element("item", {{"text", "Q"}, {"selected", "1"}}));
  ZXmlItem* nestedRoot = Element("item", {{"text", "Root"}});
  nestedRoot->AddChild(parent);
  nested.AddChild(nestedRoot);
  tree->LoadDefinition(nested);
  EXPECT_EQ(Name(tree->SelectedItem), "Q");
}

// Replacing the root before the window's first initialisation drops the
// selection into the old tree (it is deleted with it).
TEST_F(Trees, ANewRootBeforeInitialisationForgetsTheOldSelection) {
  Window.Initialized = false;
  ZXmlItem def(ZStringT<60>("treecontrol"));
  ZXmlItem* root = Element("item", {{"text", "Root"}});
  root->AddChild(Element("item", {{"text", "A"}, {"selected", "1"}}));
  def.AddChild(root);
  auto* tree = MakeEmpty();
  tree->LoadDefinition(def);
  EXPECT_EQ(Name(tree->SelectedItem), "A");
  tree->CreateRoot();
  EXPECT_EQ(tree->SelectedItem, nullptr);
  EXPECT_EQ(tree->TopItem, nullptr);
  ZXmlItem state(ZStringT<60>("T"));
  tree->SaveState(state);
  EXPECT_EQ(Path(state, "selected"), std::vector<std::string>{});
  Window.Initialized = true;
}

TEST_F(Trees, DefinitionOpenClosesOnlyTheRootsChildrenAndAMissingItemGivesAnEmptyRoot) {
  ZXmlItem def(ZStringT<60>("treecontrol"));
  ZSetTextAttributes(def, {{"open", "0"}});
  ZXmlItem* root = Element("item", {{"text", "Root"}});
  ZXmlItem* a = Element("item", {{"text", "A"}});
  a->AddChild(Element("item", {{"text", "A1"}}));
  root->AddChild(a);
  def.AddChild(root);
  auto* tree = MakeEmpty();
  Layout(*tree, 40);
  tree->LoadDefinition(def);
  EXPECT_FALSE(Find(tree->Root, "A")->IsOpen());
  EXPECT_TRUE(Find(tree->Root, "A1")->IsOpen());
  EXPECT_TRUE(tree->Root->IsOpen());
  ZXmlItem bare(ZStringT<60>("treecontrol"));
  tree->LoadDefinition(bare);
  EXPECT_EQ(tree->Root->GetChildCount(), 0);
  EXPECT_EQ(tree->Root->State, 0x34);
  EXPECT_TRUE(bare.HasSubItem(ZStringT<60>("item")));
}

// A definition nested without bound throws before anything is read.
TEST_F(Trees, ADefinitionNestedTooDeeplyThrows) {
  ZXmlItem def(ZStringT<60>("treecontrol"));
  ZXmlItem* at = &def;
  for (int i = 0; i < 100000; ++i) {
    auto* child = Element("item", {{"text", "x"}});
    at->AddChild(child);
    at = child;
  }
  auto* tree = MakeEmpty();
  Layout(*tree, 40);
  try {
    tree->LoadDefinition(def);
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "The definition is nested too deeply.");
  }
  EXPECT_EQ(tree->Root, nullptr);
  tree->Actualise();
  PaintWhole();
}

// Extreme numbers of a damaged definition leave a tree that lays out,
// paints, takes keys and saves.
TEST_F(Trees, ExtremeDefinitionNumbersStaySound) {
  const struct {
    const char* ItemHeight;
    const char* MinRows;
    int RowsPerPage, MinHeight;
  } cases[] = {{"2147483647", "2147483647", 0, 2147483647},
               {"-2147483648", "-2147483648", 4, -2147483647 - 1},
               {"0", "2", 4, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ItemHeight);
    ZXmlItem def(ZStringT<60>("treecontrol"));
    ZSetTextAttributes(def, {{"itemheight", c.ItemHeight}, {"minvisiblerows", c.MinRows}, {"checkboxes", "255"}});
    ZXmlItem* root = Element("item", {{"text", "Root"}, {"check", "-1"}, {"selected", "-7"}});
    for (int i = 0; i < 6; ++i) root->AddChild(Element("item", {{"text", "x"}}));
    def.AddChild(root);
    auto* tree = MakeEmpty();
    tree->LoadDefinition(def);
    Layout(*tree, 40);
    EXPECT_GE(tree->RowHeight, 1);
    EXPECT_EQ(tree->RowsPerPage, c.RowsPerPage);
    EXPECT_EQ(tree->Root->GetCheck(), 3);
    int x = 0, y = 0;
    tree->GetMinimalClientAreaSize(x, y);
    EXPECT_EQ(y, c.MinHeight);
    for (int32 key : {Ev::KeyEnd, Ev::KeyPageUp, Ev::KeyPageDown, Ev::KeyArrowUp, Ev::KeySpace, Ev::KeyHome})
      Key(*tree, key);
    PaintWhole();
    ZXmlItem state(ZStringT<60>("T"));
    tree->SaveState(state);
    tree->LoadState(state);
    Window.DestroyControls(0);
  }
}

// --- State

TEST_F(Trees, StateSavesPathsOpenBranchesAndChecksByText) {
  ZTreeControl* tree = Make(30);
  tree->SetChecksShown(true);
  Find(tree->Root, "A")->SetOpen(false);
  Find(tree->Root, "A1")->SetCheck(2);  // inside a closed branch: kept
  Find(tree->Root, "B1")->Content = ZContent(ZStringT<60>(""));
  tree->SetSelectedItem(Find(tree->Root, "B1a"), 0);
  tree->Actualise();
  ZXmlItem state(ZStringT<60>("T"));
  state.SetAttribute("stale", ZVariant(1));
  EXPECT_TRUE(tree->SaveState(state));
  EXPECT_FALSE(state.HasAttribute("stale"));
  EXPECT_EQ(Path(state, "selected"), (std::vector<std::string>{"B", "B1a"}));
  EXPECT_EQ(Path(state, "firstvisible"), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(state.HasAttribute("open"));
  ZXmlItem* a = state.GetExistingSubItem(ZStringT<60>("item"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Narrow(a->GetAttribute(ZStringAndHashT<24>("id"), ZStringT<60>())), "A");
  EXPECT_FALSE(a->HasAttribute("open"));
  ZXmlItem* a1 = a->GetExistingSubItem(ZStringT<60>("item"));
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(Narrow(a1->GetAttribute(ZStringAndHashT<24>("check"), ZStringT<60>())), "1");
  // B1 has no text: neither it nor its branch is saved.
  ZXmlItem* b = a->GetNext();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetChildren().GetFirst(), nullptr);

  // Restored into a changed tree: every item closed and unchecked first;
  // check 2 comes back as 1; B1a is reached only down to B.
  Find(tree->Root, "C")->SetCheck(1);
  Find(tree->Root, "B")->SetOpen(false);
  Heard.Take();
  tree->LoadState(state);
  EXPECT_EQ(Find(tree->Root, "A1")->GetCheck(), 1);
  EXPECT_EQ(Find(tree->Root, "C")->GetCheck(), 0);
  EXPECT_TRUE(Find(tree->Root, "B")->IsOpen());
  EXPECT_FALSE(Find(tree->Root, "A")->IsOpen());
  EXPECT_FALSE(Find(tree->Root, "")->IsOpen());
  EXPECT_EQ(Name(tree->SelectedItem), "B");
  EXPECT_EQ(Name(tree->TopItem), "B");
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select"}));
  // Without check boxes a restore leaves every item unchecked.
  tree->SetChecksShown(false);
  Find(tree->Root, "A1")->SetCheck(1);
  tree->LoadState(state);
  EXPECT_EQ(Find(tree->Root, "A1")->GetCheck(), 0);
}

// Only open branches to remember: the state still counts as written, so
// the control base keeps it.
TEST_F(Trees, AStateOfOnlyOpenBranchesIsKept) {
  ZTreeControl* tree = Make(100);
  ZXmlItem state(ZStringT<60>("T"));
  EXPECT_TRUE(tree->SaveState(state));
  EXPECT_EQ(Path(state, "selected"), std::vector<std::string>{});
  EXPECT_EQ(Path(state, "firstvisible"), std::vector<std::string>{});
  EXPECT_TRUE(state.HasAttribute("open"));
  // Through the window's own saving the tree's sub-item survives.
  ZXmlItem window(ZStringT<60>("W"));
  Window.SaveState(window);
  EXPECT_NE(window.GetExistingSubItem(ZStringT<60>("T")), nullptr);
}

TEST_F(Trees, PathsResolveToTheFirstMatchAndFallBackToTheRoot) {
  ZTreeControl* tree = Make(40, false);
  Add(tree->Root, "b");  // same text as B, ignoring case: never reached
  const struct {
    std::vector<const char*> Ids;
    const char* Want;
  } cases[] = {{{"B", "B1", "B1a"}, "B1a"}, {{"b"}, "B"}, {{"B", "nothing", "B1a"}, "B"}, {{"nothing"}, "Root"},
               {{}, "Root"}};
  for (const auto& c : cases) {
    ZXmlItem state(ZStringT<60>("T"));
    ZXmlItem& path = state.GetSubItem(ZStringT<60>("selected"));
    for (const char* id : c.Ids) path.AddChild(Element("item", {{"id", id}}));
    tree->SetSelectedItem(Find(tree->Root, "C"), 0);
    tree->LoadState(state);
    EXPECT_EQ(Name(tree->SelectedItem), c.Want);
    EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select"}));
    // A first row naming the hidden root is ignored.
    EXPECT_EQ(Name(tree->GetTopItem()), "A");
  }
  EXPECT_EQ(tree->GetItemByID(tree->Root, ZStringT<60>("")), -1);
  EXPECT_EQ(tree->GetItemByID(tree->Root, ZStringT<60>("c")), 2);
}

TEST_F(Trees, AnAutoOpeningTreeRestoresOnlyItsFirstLevel) {
  ZTreeControl* tree = Make(100);
  ZXmlItem state(ZStringT<60>("T"));
  tree->SaveState(state);
  tree->SetOption(ZTreeControl::AutoOpen, true);
  tree->LoadState(state);
  EXPECT_TRUE(tree->Root->IsOpen());
  for (const char* text : {"A", "B", "C"}) EXPECT_FALSE(Find(tree->Root, text)->IsOpen()) << text;
  EXPECT_TRUE(Find(tree->Root, "B1")->IsOpen());
}

TEST_F(Trees, HelpNamesTheKindAndItsGestures) {
  ZTreeControl* tree = Make();
  ZXmlItem help;
  tree->GetHelpInfo(help);
  EXPECT_EQ(Narrow(help.GetAttribute(ZStringAndHashT<24>(ZControl::HelpInfoControlName), ZStringT<60>())),
            "Tree-control");
  std::vector<std::string> lines;
  for (ZXmlItem* child = help.GetChildren().GetFirst(); child; child = child->GetNext())
    if (child->Name.Compare(ZStringT<60>(ZControl::HelpInfoControlItemElement)) == 0)
      lines.push_back(Narrow(child->Value.GetString()));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "<control>Enter</control> opens/closes the selected item.");
}

}  // namespace
}  // namespace ZTreeControlTests
