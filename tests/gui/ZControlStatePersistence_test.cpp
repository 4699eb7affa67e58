// Window state files and the preset hooks of controls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "data/ZFile.h"
#include "data/ZXmlItem.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"

namespace ZControlStatePersistenceTests {
namespace {

using V = ZVector2DT<int>;

// Two screens: the main one, and one to its right that tests detach.
class TwoScreenSystem : public ZRecordingWindowSystem {
public:
  // A null point, or one on neither screen, falls back to the main screen. Edges are inclusive, so
  // x 1919 is still the main screen and x 1920 is already the second.
  ZRectT<int> GetScreenRect(const ZVector2DT<int>* point) override {
    if (point && SecondAttached && point->x >= Second.left && point->x <= Second.right && point->y >= Second.top &&
        point->y <= Second.bottom)
      return Second;
    return Screen;
  }
  // Inclusive edges make this 1280 by 1024, starting right after the main screen's last column,
  // 1919.
  ZRectT<int> Second = ZRectT<int>(1920, 0, 3199, 1023);
  bool SecondAttached = true;
};

// A control with one value of its own that it saves when set.
class Keeper : public ZControl {
public:
  // The two using lines below keep the base overloads without arguments callable, since the
  // overrides here would otherwise hide them by name.
  Keeper(ZControl& parent, const char* id) : ZControl(parent, ZStringT<60>(id)) {}
  using ZControl::LoadState;
  using ZControl::SaveState;
  // The result tells the caller whether anything was written. A zero Value counts as nothing to
  // save and leaves an existing "value" attribute alone, which the twin case below depends on.
  bool SaveState(ZXmlItem& item) override {
    bool wrote = ZControl::SaveState(item);
    if (Value != 0) {
      item.SetAttribute("value", Value);
      wrote = true;
    }
    return wrote;
  }
  void LoadState(ZXmlItem& item) override {
    ZControl::LoadState(item);
    // GetAttribute without a name reads what HasAttribute just found, so the check has to come
    // first. The -1 marks an item that was loaded but held no value, as distinct from the 0 that
    // SetDefaultState gives.
    Value = item.HasAttribute("value") ? item.GetAttribute().GetInt32() : -1;
  }
  void SetDefaultState() override {
    ZControl::SetDefaultState();
    Value = 0;
    // Counting the calls lets a test tell a reset to defaults from a control that was never
    // touched.
    ++Defaults;
  }
  int Value = 0;
  int Defaults = 0;
};

std::string Text(const ZStringT<60>& s) {
  std::string out;
  const ZBuffer utf8 = s.GetUTF8(0);
  // The explicit length copies the whole buffer, including any zero bytes inside it. The local
  // buffer keeps the bytes alive until the copy is done.
  out.assign(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
  return out;
}

// Members are destroyed in reverse order, so Style goes before Module. That is why TearDown clears
// the style pointer while both still exist.
class StateFiles : public ::testing::Test {
protected:
  ZTempFolder Temp;
  ZScopedEnvironment Env;
  ZWindowsModule Module;
  TwoScreenSystem System;
  ZFlatTestStyle Style;
  ZControl& Root() { return Module.GetRootControl(); }

  void SetUp() override {
    Env.Set("HOME", Temp.Path);
    Env.Unset("XDG_DATA_HOME");
    Env.Unset("XDG_CONFIG_HOME");
    // The reset follows the environment changes, so that paths asked for from here on lead into
    // the temporary folder and not to the real home.
    ZFile::SystemPath::ResetForTesting();
    Module.SetName(ZStringT<60>("StateTest"));
    Module.DefaultStyle = &Style;
    System.Screen = ZRectT<int>(0, 0, 1919, 1079);
  }
  void TearDown() override {
    Module.DefaultStyle = nullptr;
    // Keeps the next test from inheriting paths into this test's temporary folder.
    ZFile::SystemPath::ResetForTesting();
  }
};

TEST_F(StateFiles, AWindowKeepsItsStateInItsOwnFileWithRootControlState) {
  Keeper window(Root(), "Options");
  window.Pos = V(30, 40);
  window.Size = V(300, 200);
  const ZStringT<60> path = window.GetStateFileName();
  EXPECT_EQ(Text(path), Text(Module.GetDataPath_File_User(ZStringT<60>("Window_Options.winstate"), 0)));
  EXPECT_NE(Text(path).find("StateTest"), std::string::npos);
  window.SaveState();
  ASSERT_TRUE(ZFile::Exists(path));
  ZXmlItem loaded;
  loaded.Load(path);
  EXPECT_EQ(Text(loaded.Name), "ControlState");
  EXPECT_EQ(Text(loaded.GetAttribute("WindowPos", ZStringT<60>())), "30,40");

  // Identifiers that would leave the folder stay inside it.
  struct Case {
    // Slashes and an embedded zero character become underscores, while dots stay. The explicit
    // length 3 is what keeps the zero inside the second identifier.
    ZStringT<60> ID;
    const char* File;
  } cases[] = {
      {ZStringT<60>("../Up/Out"), "Window_.._Up_Out.winstate"},
      {ZStringT<60>(u"A\0B", 3), "Window_A_B.winstate"},
      {ZStringT<60>(""), "Window_.winstate"},
  };
  for (const Case& c : cases) {
    // The same window gets a new identifier each round, so the file name has to follow the current
    // ID.
    window.ID = c.ID;
    EXPECT_EQ(Text(window.GetStateFileName()), Text(Module.GetDataPath_File_User(ZStringT<60>(c.File), 0)));
  }
}

// Saving divides the size by the factor and loading multiplies it by the one then in force: 800 /
// 1.25 = 640, then 640 * 1.5 = 960. Positions are not scaled, so 100,50 comes back unchanged.
TEST_F(StateFiles, SizesAreStoredIndependentOfTheResizeFactor) {
  Style.ResizeFactor = 1.25;
  {
    // The block ends this window before a second one with the same identifier reads the file.
    Keeper window(Root(), "Scaled");
    window.Pos = V(100, 50);
    window.Size = V(800, 600);
    window.SaveState();
  }
  ZXmlItem file;
  file.Load(Module.GetDataPath_File_User(ZStringT<60>("Window_Scaled.winstate"), 0));
  EXPECT_EQ(Text(file.GetAttribute("WindowSize", ZStringT<60>())), "640,480");
  EXPECT_FALSE(file.HasAttribute("maximized"));

  Style.ResizeFactor = 1.5;
  Keeper window(Root(), "Scaled");
  window.LoadState();
  EXPECT_EQ(window.Size, V(960, 720));
  EXPECT_EQ(window.Pos, V(100, 50));
  EXPECT_TRUE(window.WindowStateRestored);
  Style.ResizeFactor = 1.0;
}

// A window past an edge is pushed back by its own size: at 1800,1000 with 300 by 200 it moves to
// 1920 - 300 = 1620 and 1080 - 200 = 880. One larger than the screen is cut to the screen and
// starts at its corner.
TEST_F(StateFiles, RestoredWindowsAlwaysFitAScreen) {
  struct Case {
    // Both a semicolon and a comma separate the two numbers. The eleven-digit values exceed 32
    // bits and must still give a window on the screen.
    const char* Pos;
    const char* Size;
    bool SecondAttached;
    V ExpectPos, ExpectSize;
  } cases[] = {
      {"10;20", "300,200", true, V(10, 20), V(300, 200)},
      {"1800,1000", "300,200", true, V(1620, 880), V(300, 200)},
      {"-50,-60", "300,200", true, V(0, 0), V(300, 200)},
      {"2000,100", "300,200", true, V(2000, 100), V(300, 200)},
      // The screen the window was on is gone: the main one takes it.
      {"2000,100", "300,200", false, V(1620, 100), V(300, 200)},
      {"2000,100", "5000,4000", false, V(0, 0), V(1920, 1080)},
      {"99999999999,-99999999999", "99999999999,99999999999", true, V(0, 0), V(1920, 1080)},
      {"-99999999999,5", "-99999999999,7", true, V(0, 5), V(50, 40)},
      // Unreadable texts are zeros; sizes never go below the least size.
      {"junk", "junk", true, V(0, 0), V(50, 40)},
      {"7", "", true, V(7, 0), V(50, 40)},
      {"10,10", "20,20", true, V(10, 10), V(50, 40)},
      // Raised to the least size before it is fitted, so it stays on screen.
      {"1900,1070", "-21", true, V(1870, 1040), V(50, 40)},
  };
  for (const Case& c : cases) {
    // Set before loading, because the screen lookup reads this flag to decide whether the second
    // screen exists.
    System.SecondAttached = c.SecondAttached;
    Keeper window(Root(), "Fit");
    window.MinSize = V(50, 40);
    window.MinSizeDetected = true;
    ZXmlItem item(ZStringT<60>("ControlState"));
    item.SetAttribute("WindowPos", ZStringT<60>(c.Pos));
    item.SetAttribute("WindowSize", ZStringT<60>(c.Size));
    window.LoadState(item);
    EXPECT_EQ(window.Size, c.ExpectSize) << c.Pos << " " << c.Size;
    EXPECT_EQ(window.Pos, c.ExpectPos) << c.Pos << " " << c.Size;
  }
}

TEST_F(StateFiles, AMaximisedWindowReopensMaximisedIgnoringItsGeometry) {
  Keeper window(Root(), "Max");
  window.MakeWindow(nullptr, ZStringT<60>("Max"), 1, V(5, 6), V(300, 200), 0);
  System.Maximize(window);
  ZXmlItem item(ZStringT<60>("ControlState"));
  EXPECT_TRUE(window.SaveState(item));
  EXPECT_EQ(item.GetAttribute("maximized", ZStringT<60>()).GetInt32(), 1);

  // Forgetting the recorded window first means that only LoadState can have put it back.
  System.Maximized = nullptr;
  // This differs from the live position 5,6, so the check below shows that stored geometry is
  // skipped for a maximised window.
  item.SetAttribute("WindowPos", ZStringT<60>("400,300"));
  System.Take();
  window.LoadState(item);
  EXPECT_EQ(System.Maximized, &window);
  EXPECT_EQ(window.Pos, V(5, 6));
  EXPECT_TRUE(window.WindowStateRestored);

  // Not maximised any more: the attribute goes; without size saving it is
  // neither written nor removed.
  System.Maximized = nullptr;
  window.SaveState(item);
  EXPECT_FALSE(item.HasAttribute("maximized"));
  item.SetAttribute("maximized", int32(1));
  window.SaveWindowSize = false;
  window.SaveState(item);
  EXPECT_TRUE(item.HasAttribute("maximized"));
  window.DestroySystemWindow();
}

TEST_F(StateFiles, ChildrenKeepSubItemsOnlyWhenTheySavedSomething) {
  Keeper window(Root(), "Tree");
  auto* a = new Keeper(window, "A");
  auto* quiet = new Keeper(window, "Quiet");
  auto* twin1 = new Keeper(window, "Twin");
  // Differs from its sibling only in case. Sub items are found without regard to case, so both
  // controls share one.
  auto* twin2 = new Keeper(window, "twin");
  auto* unsaved = new Keeper(window, "Unsaved");
  unsaved->EnableSaveState = false;
  unsaved->Value = 9;
  a->Value = 3;
  twin1->Value = 5;
  (void)quiet;
  (void)twin2;
  // With geometry out of the way, a true result can only come from the children, as the window's
  // own Value is 0.
  window.SaveWindowPos = window.SaveWindowSize = false;
  ZXmlItem item(ZStringT<60>("ControlState"));
  EXPECT_TRUE(window.SaveState(item));
  EXPECT_TRUE(item.HasSubItem(ZStringT<60>("A")));
  EXPECT_FALSE(item.HasSubItem(ZStringT<60>("Quiet")));
  EXPECT_FALSE(item.HasSubItem(ZStringT<60>("Unsaved")));
  // The second twin saves nothing but does not drop what the first kept.
  ASSERT_TRUE(item.HasSubItem(ZStringT<60>("Twin")));
  EXPECT_EQ(item.GetSubItem(ZStringT<60>("TWIN")).GetAttribute("value", ZStringT<60>()).GetInt32(), 5);

  a->Value = twin1->Value = twin2->Value = 0;
  // A child without a sub item is sent to SetDefaultState and not to LoadState, so this 7 must
  // become 0 and not -1.
  quiet->Value = 7;
  window.LoadState(item);
  EXPECT_EQ(a->Value, 3);
  EXPECT_EQ(quiet->Defaults, 1);
  EXPECT_EQ(quiet->Value, 0);
  EXPECT_EQ(twin1->Value, 5);
  EXPECT_EQ(twin2->Value, 5);
  EXPECT_EQ(unsaved->Value, 9);
  EXPECT_EQ(unsaved->Defaults, 0);

  window.SaveSubControlState = false;
  // The load above set this to -1, as the item has no "value" of its own. Left so, it would be
  // written and SaveState would return true.
  window.Value = 0;
  ZXmlItem bare(ZStringT<60>("ControlState"));
  EXPECT_FALSE(window.SaveState(bare));
  EXPECT_FALSE(bare.HasSubItem(ZStringT<60>("A")));
  EXPECT_FALSE(bare.HasSubItem(ZStringT<60>("Twin")));
}

TEST_F(StateFiles, CollapsedStateAndSwitchableCaptionButtons) {
  Keeper window(Root(), "Panel");
  window.SaveWindowPos = window.SaveWindowSize = false;
  window.Collapsable = true;
  window.SetCollapsed(ZTypeStorage<char, char>(1, 1));
  auto* enable = new ZCaptionButton(ZStringT<60>("Enable"), ZContent(), ZStringT<60>(),
                                    ZCaptionButton::Visible | ZCaptionButton::Switchable);
  auto* plain = new ZCaptionButton(ZStringT<60>("Plain"), ZContent(), ZStringT<60>());
  window.AddUserCaptionButton(enable);
  window.AddUserCaptionButton(plain);
  enable->SetSwitched(1);
  // Switched on like the other button, so its missing attribute below can only be due to the
  // absent Switchable flag.
  plain->SetSwitched(1);

  ZXmlItem item(ZStringT<60>("ControlState"));
  EXPECT_TRUE(window.SaveState(item));
  EXPECT_EQ(Text(item.GetAttribute("collapsed", ZStringT<60>())), "1");
  EXPECT_EQ(Text(item.GetAttribute("Enable", ZStringT<60>())), "1");
  EXPECT_FALSE(item.HasAttribute("Plain"));

  // Both states are undone before loading, so that the item alone brings them back.
  window.SetCollapsed(ZTypeStorage<char, char>(0, 1));
  enable->SetSwitched(0);
  window.LoadState(item);
  EXPECT_TRUE(window.IsCollapsed());
  EXPECT_TRUE(enable->IsSwitched());
  // An item without the attribute leaves the button as it is.
  ZXmlItem empty(ZStringT<60>("ControlState"));
  // The two differ when their attribute is missing: the window expands, while the button keeps its
  // state.
  window.LoadState(empty);
  EXPECT_TRUE(enable->IsSwitched());
  EXPECT_FALSE(window.IsCollapsed());
}

TEST_F(StateFiles, PresetsNeverMoveResizeOrCollapse) {
  Keeper window(Root(), "Preset");
  auto* child = new Keeper(window, "Child");
  window.Collapsable = true;
  window.Pos = V(10, 10);
  window.Size = V(200, 100);
  // Presets include the children even with this off, and both saving and loading must leave the
  // flag as they found it.
  window.SaveSubControlState = false;
  child->Value = 4;
  ZXmlItem preset(ZStringT<60>("Preset"));
  EXPECT_TRUE(window.SavePreset(preset, 0, window, 1, ZStringT<60>("p")));
  EXPECT_FALSE(window.SaveSubControlState);
  // A reference into the preset, so the geometry and collapsed state planted below are what
  // LoadPreset gets to read.
  ZXmlItem& state = preset.GetSubItem(ZStringT<60>("state"));
  EXPECT_TRUE(state.HasSubItem(ZStringT<60>("Child")));
  // A cancelled naming window saves nothing.
  ZXmlItem refused(ZStringT<60>("Preset"));
  EXPECT_FALSE(window.SavePreset(refused, 0, window, 0, ZStringT<60>("p")));
  EXPECT_FALSE(refused.HasSubItem(ZStringT<60>("state")));

  state.SetAttribute("WindowPos", ZStringT<60>("500,500"));
  state.SetAttribute("WindowSize", ZStringT<60>("900,700"));
  state.SetAttribute("collapsed", char(1));
  child->Value = 0;
  EXPECT_TRUE(window.LoadPreset(preset, nullptr));
  EXPECT_EQ(window.Pos, V(10, 10));
  EXPECT_EQ(window.Size, V(200, 100));
  EXPECT_FALSE(window.IsCollapsed());
  EXPECT_EQ(child->Value, 4);
  EXPECT_TRUE(window.SaveWindowPos);
  EXPECT_TRUE(window.SaveWindowSize);
  EXPECT_FALSE(window.SaveSubControlState);
}

TEST_F(StateFiles, DamagedOrMissingFilesLeaveTheDefaults) {
  Keeper window(Root(), "Damaged");
  window.Pos = V(1, 2);
  // No file exists yet for this identifier, so nothing is restored and the flag stays false.
  window.LoadState();
  EXPECT_FALSE(window.WindowStateRestored);
  const std::string path = Text(window.GetStateFileName());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The text breaks off inside a child's tag. The position 5,5 before the break is readable but
  // must not be applied, so the window stays at 1,2.
  std::fputs("<ControlState WindowPos=\"5,5\"><A", f);
  std::fclose(f);
  window.LoadState();
  EXPECT_EQ(window.Pos, V(1, 2));
  // An unwritable folder: saving is swallowed.
  ASSERT_EQ(::chmod(Text(ZStringT<60>(path.c_str())).substr(0, path.rfind('/')).c_str(), 0500), 0);
  std::remove(path.c_str());
  // No check follows, so the test passes here if the call returns without throwing. Write
  // permission is put back afterwards so that the folder's contents can be deleted again.
  window.SaveState();
  ::chmod(path.substr(0, path.rfind('/')).c_str(), 0700);
}

}  // namespace
}  // namespace ZControlStatePersistenceTests
