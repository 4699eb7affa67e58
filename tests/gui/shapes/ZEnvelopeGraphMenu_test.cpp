/*
 * Builds the envelope point menu over a fixture envelope and checks how its rows, captions and
 * initial states follow from the listed points, then how its controls write back. The handler test
 * counts lock entries and change events cumulatively, so its steps depend on running in the order
 * written. Curve icons are compared pixel by pixel with a second rasterizer kept here, which
 * repeats the integer rounding of the drawing members because a difference of one level fails. The
 * last part paints the whole window in the default skin, with and without points, and compares it
 * with a stored picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZSelector.h"
#include "gui/dialogs/ZButtonWithInfo.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "gui/views/ZMenu.h"
#include "gui/graphs/ZGraphEditor.h"
#include "support/ZSTMLDump.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZUiTick.h"
#include "ZEnvelopeGraphTest.h"

namespace ZEnvelopeGraphMenuTests {
namespace {

// The picture tests at the end sit in a namespace nested in this one, so they use this directory
// too.
const std::string SnapshotsDir = std::string(VANDRELL_TESTS_DIR) + "/gui/shapes/snapshots/";

// Every control below root, depth first.
void Collect(ZControl& root, std::vector<ZControl*>& out) {
  // A control is stored before its own children and root itself is left out. The clear-button test
  // relies on this order to tell two buttons with the same ID apart.
  for (int i = 0; i < root.GetChildCount(); ++i) {
    out.push_back(root.GetChild(i));
    Collect(*root.GetChild(i), out);
  }
}

// A button's click runs its handlers on the next tick.
void ClickAndTick(ZButton& button) {
  button.Click(ZVector2DT<int>());
  ZTestDrainUi();
}

// A control without content gives an empty string, so it cannot match a search for a real caption.
std::string TextOf(ZControl& c) {
  auto* content = dynamic_cast<ZControlContent*>(&c);
  return content ? ZSTMLNarrow(content->GetContentRef().GetData().Text) : std::string();
}

// An exclusive entry asks a second thread to try the lock meanwhile; every
// try must fail.
class ZTriedSynchronizer : public ZRecordingSynchronizer {
public:
  bool Enter(bool wait, int mode, bool spin) override {
    // A refused entry is passed on before the counters are touched, so Tries counts only exclusive
    // entries that were really taken.
    if (!ZRecordingSynchronizer::Enter(wait, mode, spin)) return false;
    if (mode == 1) {
      bool got = true;
      // The try has to come from another thread, because the current one already holds the lock
      // and its own re-entry would prove nothing about exclusion. It does not wait, so a held lock
      // gives false at once instead of a deadlock at the join.
      std::thread other([&] {
        got = Inner.Enter(false, 0, false);
        // Should the try get in after all, the entry is given back, so the test fails on its count
        // and not by hanging later.
        if (got) Inner.Exit(0);
      });
      // Joining first makes the write to got visible here and leaves both counters to the calling
      // thread.
      other.join();
      ++Tries;
      if (got) ++Succeeded;
    }
    return true;
  }
  int Tries = 0, Succeeded = 0;
};

class EnvelopeGraphMenu : public ZEnvelopeGraphFixture {
protected:
  // Returns the first match in depth-first order, or nullptr, which the tests use to check that a
  // control is absent.
  ZControl* Find(ZEnvelopeGraphMenu& menu, const std::string& id) {
    std::vector<ZControl*> all;
    Collect(menu, all);
    for (ZControl* c : all)
      if (ZSTMLNarrow(c->ID) == id) return c;
    return nullptr;
  }
  ZButton* FindButton(ZEnvelopeGraphMenu& menu, const std::string& text) {
    std::vector<ZControl*> all;
    Collect(menu, all);
    for (ZControl* c : all)
      if (auto* b = dynamic_cast<ZButton*>(c); b && TextOf(*b) == text) return b;
    return nullptr;
  }
  // Replaces the points with n evenly spaced ones at y 0.5: four give x = 0, 1/3, 2/3 and 1. A
  // single point goes to 0.5, which also avoids dividing by n - 1 = 0. Lists must be filled after
  // this call, since they hold pointers to the envelope's points.
  void SetPointCount(int n) {
    ZLockerT<1> lock(Envelope().Synchronizer, true, 1);
    Envelope().DeleteAll();
    for (int i = 0; i < n; ++i) Envelope().AddItem(new ZEnvelopeItem(n > 1 ? double(i) / (n - 1) : 0.5, 0.5, 0));
    Envelope().RepairFull();
  }
  // Appends without clearing, so it expects a fresh list and indexes that exist.
  void List(ZPointerList<ZEnvelopeItem, 8>& list, std::initializer_list<int> indexes) {
    for (int i : indexes) list.Add(&Envelope().GetItem(i));
  }
};

TEST_F(EnvelopeGraphMenu, RowsPanelsAndStatesFollowTheListedPoints) {
  // listed and locked hold point indexes, and locked is a subset of listed in each row. The
  // caption depends on the listed count matching the total before its size matters: one point out
  // of one reads "all points", not "Point properties", and zero out of zero does too.
  struct Case {
    const char* name;
    int points;
    std::vector<int> listed;
    std::vector<int> locked;
    char insert;
    const char* caption;
  } cases[] = {
      {"empty", 0, {}, {}, 1, "Properties of all points"},
      {"empty, on a point", 0, {}, {}, 0, "Properties of all points"},
      {"one point listed", 1, {0}, {}, 0, "Properties of all points"},
      {"two of three", 3, {0, 2}, {0}, 1, "Properties of 2 points"},
      {"one of three", 3, {1}, {1}, 0, "Point properties"},
      {"three of four, all locked", 4, {0, 1, 3}, {0, 1, 3}, 1, "Properties of 3 points"},
      {"all three", 3, {0, 1, 2}, {2}, 1, "Properties of all points"},
  };
  // The limits decide which rows are enabled. With a maximum of 3, inserting is enabled at 0
  // points and disabled at 3 or 4; with a minimum of 1, clearing is disabled at 1 point and
  // enabled from 2.
  Graph.MaxPointCount = 3;
  Graph.MinPointCount = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPointCount(c.points);
    for (int i : c.locked) Envelope().GetItem(i).flags |= ZEnvelopeItem::Locked;
    if (!c.listed.empty()) {
      ZEnvelopeItem& first = Envelope().GetItem(c.listed[0]);
      // The first listed point gets values the panels must pick up: curve type 8, sides unlocked,
      // faster smoothing. Its integral and proportional flags stay as on a fresh point, and are
      // expected on below.
      first.type = 8;
      first.flags &= uint8(~ZEnvelopeItem::LockSides);
      first.smoothingType = 1;
    }
    Envelope().SnapToGridY = 1;
    ZPointerList<ZEnvelopeItem, 8> list;
    for (int i : c.listed) list.Add(&Envelope().GetItem(i));
    ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), list, c.insert);
    EXPECT_EQ(ZSTMLNarrow(menu.ID), "EnvelopeMenu");
    EXPECT_EQ(ZSTMLNarrow(menu.Caption), c.caption);
    EXPECT_EQ(menu.CaptionType, ZCaptionType::Normal);
    EXPECT_EQ(menu.ControlType, ZControlType::Window);
    const int n = int(c.listed.size());
    EXPECT_EQ(menu.LockedCount, int(c.locked.size()));
    // Check boxes: Locked on when every listed point is locked.
    ASSERT_NE(menu.LockedCheck, nullptr);
    // With nothing listed, 0 locked equals 0 listed and the box is on. One locked out of two
    // listed leaves it off.
    EXPECT_EQ(menu.LockedCheck->GetCheck(), menu.LockedCount == n ? 1 : 0);
    EXPECT_EQ(menu.SnapYCheck->GetCheck(), 1);
    EXPECT_EQ(menu.SnapXCheck->GetCheck(), 0);
    EXPECT_EQ(menu.DrawingModeCheck->GetCheck(), 0);
    EXPECT_NE(Find(menu, "SnapX"), nullptr);
    EXPECT_NE(Find(menu, "SnapY"), nullptr);
    EXPECT_NE(Find(menu, "StepSequencer"), nullptr);
    // Insert only when allowed, enabled below the maximum.
    ZButton* insert = FindButton(menu, "Insert points");
    ASSERT_EQ(insert != nullptr, c.insert != 0);
    if (insert) {
      EXPECT_EQ(insert->Enabled, c.points < 3);
    }
    ZButton* clear = FindButton(menu, "Clear points");
    ASSERT_EQ(clear != nullptr, n > 0);
    if (clear) {
      EXPECT_EQ(clear->Enabled, c.points > 1);
    }
    // Distributing needs two ends and at least one point between them, hence three.
    EXPECT_EQ(FindButton(menu, "Distribute points") != nullptr, n >= 3);
    for (const char* row : {"Randomize", "Mirror X", "Mirror Y"}) EXPECT_EQ(FindButton(menu, row) != nullptr, n > 0);
    for (const char* row : {"Export CSV", "Import CSV", "Expression evaluator", "Analyse audio"})
      EXPECT_NE(FindButton(menu, row), nullptr) << row;
    // Panels and their initial states from the first listed point.
    EXPECT_EQ(Find(menu, "Curvature") != nullptr, n > 0);
    EXPECT_EQ(Find(menu, "Smoothing") != nullptr, n > 0);
    EXPECT_EQ(menu.CurveTypeSelector != nullptr, n > 0);
    if (n > 0) {
      EXPECT_EQ(menu.CurveTypeSelector->GetSelected(), 8);
      EXPECT_TRUE(menu.IntegralCurvatureButton->IsSwitched());
      EXPECT_FALSE(menu.LockSidesButton->IsSwitched());
      EXPECT_TRUE(menu.ProportionalButton->IsSwitched());
      EXPECT_TRUE(menu.FasterSmoothingButton->IsSwitched());
      // The curve icons are drawn only when the curvature panel exists; with an empty list the
      // first mask keeps width 0.
      EXPECT_EQ(menu.Icons[0].GetWidth(), 48);
    } else {
      EXPECT_EQ(menu.Icons[0].GetWidth(), 0);
    }
  }
}

TEST_F(EnvelopeGraphMenu, EachHandlerChangesTheListedPointsUnderTheLock) {
  ZTriedSynchronizer lock;
  SetPointCount(4);
  // The lock goes in after SetPointCount, whose own exclusive entry would otherwise be counted.
  // Building the menu must not take an exclusive entry either, since the first change expects
  // exactly two tries.
  Envelope().Synchronizer = &lock;
  Log.Synchronizer = &lock;
  // The two listed points start out different, one locked and the other of type 5, so a handler
  // that wrote only one of them would show.
  Envelope().GetItem(1).flags |= ZEnvelopeItem::Locked;
  Envelope().GetItem(2).type = 5;
  for (int i = 0; i < 4; ++i) {
    ZEnvelopeItem& p = Envelope().GetItem(i);
    // Non-zero curvature and smoothing values let the clear buttons have a visible effect.
    p.cx = 0.3;
    p.c = 0.4;
    p.SmoothX1 = 0.1;
    p.SmoothX2 = 0.2;
  }
  ZPointerList<ZEnvelopeItem, 8> list;
  List(list, {1, 2});
  ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), list, 1);
  EXPECT_EQ(menu.LockedCheck->GetCheck(), 0);  // only some are locked
  EXPECT_EQ(menu.CurveTypeSelector->GetSelected(), int(Envelope().GetItem(1).type));  // the first listed point's
  ZEnvelopeItem& a = Envelope().GetItem(1);
  ZEnvelopeItem& b = Envelope().GetItem(2);
  // This is a copy, not a reference, so it keeps the values from before the changes for the
  // comparison at the end.
  const ZEnvelopeItem untouched = Envelope().GetItem(3);
  const int32 counter = Envelope().ChangeCounter;
  int events = 0;
  // The totals are cumulative, so each handler run must be followed by exactly one call. After the
  // third change, for example, there must be 6 tries and 3 events. Index -1 stands for all points,
  // and the event must arrive with the lock released.
  auto changed = [&](const char* what) {
    SCOPED_TRACE(what);
    ++events;
    // The change and the counter after it, each under an exclusive entry.
    EXPECT_EQ(lock.Tries, 2 * events);
    EXPECT_EQ(lock.Succeeded, 0);
    EXPECT_EQ(lock.ExclusiveDepth, 0);
    EXPECT_EQ(int(Log.Indexes.size()), events);
    EXPECT_EQ(Log.Indexes.back(), -1);
    EXPECT_FALSE(Log.HeldDuringEvent);
  };
  // Locked on, then off: the flag on both.
  menu.LockedCheck->Click(ZVector2DT<int>());
  changed("lock");
  EXPECT_TRUE((a.flags & ZEnvelopeItem::Locked) && (b.flags & ZEnvelopeItem::Locked));
  menu.LockedCheck->Click(ZVector2DT<int>());
  changed("unlock");
  EXPECT_FALSE((a.flags | b.flags) & ZEnvelopeItem::Locked);
  // Curve type for all listed.
  menu.CurveTypeSelector->Select(11, 1);
  ZTestDrainUi();
  changed("curvature");
  EXPECT_EQ(a.type, 11u);
  EXPECT_EQ(b.type, 11u);
  // The caption toggles, as their click sets them.
  struct Toggle {
    ZCaptionButton* button;
    void (ZEnvelopeGraphMenu::*handler)(ZOnNotifyParams&);
    uint8 bit;
  } toggles[] = {
      {menu.IntegralCurvatureButton, &ZEnvelopeGraphMenu::OnIntegralCurvature, ZEnvelopeItem::IntegralCurvature},
      {menu.LockSidesButton, &ZEnvelopeGraphMenu::OnLockSidesChange, ZEnvelopeItem::LockSides},
      {menu.ProportionalButton, &ZEnvelopeGraphMenu::OnProportionalChange, ZEnvelopeItem::Proportional},
  };
  ZOnNotifyParams params(&menu);
  for (const Toggle& t : toggles) {
    t.button->SetSwitched(0);
    (menu.*t.handler)(params);
    changed(ZSTMLNarrow(t.button->Name).c_str());
    // Off means neither point has the bit, so the flags are joined with or; for on, each point is
    // checked by itself.
    EXPECT_FALSE((a.flags | b.flags) & t.bit);
    t.button->SetSwitched(1);
    (menu.*t.handler)(params);
    changed(ZSTMLNarrow(t.button->Name).c_str());
    EXPECT_TRUE((a.flags & t.bit) && (b.flags & t.bit));
  }
  // This button selects the smoothing type, 1 when switched and 0 when not, instead of a flag bit.
  menu.FasterSmoothingButton->SetSwitched(1);
  menu.OnSmoothnessCheckChange(params);
  changed("faster");
  EXPECT_EQ(a.smoothingType, 1);
  EXPECT_EQ(b.smoothingType, 1);
  menu.FasterSmoothingButton->SetSwitched(0);
  menu.OnSmoothnessCheckChange(params);
  changed("slower");
  EXPECT_EQ(a.smoothingType, 0);
  // The two clear buttons through their clicks.
  std::vector<ZControl*> all;
  Collect(menu, all);
  std::vector<ZButtonWithInfo*> clears;
  // Both buttons have the ID "Clear", and only their order separates them: curvature comes first,
  // smoothing second.
  for (ZControl* c : all)
    if (auto* w = dynamic_cast<ZButtonWithInfo*>(c); w && ZSTMLNarrow(w->ID) == "Clear") clears.push_back(w);
  ASSERT_EQ(clears.size(), 2u);
  ClickAndTick(*clears[0]);
  changed("clear curvature");
  EXPECT_EQ(a.cx + a.c + b.cx + b.c, 0.0);
  // Clearing the curvature must leave the smoothing values alone.
  EXPECT_EQ(a.SmoothX1, 0.1);
  ClickAndTick(*clears[1]);
  changed("clear smoothing");
  EXPECT_EQ(a.SmoothX1 + a.SmoothX2 + b.SmoothX1 + b.SmoothX2, 0.0);
  // The unlisted point kept everything; the counter went up once a change.
  const ZEnvelopeItem& c = Envelope().GetItem(3);
  EXPECT_EQ(c.flags, untouched.flags);
  EXPECT_EQ(c.type, untouched.type);
  EXPECT_EQ(c.cx, untouched.cx);
  EXPECT_EQ(c.SmoothX1, untouched.SmoothX1);
  // The sum is formed unsigned so that a counter near its upper end wraps instead of overflowing.
  // By now 13 changes have run.
  EXPECT_EQ(Envelope().ChangeCounter, int32(uint32(counter) + uint32(events)));
  Envelope().Synchronizer = nullptr;
}

TEST_F(EnvelopeGraphMenu, GlobalOptionsAndTheUnitsMenu) {
  SetPointCount(3);
  // One point is selected while three are listed, so a list rebuilt from the selection can be told
  // from the original. The menu works on the caller's list, which is why the change shows in list
  // itself.
  Envelope().GetItem(2).flags |= ZEnvelopeItem::Selected;
  Envelope().OverrideUnitsY = 5;
  ZPointerList<ZEnvelopeItem, 8> list;
  List(list, {0, 1, 2});
  ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), list, 1);
  // A global change writes the three boxes and rebuilds the list.
  menu.SnapXCheck->Click(ZVector2DT<int>());
  EXPECT_EQ(Envelope().SnapToGridX, 1);
  EXPECT_EQ(Envelope().DrawingMode, 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list[0], &Envelope().GetItem(2));

  // The colon and the closing brace enclose the icon number, so a longer number that merely
  // contains it does not match.
  const std::string OnIcon = ":" + std::to_string(int(ZStdIcon::checkboxon)) + "}";
  // The pop-up: answered by a turn that records its rows and picks one.
  long long pick = -1;
  std::vector<long long> ids;
  std::vector<int> checked;
  // The turn reads pick through a reference when the pop-up opens, so a test sets pick before it
  // clicks. An id that no row has, such as -1, leaves row at -1 and cancels the menu. Windows that
  // are not a ZMenu are declined with false.
  W.System.DialogTurn = [&](ZControl& window) {
    auto* popup = dynamic_cast<ZMenu*>(&window);
    if (!popup) return false;
    ids.clear();
    checked.clear();
    int row = -1;
    for (int i = 0; i < popup->GetCount(); ++i) {
      ids.push_back(popup->GetItem(i).Id);
      const ZSTML* text = popup->GetItem(i).Content.GetData().GetSTML();
      if (text && ZSTMLDump(*text).find(OnIcon) != std::string::npos) checked.push_back(int(popup->GetItem(i).Id));
      if (popup->GetItem(i).Id == pick) row = i;
    }
    if (row >= 0) {
      popup->Current = row;
      popup->ExecuteSelected();
    } else {
      popup->CloseMenuWindows(ZModalCancel);
    }
    return true;
  };
  auto* unitsY = dynamic_cast<ZButton*>(Find(menu, "SnapY"));
  auto* unitsX = dynamic_cast<ZButton*>(Find(menu, "SnapX"));
  ASSERT_TRUE(unitsX && unitsY);
  pick = 3;
  ClickAndTick(*unitsY);
  // The rows are 0 followed by 3 to 16; 1 and 2 are not offered.
  std::vector<long long> expected = {0};
  for (int n = 3; n <= 16; ++n) expected.push_back(n);
  EXPECT_EQ(ids, expected);
  // The ticked row is the override as it was when the pop-up opened: 5 here although 3 is picked,
  // and 3 at the next opening.
  EXPECT_EQ(checked, std::vector<int>({5}));
  EXPECT_EQ(Envelope().OverrideUnitsY, 3);
  pick = -1;  // cancelled: kept
  ClickAndTick(*unitsY);
  EXPECT_EQ(checked, std::vector<int>({3}));
  EXPECT_EQ(Envelope().OverrideUnitsY, 3);
  // Row 0 removes the override.
  pick = 0;
  ClickAndTick(*unitsY);
  EXPECT_EQ(Envelope().OverrideUnitsY, 0);
  // The X axis has its own override.
  pick = 16;
  ClickAndTick(*unitsX);
  EXPECT_EQ(checked, std::vector<int>({0}));
  EXPECT_EQ(Envelope().OverrideUnitsX, 16);
  EXPECT_EQ(Envelope().OverrideUnitsY, 0);
}

// --- Icons, against a model of the two drawing members ----------------------

struct ModelMask {
  std::vector<int> px = std::vector<int>(48 * 48, 0);
  double penX = 3, penY = 45;
  void Add(long long x, long long y, int amount) {
    if (x < 0 || y < 0 || x > 47 || y > 47 || amount == 0) return;
    int& p = px[size_t(y * 48 + x)];
    p = std::min(255, p + amount);
  }
  // Spreads one sample over four neighbouring pixels in integer steps. At (10.5, 20), fx is 127
  // and fy is 0: pixel (10, 20) gets 129 * 255 / 256 = 128 and (11, 20) gets 127. On whole
  // coordinates the full 255 lands in one pixel. The truncations must stay as they are for the
  // exact comparison.
  void Plot(double x, double y) {
    const long long i = (long long)x, j = (long long)y;
    const int fx = int((x - double(i)) * 255), fy = int((y - double(j)) * 255);
    const int w[4] = {(fx + 1) * fy / 256, (fx + 1) * (255 - fy) / 256, (256 - fx) * fy / 256,
                      (256 - fx) * (255 - fy) / 256};
    Add(i + 1, j + 1, w[0] * 256 / 256);
    Add(i + 1, j, w[1] * 256 / 256);
    Add(i, j + 1, w[2] * 256 / 256);
    Add(i, j, w[3] * 256 / 256);
  }
  // Icons stay inside the mask, so the clipping never cuts.
  void LineTo(double x, double y) {
    double ax = penX, ay = penY, bx = x, by = y;
    // Lines are walked from the smaller x whatever the direction asked for, so the sample
    // positions do not depend on where the pen was.
    if (ax > bx) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    const double len = std::hypot(bx - ax, by - ay);
    // A zero-length line keeps this direction and plots a single sample, with no division by zero.
    double dx = 1, dy = 0;
    if (len > 0) {
      dx = (bx - ax) / len;
      dy = (by - ay) / len;
    }
    if (std::fabs(dx) >= 0.001) {
      for (double px_ = ax, py_ = ay;; px_ += dx, py_ += dy) {
        Plot(px_, py_);
        // Samples lie one unit apart along the line, and the walk stops when the next one would
        // pass the end. A level line of length 2.5 is sampled at 0, 1 and 2, so its exact end is
        // not plotted.
        if (px_ + dx - bx > 1.2e-38) break;
      }
    } else {
      // For a nearly vertical line x hardly advances and cannot end the loop, so y does. The ends
      // are ordered by y first, and the direction is reversed with them.
      if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        dx = -dx;
        dy = -dy;
      }
      for (double px_ = ax, py_ = ay;; px_ += dx, py_ += dy) {
        Plot(px_, py_);
        if (py_ + dy - by > 1.2e-38) break;
      }
    }
    // The pen takes the requested end, not the swapped one, so that the next line joins on.
    penX = x;
    penY = y;
  }
  void Dot(int cx, int cy) {
    const int r = 2;
    for (int i = -r; i <= r; ++i) {
      // Half the width of row i: the rows at -1, 0 and 1 reach 2 pixels to each side, those at -2
      // and 2 only 1.
      const int h = int(std::sqrt(r * r - (std::abs(i) - 0.5) * (std::abs(i) - 0.5)) + 0.5);
      for (int j = -h; j <= h; ++j) {
        const bool edge = i == -r || i == r || j == -h || j == h;
        // Rim pixels fade with their distance from the centre. At offset (2, 0) the cover is 1,
        // giving 255; at (2, 1) it is 3 - 2.236 = 0.764, giving 195.
        const double cover = std::clamp(r - std::sqrt(double(i * i + j * j)) + 1, 0.0, 1.0);
        Add(cx + j, cy + i, edge ? 256 * int(std::rint(cover * 255)) / 256 : 255);
      }
    }
  }
};

// Height of a curve from 0 to 1 at pixel column l, where column 3 is t = 0, 24 is 0.5 and 45 is 1.
// Types 8 and 9 must not come here, as ModelIcon draws them from fixed corners; of the thirteen
// types only 12 reaches the default.
double ModelCurve(int type, int l) {
  const double t = (l - 3) / 42.0;
  switch (type) {
    case 0: return t * t;
    case 1: return std::pow(t, 4);
    case 2: return 1 - std::pow(std::max(0.0, 1 - std::pow(t, 14.879731724872837)), 0.06720551273974976);
    case 3: {
      // x(s) = 2s - s^2, y(s) = 1.2s - 0.2s^2, solved for x = t.
      const double s = 1 - std::sqrt(std::max(0.0, 1 - t));
      return 1.2 * s - 0.2 * s * s;
    }
    case 4: {
      // g runs from 0 to 1, and the right half is the left one turned about the middle, so they
      // meet at 0.5. Heights at t = 0.25 and 0.75 are 0.053 and 0.947, which add up to 1.
      auto g = [](double s) { return 0.1 * s + 0.9 * std::pow(s, 4); };
      return t < 0.5 ? 0.5 * g(2 * t) : 0.5 + 0.5 * (1 - g(2 - 2 * t));
    }
    case 5:
      return t < 0.5 ? 0.5 - 0.5 * std::pow(std::max(0.0, 1 - std::pow(2 * t, 6.578813478960581)), 0.15200309344505006)
                     : 1 - 0.5 * std::pow(std::max(0.0, 1 - std::pow(2 * t - 1, 0.30102999566398114)),
                                          3.321928094887363);
    case 6:
    case 7: return 3 * t * t * t - 4 * t * t + 2 * t;
    // A ramp of 14 columns repeated three times; at column 17 it falls back to 0.
    case 10: return (l - 3) / 14.0 - std::floor((l - 3) / 14.0);
    // A triangle of 16.8 columns per period, so 42 columns hold two and a half and it ends at the
    // top.
    case 11: return 1 - std::fabs(2 * ((l - 3) / 16.8 - std::floor((l - 3) / 16.8)) - 1);
    default: return 0.5 + 0.5 * std::sin((l - 3) * 0.3739991254273563 - std::numbers::pi / 2);
  }
}

ModelMask ModelIcon(int type) {
  ModelMask m;
  // Type 8 is a staircase and type 9 a square wave; both continue from the pen's start at (3, 45).
  if (type == 8) {
    for (auto [x, y] : {std::pair{13.5, 45.0}, {13.5, 31.14}, {24.0, 31.14}, {24.0, 17.28}, {34.5, 17.28},
                        {34.5, 3.0}, {45.0, 3.0}})
      m.LineTo(x, y);
    return m;
  }
  if (type == 9) {
    for (auto [x, y] : {std::pair{3.0, 3.0}, {13.5, 3.0}, {13.5, 45.0}, {24.0, 45.0}, {24.0, 3.0}, {34.5, 3.0},
                        {34.5, 45.0}, {45.0, 45.0}, {45.0, 3.0}})
      m.LineTo(x, y);
    return m;
  }
  double row24 = 0;
  // The walk ends at column 44, so the curves do not reach column 45 by themselves.
  for (int l = 4; l <= 44; ++l) {
    const double y = 45 - 42 * ModelCurve(type, l);
    if (l == 24) row24 = y;
    if (std::fabs(l - m.penX) >= 1e-10 || std::fabs(y - m.penY) >= 1e-10) m.LineTo(l, y);
  }
  // This curve is still only about 0.08 high at column 44, near row 42; the closing line draws its
  // steep rise to the top corner.
  if (type == 2 && !(m.penX == 45 && m.penY == 3)) m.LineTo(45, 3);
  // The dot of type 3 sits off the curve at a fixed place; the others sit on the curve at the
  // middle column, with the row truncated.
  if (type == 3) m.Dot(45, 37);
  if (type <= 2 || type == 4 || type == 5) m.Dot(24, int(row24));
  return m;
}

TEST(EnvelopeGraphMenuIcons, TheThirteenIconsMatchTheModelPixelForPixel) {
  ZBitmap strip;
  strip.Create(ZVector2DT<int>(13 * 48, 48));
  std::vector<std::string> names;
  for (int type = 0; type < 13; ++type) {
    SCOPED_TRACE(ZEnvelopeItemType::Names[type]);
    names.push_back(ZEnvelopeItemType::Names[type]);
    ZAlphaMask mask;
    ZEnvelopeGraphMenu::DrawIcon(mask, type);
    ASSERT_EQ(mask.GetWidth(), 48);
    ASSERT_EQ(mask.GetHeight(), 48);
    const ModelMask model = ModelIcon(type);
    int differing = 0, covered = 0;
    for (int i = 0; i < 48 * 48; ++i) {
      if (mask.GetCoverage()[i] != model.px[size_t(i)]) ++differing;
      // Counting covered pixels keeps two blank icons from passing as equal.
      if (mask.GetCoverage()[i]) ++covered;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(covered, 40);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        // Coverage is inverted so the strip shows dark lines on white.
        const uint8 v = uint8(255 - mask.GetCoverage()[x + y * 48]);
        strip.At(type * 48 + x, y) = ZColor(v, v, v, 255);
      }
  }
  ZExpectSnapshot(strip, SnapshotsDir + "envelope_menu_icons.png", names, 0);
}

TEST(EnvelopeGraphMenuIcons, TheModeOneDotSitsWhereTheCurveCrossesTheMiddle) {
  // t = 0.5, y = 0.25: row 45 - 10.5 truncated; the disc's inner pixels are
  // covered whole.
  ZAlphaMask mode1;
  ZEnvelopeGraphMenu::DrawIcon(mode1, 0);
  for (auto [x, y] : {std::pair{24, 34}, {24, 33}, {25, 34}, {23, 35}}) EXPECT_EQ(mode1.GetCoverage()[x + y * 48], 255);
  // A dot centred on row 34 ends at row 36. Had 34.5 been rounded up to 35, it would cover this
  // pixel.
  EXPECT_EQ(mode1.GetCoverage()[24 + 37 * 48], 0);
}

TEST(EnvelopeGraphMenuIcons, DrawingMembersClipAndSaturate) {
  ZAlphaMask mask;
  mask.Create(ZVector2DT<int>(10, 10));
  // Outside the mask: nothing; twice over one spot: saturated, not wrapped.
  mask.LineF<ZAlphaOp::Add>(ZVector2DT<double>(-5, -5), ZVector2DT<double>(-1, -2), ZAlphaOp::Add{255});
  mask.FillCircle<ZAlphaOp::Add>(ZVector2DT<int>(-20, 5), 2, ZAlphaOp::Add{255});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(mask.GetCoverage()[i], 0);
  // Three times 200 is 600, which would wrap to 88 in a byte.
  for (int k = 0; k < 3; ++k) mask.FillCircle<ZAlphaOp::Add>(ZVector2DT<int>(5, 5), 3, ZAlphaOp::Add{200});
  EXPECT_EQ(mask.GetCoverage()[5 + 5 * 10], 255);
  // A circle across the edge writes only inside.
  mask.FillCircle<ZAlphaOp::Add>(ZVector2DT<int>(0, 0), 3, ZAlphaOp::Add{255});
  EXPECT_EQ(mask.GetCoverage()[0], 255);
  // A line leaving the mask is cut at its edge; a zero-length one is a dot.
  ZAlphaMask line;
  line.Create(ZVector2DT<int>(10, 10));
  line.LineF<ZAlphaOp::Add>(ZVector2DT<double>(2, 4), ZVector2DT<double>(40, 4), ZAlphaOp::Add{255});
  for (int x = 2; x < 10; ++x) EXPECT_EQ(line.GetCoverage()[x + 4 * 10], 255) << x;
  // Halfway between pixels the dot is shared by four of them, so both diagonal neighbours must be
  // touched.
  line.LineF<ZAlphaOp::Add>(ZVector2DT<double>(7.5, 7.5), ZVector2DT<double>(7.5, 7.5), ZAlphaOp::Add{255});
  EXPECT_GT(line.GetCoverage()[7 + 7 * 10], 0);
  EXPECT_GT(line.GetCoverage()[8 + 8 * 10], 0);
}

}  // namespace

// The window as a user sees it in the default skin.
namespace ZEnvelopeGraphMenuPictureTests {
namespace {

class EnvelopeGraphMenuPicture : public ZSkinnedStyleTest {};

TEST_F(EnvelopeGraphMenuPicture, TheWindowMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(ZVector2DT<int>(1700, 400));
  auto* editor = new ZGraphEditor(*Window, ZStringT<60>("Editor"));
  ZEnvelopeGraph graph;
  editor->AddGraph(graph, 1);
  ZEnvelope& envelope = *graph.GetEnvelope();
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.4, 0.8}, {1.0, 0.3}}) envelope.AddItem(new ZEnvelopeItem(x, y, 0));
  envelope.RepairFull();
  std::vector<ZBitmap> pictures;
  // The pointer is kept outside the window so that it does not rest on a control in the picture.
  System->Pointer = ZVector2DT<int>(-100, -100);
  // Runs while ExecuteMenu is modal: it paints the window and then ends the modal state, so that
  // ExecuteMenu returns.
  System->ModalTurn = [&](ZControl& w) {
    pictures.push_back(PaintWindowCut(w));
    ExpectReadableTexts("envelope menu", OutsideEnabledValues(w));
    w.EndModal(ZModalCancel);
  };
  // Three points must come first, because the empty case deletes them from the envelope. The order
  // also matches the names given to the strip.
  for (int listed : {3, 0}) {
    ZPointerList<ZEnvelopeItem, 8> list;
    for (int i = 0; i < listed; ++i) list.Add(&envelope.GetItem(i));
    if (listed == 0) envelope.DeleteAll();
    ZEnvelopeGraphMenu menu(*editor, graph, ZVector2DT<int>(10, 10), list, 1);
    menu.ExecuteMenu();
    menu.DestroySystemWindow();
  }
  System->ModalTurn = nullptr;
  ASSERT_EQ(pictures.size(), 2u);
  ZBitmap strip = PictureStrip(pictures);
  ZExpectSnapshot(strip, SnapshotsDir + "envelope_menu_window.png", {"three points", "no points"}, 2);
}

}  // namespace
}  // namespace ZEnvelopeGraphMenuPictureTests
}  // namespace ZEnvelopeGraphMenuTests
