/*
 * Checks ZControl's tree bookkeeping without a window system: default field values, attaching to
 * the module root, compound identifiers, sorting, the Tab chain ring, reparenting, and the order
 * and cleanup of destruction. A second fixture adds a recording window system for deleting and
 * closing windows. Probe does most of the work: it can log BeforeDestruction and OnDestroy into a
 * shared Log, and it counts DeInitializeStyle calls. Children are created with new and freed by
 * their parent, so only top-level controls sit on the stack or are deleted by hand.
 */
#include "gui/ZControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZException.h"
#include "gui/ZLayout.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace ZControlTests {
namespace {

using Log = std::vector<std::string>;

// Narrows each identifier character with a plain char cast, which is enough for the ASCII
// identifiers used here.
std::string Id(const ZControl& c) {
  std::string out;
  for (int i = 0; i < c.ID.GetLength(); ++i) out += char(c.ID[i]);
  return out;
}

// Writes OnDestroy runs into a log (the dying control's own class is gone
// by then, so the handler lives elsewhere).
struct DestroyLogger : ZEventTarget {
  Log* Into = nullptr;
  // p.Control is the control whose OnDestroy is firing.
  void OnDestroyed(ZOnNotifyParams& p) { Into->push_back("destroy " + Id(*p.Control)); }
};

// A control that logs its destruction steps into a shared log.
class Probe : public ZControl {
public:
  Probe(ZControl& parent, const char* id, Log* log = nullptr) : ZControl(parent, ZStringT<60>(id)), mLog(log) {
    // The destroy handler is attached only when a log is given.
    if (mLog) OnDestroy.Add(&Logger(), &DestroyLogger::OnDestroyed);
  }
  // Outlives every probe: a handler whose target dies goes with it.
  static DestroyLogger& Logger() {
    static DestroyLogger logger;
    return logger;
  }
  // Runs for each child while its parent is being destroyed, before that child's own OnDestroy, as
  // the destruction-order test shows.
  void BeforeDestruction() override {
    if (mLog) mLog->push_back("before " + Id(*this));
  }
  // Counts the call, then delegates so the base class still deinitializes the style.
  void DeInitializeStyle() override {
    ++DeInitialized;
    ZControl::DeInitializeStyle();
  }
  int DeInitialized = 0;

private:
  Log* mLog;
};

class ControlTree : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZControl& Root() { return Module.GetRootControl(); }
  // Maps a list to its identifier strings, keeping list order.
  std::vector<std::string> Ids(const ZControlList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(Id(*list[i]));
    return out;
  }
};

