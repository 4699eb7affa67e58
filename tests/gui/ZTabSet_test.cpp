#include "gui/ZTabSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/style/ZWindowsModule.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZUiTick.h"

namespace ZTabSetTests {
namespace {

using ZEv = ZSystemEventParams;

struct Shortcuts : ZEventTarget {
  std::vector<std::string> Calls;
  void Note(ZOnKeyboardShortcutParams& p) {
    Calls.push_back(ZRecordingWindowSystem::Name(*p.Control) + " " + std::to_string(p.KeyCode) +
                    (p.Pre ? " pre" : " post"));
  }
};

// A focused control inside the tab set, the pages beside it: keys to the
// focused control pass down through the tab set.
class TabSets : public ::testing::Test {
protected:
  ZTestUiQueueScope QueueScope;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
  ZTabSet* Tabs = new ZTabSet(Window, ZStringT<60>("Tabs"), 1);
  ZControl* Focused = new ZControl(*Tabs, ZStringT<60>("F"));
  ZControl* First = new ZControl(Window, ZStringT<60>("P"));
  ZControl* Second = new ZControl(Window, ZStringT<60>("Q"));
  Shortcuts Seen;

  void SetUp() override {
    Window.HasSystemWindow = true;
    Window.ActualiseControlChain();
    Focused->SetFocus();
    Tabs->AddButton(ZContent("one"), First, 0);
    Tabs->AddButton(ZContent("two"), Second, 0);
  }
  void TearDown() override { Window.DestroyControls(0); }

  int Send(int type, int key, int flags) {
    ZSystemEventParams e;
    e.type = type;
    e.key = key;
    e.flags = uint8(flags);
    e.control = &Window;
    const int answer = Window.EventDispatcher(e);
    ZTestDrainUi();
    return answer;
  }
};

TEST_F(TabSets, StartWithTheFirstPageShownAndTheirOptions) {
  EXPECT_EQ(Tabs->ControlType, ZControlType::TabSet);
  EXPECT_EQ(Tabs->LayoutRatio.y, 0);
  EXPECT_EQ(Tabs->Options, ZTabSet::FitAllButtons);
  EXPECT_TRUE(First->Visible);
  EXPECT_FALSE(Second->Visible);
  EXPECT_EQ(Tabs->GetSelectedPage(), First);
  EXPECT_EQ(ZTabSet(Window, ZStringT<60>(), 6).Options, 0);
}

TEST_F(TabSets, KeysReachTheSelectedPagesAfterShortcutsWithTheTabSetAsSender) {
  First->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'G', ZEv::ModifierCommand, 0, 0});
  First->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'B', 0, 0, 1});
  Second->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'H', 0, 0, 0});
  struct Case {
    const char* Name;
    int Selected;
    int Type;
    int Key;
    int Flags;
    int Answer;
    std::vector<std::string> Calls;
  };
  const Case cases[] = {
      {"an after-shortcut of the selected page", 0, ZEv::KeyDown, 'G', ZEv::ModifierCommand, 1, {"Tabs 71 post"}},
      {"with a button held", 0, ZEv::KeyDown, 'G', ZEv::ModifierCommand | ZEv::ButtonLeft, 1, {"Tabs 71 post"}},
      {"its key up, without firing", 0, ZEv::KeyUp, 'G', ZEv::ModifierCommand, 1, {}},
      {"the page's before-shortcuts are not asked", 0, ZEv::KeyDown, 'B', 0, 0, {}},
      {"another modifier passes", 0, ZEv::KeyDown, 'G', ZEv::ModifierShift, 0, {}},
      {"a page not selected is not asked", 0, ZEv::KeyDown, 'H', 0, 0, {}},
      {"until its tab is selected", 1, ZEv::KeyDown, 'H', 0, 1, {"Tabs 72 post"}},
      {"no tab selected: nothing", 5, ZEv::KeyDown, 'H', 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Tabs->SetSelected(ZTypeStorage<int, int>(c.Selected, 1), 0);
    EXPECT_EQ(Send(c.Type, c.Key, c.Flags), c.Answer);
    EXPECT_EQ(Seen.Calls, c.Calls);
    Seen.Calls.clear();
  }
}

TEST_F(TabSets, TheirOwnBeforeShortcutsComeFirst) {
  Tabs->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'G', 0, 0, 1});
  First->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'G', 0, 0, 0});
  EXPECT_EQ(Send(ZEv::KeyDown, 'G', 0), 1);
  EXPECT_EQ(Seen.Calls, std::vector<std::string>{"Tabs 71 pre"});
}

TEST_F(TabSets, ABoundSelectionFollowsItsStorage) {
  int selected = 0;
  Tabs->SetSelected(ZTypeStorage<int, int>::Bind(selected, 1), 0);
  selected = 1;
  EXPECT_EQ(Tabs->GetSelectedPage(), Second);
}

}  // namespace
}  // namespace ZTabSetTests
