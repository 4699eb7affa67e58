/*
 * Feeds made-up mouse and keyboard records to a small control tree laid out by hand and compares
 * the answers and a text log with what is expected. Send passes the records to the window's
 * EventDispatcher; the controls write their calls to one shared log, and the click and shortcut
 * handlers, which are queued, add theirs when the queue is drained afterwards. Calls to the window
 * system are recorded separately and read back from there. Both records are emptied by reading
 * them, so a step has to clear what earlier steps left before it compares. Drag source, cursor
 * override and tablet mode live outside the fixture and must be put back by the test or by
 * TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ZStringList.h"
#include "gui/ZControl.h"
#include "gui/views/ZMenu.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZMenuTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZUiTick.h"

namespace ZControlInputTests {
namespace {

using Log = std::vector<std::string>;
using ZEv = ZSystemEventParams;

// The cast is needed because Name takes a non-const reference. A null control gives "-", so
// "nobody has the focus" can be logged and compared like a name.
std::string Id(const ZControl* c) { return c ? ZRecordingWindowSystem::Name(*const_cast<ZControl*>(c)) : "-"; }

// A module whose help requests are logged.
class HelpModule : public ZWindowsModule {
public:
  // The base is not called, so a help request leaves nothing but its log entry, and the reason is
  // dropped. A test compares the names in Helped and has to clear them itself, because Take does
  // not touch this log.
  void DoHelp(ZHelpReason, ZControl* control) override { Helped.push_back(Id(control)); }
  Log Helped;
};

// Collects the queued click and shortcut events when they run.
struct QueueLog : ZEventTarget {
  // Must point to a log before the first queued event runs, since Shortcut and Add write through
  // it without a check.
  Log* Into = nullptr;
  void Click(ZOnClickParams& p) { Add("click", p.Control, p.Position); }
  void RightClick(ZOnClickParams& p) { Add("rclick", p.Control, p.Position); }
  void MiddleClick(ZOnClickParams& p) { Add("mclick", p.Control, p.Position); }
  void DoubleClick(ZOnClickParams& p) { Add("dblclick", p.Control, p.Position); }
  void Press(ZOnClickParams& p) { Add("press", p.Control, p.Position); }
  // The key is written as its number, so a 'S' taken before the focus path reads "shortcut W 83
  // pre" and a 'P' taken after it "shortcut W 80 post".
  void Shortcut(ZOnKeyboardShortcutParams& p) {
    Into->push_back("shortcut " + Id(p.Control) + " " + std::to_string(p.KeyCode) + (p.Pre ? " pre" : " post"));
  }
  // The position is written as delivered, which is in window coordinates: a click at 15,15 on A,
  // which starts at 10,10, reads "click A 15,15" and not 5,5.
  void Add(const char* what, ZControl* c, ZVector2DT<int> at) {
    Into->push_back(std::string(what) + " " + Id(c) + " " + std::to_string(at.x) + "," + std::to_string(at.y));
  }
};

// A control that logs its PreEvent, Event and PostEvent calls (not the
// enter and leave kinds unless asked) and answers as a test sets it.
class Probe : public ZControl {
public:
  // Keeps the address of the log, so the log has to outlive the control. The fixture declares
  // Calls before W for that reason.
  Probe(ZControl& parent, const char* id, Log& log) : ZControl(parent, ZStringT<60>(id)), mLog(&log) {}
  int PreEvent(ZControl* target, const ZSystemEventParams& e) override {
    Record("pre", e);
    return PreTakes.count(e.type) ? 1 : ZControl::PreEvent(target, e);
  }
  // Logs first and answers afterwards, so an event shows up in the log whether or not it is taken.
  // For the two focus events a second line records whom the window names as focused at that very
  // moment; this is how the tests see that the loser is told when the window already names the new
  // control. The indent of that line keeps it out of the filters that look for lines starting with
  // "event".
  int Event(const ZSystemEventParams& e) override {
    Record("event", e);
    if (e.type == ZEv::FocusLost || e.type == ZEv::FocusGained)
      mLog->push_back("  focused " + Id(Window ? Window->FocusedControl : nullptr));
    return Takes.count(e.type) ? 1 : ZControl::Event(e);
  }
  int PostEvent(const ZSystemEventParams& e) override {
    Record("post", e);
    return ZControl::PostEvent(e);
  }
  bool CanDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos) override {
    if (TakesDrops) return true;
    return ZControl::CanDrop(source, item, pos);
  }
  // The position is relative to the control under the pointer, even when an ancestor takes the
  // drop. With the pointer at 110,20 over B1, which starts at 105,15 in the window, B logs "drop
  // on B 5,5", although the same point is 10,10 in B.
  bool ProcessDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos) override {
    if (TakesDrops) {
      mLog->push_back("drop on " + Id(this) + " " + std::to_string(pos.x) + "," + std::to_string(pos.y));
      return true;
    }
    return ZControl::ProcessDrop(source, item, pos);
  }
  // Runs on the source of the drag. The target it is given is the deepest control under the
  // pointer and need not be the one that took the item: B1 is named here when its parent B took
  // the drop.
  void AfterDragDrop(ZControl& target, const ZStringT<60>&, ZVector2DT<int> pos, char dropped) override {
    mLog->push_back("after " + Id(this) + " target " + Id(&target) + " " + std::to_string(pos.x) + "," +
                    std::to_string(pos.y) + (dropped ? " taken" : " refused"));
  }
  // With the flag set the files count as taken and only their number is logged. The window gets
  // its flag from DetectAcceptFiles, which is why W can log files although no test sets its flag
  // by hand.
  bool AcceptFiles(ZStringList& files) override {
    if (!AcceptsFiles) return ZControl::AcceptFiles(files);
    mLog->push_back("files " + Id(this) + " " + std::to_string(files.GetCount()));
    return true;
  }
  // The marker for "ask the base" is -2 because -1 is an answer a test needs: no opinion, try the
  // next control. A forced answer also clears the picture pointer if the caller passed one, so the
  // number alone decides. The casts to void give both arms of the inner choice the same type.
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override {
    return CursorAnswer != -2 ? (cursor ? (void)(*cursor = nullptr) : (void)0, CursorAnswer)
                              : ZControl::GetCursor(pos, cursor);
  }
  void Hide() override {
    mLog->push_back("hide " + Id(this));
    ZControl::Hide();
  }
  using ZControl::SetSize;
  // The using line above keeps other SetSize overloads of the base callable, since this
  // declaration would hide them. The log line is written before the base runs and so records the
  // size asked for, not the size that results.
  void SetSize(ZVector2DT<int> size) override {
    mLog->push_back("size " + Id(this) + " " + std::to_string(size.x) + "x" + std::to_string(size.y));
    ZControl::SetSize(size);
  }

  // Event types answered with 1 right after logging, without asking the base: Takes in Event,
  // PreTakes in PreEvent.
  std::set<int> Takes, PreTakes;
  bool TakesDrops = false;
  bool LogHover = false;
  int CursorAnswer = -2;  // -2: the base answer

private:
  // Enter and leave records are left out by default because a plain press already produces them on
  // its way to a control, and the expected logs would have to list them. The hover tests switch
  // LogHover on for the controls they follow.
  void Record(const char* phase, const ZSystemEventParams& e) {
    if (!LogHover && (e.type == ZEv::MouseEnter || e.type == ZEv::MouseLeave)) return;
    mLog->push_back(std::string(phase) + " " + Id(this) + " " + std::to_string(e.type));
  }
  Log* mLog;
};

// Window W (200 x 100) with A (10, 10, 50 x 40) holding A1 (20, 20, 20 x 10),
// then B (100, 10, 60 x 40) and C (120, 20, 60 x 40), which overlap; laid
// out by hand. W has a (recorded) system window.
class Input : public ::testing::Test {
protected:
  // The tree is built from the top down because Place reads the parent's TotalPos. The control
  // chain is brought up to date after the last Add, so that the tab order holds all five controls.
  // All of them get a handler for all five click kinds; a click that bubbles therefore leaves one
  // line for each control that performs it, and a test that needs a control without a handler has
  // to remove it first.
  void SetUp() override {
    W = std::make_unique<Probe>(Module.GetRootControl(), "W", Calls);
    W->HasSystemWindow = true;
    System.Visible[W.get()] = true;
    Place(*W, 0, 0, 200, 100);
    A = Add(*W, "A", 10, 10, 50, 40);
    A1 = Add(*A, "A1", 20, 20, 20, 10);
    B = Add(*W, "B", 100, 10, 60, 40);
    C = Add(*W, "C", 120, 20, 60, 40);
    W->ActualiseControlChain();
    Queued.Into = &Calls;
    for (Probe* p : {W.get(), A, A1, B, C}) {
      p->OnClick.Add(&Queued, &QueueLog::Click);
      p->OnRightClick.Add(&Queued, &QueueLog::RightClick);
      p->OnMiddleClick.Add(&Queued, &QueueLog::MiddleClick);
      p->OnDoubleClick.Add(&Queued, &QueueLog::DoubleClick);
      p->OnPress.Add(&Queued, &QueueLog::Press);
    }
  }
  // W goes first and takes its children with it while the log and the recorder still exist; the
  // drain then empties what is left in the queue. The drag source belongs to ZWindows and not to
  // the fixture, so a drag left open here would still be set when the next test starts.
  void TearDown() override {
    W.reset();
    ZTestDrainUi();
    if (ZWindows* windows = ZWindows::Get()) windows->DragSource = nullptr;
  }
  // Right and bottom are inclusive: A, 50 x 40 at 10,10, covers x 10 to 59 and y 10 to 49.
  // TotalPos is the parent's plus Pos, so A1 at 20,20 in A starts at 30,30 in the window, and the
  // point 35,35 is 5,5 in A1. The parent must have been placed before the child.
  static void Place(ZControl& c, int x, int y, int w, int h) {
    c.Pos = ZVector2DT<int>(x, y);
    c.Size = ZVector2DT<int>(w, h);
    c.TotalPos = c.Parent ? c.Parent->TotalPos + c.Pos : ZVector2DT<int>();
    c.VisibleRect = c.ContentRect = c.ClientRect = c.FullClientRect = ZRectT<int>(0, 0, w - 1, h - 1);
  }
  // The parent owns the new control, so the pointer returned is just for looking at it. A test may
  // still delete it early, as long as it does not use the pointer afterwards.
  Probe* Add(ZControl& parent, const char* id, int x, int y, int w, int h) {
    auto* p = new Probe(parent, id, Calls);
    Place(*p, x, y, w, h);
    return p;
  }
  static ZSystemEventParams Mouse(int type, int x, int y, int flags = 0) {
    ZSystemEventParams e;
    e.type = type;
    e.position = ZVector2DT<int>(x, y);
    e.flags = uint8(flags);
    return e;
  }
  // A key record carries a pointer position too, because the help key looks up the control at that
  // point. Other key tests leave it at 0,0.
  static ZSystemEventParams Key(int type, int key, int flags = 0, int x = 0, int y = 0) {
    ZSystemEventParams e = Mouse(type, x, y, flags);
    e.key = key;
    return e;
  }
  // Sends the records to W and runs what they queued; the answers.
  std::vector<int> Send(std::vector<ZSystemEventParams> records) {
    // The answers are those of the dispatcher alone. The queue is drained once after the last
    // record, so queued handlers are logged behind the events of all records: for a double click
    // followed by a release, "dblclick A" stands after "post W 3" and not between the two.
    std::vector<int> answers;
    for (ZSystemEventParams& r : records) {
      r.control = W.get();
      answers.push_back(W->EventDispatcher(r));
    }
    ZTestDrainUi();
    return answers;
  }
  // Swapping empties Calls but leaves the object where it is, so the pointers the controls and
  // handlers hold to it stay good.
  Log Take() {
    Log out;
    out.swap(Calls);
    return out;
  }
  // Empties the whole system record, also the lines that do not match. A second call for another
  // prefix finds only what was recorded in between.
  Log TakeSystem(const char* prefix) {
    Log out;
    for (const std::string& s : System.Take())
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }

  // Members are destroyed in reverse order, so the queue scope declared first outlasts the module,
  // the recorder, the log and the controls, and the log and the recorder outlast W.
  ZTestUiQueueScope QueueScope;
  HelpModule Module;
  ZRecordingWindowSystem System;
  Log Calls;
  QueueLog Queued;
  std::unique_ptr<Probe> W;
  Probe *A = nullptr, *A1 = nullptr, *B = nullptr, *C = nullptr;
};

// In the expected logs 0, 1 and 2 are the left, right and middle press, 3, 4 and 5 their releases,
// 6 the left double click, 9 a move and 16 the gain of focus. The focus moves before the press is
// delivered, hence "event A 16" ahead of "event A 0". The point 15,15 lies in A but not in A1, and
// 130,30 lies in both B and C.
TEST_F(Input, MouseSequencesReachTheRightControls) {
  struct Case {
    const char* Name;
    std::vector<ZSystemEventParams> Records;
    std::vector<int> Answers;
    Log Expected;
  };
  const Case cases[] = {
      {"press and release inside A",
       {Mouse(ZEv::LeftButtonDown, 15, 15), Mouse(ZEv::LeftButtonUp, 15, 15)},
       {1, 0},
       {"pre W 0", "pre A 0", "event A 16", "  focused A", "event A 0", "pre W 3", "pre A 3", "event A 3", "post W 3",
        "click A 15,15"}},
      {"the capture keeps A while the pointer is over B; the release outside queues no click",
       {Mouse(ZEv::LeftButtonDown, 15, 15), Mouse(ZEv::MouseMove, 110, 20), Mouse(ZEv::LeftButtonUp, 110, 20)},
       {1, 0, 0},
       {"pre W 0", "pre A 0", "event A 16", "  focused A", "event A 0", "pre W 9", "pre A 9", "event A 9",
        "post W 9", "pre W 3", "pre A 3", "event A 3", "post W 3"}},
      {"a release on the right and bottom edge pixel still clicks",
       {Mouse(ZEv::LeftButtonDown, 15, 15), Mouse(ZEv::LeftButtonUp, 59, 49)},
       {1, 0},
       {"pre W 0", "pre A 0", "event A 16", "  focused A", "event A 0", "pre W 3", "pre A 3", "event A 3", "post W 3",
        "click A 59,49"}},
      {"one pixel further it does not",
       {Mouse(ZEv::LeftButtonDown, 15, 15), Mouse(ZEv::LeftButtonUp, 60, 49)},
       {1, 0},
       {"pre W 0", "pre A 0", "event A 16", "  focused A", "event A 0", "pre W 3", "pre A 3", "event A 3",
        "post W 3"}},
      {"overlapping children: the earlier one gets the press",
       {Mouse(ZEv::LeftButtonDown, 130, 30), Mouse(ZEv::LeftButtonUp, 130, 30)},
       {1, 0},
       {"pre W 0", "pre B 0", "event B 16", "  focused B", "event B 0", "pre W 3", "pre B 3", "event B 3", "post W 3",
        "click B 130,30"}},
      {"a release over a control that did not see the press is not performed",
       {Mouse(ZEv::LeftButtonUp, 15, 15)},
       {0},
       {"pre W 3", "pre A 3", "post W 3"}},
      {"the deepest control takes the press; its parent only looks",
       {Mouse(ZEv::LeftButtonDown, 35, 35), Mouse(ZEv::LeftButtonUp, 35, 35)},
       {1, 0},
       {"pre W 0", "pre A 0", "pre A1 0", "event A1 16", "  focused A1", "event A1 0", "pre W 3", "pre A 3",
        "pre A1 3", "event A1 3", "post W 3", "click A1 35,35"}},
      {"a double click nobody takes bubbles up to the window, which performs it too",
       {Mouse(ZEv::LeftDoubleClick, 15, 15), Mouse(ZEv::LeftButtonUp, 15, 15)},
       {0, 0},
       {"pre W 6", "pre A 6", "event A 6", "event W 6", "post W 6", "pre W 3", "pre A 3", "event A 3", "event W 3",
        "post W 3", "dblclick A 15,15", "dblclick W 15,15", "click A 15,15", "click W 15,15"}},
      {"Control-click arrives as the right button",
       {Mouse(ZEv::RightButtonDown, 15, 15, ZEv::ButtonRight), Mouse(ZEv::RightButtonUp, 15, 15)},
       {1, 0},
       {"pre W 1", "pre A 1", "event A 16", "  focused A", "event A 1", "pre W 4", "pre A 4", "event A 4",
        "post W 4", "rclick A 15,15"}},
      {"a middle press and release",
       {Mouse(ZEv::OtherButtonDown, 15, 15), Mouse(ZEv::OtherButtonUp, 15, 15)},
       {1, 0},
       {"pre W 2", "pre A 2", "event A 16", "  focused A", "event A 2", "pre W 5", "pre A 5", "event A 5",
        "post W 5", "mclick A 15,15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Setting the focus to the control that has it already sends nothing, so without this reset
    // the second case that presses A would miss its "event A 16" lines.
    W->FocusedControl = nullptr;
    EXPECT_EQ(Send(c.Records), c.Answers);
    EXPECT_EQ(Take(), c.Expected);
    // Nothing stays captured or pressed.
    EXPECT_EQ(W->CaptureChild, nullptr);
    for (Probe* p : {A, A1, B, C}) EXPECT_FALSE(p->LeftPressed || p->RightPressed || p->MiddlePressed) << Id(p);
  }
}

TEST_F(Input, PressesAreConsumedWhereTheyLandUnlessTheControlKeepsEnabled) {
  // A press A ignores is still consumed by A; with KeepsEnabled it goes on to
  // W, whose PostEvent starts no move (caption only) and answers 0.
  EXPECT_EQ(Send({Mouse(ZEv::RightButtonDown, 15, 15)}), std::vector<int>{1});
  // Ends the press before the second part, which would otherwise start with A still holding the
  // right button.
  Send({Mouse(ZEv::RightButtonUp, 15, 15)});
  Take();
  // The press now passes A and reaches W. With MoveByCaptionOnly off, Movable is the flag that
  // rules out a move. The focus, left on A by the right press, goes to W: A is told of the loss
  // (17) while the window already names W, then W of the gain (16).
  A->KeepsEnabled = true;
  W->MoveByCaptionOnly = false;
  W->Movable = false;
  EXPECT_EQ(Send({Mouse(ZEv::LeftButtonDown, 15, 15)}), std::vector<int>{0});
  EXPECT_EQ(Take(), (Log{"pre W 0", "pre A 0", "event A 0", "event W 21", "event A 17", "  focused W", "event W 16",
                         "  focused W", "post W 16", "event W 0", "post W 0"}));
}

TEST_F(Input, ObserversConsumeWithMinusOne) {
  struct Observer : ZEventTarget {
    Log* Into = nullptr;
    std::set<int> Consumes;
    // The type is logged before it is overwritten, so the log shows what arrived and not the
    // Consumed mark.
    void Seen(ZOnSystemEventParams& p) {
      Into->push_back("observer " + Id(p.Control) + " " + std::to_string(p.Event->type));
      if (Consumes.count(p.Event->type)) p.Event->type = ZEv::Consumed;
    }
  } observer;
  observer.Into = &Calls;
  observer.Consumes = {ZEv::LeftButtonDown, ZEv::LeftButtonUp};
  W->OnSystemEvent.Add(&observer, &Observer::Seen);
  // The press is taken before any PreEvent; the release runs first, then
  // the observer takes it.
  EXPECT_EQ(Send({Mouse(ZEv::LeftButtonDown, 15, 15)}), std::vector<int>{1});
  EXPECT_EQ(Take(), (Log{"observer W 11", "observer W 0"}));
  // The press was taken before it reached A, so A does not count as pressed, and a release over a
  // control that is not pressed is not performed. Setting the flag by hand lets the release run
  // and queue its click; the observer's mark then only stops PostEvent, which is why "post W 3" is
  // absent.
  A->LeftPressed = true;
  EXPECT_EQ(Send({Mouse(ZEv::LeftButtonUp, 15, 15)}), std::vector<int>{1});
  EXPECT_EQ(Take(), (Log{"pre W 3", "pre A 3", "event A 3", "observer W 3", "click A 15,15"}));
  // Keys are not observed.
  Send({Key(ZEv::KeyDown, 'Q')});
  EXPECT_EQ(Take(), (Log{"pre W 13", "event W 13", "post W 13"}));
}

TEST_F(Input, HoverFollowsThePointerAndLeavesRecursively) {
  for (Probe* p : {W.get(), A, A1, B}) p->LogHover = true;
  A->ShowHoverState = true;
  Send({Mouse(ZEv::MouseMove, 35, 35)});
  EXPECT_EQ(W->HoverChild, A);
  EXPECT_EQ(A->HoverChild, A1);
  EXPECT_TRUE(A->MouseInside && A1->MouseInside);
  EXPECT_EQ(A->GetControlState().GetBits() & ZControlState::Hot, ZControlState::Hot);
  Take();
  // Over B: A1 leaves before A, each told once.
  Send({Mouse(ZEv::MouseMove, 110, 20)});
  const Log log = Take();
  // Picks the leave events (12) from the log. No middle press (2) is sent here, so the last digit
  // is enough to tell them apart.
  const Log leaves = [&] {
    Log out;
    for (const std::string& s : log)
      if (s.rfind("event", 0) == 0 && s.back() == '2') out.push_back(s);
    return out;
  }();
  EXPECT_EQ(leaves, (Log{"event A1 12", "event A 12"}));
  EXPECT_EQ(W->HoverChild, B);
  EXPECT_EQ(A->HoverChild, nullptr);
  EXPECT_FALSE(A->MouseInside || A1->MouseInside);
  EXPECT_TRUE(B->MouseInside);
}

// With the pointer where the moves go, as on screen, an enter or leave goes
// to the control it names alone: each control of the path hears it once,
// entering from the window down, leaving from the deepest up.
TEST_F(Input, EachControlOfTheHoverPathIsToldOnce) {
  for (Probe* p : {W.get(), A, A1, B}) p->LogHover = true;
  const auto moveTo = [&](int x, int y) {
    // The recorded pointer is set before the record is sent, so that a handler asking the system
    // finds the same point as the event names.
    System.Pointer = ZVector2DT<int>(x, y);
    Send({Mouse(ZEv::MouseMove, x, y)});
    Log told;
    for (const std::string& s : Take())
      if (s.rfind("event", 0) == 0 && (s.ends_with(" 11") || s.ends_with(" 12"))) told.push_back(s);
    return told;
  };
  EXPECT_EQ(moveTo(35, 35), (Log{"event W 11", "event A 11", "event A1 11"}));
  EXPECT_EQ(moveTo(110, 20), (Log{"event A1 12", "event A 12", "event B 11"}));
  // Both 110,20 and 115,25 lie in B and left of C, which starts at x 120. The path does not
  // change, so nobody is told anything.
  EXPECT_EQ(moveTo(115, 25), Log{});
}

TEST_F(Input, FocusMovesLostBeforeGainedAndRoundTheTabRing) {
  A->SetFocus();
  Take();
  B->SetFocus();
  // A loses first, and at that moment the window already names B.
  EXPECT_EQ(Take(), (Log{"event A 17", "  focused B", "event B 16", "  focused B"}));
  // B has the focus already, so no event goes out.
  B->SetFocus();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(W->FocusChild, B);

  struct Step {
    ZSystemEventParams Record;
    const char* Focused;
  };
  // The ring is W, A, A1, B, C in depth-first order; W takes the focus too.
  const Step steps[] = {
      {Key(ZEv::KeyDown, ZEv::KeyTab), "C"},
      {Key(ZEv::KeyDown, ZEv::KeyTab), "W"},
      {Key(ZEv::KeyDown, ZEv::KeyTab), "A"},
      {Key(ZEv::KeyDown, ZEv::KeyArrowRight), "A1"},
      {Key(ZEv::KeyDown, ZEv::KeyTab, ZEv::ModifierShift), "A"},
      {Key(ZEv::KeyDown, ZEv::KeyArrowUp), "W"},
      {Key(ZEv::KeyDown, ZEv::KeyArrowLeft), "C"},
      {Key(ZEv::KeyDown, ZEv::KeyArrowDown), "W"},
  };
  // The steps build on one another, starting from B. Tab, Right and Down go forward; Shift-Tab,
  // Left and Up go back. C is the last in the ring, so Tab from it wraps to W, and Left from W
  // wraps back to C.
  for (const Step& s : steps) {
    EXPECT_EQ(Send({s.Record}), std::vector<int>{1});
    EXPECT_EQ(Id(W->FocusedControl), s.Focused);
  }
  // Skipped: hidden, disabled, not a tab stop, not taking input.
  A->Visible = false;
  // Together the four settings put out W, A, B and C for one reason each, and A1 goes with its
  // hidden parent A. Once B is enabled again it is the single stop left, so Tab walks the ring
  // once and ends on B. The key still counts as handled and answers 1.
  B->Enabled = false;
  C->TabStop = false;
  W->TakesInput = false;
  W->FocusedControl = nullptr;
  W->SetFocus();
  EXPECT_EQ(W->FocusedControl, nullptr);
  B->Enabled = true;
  B->SetFocus();
  EXPECT_EQ(Send({Key(ZEv::KeyDown, ZEv::KeyTab)}), std::vector<int>{1});
  EXPECT_EQ(W->FocusedControl, B);
  // Key ups of the navigation keys never reach the platform.
  for (int key : {int(ZEv::KeyTab), int(ZEv::KeyArrowLeft), int(ZEv::KeyArrowDown)})
    EXPECT_EQ(Send({Key(ZEv::KeyUp, key)}), std::vector<int>{1});
}

TEST_F(Input, ABlockedWindowIsNotActivatedItsModalChildIs) {
  Probe dialog(Module.GetRootControl(), "D", Calls);
  dialog.HasSystemWindow = true;
  Place(dialog, 0, 0, 50, 50);
  System.Take();
  W->Activate();
  EXPECT_EQ(TakeSystem("Activate"), Log{"Activate W"});
  EXPECT_TRUE(W->WindowActive);
  // A modal child of W blocks it: the child is activated instead.
  auto* modal = Add(*W, "M", 0, 0, 30, 30);
  // The modal state is made by hand from the flag and the entry in OwnedWindows. M has no system
  // window flag of its own and the recorded call still names W, so the difference shows in
  // WindowActive, which stays false. The entry is removed before M is deleted, so W keeps no
  // pointer to it.
  modal->Modal = true;
  W->OwnedWindows.Add(modal);
  W->WindowActive = false;
  W->Activate();
  EXPECT_EQ(TakeSystem("Activate"), Log{"Activate W"});
  EXPECT_FALSE(W->WindowActive);
  W->OwnedWindows.Remove(modal);
  delete modal;
  // An exclusive control takes every activation.
  Module.ExclusiveControl = &dialog;
  W->Activate();
  EXPECT_EQ(TakeSystem("Activate"), Log{"Activate D"});
  Module.ExclusiveControl = nullptr;
  // An owned window's owner is told it lost the activation.
  dialog.OwnerWindow = W.get();
  W->OwnedWindows.Add(&dialog);
  Take();
  dialog.Activate();
  EXPECT_EQ(Take(),
            (Log{"event W 18", "event A 18", "event A1 18", "event B 18", "event C 18", "post W 18", "event D 21"}));
  EXPECT_EQ(TakeSystem("Activate"), Log{"Activate D"});
  W->OwnedWindows.Remove(&dialog);
  dialog.OwnerWindow = nullptr;
}

TEST_F(Input, ShortcutsBeforeAndAfterTheFocusPath) {
  A->SetFocus();
  Take();
  QueueLog shortcuts;
  shortcuts.Into = &Calls;
  // The fields are key, modifiers, at-least matching and pre. 'S' wants exactly Command and runs
  // before the focus path; 'P' wants at least Shift and runs after the focused control declined.
  // So Shift with Option still fits 'P', but Command with Shift does not fit 'S'.
  W->OnKeyboardShortcut.Add(&shortcuts, &QueueLog::Shortcut, ZKeyboardShortcut{'S', ZEv::ModifierCommand, 0, 1});
  W->OnKeyboardShortcut.Add(&shortcuts, &QueueLog::Shortcut,
                            ZKeyboardShortcut{'P', ZEv::ModifierShift, 1, 0});
  struct Case {
    const char* Name;
    ZSystemEventParams Record;
    int Answer;
    Log Expected;
  };
  const Case cases[] = {
      {"a pre shortcut is taken before the focused control sees the key",
       Key(ZEv::KeyDown, 'S', ZEv::ModifierCommand | ZEv::ButtonLeft), 1, {"pre W 13", "shortcut W 83 pre"}},
      {"and so is its key up", Key(ZEv::KeyUp, 'S', ZEv::ModifierCommand), 1, {"pre W 14"}},
      {"the key up with a button held is taken as well", Key(ZEv::KeyUp, 'S', ZEv::ModifierCommand | ZEv::ButtonLeft),
       1, {"pre W 14"}},
      {"other modifiers do not match an exact mask", Key(ZEv::KeyDown, 'S', ZEv::ModifierCommand | ZEv::ModifierShift),
       0, {"pre W 13", "pre A 13", "event A 13", "post W 13"}},
      {"a post shortcut runs after the focused control declined, with more modifiers",
       Key(ZEv::KeyDown, 'P', ZEv::ModifierShift | ZEv::ModifierOption), 1,
       {"pre W 13", "pre A 13", "event A 13", "shortcut W 80 post"}},
      {"its key up too", Key(ZEv::KeyUp, 'P', ZEv::ModifierShift), 1, {"pre W 14", "pre A 14", "event A 14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Send({c.Record}), std::vector<int>{c.Answer});
    EXPECT_EQ(Take(), c.Expected);
  }
}

TEST_F(Input, ShortcutModifiersMatchExactlyOrAtLeastWithButtonsIgnored) {
  A->SetFocus();
  Take();
  QueueLog shortcuts;
  shortcuts.Into = &Calls;
  // No handlers: every key passes and nothing is queued.
  EXPECT_FALSE(W->OnKeyboardShortcut.Execute(ZEventProcessor::Global, ZOnKeyboardShortcutParams()));
  EXPECT_EQ(Send({Key(ZEv::KeyDown, 'K', ZEv::ModifierCommand)}), std::vector<int>{0});
  EXPECT_EQ(Take(), (Log{"pre W 13", "pre A 13", "event A 13", "post W 13"}));
  struct Case {
    const char* Name;
    char AtLeast;
    int Flags;
    int Answer;
  };
  const Case cases[] = {
      {"exact, Command alone", 0, ZEv::ModifierCommand, 1},
      {"exact, Command and Shift", 0, ZEv::ModifierCommand | ZEv::ModifierShift, 0},
      {"at least, Command and Shift", 1, ZEv::ModifierCommand | ZEv::ModifierShift, 1},
      {"at least, Shift alone", 1, ZEv::ModifierShift, 0},
      {"exact, Command with the left button held", 0, ZEv::ModifierCommand | ZEv::ButtonLeft, 1},
      {"exact, Command with every button held", 0, ZEv::ModifierCommand | ZEv::ButtonMask, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->OnKeyboardShortcut.Add(&shortcuts, &QueueLog::Shortcut,
                              ZKeyboardShortcut{'K', ZEv::ModifierCommand, c.AtLeast, 1});
    // Press and release get the same answer, so a key whose press was taken does not let its
    // release through. The handler runs for the press alone, which is why the count below is
    // compared with 1 and not 2.
    EXPECT_EQ(Send({Key(ZEv::KeyDown, 'K', c.Flags), Key(ZEv::KeyUp, 'K', c.Flags)}),
              (std::vector<int>{c.Answer, c.Answer}));
    const Log log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "shortcut W 75 pre"), c.Answer);
    // A handler left from an earlier row would match again, log a second line for the same key and
    // spoil the count of the next row.
    W->OnKeyboardShortcut.Delete(&shortcuts);
  }
}

// Parameters as the handlers saw them.
struct ShortcutSeen : ZEventTarget {
  std::vector<std::pair<int, int>> Calls;  // handler, modifier flags
  void First(ZOnKeyboardShortcutParams& p) { Calls.push_back({1, p.Flags}); }
  void Second(ZOnKeyboardShortcutParams& p) { Calls.push_back({2, p.Flags}); }
  void Other(ZOnKeyboardShortcutParams& p) { Calls.push_back({3, p.Flags}); }
};

TEST_F(Input, OneQueuedShortcutCallRunsEveryMatchingHandlerInOrder) {
  ShortcutSeen seen, stranger;
  W->OnKeyboardShortcut.Add(&seen, &ShortcutSeen::First, ZKeyboardShortcut{'Z', ZEv::ModifierCommand, 0, 0});
  W->OnKeyboardShortcut.Add(&seen, &ShortcutSeen::Other, ZKeyboardShortcut{'Y', ZEv::ModifierCommand, 0, 0});
  W->OnKeyboardShortcut.Add(&seen, &ShortcutSeen::Second, ZKeyboardShortcut{'Z', ZEv::ModifierCommand, 1, 0});
  // Built directly instead of through a key record, with a button bit in the flags and pre 0 to
  // fit the handlers. One accepted call runs First and Second in the order they were added, the
  // exact and the at-least one, and passes over Other, whose key is 'Y'.
  ZOnKeyboardShortcutParams p(W.get(), 'Z', uint8(ZEv::ModifierCommand | ZEv::ButtonRight), {}, 0);
  ASSERT_TRUE(W->OnKeyboardShortcut.ExecuteIfAccepted(ZEventProcessor::Global, p));
  ZTestDrainUi();
  // Both Z handlers from the one call, the button bit already cleared.
  EXPECT_EQ(seen.Calls, (std::vector<std::pair<int, int>>{{1, ZEv::ModifierCommand}, {2, ZEv::ModifierCommand}}));
  // Removing a target without handlers changes nothing.
  W->OnKeyboardShortcut.Delete(&stranger);
  seen.Calls.clear();
  EXPECT_TRUE(W->OnKeyboardShortcut.ExecuteIfAccepted(ZEventProcessor::Global, p));
  ZTestDrainUi();
  EXPECT_EQ(seen.Calls.size(), 2u);
  W->OnKeyboardShortcut.Delete(&seen);
  EXPECT_FALSE(W->OnKeyboardShortcut.ExecuteIfAccepted(ZEventProcessor::Global, p));
}

// What each handler found in the parameters: its own data and the
// reserved pointer.
struct ShortcutData : ZEventTarget {
  struct Seen {
    int Kind;
    intptr_t Value;
    void* Reserved;
    // Lets the whole list be compared in one expectation, data word and reserved pointer included.
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> Calls;
  void Note(ZOnKeyboardShortcutParams& p) { Calls.push_back({p.HandlerData.Kind, p.HandlerData.Value, p.Reserved}); }
};

struct OwnedByHandler {
  // Counts the objects that exist, so 0 after a removal shows that the handler's object was
  // deleted. It outlives a test, so the test sets it to 0 before it creates the first one.
  static inline int Alive = 0;
  OwnedByHandler() { ++Alive; }
  ~OwnedByHandler() { --Alive; }
};

TEST_F(Input, EachShortcutHandlerSeesItsOwnDataAndOwnsItsObject) {
  A->SetFocus();
  OwnedByHandler::Alive = 0;
  ShortcutData data;
  auto* owned = new OwnedByHandler;
  W->OnKeyboardShortcut.Add(&data, &ShortcutData::Note,
                            ZKeyboardShortcut('D', ZEv::ModifierCommand, 0, 0, ZHandlerData::Plain(7, 42)));
  W->OnKeyboardShortcut.Add(&data, &ShortcutData::Note,
                            ZKeyboardShortcut('D', ZEv::ModifierCommand, 1, 0, ZHandlerData::Own(owned)));
  EXPECT_EQ(Send({Key(ZEv::KeyDown, 'D', ZEv::ModifierCommand)}), std::vector<int>{1});
  // An owned object travels as its address in the value word, with OwnedObject as the kind. Plain
  // data arrives as given, 7 and 42, although both handlers run from the same key press.
  const intptr_t ownedWord = reinterpret_cast<intptr_t>(owned);
  EXPECT_EQ(data.Calls, (std::vector<ShortcutData::Seen>{{7, 42, nullptr}, {ZHandlerData::OwnedObject, ownedWord, nullptr}}));
  // Removing the handlers deletes the owned object once.
  W->OnKeyboardShortcut.Delete(&data);
  EXPECT_EQ(OwnedByHandler::Alive, 0);
  // So does the end of the event with its control.
  A1->OnKeyboardShortcut.Add(&data, &ShortcutData::Note,
                             ZKeyboardShortcut('E', 0, 0, 1, ZHandlerData::Own(new OwnedByHandler)));
  EXPECT_EQ(OwnedByHandler::Alive, 1);
  // Deleting the control ends its event, which deletes the handler's object and also takes the
  // entry off the target's side, so that data counts no registration at the end.
  delete A1;
  A1 = nullptr;
  EXPECT_EQ(OwnedByHandler::Alive, 0);
  EXPECT_EQ(data.GetRegisteredEventCount(), 0);
}

// The keyboard focus stays on A throughout; the control is found from the position in the key
// record. The point 170,50 lies in C but right of B, which ends at x 159, and 190,95 lies in no
// child, which leaves the window.
TEST_F(Input, TheHelpKeyNamesTheDeepestControlUnderThePointer) {
  A->SetFocus();
  Take();
  struct Case {
    const char* Name;
    ZSystemEventParams Record;
    Log Helped;
  };
  const Case cases[] = {
      {"F1 over A1", Key(ZEv::KeyDown, ZEv::KeyF1, 0, 35, 35), {"A1"}},
      {"Command-H over C", Key(ZEv::KeyDown, 'H', ZEv::ModifierCommand, 170, 50), {"C"}},
      {"F1 over nothing: the window", Key(ZEv::KeyDown, ZEv::KeyF1, 0, 190, 95), {"W"}},
      {"H alone is no help key", Key(ZEv::KeyDown, 'H', 0, 35, 35), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Send({c.Record});
    EXPECT_EQ(Module.Helped, c.Helped);
    Module.Helped.clear();
  }
  // Even when a window shortcut then takes the key; not without HelpKey.
  QueueLog shortcuts;
  shortcuts.Into = &Calls;
  W->OnKeyboardShortcut.Add(&shortcuts, &QueueLog::Shortcut, ZKeyboardShortcut{ZEv::KeyF1, 0, 0, 0});
  EXPECT_EQ(Send({Key(ZEv::KeyDown, ZEv::KeyF1, 0, 15, 15)}), std::vector<int>{1});
  EXPECT_EQ(Module.Helped, Log{"A"});
  // Helped is not cleared after the step before, so an unchanged {"A"} means that no further
  // request came.
  W->HelpKey = false;
  Send({Key(ZEv::KeyDown, ZEv::KeyF1, 0, 15, 15)});
  EXPECT_EQ(Module.Helped, Log{"A"});
}

TEST_F(Input, ARightClickOnAControlWithHelpOffersTheHelpMenu) {
  A1->HelpMessage = ZStringT<60>("Gain of the left channel.");
  // A handler for the right click takes precedence over the help menu, and SetUp gave A1 one. A
  // keeps its handler and shows the opposite result further down.
  A1->OnRightClick.Delete(&Queued);
  // Static so that the lambda below can use it without a capture. It keeps its contents between
  // runs and is therefore cleared first.
  static Log rows;
  rows.clear();
  // Stands in for the user while the menu is open: it notes the rows and then clicks the one with
  // id 2, which leads to the help request for A1. Windows that are not menus are ignored.
  System.ModalTurn = [](ZControl& w) {
    auto* menu = dynamic_cast<ZMenu*>(&w);
    if (!menu) return;
    for (int i = 0; i < menu->GetCount(); ++i) {
      const ZMenuItem& row = menu->GetItem(i);
      const bool help = ZMenuRowMarkup(row).find("icon=help ") != std::string::npos;
      rows.push_back(std::to_string(row.Id) + " " + ZMenuRowText(row) + (help ? " help" : ""));
    }
    ZMenuClickRow(*menu, ZMenuRowOfId(*menu, 2));
  };
  Send({Mouse(ZEv::RightButtonDown, 35, 35), Mouse(ZEv::RightButtonUp, 35, 35)});
  EXPECT_EQ(rows, Log{"2 Help help"});
  EXPECT_EQ(Module.Helped, Log{"A1"});
  // With a handler of its own the control keeps the right click.
  Module.Helped.clear();
  A->HelpMessage = ZStringT<60>("Panel.");
  Send({Mouse(ZEv::RightButtonDown, 15, 15), Mouse(ZEv::RightButtonUp, 15, 15)});
  EXPECT_TRUE(Module.Helped.empty());
  System.ModalTurn = nullptr;
}

TEST_F(Input, EscapeClosesTheWindowWhenItMay) {
  A->SetFocus();
  W->Open = true;
  W->CloseOnEscape = false;
  EXPECT_EQ(Send({Key(ZEv::KeyDown, ZEv::KeyEscape)}), std::vector<int>{0});
  EXPECT_EQ(Send({Key(ZEv::KeyUp, ZEv::KeyEscape)}), std::vector<int>{0});
  W->CloseOnEscape = true;
  Take();
  // The release is answered with 1 as well, although the press has already closed the window. With
  // CloseOnEscape off both are passed on with 0.
  EXPECT_EQ(Send({Key(ZEv::KeyDown, ZEv::KeyEscape), Key(ZEv::KeyUp, ZEv::KeyEscape)}), (std::vector<int>{1, 1}));
  const Log log = Take();
  EXPECT_NE(std::find(log.begin(), log.end(), "hide W"), log.end());
  EXPECT_FALSE(W->Visible);
}


// The sides are bits: 1 left, 2 right, 4 top, 8 bottom, so a corner is a sum such as 2 + 8 = 10.
// In the 200 x 100 window the right zone starts at 200 - 6 = 194, so 195 hits and 193 misses. The
// bottom right corner starts at 176,76 and takes in 180,80. The point 20,20 would be in the top
// left corner, but A lies there and wins.
TEST_F(Input, ResizeZonesAndTheirCursors) {
  // Border 24: full width in the corners, a quarter (6) along the edges;
  // none over an input-taking child.
  struct Case {
    const char* Name;
    int X, Y;
    bool Embedded;
    int Sides;
    const char* Cursor;
  };
  const Case cases[] = {
      {"right edge", 195, 50, false, 2, "arrowlr"},
      {"beside the right edge zone", 193, 50, false, 0, "arrow"},
      {"left edge", 5, 50, false, 1, "arrowlr"},
      {"bottom edge", 90, 95, false, 8, "arrowud"},
      {"top edge", 90, 5, false, 4, "arrowud"},
      {"bottom right corner, a full border wide", 180, 80, false, 10, "size"},
      {"top left corner", 3, 3, false, 5, "size"},
      {"over a child", 20, 20, false, 0, "arrow"},
      {"embedded: no left zone", 5, 50, true, 0, "arrow"},
      {"embedded: no top zone", 90, 5, true, 0, "arrow"},
      {"embedded: right still", 195, 50, true, 2, "arrowlr"},
  };
  W->WindowActive = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->Embedded = c.Embedded;
    EXPECT_EQ(W->IsResizePoint(ZVector2DT<int>(c.X, c.Y)), c.Sides);
    System.Take();
    W->UpdateCursor(ZVector2DT<int>(c.X, c.Y));
    EXPECT_EQ(System.Take(), Log{std::string("Cursor W ") + c.Cursor});
  }
  W->Embedded = false;
  // Not resizable in either axis, or collapsed: no zones.
  W->ResizableX = W->ResizableY = false;
  // The point 195,80 is in the bottom right corner, so any side still open would show. IsResizable
  // takes 0 for the width and 1 for the height.
  EXPECT_EQ(W->IsResizePoint(ZVector2DT<int>(195, 80)), 0);
  W->ResizableX = true;
  W->Collapsed.Set(1);
  EXPECT_EQ(W->IsResizePoint(ZVector2DT<int>(195, 80)), 0);
  EXPECT_FALSE(W->IsResizable(0));
  W->Collapsed.Set(0);
  EXPECT_TRUE(W->IsResizable(0));
  EXPECT_FALSE(W->IsResizable(1));
  System.Maximized = &*W;
  EXPECT_EQ(W->IsResizePoint(ZVector2DT<int>(195, 80)), 0);
}

TEST_F(Input, BorderResizingLiveAndWithADrawnRectangle) {
  W->MinSize = ZVector2DT<int>(120, 60);
  W->Pos = ZVector2DT<int>(300, 200);
  // Live: every move applies the size; the left border stops at the minimal
  // width with the right edge kept.
  Send({Mouse(ZEv::LeftButtonDown, 3, 50)});
  EXPECT_EQ(W->ResizeSides, 1);
  EXPECT_TRUE(W->NoHoverTracking);
  System.Take();
  // The left border goes to the pointer itself: 300 + 30 = 330, and the width shrinks to 200 - 30
  // = 170. At 150 the width would fall below 120, so the border stops at 500 - 120 = 380. The
  // right edge stays at 499 in both system calls.
  Send({Mouse(ZEv::MouseMove, 30, 50)});
  EXPECT_EQ(W->Pos, ZVector2DT<int>(330, 200));
  EXPECT_EQ(W->Size, ZVector2DT<int>(170, 100));
  Send({Mouse(ZEv::MouseMove, 150, 50)});
  EXPECT_EQ(W->Pos, ZVector2DT<int>(380, 200));
  EXPECT_EQ(W->Size, ZVector2DT<int>(120, 100));
  EXPECT_EQ(TakeSystem("SetPositionAndSize"),
            (Log{"SetPositionAndSize W 330,200,499,299", "SetPositionAndSize W 380,200,499,299"}));
  Send({Mouse(ZEv::LeftButtonUp, 150, 50)});
  EXPECT_EQ(W->ResizeSides, 0);
  EXPECT_FALSE(W->NoHoverTracking);
  EXPECT_EQ(W->Size, ZVector2DT<int>(120, 100));

  // Without live resizing a rectangle follows the pointer; the size comes
  // at the release. A window resizable in y only keeps its minimal width.
  System.Capabilities = 1;
  W->ResizableX = false;
  W->Size = ZVector2DT<int>(200, 100);
  System.Take();
  // By its position this would be the corner, but with ResizableX off only the bottom side (8) is
  // left. The bottom border keeps its distance to the pointer: 100 + (140 - 95) = 145. The width
  // drops to the minimal 120, and the drawn rectangle shows that from the press on. The old
  // rectangle is hidden before the next one is shown, and the last is hidden at the release.
  Send({Mouse(ZEv::LeftButtonDown, 190, 95)});
  EXPECT_EQ(W->ResizeSides, 8);
  Send({Mouse(ZEv::MouseMove, 190, 140)});
  EXPECT_EQ(W->Size, ZVector2DT<int>(200, 100));
  Send({Mouse(ZEv::LeftButtonUp, 190, 140)});
  EXPECT_EQ(W->Size, ZVector2DT<int>(120, 145));
  EXPECT_EQ(TakeSystem("ResizeRect"), (Log{"ResizeRect W 380,200 120x100 show", "ResizeRect W 380,200 120x100 hide",
                                          "ResizeRect W 380,200 120x145 show", "ResizeRect W 380,200 120x145 hide"}));
}

TEST_F(Input, AResizedWindowGoesToTheSystemKeptOnItsScreen) {
  // Dragged wider than the 1280-pixel screen, live and at the release: the
  // system window is moved to the screen's left edge and cut to its width,
  // and the control takes the width it got.
  W->Pos = ZVector2DT<int>(100, 200);
  for (int live : {1, 0}) {
    SCOPED_TRACE(live);
    System.Capabilities = live ? 3 : 1;
    // The round before left the window 1280 wide, and 198 would then be no border point. The drag
    // asks for 200 + (1500 - 198) = 1502 pixels, more than the screen has, so the rectangle
    // becomes 0 to 1279.
    W->Size = ZVector2DT<int>(200, 100);
    Send({Mouse(ZEv::LeftButtonDown, 198, 50)});
    ASSERT_EQ(W->ResizeSides, 2);
    System.Take();
    Send({Mouse(ZEv::MouseMove, 1500, 50), Mouse(ZEv::LeftButtonUp, 1500, 50)});
    EXPECT_EQ(W->Size, ZVector2DT<int>(1280, 100));
    const Log placed = TakeSystem("SetPositionAndSize");
    ASSERT_FALSE(placed.empty());
    for (const std::string& s : placed) EXPECT_EQ(s, "SetPositionAndSize W 0,200,1279,299");
  }
  // A rectangle set from outside (the platform's maximising) goes the same
  // way.
  W->SetWindowPositionAndSize(ZRectT<int>(50, 10, 1449, 109));
  EXPECT_EQ(W->Size, ZVector2DT<int>(1280, 100));
  EXPECT_EQ(TakeSystem("SetPositionAndSize"), Log{"SetPositionAndSize W 0,10,1279,109"});
}

TEST_F(Input, AnEmbeddedWindowResizesInPlaceAndNeverMoves) {
  W->Embedded = true;
  W->MoveByCaptionOnly = false;
  // The press is in the corner, but the pointer moves 20 pixels in x alone, which gives 220 x 100.
  // The new size goes through SetSize, as the "size" line shows, and no rectangle is sent to the
  // system.
  Send({Mouse(ZEv::LeftButtonDown, 195, 80), Mouse(ZEv::MouseMove, 215, 80), Mouse(ZEv::LeftButtonUp, 215, 80)});
  EXPECT_EQ(W->Size, ZVector2DT<int>(220, 100));
  const Log log = Take();
  EXPECT_NE(std::find(log.begin(), log.end(), "size W 220x100"), log.end());
  EXPECT_TRUE(TakeSystem("SetPositionAndSize").empty());
  EXPECT_EQ(Send({Mouse(ZEv::LeftButtonDown, 80, 80)}), std::vector<int>{0});
  EXPECT_FALSE(W->Moving);
}

TEST_F(Input, MovingByThePlatformOrByTheToolkit) {
  W->MoveByCaptionOnly = false;
  W->Pos = ZVector2DT<int>(300, 200);
  // The platform takes the move over (Cocoa does).
  System.SystemMoves = true;
  System.Take();
  EXPECT_EQ(Send({Mouse(ZEv::LeftButtonDown, 80, 80)}), std::vector<int>{1});
  EXPECT_EQ(TakeSystem("StartWindowMoving"), Log{"StartWindowMoving W"});
  EXPECT_FALSE(W->Moving);
  Send({Mouse(ZEv::LeftButtonUp, 80, 80)});
  // Declined: the toolkit moves the window with the pointer.
  System.SystemMoves = false;
  Send({Mouse(ZEv::LeftButtonDown, 80, 80)});
  EXPECT_TRUE(W->Moving);
  // The window follows the system's pointer, not the position in the record: 500 - 80 = 420 and
  // 400 - 80 = 320, so the point pressed stays under the pointer. The space at the end of the
  // prefix below keeps SetPositionAndSize lines out.
  System.Pointer = ZVector2DT<int>(500, 400);
  Send({Mouse(ZEv::MouseMove, 80, 80)});
  EXPECT_EQ(W->Pos, ZVector2DT<int>(420, 320));
  EXPECT_EQ(TakeSystem("SetPosition "), Log{"SetPosition W 420,320"});
  // A pointer at the ends of the int range holds the window 2^24 pixels
  // from the origin.
  System.Pointer = ZVector2DT<int>(INT_MIN + 5, INT_MAX);
  Send({Mouse(ZEv::MouseMove, 80, 80)});
  EXPECT_EQ(W->Pos, ZVector2DT<int>(-(1 << 24), 1 << 24));
  Send({Mouse(ZEv::LeftButtonUp, 80, 80)});
  EXPECT_FALSE(W->Moving || W->NoHoverTracking);
  // Caption only: a press outside the caption is left alone (the plain
  // style has none); maximised: consumed and nothing more.
  W->MoveByCaptionOnly = true;
  // Calls PostEvent directly, so the answer is that of the window's own move handling, without hit
  // testing or children.
  EXPECT_EQ(W->PostEvent(Mouse(ZEv::LeftButtonDown, 80, 80)), 0);
  W->MoveByCaptionOnly = false;
  System.Maximized = &*W;
  EXPECT_EQ(W->PostEvent(Mouse(ZEv::LeftButtonDown, 80, 80)), 1);
  EXPECT_FALSE(W->Moving);
}

TEST_F(Input, ThePointerMovesOnlyWhereThePlatformAllows) {
  const ZVector2DT<int> fallback(7, 7);
  W->Pos = ZVector2DT<int>(300, 200);
  EXPECT_EQ(A->SetCursorPos(ZVector2DT<int>(5, 6), fallback, 0), fallback);
  System.PointerMovable = true;
  EXPECT_EQ(A->SetCursorPos(ZVector2DT<int>(5, 6), fallback, 0), ZVector2DT<int>(5, 6));
  // The local point is shifted by the control and the window: 300 + 10 + 5 = 315 and 200 + 10 + 6
  // = 216. GetLocalCursorPos goes the same way back. A refused move returns the fallback, so the
  // caller always gets a point to go on with.
  EXPECT_EQ(System.Pointer, ZVector2DT<int>(315, 216));
  EXPECT_EQ(A->GetLocalCursorPos(), ZVector2DT<int>(5, 6));
  EXPECT_EQ(A->GetGlobalCursorPos(), ZVector2DT<int>(315, 216));
  EXPECT_EQ(A->SetCursorPos(ZVector2DT<int>(1, 1), fallback, 1), fallback);
  ZWindows::EnableTabletMode = true;
  EXPECT_EQ(A->SetCursorPos(ZVector2DT<int>(1, 1), fallback, 0), fallback);
  // The switch is static and would otherwise stay on for the tests that follow. A failed EXPECT
  // does not leave the function, so this line is still reached.
  ZWindows::EnableTabletMode = false;
}

TEST_F(Input, CursorsOfControlsOverridesAndDrags) {
  W->WindowActive = true;
  // A shows the link cursor because it clicks on press; A1 has no such flag and gets the same
  // cursor from A. At 130,30 both B and C lie under the pointer, and B's -1 passes the question on
  // to C. At 105,15 there is just B, which leaves the arrow.
  A->ClickOnPress = true;
  A1->DefersToParent = true;
  B->CursorAnswer = -1;  // no opinion: C, under B, answers
  C->CursorAnswer = ZStdCursor::IBeam;
  struct Case {
    const char* Name;
    int X, Y;
    const char* Cursor;
  };
  const Case cases[] = {
      {"a click-on-press control", 15, 15, "link"},
      {"deferring to the parent", 35, 35, "link"},
      {"passed on to the next control under the pointer", 130, 30, "ibeam"},
      {"nobody under B alone has an opinion", 105, 15, "arrow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    System.Pointer = ZVector2DT<int>(c.X, c.Y);
    System.Take();
    W->UpdateCursor();
    EXPECT_EQ(System.Take(), Log{std::string("Cursor W ") + c.Cursor});
  }
  // The override (wait cursor) wins; an inactive window shows the arrow.
  ZWindows::SetCursor(ZStdCursor::Wait);
  W->UpdateCursor();
  EXPECT_EQ(System.Take(), Log{"Cursor W wait"});
  // Takes the override off again. It is static like the tablet switch and would win over the
  // controls' cursors in later tests.
  ZWindows::SetCursor(-1);
  W->WindowActive = false;
  W->UpdateCursor();
  EXPECT_EQ(System.Take(), Log{"Cursor W arrow"});
}

TEST_F(Input, DropsGoToTheNearestAcceptingAncestor) {
  W->WindowActive = true;
  auto* B1 = Add(*B, "B1", 5, 5, 10, 10);
  B->TakesDrops = true;
  struct Case {
    const char* Name;
    int X, Y;
    const char* Cursor;
    Log Expected;
  };
  const Case cases[] = {
      {"over a child of an accepting control",
       110,
       20,
       "drop",
       {"pre W 3", "pre B 3", "pre B1 3", "drop on B 5,5", "after A1 target B1 5,5 taken", "post W 3"}},
      {"over the accepting control",
       150,
       40,
       "drop",
       {"pre W 3", "pre B 3", "drop on B 50,30", "after A1 target B 50,30 taken", "post W 3"}},
      {"over a control nobody above accepts for",
       15,
       15,
       "nodrop",
       {"pre W 3", "pre A 3", "after A1 target A 5,5 refused", "post W 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The press gives A1 the capture and StartDragDrop lets it go, so the moves and the release
    // that follow reach whatever is under the pointer. The move is sent for its cursor alone, and
    // its event lines are thrown away before the release.
    Send({Mouse(ZEv::LeftButtonDown, 35, 35)});
    A1->StartDragDrop(ZStringT<60>("item"));
    EXPECT_EQ(W->CaptureChild, nullptr);
    System.Take();
    Send({Mouse(ZEv::MouseMove, c.X, c.Y)});
    const Log cursors = TakeSystem("Cursor");
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.back(), std::string("Cursor W ") + c.Cursor);
    Take();
    Send({Mouse(ZEv::LeftButtonUp, c.X, c.Y)});
    EXPECT_EQ(Take(), c.Expected);
    EXPECT_EQ(ZWindows::Get()->DragSource, nullptr);
    EXPECT_FALSE(A1->LeftPressed);
  }
  (void)B1;
}

TEST_F(Input, PressesAndEscapeEndADrag) {
  A1->SetFocus();
  A1->StartDragDrop(ZStringT<60>("item"));
  // A press ends it silently.
  Send({Mouse(ZEv::RightButtonDown, 150, 40), Mouse(ZEv::RightButtonUp, 150, 40)});
  EXPECT_EQ(ZWindows::Get()->DragSource, nullptr);
  // The right press landed on B and took the focus there. The key has to go through A1, so A1 gets
  // the focus back before the second drag.
  A1->SetFocus();
  Take();
  A1->StartDragDrop(ZStringT<60>("item"));
  // Escape: the control that handles the key hears of it, at (0, 0).
  EXPECT_EQ(Send({Key(ZEv::KeyDown, ZEv::KeyEscape)}), std::vector<int>{1});
  EXPECT_EQ(Take(), (Log{"pre W 13", "pre A 13", "pre A1 13", "event A1 13", "after A1 target A1 0,0 refused"}));
  EXPECT_EQ(ZWindows::Get()->DragSource, nullptr);
  EXPECT_TRUE(W->Visible);
}

TEST_F(Input, DroppedFilesGoToTheNearestControlThatAcceptsFiles) {
  B->AcceptsFiles = true;
  // Carries B's flag up to the window, which then accepts files itself. That is why a drop over A,
  // where nobody nearer accepts, ends at W.
  W->DetectAcceptFiles();
  EXPECT_TRUE(W->AcceptsFiles);
  auto* B1 = Add(*B, "B1", 5, 5, 10, 10);
  ZStringList files;
  files.Add(ZStringT<60>("/tmp/a.wav"));
  struct Case {
    const char* Name;
    int X, Y;
    Log Expected;
  };
  const Case cases[] = {
      {"over a child of the accepting control", 110, 20, {"files B 1"}},
      {"over a control that does not: the window", 15, 15, {"files W 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // PerformAcceptFiles gets no position and looks the control up from the system's pointer. W is
    // at 0,0, so screen and window coordinates agree.
    System.Pointer = ZVector2DT<int>(c.X, c.Y);
    EXPECT_TRUE(W->PerformAcceptFiles(files));
    EXPECT_EQ(Take(), c.Expected);
  }
  // Blocked by a modal child or an exclusive control: refused.
  B1->Modal = true;
  W->OwnedWindows.Add(B1);
  EXPECT_FALSE(W->PerformAcceptFiles(files));
  W->OwnedWindows.Remove(B1);
  B1->Modal = false;
  // An exclusive control refuses files for other windows; when it is W itself they are accepted.
  // One log line at the end shows that the two refused calls reached no control.
  Module.ExclusiveControl = B;
  EXPECT_FALSE(W->PerformAcceptFiles(files));
  Module.ExclusiveControl = W.get();
  EXPECT_TRUE(W->PerformAcceptFiles(files));
  Module.ExclusiveControl = nullptr;
  EXPECT_TRUE(Take().size() == 1);
}

TEST_F(Input, ADestroyedControlLeavesNoLinkToItself) {
  // Hovered, captured, focused, dragging: then destroyed.
  Send({Mouse(ZEv::LeftButtonDown, 35, 35)});
  A1->StartDragDrop(ZStringT<60>("item"));
  // Starting the drag released the capture, so it is taken again here. A1 is then hovered,
  // captured, focused, dragging and a default button at once when it is deleted.
  A1->SetCapture();
  W->DefaultButtons.Add(A1);
  delete A1;
  EXPECT_EQ(A->HoverChild, nullptr);
  EXPECT_EQ(A->CaptureChild, nullptr);
  EXPECT_EQ(A->FocusChild, nullptr);
  EXPECT_EQ(W->FocusedControl, nullptr);
  EXPECT_EQ(W->DefaultButtons.GetCount(), 0);
  EXPECT_EQ(ZWindows::Get()->DragSource, nullptr);
  // The chain is bridged: Tab walks W, A, B, C.
  for (ZControl* c = W.get(); c != W.get() || c == W.get();) {
    // The loop is left by the break, after the step, once the walk is back at W. W's own link is
    // therefore checked as well.
    EXPECT_NE(c->NextInChain, nullptr);
    c = c->NextInChain;
    if (c == W.get()) break;
  }
  Take();
  // Moves, releases and keys go on without touching it (the sanitizer
  // watches).
  Send({Mouse(ZEv::MouseMove, 36, 36), Mouse(ZEv::LeftButtonUp, 36, 36), Key(ZEv::KeyDown, ZEv::KeyTab),
        Key(ZEv::KeyDown, ZEv::KeyEscape)});
  EXPECT_NE(W->FocusedControl, nullptr);
}

TEST_F(Input, TheTestStyleShowsAPictureForEveryCursor) {
  ZFlatTestStyle style;
  Module.DefaultStyle = &style;
  // Every number, the drag cursors included, has a picture of its own.
  std::set<std::vector<uint8>> pictures;
  for (int i = 0; i < ZFlatTestStyle::CursorCount; ++i) {
    ZCursor* cursor = style.GetCursor(ZStdCursor::Enum(i), A, ZControlState::Set(1));
    ASSERT_NE(cursor->Image, nullptr);
    EXPECT_EQ(cursor->Image->GetWidth(), 16);
    EXPECT_LT(cursor->HotSpotX, 16);
    EXPECT_LT(cursor->HotSpotY, 16);
    const uint8* bytes = reinterpret_cast<const uint8*>(cursor->Image->GetPixels());
    // A set keeps equal pictures once, so a size equal to CursorCount proves that no two cursors
    // share an image. The whole picture is compared, 16 x 16 pixels of 4 bytes, 1024 bytes in all.
    pictures.insert(std::vector<uint8>(bytes, bytes + 16 * 16 * 4));
  }
  EXPECT_EQ(int(pictures.size()), ZFlatTestStyle::CursorCount);
  // The window system gets the style's picture with the number.
  W->WindowActive = true;
  A->ClickOnPress = true;
  System.Take();
  // Asked on A, the cursor is still set on the window W. It is the link cursor first, since A
  // clicks on press, and nodrop once A1 is dragged and A does not accept the item.
  A->UpdateCursor(ZVector2DT<int>(1, 1));
  A1->StartDragDrop(ZStringT<60>("item"));
  A->UpdateCursor(ZVector2DT<int>(1, 1));
  EXPECT_EQ(TakeSystem("Cursor"), (Log{"Cursor W image link", "Cursor W image nodrop"}));
  // The style is a local object and is gone before TearDown destroys the controls, so the module
  // must not name it any longer.
  Module.DefaultStyle = nullptr;
}

}  // namespace
}  // namespace ZControlInputTests