TEST_F(ControlTree, ANewControlStartsWithTheDocumentedDefaults) {
  // The switch is static and read at construction, so it is turned off right after Main is made
  // and is not left on for other tests.
  ZControl::CloseModalWindowsOnDeactivation = true;
  Probe window(Root(), "Main");
  ZControl::CloseModalWindowsOnDeactivation = false;
  auto* c = new Probe(window, "Gain");
  EXPECT_EQ(c->SortIndex, 0);
  EXPECT_EQ(c->Module, &Module);
  EXPECT_EQ(c->Style, nullptr);
  EXPECT_EQ(c->Renderer, nullptr);
  EXPECT_EQ(c->Window, &window);
  EXPECT_EQ(c->Parent, &window);
  EXPECT_EQ(c->Pos, ZVector2DT<int>(0, 0));
  EXPECT_EQ(c->Size, ZVector2DT<int>(0, 0));
  EXPECT_EQ(c->MaxSize, ZVector2DT<int>(2147483647, 2147483647));
  EXPECT_EQ(c->LayoutRatio, ZVector2DT<int>(100, 100));
  EXPECT_EQ(c->LayoutPlacement, ZAlignment::Left);
  // Every rectangle starts empty, with its right and bottom one less than its left and top.
  for (const ZRectT<int>& r : {c->ContentRect, c->ClientRect, c->FullClientRect, c->VisibleRect, c->RepaintRect,
                               c->PaintRect, c->WindowRepaintRect})
    EXPECT_EQ(r, ZRectT<int>(0, 0, -1, -1));
  EXPECT_FLOAT_EQ(c->PlasticRatio, 1.0f);
  EXPECT_EQ(c->Collapsed.Get(), 0);
  EXPECT_TRUE(c->Collapsed.IsChanged());
  EXPECT_FALSE(c->Collapsed.IsBound());
  EXPECT_EQ(c->CaptionType, ZCaptionType::None);
  EXPECT_EQ(c->ControlType, ZControlType::Control);
  EXPECT_EQ(c->Font, ZStdFont::Normal);
  EXPECT_EQ(c->CaptionFlags, 31);
  EXPECT_EQ(c->ModalValue, ZModalNone);
  EXPECT_EQ(c->ResizingBorderSize, 24);
  EXPECT_EQ(c->ResizeSides, 0);
  // The window was made while the switch was on, the child after.
  EXPECT_TRUE(window.CloseOnDeactivation);
  EXPECT_FALSE(c->CloseOnDeactivation);

  struct Flag {
    const char* name;
    bool value, expected;
  };
  const Flag flags[] = {
      {"IsModuleRoot", c->IsModuleRoot, false}, {"Enabled", c->Enabled, true}, {"Visible", c->Visible, true},
      {"ControlInitialized", c->ControlInitialized, false}, {"Initialized", c->Initialized, false},
      {"HasSystemWindow", c->HasSystemWindow, false}, {"TabStop", c->TabStop, true},
      {"CloseOnEscape", c->CloseOnEscape, true}, {"AutoDetectMinSizeX", c->AutoDetectMinSizeX, true},
      {"AutoDetectMinSizeY", c->AutoDetectMinSizeY, true}, {"AdaptSizeToMinSize", c->AdaptSizeToMinSize, true},
      {"IncludeChildrenInMinSize", c->IncludeChildrenInMinSize, true},
      {"UseLayoutsInMinSize", c->UseLayoutsInMinSize, true}, {"TextShadow", c->TextShadow, true},
      {"HelpKey", c->HelpKey, true}, {"ListedInSubControlHelp", c->ListedInSubControlHelp, true},
      {"ShowSubControlHelp", c->ShowSubControlHelp, true}, {"ShowPushedState", c->ShowPushedState, true},
      {"TakesInput", c->TakesInput, true}, {"EnabledSubControls", c->EnabledSubControls, true},
      {"ResizableX", c->ResizableX, true}, {"ResizableY", c->ResizableY, true},
      {"AutoResizability", c->AutoResizability, true}, {"Movable", c->Movable, true},
      {"MoveByCaptionOnly", c->MoveByCaptionOnly, true}, {"MoveToScreenCenter", c->MoveToScreenCenter, true},
      {"AutoSaveState", c->AutoSaveState, true}, {"SaveWindowPos", c->SaveWindowPos, true},
      {"SaveWindowSize", c->SaveWindowSize, true}, {"EnableSaveState", c->EnableSaveState, true},
      {"SaveSubControlState", c->SaveSubControlState, true}, {"ShowHoverState", c->ShowHoverState, false},
      {"WholeFramePainting", c->WholeFramePainting, false}, {"Plastic", c->Plastic, false},
      {"AcceptsFiles", c->AcceptsFiles, false}, {"Embedded", c->Embedded, false}, {"Open", c->Open, false},
      {"ThreadSafeInvalidateQueued", c->ThreadSafeInvalidateQueued.load(), false}};
  // The flag's name is streamed so that a failure says which flag was wrong.
  for (const Flag& f : flags) EXPECT_EQ(f.value, f.expected) << f.name;
}

TEST_F(ControlTree, AControlUnderTheModuleRootIsAWindowOfItsOwn) {
  ZControl& root = Root();
  EXPECT_TRUE(root.IsModuleRoot);
  EXPECT_EQ(root.Window, nullptr);
  // Made under the module root, Main gets no Parent and is its own Window, and the root does not
  // count it as a child.
  Probe window(root, "Main");
  EXPECT_EQ(window.Parent, nullptr);
  EXPECT_EQ(window.Window, &window);
  EXPECT_TRUE(window.IsTopLevel());
  EXPECT_EQ(root.GetChildCount(), 0);
  EXPECT_EQ(window.Module, &Module);
}

TEST_F(ControlTree, CompoundIdentifiersJoinTheNamedAncestors) {
  Probe window(Root(), "Main");
  // An empty identifier is skipped when joining, so Panel adds nothing between Main and Gain.
  auto* panel = new Probe(window, "");
  auto* gain = new Probe(*panel, "Gain");
  EXPECT_EQ(U16(gain->GetCompoundID(56)), u"Main_Gain");
  window.ID = ZStringT<60>();
  // With Main's identifier cleared only Gain remains; once Gain's is cleared too, the result is
  // empty.
  EXPECT_EQ(U16(gain->GetCompoundID(56)), u"Gain");
  gain->ID = ZStringT<60>();
  EXPECT_EQ(U16(gain->GetCompoundID(56)), u"");
  // A 60-character identifier gives its first 56.
  const std::u16string sixty(60, u'x');
  gain->ID = Z16(sixty.c_str());
  window.ID = "Main";
  // The cap of 56 applies to each identifier: Main is kept whole, followed by 56 of the 60 x's.
  EXPECT_EQ(U16(gain->GetCompoundID(56)), u"Main_" + std::u16string(56, u'x'));
}

