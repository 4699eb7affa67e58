#include "gui/controls/ZZoomer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZScrollBar.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZZoomerTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
constexpr int32 Full = ZZoomer::Scale;
constexpr char AllButtons = ZZoomer::ButtonZoomIn | ZZoomer::ButtonZoomOut | ZZoomer::ButtonZoomDefault |
                            ZZoomer::ButtonLock;

struct Changes : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

// Halves the page in custom zoom mode, as a view that zooms its own way.
struct HalvingView : ZEventTarget {
  ZZoomer* Zoomer = nullptr;
  int Calls = 0;
  void ZoomIn(ZOnNotifyParams& p) {
    ++Calls;
    EXPECT_EQ(p.GetControl(), Zoomer);
    EXPECT_EQ(p.Processor, nullptr);
    Zoomer->PageSize.Set(Zoomer->PageSize.Get() * 0.5);
  }
};

class Zoomers : public ZControlPixelsTest {
protected:
  Changes Heard;
  // A horizontal zoomer over 0 .. 1 along the bottom of the window.
  ZZoomer* NewZoomer(double minimum = 0, double maximum = 1, double minimalPage = 0.1, char buttons = AllButtons) {
    auto* z = new ZZoomer(Window, ZStringT<60>("Z"), ZOrientation::Horizontal, minimum, maximum, buttons,
                          minimalPage);
    // Parts placed by hand: the bar, then the buttons 10 pixels each.
    z->Pos = V(0, 40);
    z->Size = V(120, 20);
    z->ScrollBar->Pos = V(0, 0);
    z->ScrollBar->Size = V(80, 20);
    for (int i = 1; i < z->GetChildCount(); ++i) {
      z->GetChild(i)->Pos = V(70 + 10 * i, 0);
      z->GetChild(i)->Size = V(10, 20);
    }
    ZPlaceTestTree(Window);
    z->OnChange.Add(&Heard, &Changes::OnChange);
    return z;
  }
  static void Click(ZButton* b) {
    b->Click(b->TotalPos);
    ZTestDrainUi();
  }
};

TEST_F(Zoomers, PageAndPositionBindToOutsideStorageAndBack) {
  ZZoomer* z = NewZoomer();
  double page = 0.25, position = 0.5;
  z->SetPageSize(ZTypeStorage<double, double>::Bind(page, 0), 1);
  z->SetPosition(ZTypeStorage<double, double>::Bind(position, 0), 0);
  EXPECT_EQ(z->PageSize.GetTarget(), &page);
  EXPECT_EQ(z->GetPageSize(), 0.25);
  EXPECT_EQ(z->GetPosition(), 0.5);
  EXPECT_EQ(Heard.Count, 1);  // notified once, by the page
  // The same binding again changes nothing.
  z->SetPageSize(ZTypeStorage<double, double>::Bind(page, 0), 1);
  EXPECT_EQ(Heard.Count, 1);
  // A changed value is written through the binding in use.
  z->SetPosition(ZTypeStorage<double, double>(0.125, 1), 1);
  EXPECT_EQ(position, 0.125);
  EXPECT_EQ(Heard.Count, 2);
  z->SetPosition(ZTypeStorage<double, double>(0.125, 1), 1);  // equal: nothing
  EXPECT_EQ(Heard.Count, 2);
  // Neither bound nor changed: back to the zoomer's own value.
  z->SetPageSize(ZTypeStorage<double, double>(0.9, 0), 0);
  EXPECT_FALSE(z->PageSize.IsBound());
  page = 0.75;
  EXPECT_NE(z->GetPageSize(), 0.75);
}

