#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZStreamTest.h"

namespace ZControlCopyTests {
namespace {

// Counts its own destructions, so a double free or a leak shows as a count
// (ASan reports the double free itself).
struct Counted {
  static inline int Alive = 0;
  Counted() { ++Alive; }
  ~Counted() { --Alive; }
};

struct Listener : ZEventTarget {
  int Calls = 0;
  void OnNotify(ZOnNotifyParams&) { ++Calls; }
  void OnClickAt(ZOnClickParams&) { ++Calls; }
  void OnSystem(ZOnSystemEventParams&) { ++Calls; }
  void OnShortcut(ZOnKeyboardShortcutParams&) { ++Calls; }
  void OnCaptionClick(ZOnItemParams<ZCaptionButton*>&) { ++Calls; }
};

class ControlCopies : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
  ZControl* Source = new ZControl(Window, ZStringT<60>("Source"));
  ZControl* A = new ZControl(*Source, ZStringT<60>("A"));
  ZControl* B = new ZControl(*Source, ZStringT<60>("B"));
};

TEST_F(ControlCopies, ACopyTakesTheSettingsAndLinksButIsRegisteredNowhere) {
  ZControl* label = new ZControl(Window, ZStringT<60>("Label"));
  Source->Label = label;
  Source->SortIndex = -3;
  Source->TabStop = false;
  Source->Collapsable = true;
  Source->HelpRoot = true;
  Source->ControlType = ZControlType::Panel;
  Source->CaptionType = ZCaptionType::Small;
  Source->Font = ZStdFont::Large1;
  Source->ColorizeValue = ZColor(1, 2, 3, 4);
  Source->Caption = ZStringT<60>("Caption");
  Source->HelpMessage = ZStringT<60>("Help");
  Source->Pos = ZVector2DT<int>(5, 6);
  Source->Size = ZVector2DT<int>(70, 80);
  Source->MinClientSize = ZVector2DT<int>(9, 10);
  Source->LayoutRatio = ZVector2DT<int>(0, 50);
  Source->LayoutBorder = ZVector2DT<int>(2, 3);
  Source->LayoutPlacement = ZAlignment::Right | ZAlignment::Top;
  Source->SetClientLayout(B);
  auto* side = new ZLayoutRight(*Source);
  side->DefaultLayoutBorderX = 4;
  side->DefaultLayoutBorderY = 7;
  side->Add(*A);
  Source->AddUserCaptionButton(new ZCaptionButton(ZStringT<60>("Pin"), ZContent("pin"), 0));
  Source->CaptionButtons[0]->HelpText = ZStringT<60>("Pins");

  ZControl* copy = new ZControl(*Source);
  EXPECT_EQ(copy->SortIndex, -3);
  EXPECT_FALSE(copy->TabStop);
  EXPECT_TRUE(copy->Collapsable);
  EXPECT_TRUE(copy->HelpRoot);
  EXPECT_EQ(Narrow(copy->ID), "Source");
  EXPECT_EQ(copy->ControlType, ZControlType::Panel);
  EXPECT_EQ(copy->CaptionType, ZCaptionType::Small);
  EXPECT_EQ(copy->Font, ZStdFont::Large1);
  EXPECT_EQ(copy->ColorizeValue, ZColor(1, 2, 3, 4));
  EXPECT_EQ(Narrow(copy->Caption), "Caption");
  EXPECT_EQ(Narrow(copy->HelpMessage), "Help");
  EXPECT_EQ(copy->Pos, ZVector2DT<int>(5, 6));
  EXPECT_EQ(copy->Size, ZVector2DT<int>(70, 80));
  EXPECT_EQ(copy->MinClientSize, ZVector2DT<int>(9, 10));
  EXPECT_EQ(copy->LayoutRatio, ZVector2DT<int>(0, 50));
  EXPECT_EQ(copy->LayoutBorder, ZVector2DT<int>(2, 3));
  EXPECT_EQ(copy->LayoutPlacement, ZAlignment::Right | ZAlignment::Top);

  // Links: the same objects; lists: new lists of the same controls.
  EXPECT_EQ(copy->Parent, &Window);
  EXPECT_EQ(copy->Window, &Window);
  EXPECT_EQ(copy->Module, Source->Module);
  EXPECT_EQ(copy->Label, label);
  EXPECT_EQ(copy->ClientLayoutControl, B);
  ASSERT_EQ(copy->Children.GetCount(), 2);
  EXPECT_EQ(copy->Children[0], A);
  EXPECT_EQ(copy->Children[1], B);
  EXPECT_NE(&copy->Children[0], &Source->Children[0]);
  EXPECT_EQ(Window.Children.IndexOf(copy), -1);
  EXPECT_EQ(copy->PlacingLayout, nullptr);

  // One plain layout over the same controls with the same default borders;
  // the source's side layout still places them.
  ASSERT_EQ(copy->Layouts.GetCount(), 1);
  const ZLayout& plain = *copy->Layouts[0];
  EXPECT_EQ(typeid(plain), typeid(ZLayout));
  ASSERT_EQ(plain.Controls.GetCount(), 1);
  EXPECT_EQ(plain.Controls[0], A);
  EXPECT_EQ(plain.DefaultLayoutBorderX, 4);
  EXPECT_EQ(plain.DefaultLayoutBorderY, 7);
  EXPECT_EQ(A->PlacingLayout, side);

  // The caption button is a copy the copy owns, sharing its content.
  ASSERT_EQ(copy->CaptionButtons.GetCount(), 1);
  EXPECT_NE(copy->CaptionButtons[0], Source->CaptionButtons[0]);
  EXPECT_EQ(Narrow(copy->CaptionButtons[0]->Name), "Pin");
  EXPECT_EQ(copy->CaptionButtons[0]->Content.GetObject(), Source->CaptionButtons[0]->Content.GetObject());

  // Gone, it leaves the source whole: children, their layout marks and the
  // client-layout mark.
  delete copy;
  EXPECT_EQ(Source->Children.GetCount(), 2);
  EXPECT_EQ(A->PlacingLayout, side);
  EXPECT_TRUE(A->IsClientLayoutControl);
  EXPECT_TRUE(B->IsClientLayoutControl);
  EXPECT_EQ(Source->ClientLayoutControl, B);
  EXPECT_EQ(Window.Children.IndexOf(Source), 0);
}

TEST_F(ControlCopies, ACopyTakesOverNoHandler) {
  Listener listener;
  ZEvent<ZOnClickParams>* clicks[] = {&Source->OnClick,       &Source->OnRightClick,     &Source->OnMiddleClick,
                                      &Source->OnPress,       &Source->OnDoubleClick,    &Source->OnRightDoubleClick,
                                      &Source->OnMiddleDoubleClick};
  for (auto* e : clicks) e->Add(&listener, &Listener::OnClickAt);
  ZEvent<ZOnNotifyParams>* notifies[] = {&Source->OnChange, &Source->OnLoadState, &Source->OnClose,
                                         &Source->OnDestroy};
  for (auto* e : notifies) e->Add(&listener, &Listener::OnNotify);
  Source->OnSystemEvent.Add(&listener, &Listener::OnSystem);
  Source->OnKeyboardShortcut.Add(&listener, &Listener::OnShortcut, ZKeyboardShortcut{'K', 0, 0, 1});
  Source->OnChange.Execute(ZEventProcessor::Global, ZOnNotifyParams(Source));

  ZControl* copy = new ZControl(*Source);
  const ZControl& c = *copy;
  for (const auto* e : {&c.OnClick, &c.OnRightClick, &c.OnMiddleClick, &c.OnPress, &c.OnDoubleClick,
                        &c.OnRightDoubleClick, &c.OnMiddleDoubleClick})
    EXPECT_EQ(e->GetHandlerCount(), 0);
  for (const auto* e : {&c.OnChange, &c.OnLoadState, &c.OnClose, &c.OnDestroy}) {
    EXPECT_EQ(e->GetHandlerCount(), 0);
    EXPECT_EQ(e->GetPendingCount(), 0);
  }
  EXPECT_EQ(c.OnSystemEvent.GetHandlerCount(), 0);
  EXPECT_EQ(c.OnKeyboardShortcut.GetHandlerCount(), 0);
  copy->ExecuteOnChangeImmediately();
  delete copy;  // runs no OnDestroy handler of the source
  EXPECT_EQ(listener.Calls, 0);
  EXPECT_EQ(Source->OnChange.GetHandlerCount(), 1);
  EXPECT_EQ(Source->OnChange.GetPendingCount(), 1);
  Source->OnChange.RemovePendingEvents();
}

TEST_F(ControlCopies, CollapsedStateFollowsBoundStorageOnly) {
  struct Case {
    const char* Name;
    bool Bound;
    bool CopyFollows;
  };
  for (const Case& k : {Case{"own value", false, false}, Case{"bound storage", true, true}}) {
    SCOPED_TRACE(k.Name);
    char outside = 0;
    if (k.Bound)
      Source->Collapsed = ZTypeStorage<char, char>::Bind(outside, 1);
    else
      Source->Collapsed = ZTypeStorage<char, char>(0, 1);
    ZControl* copy = new ZControl(*Source);
    EXPECT_FALSE(copy->IsCollapsed());
    Source->Collapsed.Set(1);
    EXPECT_EQ(copy->IsCollapsed(), k.CopyFollows);
    copy->Collapsed.Set(0);
    EXPECT_EQ(Source->IsCollapsed(), !k.Bound);
    delete copy;
  }
}

// Source and copy each free what they own once: the copy goes first (as a
// submenu goes before the menu it was copied from), then the source.
TEST_F(ControlCopies, CopyAndSourceFreeEverythingOnce) {
  Counted::Alive = 0;
  ZControl* window = new ZControl(Module.GetRootControl(), ZStringT<60>("Popup"));
  window->Renderer = new ZRenderer_ToWindow;
  ZControl* child = new ZControl(*window, ZStringT<60>("Child"));
  ZControl* grandChild = new ZControl(*child, ZStringT<60>("Grand"));
  (new ZLayoutTop(*window))->Add(*child);
  window->SetClientLayout(child);
  window->Tags.SetOwned(ZFourCC("OBJ1"), new Counted);
  window->Tags.SetReference(ZFourCC("REF1"), child);
  auto* button = new ZCaptionButton(ZStringT<60>("Pin"), ZContent("pin"), 0);
  button->Tags.SetOwned(ZFourCC("OBJ2"), new Counted);
  window->AddUserCaptionButton(button);
  ZControl* owned = new ZControl(Module.GetRootControl(), ZStringT<60>("Owned"));
  owned->OwnerWindow = window;
  window->OwnedWindows.Add(owned);
  ASSERT_EQ(Counted::Alive, 2);

  ZControl* copy = new ZControl(*window);
  EXPECT_EQ(copy->Renderer, window->Renderer);
  EXPECT_EQ(copy->Tags.Get(ZFourCC("OBJ1")), window->Tags.Get(ZFourCC("OBJ1")));
  EXPECT_EQ(copy->Tags.Get(ZFourCC("REF1")), child);
  EXPECT_EQ(copy->CaptionButtons[0]->Tags.Get(ZFourCC("OBJ2")), button->Tags.Get(ZFourCC("OBJ2")));
  ASSERT_EQ(copy->OwnedWindows.GetCount(), 1);
  // A copy of a copy is as harmless.
  ZControl* second = new ZControl(*copy);
  delete second;
  delete copy;
  EXPECT_EQ(Counted::Alive, 2);
  EXPECT_EQ(window->Children.GetCount(), 1);
  EXPECT_EQ(child->Children.GetCount(), 1);
  EXPECT_EQ(child->Children[0], grandChild);
  EXPECT_EQ(owned->OwnerWindow, window);
  EXPECT_TRUE(child->IsClientLayoutControl);

  delete window;
  EXPECT_EQ(Counted::Alive, 0);
  delete owned;
}

TEST(CaptionButtonCopies, ShareTheContentAndTakeTheSwitchedStateAsBoundOrOwn) {
  struct Case {
    const char* Name;
    bool Bound;
  };
  for (const Case& k : {Case{"own state", false}, Case{"bound state", true}}) {
    SCOPED_TRACE(k.Name);
    char outside = 0;
    ZCaptionButton source(ZStringT<60>("Lock"), ZContent("lock"), 1);
    source.HelpText = ZStringT<60>("Locks it");
    source.Flags = ZCaptionButton::Visible | ZCaptionButton::Switchable;
    if (k.Bound) source.Switched = ZTypeStorage<char, char>::Bind(outside, 1);
    ZControl* owner = reinterpret_cast<ZControl*>(&outside);  // a link only, never followed
    source.Owner = owner;
    source.ColorizeValue = ZColor(9, 8, 7, 6);
    Listener listener;
    source.OnClick.Add(&listener, &Listener::OnCaptionClick);

    ZCaptionButton copy(source);
    EXPECT_EQ(Narrow(copy.Name), "Lock");
    EXPECT_EQ(Narrow(copy.HelpText), "Locks it");
    EXPECT_EQ(copy.Flags, ZCaptionButton::Visible | ZCaptionButton::Switchable);
    EXPECT_EQ(copy.Owner, owner);
    EXPECT_EQ(copy.ColorizeValue, ZColor(9, 8, 7, 6));
    EXPECT_EQ(copy.Content.GetObject(), source.Content.GetObject());
    EXPECT_EQ(copy.OnClick.GetHandlerCount(), 0);
    source.SetSwitched(1);
    EXPECT_EQ(copy.IsSwitched(), k.Bound);
  }
}

}  // namespace
}  // namespace ZControlCopyTests