TEST_F(ControlTree, SortingBySortIndexIsStable) {
  Probe window(Root(), "Main");
  const int keys[] = {2, -1, 2, 0};
  const char* names[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) (new Probe(window, names[i]))->SortIndex = int8(keys[i]);
  window.SortBySortIndex();
  // Keys sort ascending and ties keep creation order: b (-1), d (0), then a and c (both 2) in the
  // order they were added.
  EXPECT_EQ(Ids(window.Children), (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST_F(ControlTree, CountsChainAndFileAcceptance) {
  Probe window(Root(), "W");
  EXPECT_EQ(window.GetSubControlTotalCount(), 0);
  auto* a = new Probe(window, "A");
  new Probe(*a, "A1");
  new Probe(*a, "A2");
  new Probe(*a, "A3");
  auto* b = new Probe(window, "B");
  new Probe(*b, "B1");
  new Probe(*b, "B2");
  auto* b3 = new Probe(*b, "B3");
  // There are eight descendants over two levels; the window itself is not counted.
  EXPECT_EQ(window.GetSubControlTotalCount(), 8);

  // The chain is a doubly linked ring in depth-first order, each parent before its children; the
  // size limit stops the walk if the ring were not closed.
  window.ActualiseControlChain();
  std::vector<std::string> ring;
  ZControl* c = &window;
  do {
    ring.push_back(Id(*c));
    EXPECT_EQ(c->NextInChain->PreviousInChain, c);
    c = c->NextInChain;
  } while (c != &window && ring.size() < 20);
  EXPECT_EQ(ring, (std::vector<std::string>{"W", "A", "A1", "A2", "A3", "B", "B1", "B2", "B3"}));

  EXPECT_FALSE(window.DetectAcceptFiles());
  EXPECT_FALSE(window.AcceptsFiles);
  b3->AcceptsFiles = true;
  // Asked on B, detection finds B3's flag, and the window's AcceptsFiles is set as well.
  EXPECT_TRUE(b->DetectAcceptFiles());
  EXPECT_TRUE(window.AcceptsFiles);
}

TEST_F(ControlTree, ReparentingMovesTheSubtreeAndResetsTheNewWindow) {
  Probe first(Root(), "First");
  Probe second(Root(), "Second");
  auto* panel = new Probe(first, "Panel");
  auto* leaf = new Probe(*panel, "Leaf");
  auto* other = new Probe(second, "Other");
  // These links into second must be cleared once a new control joins it.
  second.FocusedControl = second.FocusChild = second.HoverChild = second.CaptureChild = other;
  second.DefaultButtons.Add(other);
  second.ActualiseControlChain();

  panel->SetParent(panel->Parent);  // the current parent: nothing at all
  EXPECT_EQ(panel->DeInitialized, 0);

  // Moving Panel deinitializes the style of its whole subtree once and appends it after Other.
  // Leaf gets the new window, and second's focus, hover, capture, chain and default buttons are
  // all cleared.
  panel->SetParent(&second);
  EXPECT_EQ(panel->DeInitialized, 1);
  EXPECT_EQ(leaf->DeInitialized, 1);
  EXPECT_EQ(first.GetChildCount(), 0);
  EXPECT_EQ(Ids(second.Children), (std::vector<std::string>{"Other", "Panel"}));
  EXPECT_EQ(leaf->Window, &second);
  EXPECT_EQ(second.FocusedControl, nullptr);
  EXPECT_EQ(second.FocusChild, nullptr);
  EXPECT_EQ(second.HoverChild, nullptr);
  EXPECT_EQ(second.CaptureChild, nullptr);
  EXPECT_EQ(second.NextInChain, nullptr);
  EXPECT_EQ(second.DefaultButtons.GetCount(), 0);

  // Null: a window of its own, carried by its whole subtree.
  panel->SetParent(nullptr);
  EXPECT_EQ(panel->Parent, nullptr);
  EXPECT_TRUE(panel->IsTopLevel());
  EXPECT_EQ(leaf->Window, panel);
  EXPECT_EQ(Ids(second.Children), (std::vector<std::string>{"Other"}));
  // No longer anyone's child, Panel must be deleted here, and deleting it also frees Leaf.
  delete panel;
}

TEST_F(ControlTree, DestructionRunsParentFirstThenChildrenInOrder) {
  Log log;
  Probe::Logger().Into = &log;
  auto* window = new Probe(Root(), "W", &log);
  auto* a = new Probe(*window, "A", &log);
  new Probe(*a, "A1", &log);
  new Probe(*a, "A2", &log);
  new Probe(*window, "B", &log);
  delete window;
  // W's own OnDestroy runs first, and W logs no "before" entry. Next, each child's
  // BeforeDestruction runs in order, then each child is destroyed in turn, and A's children repeat
  // the same pattern.
  EXPECT_EQ(log, (Log{"destroy W", "before A", "before B", "destroy A", "before A1", "before A2", "destroy A1",
                      "destroy A2", "destroy B"}));
}

TEST_F(ControlTree, DeletingAChildKeepsTheOthersInOrder) {
  Probe window(Root(), "W");
  new Probe(window, "A");
  auto* b = new Probe(window, "B");
  new Probe(window, "C");
  delete b;
  // Removing the middle child keeps the remaining children in their order.
  EXPECT_EQ(Ids(window.Children), (std::vector<std::string>{"A", "C"}));
}

TEST_F(ControlTree, ADestroyedControlLeavesNoLinkToItself) {
  Probe window(Root(), "W");
  auto* panel = new Probe(window, "P");
  auto* a = new Probe(*panel, "A");
  auto* b = new Probe(*panel, "B");
  auto* c = new Probe(*panel, "C");
  window.ActualiseControlChain();
  panel->HoverChild = panel->CaptureChild = panel->FocusChild = b;
  window.FocusedControl = b;
  window.DefaultButtons.Add(b);
  // Every link below points at b, including the module-wide exclusive control, and deletion must
  // clear each one.
  Module.ExclusiveControl = b;
  delete b;
  EXPECT_EQ(panel->HoverChild, nullptr);
  EXPECT_EQ(panel->CaptureChild, nullptr);
  EXPECT_EQ(panel->FocusChild, nullptr);
  EXPECT_EQ(window.FocusedControl, nullptr);
  EXPECT_EQ(window.DefaultButtons.GetCount(), 0);
  EXPECT_EQ(Module.ExclusiveControl, nullptr);
  // The Tab ring is bridged over the gap.
  EXPECT_EQ(a->NextInChain, c);
  EXPECT_EQ(c->PreviousInChain, a);
  std::vector<std::string> ring;
  ZControl* x = &window;
  do {
    ring.push_back(Id(*x));
    x = x->NextInChain;
  } while (x != &window && ring.size() < 10);
  EXPECT_EQ(ring, (std::vector<std::string>{"W", "P", "A", "C"}));

  // A window owned by another leaves its owner's list.
  Probe owner(Root(), "Owner");
  auto* owned = new Probe(Root(), "Owned");
  // Ownership is wired by hand on both sides.
  owned->OwnerWindow = &owner;
  owner.OwnedWindows.Add(owned);
  delete owned;
  EXPECT_EQ(owner.OwnedWindows.GetCount(), 0);
}

TEST_F(ControlTree, DestroyControlsKeepsTheControlAndClearsWhatItHangsOnTheWindow) {
  Probe window(Root(), "W");
  auto* panel = new Probe(window, "P");
  auto* a = new Probe(*panel, "A");
  new Probe(*panel, "B");
  auto* layout = new ZLayout(*panel);
  layout->Add(*a);
  panel->SetClientLayout(a);
  window.FocusedControl = a;
  // With argument 1, B goes while A stays, but A is taken out of the layout and is no longer the
  // client layout control.
  panel->DestroyControls(1);
  EXPECT_EQ(Ids(panel->Children), (std::vector<std::string>{"A"}));
  EXPECT_EQ(a->PlacingLayout, nullptr);
  EXPECT_FALSE(a->IsClientLayoutControl);
  // With 0, A goes too, along with the panel's layouts, its client layout control and the window
  // focus that pointed at A.
  panel->DestroyControls(0);
  EXPECT_EQ(panel->GetChildCount(), 0);
  EXPECT_EQ(panel->Layouts.GetCount(), 0);
  EXPECT_EQ(panel->ClientLayoutControl, nullptr);
  EXPECT_EQ(window.FocusedControl, nullptr);
}

TEST_F(ControlTree, DestroyingASubtreeLeavesTheTabRingWhole) {
  Probe window(Root(), "W");
  auto* panel = new Probe(window, "P");
  auto* inner = new Probe(*panel, "I");
  new Probe(*inner, "I1");
  new Probe(*panel, "J");
  new Probe(window, "Q");
  window.ActualiseControlChain();
  // Panel keeps itself but loses I, I1 and J, which sat in the middle of the ring.
  panel->DestroyControls(0);
  // Walked both ways, the ring holds only the living controls (ASan would
  // see a freed one).
  std::vector<std::string> forwards, backwards;
  ZControl* c = &window;
  do {
    forwards.push_back(Id(*c));
    c = c->NextInChain;
  } while (c && c != &window && forwards.size() < 10);
  c = &window;
  do {
    backwards.push_back(Id(*c));
    c = c->PreviousInChain;
  } while (c && c != &window && backwards.size() < 10);
  EXPECT_EQ(forwards, (std::vector<std::string>{"W", "P", "Q"}));
  // The backward walk is the forward ring reversed, so both sets of links were bridged.
  EXPECT_EQ(backwards, (std::vector<std::string>{"W", "Q", "P"}));
}

TEST_F(ControlTree, PlasticSizeIsNotOfferedByAPlainControl) {
  Probe window(Root(), "W");
  try {
    // A plain control has no plastic size service, so the call throws ZException with code 1 and
    // the message below.
    window.GetPlasticClientSize(0, 10);
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"Service \"compute plastic control size\" is not implemented.");
    EXPECT_EQ(e.GetCode(), 1);
  }
}

TEST_F(ControlTree, ControlListEnablesEveryEntry) {
  Probe window(Root(), "W");
  ZControlList list;
  list.Add(new Probe(window, "A"));
  list.Add(new Probe(window, "B"));
  // SetEnabled applies the state to each entry in the list.
  list.SetEnabled(false);
  EXPECT_FALSE(list[0]->Enabled);
  EXPECT_FALSE(list[1]->Enabled);
  EXPECT_EQ(list.IndexOf(list[1]), 1);
}

class SystemWindows : public ControlTree {
protected:
  ZRecordingWindowSystem System;
  // Marks the control as having a visible system window, registers it by hand without a Create
  // call, then shows it through the recording system.
  void GiveSystemWindow(ZControl& w) {
    w.HasSystemWindow = true;
    w.Visible = true;
    System.Windows->SystemWindows.Add(&w);
    System.Show(w);
  }
};

TEST_F(SystemWindows, DeletingAVisibleWindowClosesItAndTheWindowsItOwns) {
  auto* main = new Probe(Root(), "Main");
  Probe tool(Root(), "Tool");
  GiveSystemWindow(*main);
  GiveSystemWindow(tool);
  tool.OwnerWindow = main;
  main->OwnedWindows.Add(&tool);
  int closed = 0;
  struct Counter : ZEventTarget {
    int* n;
    void OnClosed(ZOnNotifyParams&) { ++*n; }
  } counter;
  counter.n = &closed;
  tool.OnClose.Add(&counter, &Counter::OnClosed);
  System.Take();
  // Main is deleted while Tool, a stack object, lives on.
  delete main;
  // Hiding a window hides the windows it owns again (they may have been
  // shown on their own) and lets the capture go.
  EXPECT_EQ(System.Take(), (Log{"Capture Tool 0", "Hide Tool", "Activate Main", "Capture Tool 0", "Hide Tool",
                                "Capture Main 0", "Hide Main", "Destroy Main"}));
  // Deletion unlinks Tool from its owner and hides it, and Destroy Main is the last call; Tool
  // remains the only registered system window.
  EXPECT_EQ(tool.OwnerWindow, nullptr);
  EXPECT_FALSE(tool.Visible);
  // The close notification runs on the next tick.
  EXPECT_EQ(closed, 0);
  ZTestDrainUi();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(System.Windows->SystemWindows.GetCount(), 1);
}

TEST_F(SystemWindows, ClosingAModalWindowEndsItsLoopOnlyWithASystemWindow) {
  Probe dialog(Root(), "Dialog");
  dialog.Modal = true;
  // With no system window, Close logs nothing and the dialog stays visible.
  dialog.Close();
  EXPECT_TRUE(System.Take().empty());
  EXPECT_TRUE(dialog.Visible);
  GiveSystemWindow(dialog);
  System.Take();
  dialog.Close();
  // With a system window, a modal Close ends the modal loop through the system, logged as EndModal
  // with the recorded value.
  EXPECT_EQ(System.Take(), (Log{"EndModal Dialog 2"}));
  dialog.ModalWithoutLoop = true;
  dialog.Close();
  // ModalWithoutLoop has no loop to end, so Close sets ModalValue to ZModalCancel and hides the
  // dialog instead.
  EXPECT_EQ(dialog.ModalValue, ZModalCancel);
  EXPECT_EQ(System.Take(), (Log{"Capture Dialog 0", "Hide Dialog"}));
  dialog.HasSystemWindow = false;
}

}  // namespace
}  // namespace ZControlTests