TEST_F(Zoomers, TheWholeRangeFillsTheBarAndOnlyZoomingInIsOffered) {
  ZZoomer* z = NewZoomer();
  EXPECT_EQ(z->ControlType, ZControlType::Empty);
  EXPECT_FALSE(z->TabStop);
  ASSERT_NE(z->ScrollBar, nullptr);
  EXPECT_EQ(z->ScrollBar->ControlType, ZControlType::HScrollBar);
  EXPECT_EQ(z->ClientLayoutControl, z->ScrollBar);
  EXPECT_EQ(z->ScrollBar->Minimum, 0);
  EXPECT_EQ(z->ScrollBar->Maximum, Full);
  EXPECT_EQ(z->ScrollBar->PageSize, Full);
  EXPECT_EQ(z->ScrollBar->Position, 0);
  EXPECT_TRUE(z->ScrollBar->Enabled);  // one unit of travel
  EXPECT_TRUE(z->ZoomInButton->Enabled);
  EXPECT_FALSE(z->ZoomOutButton->Enabled);
  EXPECT_FALSE(z->ZoomDefaultButton->Enabled);
  EXPECT_TRUE(z->LockButton->Enabled);
  // The buttons sit right of the bar in the order default, out, in, lock.
  std::vector<std::string> ids;
  for (int i = 0; i < z->GetChildCount(); ++i) ids.push_back(Narrow(z->GetChild(i)->ID));
  EXPECT_EQ(ids, (std::vector<std::string>{"ScrollBar", "ZoomDefault", "ZoomOut", "ZoomIn", "ZoomLock"}));
  ASSERT_EQ(z->Layouts.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    auto* side = dynamic_cast<ZLayoutSide*>(z->Layouts[i]);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->Side, ZSide::Right);
    ASSERT_EQ(side->Controls.GetCount(), 1);
    EXPECT_EQ(side->Controls[0], z->GetChild(i + 1));
  }
  EXPECT_EQ(z->ZoomInButton->ControlType, ZControlType::NoBackground);
  EXPECT_FALSE(z->ZoomInButton->TabStop);
  EXPECT_EQ(Heard.Count, 0);

  // Some buttons only.
  auto* two = new ZZoomer(Window, ZStringT<60>("T"), ZOrientation::Vertical, 0, 1,
                          ZZoomer::ButtonZoomIn | ZZoomer::ButtonLock, 0.1);
  EXPECT_EQ(two->ScrollBar->ControlType, ZControlType::VScrollBar);
  EXPECT_EQ(two->GetChildCount(), 3);
  EXPECT_EQ(two->ZoomOutButton, nullptr);
  EXPECT_NE(two->LockButton, nullptr);
}

TEST_F(Zoomers, ZoomingInKeepsTheCentreAndStopsAtTheMinimalPage) {
  ZZoomer* z = NewZoomer();
  std::vector<double> pages;
  for (int i = 0; i < 12; ++i) {
    z->ZoomIn(1, 0);
    pages.push_back(z->GetPageSize());
    // The centre stays until the minimal page cuts a step short.
    if (i < 10) {
      EXPECT_NEAR(z->GetPosition() + z->GetPageSize() * 0.5, 0.5, 1e-12);
    }
  }
  const double expected[] = {0.8, 0.64, 0.512, 0.4096, 0.32768, 0.262144, 0.2097152, 0.16777216, 0.134217728,
                             0.1073741824, 0.1, 0.1};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(pages[i], expected[i], 1e-12) << i;
  EXPECT_FALSE(z->ZoomInButton->Enabled);
  EXPECT_TRUE(z->ZoomOutButton->Enabled);
  EXPECT_TRUE(z->ZoomDefaultButton->Enabled);
  EXPECT_EQ(Heard.Count, 12);
  EXPECT_EQ(z->ScrollBar->PageSize, int32(std::floor(0.1 * Full + 0.5)));
  EXPECT_EQ(z->ScrollBar->Step, int32(std::trunc(Full * 0.1 * 0.15)));

  // Out from 0.8 at 0.1: the whole range again.
  z->SetAll(0, 1, 0.1, 0.8, 0);
  z->ZoomOut(1, 0);
  EXPECT_NEAR(z->GetPageSize(), 1.0, 1e-12);
  EXPECT_NEAR(z->GetPosition(), 0.0, 1e-12);
  EXPECT_FALSE(z->ZoomOutButton->Enabled);
}

TEST_F(Zoomers, ZoomingAtAPositionKeepsThatPlaceAndTheDefaultShowsEverything) {
  ZZoomer* z = NewZoomer(10, 20, 0.5);
  z->SetAll(10, 20, 12, 4, 0);
  z->ZoomInAtPos(16, 0, 0);  // the view's right edge
  EXPECT_NEAR(z->GetPosition() + z->GetPageSize(), 16, 1e-12);
  EXPECT_NEAR(z->GetPageSize(), 3.2, 1e-12);
  z->ZoomOutAtPos(16, 0, 0);
  EXPECT_NEAR(z->GetPosition(), 12, 1e-12);
  EXPECT_NEAR(z->GetPageSize(), 4, 1e-12);
  EXPECT_EQ(Heard.Count, 0);
  Click(z->ZoomDefaultButton);
  EXPECT_EQ(z->GetPosition(), 10);
  EXPECT_EQ(z->GetPageSize(), 10);
  EXPECT_EQ(Heard.Count, 1);
  Click(z->ZoomInButton);
  EXPECT_NEAR(z->GetPageSize(), 8, 1e-12);
  Click(z->ZoomOutButton);
  EXPECT_NEAR(z->GetPageSize(), 10, 1e-12);
  EXPECT_EQ(Heard.Count, 3);
}

TEST_F(Zoomers, TheLockFreezesTheButtonsButNotAForcedZoom) {
  ZZoomer* z = NewZoomer();
  Click(z->LockButton);
  EXPECT_TRUE(z->IsLocked());
  EXPECT_FALSE(z->ZoomInButton->Enabled);
  z->ZoomIn(1, 0);
  z->ZoomOutAtPos(0.5, 1, 0);
  EXPECT_EQ(z->GetPageSize(), 1.0);
  z->ZoomIn(1, 1);
  EXPECT_NEAR(z->GetPageSize(), 0.8, 1e-12);
  EXPECT_FALSE(z->ZoomOutButton->Enabled);
  const int heard = Heard.Count;
  Click(z->ZoomDefaultButton);  // disabled or not, the handler does nothing
  EXPECT_NEAR(z->GetPageSize(), 0.8, 1e-12);
  EXPECT_EQ(Heard.Count, heard);

  // Bound to an outside lock: the button shows and switches the same char.
  char outside = 0;
  z->SetLocked(ZTypeStorage<char, char>::Bind(outside, 0), 0);
  EXPECT_FALSE(z->IsLocked());
  EXPECT_TRUE(z->ZoomOutButton->Enabled);
  Click(z->LockButton);
  EXPECT_EQ(outside, 1);
  EXPECT_TRUE(z->IsLocked());
  outside = 0;
  EXPECT_FALSE(z->LockButton->IsSwitched());
  // An unchanged own value keeps the binding; a changed one is written.
  z->SetLocked(ZTypeStorage<char, char>(1, 0), 0);
  EXPECT_EQ(outside, 0);
  z->SetLocked(ZTypeStorage<char, char>(1, 1), 0);
  EXPECT_EQ(outside, 1);
  EXPECT_FALSE(z->ZoomInButton->Enabled);
}

TEST_F(Zoomers, ScrollingMovesTheBarByStepsAndTheViewOnlyWithNotification) {
  ZZoomer* z = NewZoomer();
  z->SetAll(0, 1, 0, 0.4, 0);
  const int32 step = int32(std::trunc(Full * 0.4 * 0.15));
  EXPECT_EQ(z->ScrollBar->Step, step);
  z->Scroll(-2, 1);
  EXPECT_EQ(z->ScrollBar->Position, 2 * step);
  EXPECT_NEAR(z->GetPosition(), 2.0 * step / Full, 1e-12);
  EXPECT_EQ(Heard.Count, 2);
  z->Scroll(1, 0);
  EXPECT_EQ(z->ScrollBar->Position, step);
  EXPECT_NEAR(z->GetPosition(), 2.0 * step / Full, 1e-12);
  z->Scroll(100, 1);  // held at the start
  EXPECT_EQ(z->ScrollBar->Position, 0);
  EXPECT_EQ(z->GetPosition(), 0);
  EXPECT_EQ(Heard.Count, 3);
}

TEST_F(Zoomers, CustomZoomRunsTheEventAndRecentres) {
  ZZoomer* z = NewZoomer();
  HalvingView view;
  view.Zoomer = z;
  z->Options |= ZZoomer::CustomZoom;
  z->OnZoomIn.Add(&view, &HalvingView::ZoomIn);
  z->ZoomIn(1, 0);
  EXPECT_EQ(view.Calls, 1);
  EXPECT_DOUBLE_EQ(z->GetPageSize(), 0.5);
  EXPECT_DOUBLE_EQ(z->GetPosition(), 0.25);
  EXPECT_EQ(Heard.Count, 1);
  // At a position only the event runs.
  z->ZoomInAtPos(0.9, 1, 0);
  EXPECT_EQ(view.Calls, 2);
  EXPECT_DOUBLE_EQ(z->GetPageSize(), 0.25);
  EXPECT_DOUBLE_EQ(z->GetPosition(), 0.25);
  EXPECT_EQ(Heard.Count, 1);
}

TEST_F(Zoomers, ValuesAreHeldToTheRangeAndTheBarScaleStaysInInts) {
  ZZoomer* z = NewZoomer();
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* Name;
    double Min, Max, Pos, Page, MinimalPage;
    double WantPos, WantPage;
    int32 WantBarPage;
  } cases[] = {
      {"minimal page above the range", 0, 1, 0.5, 0.5, 3, 0, 3, Full + 1},
      {"page beyond the range", 0, 1, 0.7, 9, 0.1, 0, 1, Full},
      {"position past the end", 0, 1, 5, 0.5, 0.1, 0.5, 0.5, int32(std::floor(0.5 * Full + 0.5))},
      {"tiny range as if it were 1", 0, 1e-12, 0, 1, 1e-13, 0, 1e-12, 1},
      {"infinite range", 0, inf, 0, 1, 0.1, 0, 1, 1},
      {"NaN page", 0, 1, 0, nan, 0.1, nan, nan, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    z->MinimalPage = c.MinimalPage;
    z->SetAll(c.Min, c.Max, c.Pos, c.Page, 0);
    if (std::isnan(c.WantPage)) {
      EXPECT_TRUE(std::isnan(z->GetPageSize()));
    } else {
      EXPECT_DOUBLE_EQ(z->GetPageSize(), c.WantPage);
      EXPECT_DOUBLE_EQ(z->GetPosition(), c.WantPos);
    }
    EXPECT_EQ(z->ScrollBar->PageSize, c.WantBarPage);
    EXPECT_GE(z->ScrollBar->Position, 0);
    EXPECT_LE(z->ScrollBar->Position, Full + 1 - z->ScrollBar->PageSize);
    EXPECT_GE(z->ScrollBar->Step, 0);
  }
}

TEST_F(Zoomers, DefinitionsStateAndHelp) {
  ZZoomer* z = new ZZoomer(Window, ZStringT<60>());
  EXPECT_EQ(z->GetChildCount(), 0);
  EXPECT_EQ(z->GetPageSize(), 1.0);
  EXPECT_EQ(z->MinimalPage, 0.1);
  ZXmlItem item;
  ZSetTextAttributes(item, {{"vertical", "0"}, {"mmin", "-2"}, {"mmax", "6"}, {"minpagesize", "0,5"},
                            {"pagesize", "4"}, {"position", "1.5"}});
  z->LoadDefinition(item);
  EXPECT_EQ(z->GetChildCount(), 5);
  EXPECT_EQ(z->ScrollBar->ControlType, ZControlType::HScrollBar);
  EXPECT_EQ(z->Minimum, -2);
  EXPECT_EQ(z->Maximum, 6);
  EXPECT_EQ(z->MinimalPage, 0.5);
  EXPECT_EQ(z->GetPageSize(), 4);
  EXPECT_EQ(z->GetPosition(), 1.5);
  EXPECT_TRUE(z->ZoomOutButton->Enabled);
  EXPECT_EQ(z->LockButton->Switched.GetTarget(), z->Locked.GetTarget());

  ZXmlItem state;
  EXPECT_TRUE(z->SaveState(state));
  for (const char* key : {"mmin", "mmax", "pos", "pagesize"}) {
    ASSERT_TRUE(state.HasAttribute(ZStringAndHashT<24>(key))) << key;
    EXPECT_EQ(state.GetAttribute().GetKind(), ZVariant::KindDouble) << key;
  }
  z->SetAll(0, 1, 0, 1, 0);
  z->LoadState(state);
  EXPECT_EQ(z->Minimum, -2);
  EXPECT_EQ(z->Maximum, 6);
  EXPECT_EQ(z->GetPosition(), 1.5);
  EXPECT_EQ(z->GetPageSize(), 4);
  // Absent keys keep the current values.
  ZXmlItem partial;
  partial.SetAttribute("pos", ZVariant(2.0));
  z->LoadState(partial);
  EXPECT_EQ(z->GetPosition(), 2.0);
  EXPECT_EQ(z->GetPageSize(), 4);
  EXPECT_EQ(Heard.Count, 0);

  EXPECT_TRUE(z->HasHelpInfo());
  ZXmlItem help;
  z->GetHelpInfo(help);
  EXPECT_EQ(Narrow(help.GetAttribute("controlname", ZStringT<60>())), "Zoomer");
  EXPECT_EQ(Narrow(help.GetAttribute("control", ZStringT<60>())),
            "Zoomer provides a simple way to zoom and move in an enlargeable view. ");
  std::vector<std::string> items;
  for (const ZXmlItem* child = help.GetChildren().GetFirst(); child; child = child->GetNext()) {
    EXPECT_EQ(Narrow(child->Name), "controlitem");
    items.push_back(Narrow(child->Value.GetString()));
  }
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], "<control><img icon=zoomin> Plus button</control> zooms-in.");
  EXPECT_EQ(items[3], "<control><img icon=lock> Lock button</control> locks the zoom ratio.");
}

TEST_F(Zoomers, EveryStateChangesPixelsOnlyInsideTheZoomersParts) {
  ZZoomer* z = NewZoomer();
  z->SetAll(0, 1, 0.2, 0.5, 0);
  ZButton* in = z->ZoomInButton;
  const auto reset = [&] {
    for (ZControl* c : {static_cast<ZControl*>(z), static_cast<ZControl*>(z->ScrollBar), static_cast<ZControl*>(in)}) {
      c->MouseInside = c->LeftPressed = false;
      c->Enabled = true;
    }
    in->ButtonFlags &= uint16(~ZButton::PushedByMouse);
    Window.FocusedControl = nullptr;
  };
  for (const StateCase& state : InputStates()) ExpectStateChangesOnlyInside(*z->ScrollBar, state, reset);
  // The zoomer itself is an empty frame: disabling it greys its parts.
  ExpectStateChangesOnlyInside(*z, InputStates()[3], reset);
  // The borderless buttons show hover and their own push.
  ExpectStateChangesOnlyInside(*in, InputStates()[0], reset);
  const StateCase pressed{"pressed by the mouse", [](ZControl&, ZControl& c) {
                            c.Event(Event(ZSystemEventParams::LeftButtonDown, c.TotalPos + V(2, 2)));
                          }};
  ExpectStateChangesOnlyInside(*in, pressed, reset);
}

}  // namespace
}  // namespace ZZoomerTests
