// Captions: text and type, user caption buttons and their bar buttons, the
// collapse handler, and the developer tools behind a right click on the
// caption (control-structure dump and screenshot).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "data/ZFile.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "data/ZModuleDataFolders.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDialogWatcher.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"

namespace ZCaptionTests {
namespace {

using V = ZVector2DT<int>;

// Logs retitling and paints a window as a plain colour for screenshots.
class CaptionSystem : public ZRecordingWindowSystem {
public:
  void SetCaption(ZControl& window) override { Log("SetCaption " + Name(window)); }
  bool GetScreenshot(ZControl& window, ZBitmap& bitmap) override {
    if (!Pictures) return false;
    bitmap.Create(window.Size);
    for (int y = 0; y < window.Size.y; ++y)
      for (int x = 0; x < window.Size.x; ++x)
        bitmap.GetPixels()[y * window.Size.x + x] = ZColor(uint8(x), uint8(y), 7, 255);
    return true;
  }
  bool Pictures = true;
};

std::string Narrow(const ZStringT<60>& s) {
  const ZBuffer utf8 = s.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}


class Captions : public ::testing::Test {
protected:
  ZTempFolder Temp;
  ZScopedEnvironment Env;
  ZWindowsModule Module;
  CaptionSystem System;
  // Errors are shown in real error windows.
  ZDialogWatcher Errors{System};
  ZFlatTestStyle Style;
  ZControl& Root() { return Module.GetRootControl(); }
  std::string Logs() { return Temp.Path + "/Desktop/Logs"; }

  void SetUp() override {
    Env.Set("HOME", Temp.Path);
    ZFile::SystemPath::ResetForTesting();
    Module.DefaultStyle = &Style;
  }
  void TearDown() override {
    Module.DefaultStyle = nullptr;
    ZFile::SystemPath::ResetForTesting();
  }
};

TEST_F(Captions, SetCaptionRetitlesOnlyOnARealChange) {
  ZControl window(Root(), ZStringT<60>("Main"));
  window.MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(), V(100, 80), 0);
  window.SetCaption(ZStringT<60>("Title"), ZCaptionType::Normal);
  System.Take();
  window.SetCaption(ZStringT<60>("TITLE"), ZCaptionType::Normal);
  EXPECT_TRUE(System.Take().empty());
  EXPECT_EQ(U16(window.Caption), u"Title");
  window.SetCaption(ZStringT<60>(u"T\u00eftle"), ZCaptionType::Normal);
  EXPECT_TRUE(System.Take().empty());
  window.SetCaption(ZStringT<60>("Other"), ZCaptionType::Normal);
  EXPECT_EQ(System.Take(), (std::vector<std::string>{"SetCaption Main"}));
  window.SetCaption(ZStringT<60>("Other"), ZCaptionType::Small);
  EXPECT_EQ(window.CaptionType, ZCaptionType::Small);
  EXPECT_EQ(System.Take(), (std::vector<std::string>{"SetCaption Main"}));
  window.SetCaptionType(ZCaptionType::Large);
  EXPECT_EQ(window.CaptionType, ZCaptionType::Large);

  const ZContent content = window.GetCaptionContent();
  EXPECT_EQ(U16(content.GetText()), u"Other");
  EXPECT_EQ(content.GetData().TextFlags, 24);
  window.DestroySystemWindow();
}

TEST_F(Captions, CaptionButtonsTakeTheColourOfTheirControlUnlessTheyHaveOne) {
  ZControl panel(Root(), ZStringT<60>("Panel"));
  panel.ColorizeValue = ZColor(255, 0, 0, 255);
  auto* unset = new ZCaptionButton(ZStringT<60>("A"), ZContent(), 0);
  auto* own = new ZCaptionButton(ZStringT<60>("B"), ZContent(), 0);
  own->ColorizeValue = ZColor(0, 0, 255, 255);
  panel.AddUserCaptionButton(unset);
  panel.AddUserCaptionButton(own);
  ASSERT_EQ(panel.CaptionButtons.GetCount(), 2);
  EXPECT_EQ(panel.CaptionButtons[0], unset);
  EXPECT_EQ(unset->Owner, &panel);
  EXPECT_EQ(unset->ColorizeValue.R, 255);
  EXPECT_EQ(unset->ColorizeValue.A, 255);
  EXPECT_EQ(own->ColorizeValue.B, 255);
  EXPECT_EQ(own->ColorizeValue.R, 0);
}

TEST_F(Captions, BarButtonClicksReachTheCaptionButtonAndEnableButtonsSwitchTheirControl) {
  ZControl window(Root(), ZStringT<60>("Main"));
  auto* panel = new ZControl(window, ZStringT<60>("Panel"));
  auto* enable = new ZCaptionButtonEnable(ZTypeStorage<char, char>(1, 0), panel, 0, ZContent());
  EXPECT_TRUE(panel->Enabled);
  panel->AddUserCaptionButton(enable);
  auto* bar = new ZControl(window, ZStringT<60>("Bar"));
  bar->Tags.SetReference(ZCaptionButton::CaptionButtonTag, enable);
  auto* stranger = new ZControl(window, ZStringT<60>("Stranger"));

  ZOnNotifyParams click(bar);
  EXPECT_TRUE(panel->OnCaptionButtonClickHandler(click));
  EXPECT_FALSE(enable->IsSwitched());
  EXPECT_FALSE(panel->Enabled);
  EXPECT_TRUE(panel->OnCaptionButtonClickHandler(click));
  EXPECT_TRUE(panel->Enabled);

  // The button layer tells the bar button's own state.
  ZControl::GetBarButtonSwitched = [](ZControl&, ZCaptionButton&) { return char(0); };
  EXPECT_TRUE(panel->OnCaptionButtonClickHandler(click));
  EXPECT_FALSE(panel->Enabled);
  ZControl::GetBarButtonSwitched = nullptr;

  auto* subOnly = new ZCaptionButtonEnable(ZTypeStorage<char, char>(0, 0), panel, 1, ZContent());
  EXPECT_FALSE(panel->EnabledSubControls);
  panel->AddUserCaptionButton(subOnly);
  bar->Tags.SetReference(ZCaptionButton::CaptionButtonTag, subOnly);
  EXPECT_TRUE(panel->OnCaptionButtonClickHandler(click));
  EXPECT_TRUE(panel->EnabledSubControls);
  EXPECT_TRUE(panel->OnCaptionButtonClickHandler(click));
  EXPECT_FALSE(panel->EnabledSubControls);

  ZOnNotifyParams notABarButton(stranger);
  EXPECT_FALSE(panel->OnCaptionButtonClickHandler(notABarButton));
  // A caption button without handlers reports that none ran.
  auto* plain = new ZCaptionButton(ZStringT<60>("Plain"), ZContent(), 0);
  panel->AddUserCaptionButton(plain);
  bar->Tags.SetReference(ZCaptionButton::CaptionButtonTag, plain);
  EXPECT_FALSE(panel->OnCaptionButtonClickHandler(click));
}

TEST_F(Captions, CaptionButtonFlagsOrderAndState) {
  const ZCaptionButton plain(ZStringT<60>("P"), ZContent(), 0);
  const ZCaptionButton toggle(ZStringT<60>("T"), ZContent(), 1);
  EXPECT_EQ(plain.Flags, 0x01D3);
  EXPECT_EQ(toggle.Flags, 0x01F3);
  EXPECT_EQ(plain.SortOrder, 0);
  EXPECT_EQ(plain.ColorizeValue, ZColor(0x80, 0x80, 0x80, 0));
  EXPECT_EQ(plain.MaxWidth, 2147483647);
  EXPECT_FALSE(plain.IsSwitched());
  // The Enable button: switchable, not held back by disabled contents, the
  // 0x4000 option, order 10.
  const ZCaptionButtonEnable none(ZTypeStorage<char, char>(0, 0), nullptr, 0, ZContent());
  EXPECT_EQ(Narrow(none.Name), "Enable");
  EXPECT_EQ(none.Flags, (0x01F3 & ~0x0010) | 0x4000);
  EXPECT_EQ(none.SortOrder, 10);

  // A switchable button saves and loads its state under its name; a
  // missing attribute keeps it; a plain button saves nothing.
  char outside = 1;
  ZCaptionButton bound(ZStringT<60>("Lock"), ZContent(), 1, ZTypeStorage<char, char>::Bind(outside, 0));
  ZXmlItem item(ZStringT<60>("State"));
  EXPECT_TRUE(bound.SaveState(item));
  EXPECT_EQ(Narrow(item.GetAttribute("Lock", ZStringT<60>())), "1");
  ZCaptionButton other(ZStringT<60>("P"), ZContent(), 0);
  EXPECT_FALSE(other.SaveState(item));
  EXPECT_FALSE(item.HasAttribute("P"));
  item.SetAttribute("Lock", ZStringT<60>("0"));
  bound.LoadState(item);
  EXPECT_EQ(outside, 0);
  ZXmlItem empty(ZStringT<60>("State"));
  outside = 1;
  bound.LoadState(empty);
  EXPECT_EQ(outside, 1);
}

TEST_F(Captions, TheEnableButtonSwitchesTheControlOrOnlyItsContents) {
  ZControl window(Root(), ZStringT<60>("Main"));
  auto* panel = new ZControl(window, ZStringT<60>("Panel"));
  auto* child = new ZControl(*panel, ZStringT<60>("Child"));
  // Contents only, state 0: the panel stays enabled, its children not.
  auto* contents = new ZCaptionButtonEnable(ZTypeStorage<char, char>(0, 0), panel, 1, ZContent());
  panel->AddUserCaptionButton(contents);
  EXPECT_TRUE(panel->Enabled);
  EXPECT_FALSE(panel->EnabledSubControls);
  EXPECT_FALSE(child->IsEnabled());
  contents->SetSwitched(1);
  ZOnItemParams<ZCaptionButton*> click(contents, panel);
  contents->OnClickHandler(click);
  EXPECT_TRUE(panel->Enabled);
  EXPECT_TRUE(child->IsEnabled());
  // InitializeControl applies the state without initialising again.
  contents->SetSwitched(0);
  contents->InitializeControl();
  EXPECT_FALSE(panel->EnabledSubControls);

  // Without the flag the control itself follows the state.
  ZControl second(window, ZStringT<60>("Second"));
  ZCaptionButtonEnable whole(ZTypeStorage<char, char>(0, 0), &second, 0, ZContent());
  EXPECT_FALSE(second.Enabled);
  EXPECT_TRUE(second.EnabledSubControls);
  // A null control: a click changes only the button's own state.
  ZCaptionButtonEnable none(ZTypeStorage<char, char>(0, 0), nullptr, 0, ZContent());
  none.SetSwitched(1);
  ZOnItemParams<ZCaptionButton*> noneClick(&none, nullptr);
  none.OnClickHandler(noneClick);
  EXPECT_TRUE(none.IsSwitched());
}

TEST_F(Captions, TheCollapseButtonTogglesCollapsing) {
  ZControl window(Root(), ZStringT<60>("Main"));
  auto* panel = new ZControl(window, ZStringT<60>("Panel"));
  panel->Collapsable = true;
  ZOnNotifyParams click(panel);
  panel->OnCollapseHandler(click);
  EXPECT_TRUE(panel->IsCollapsed());
  panel->OnCollapseHandler(click);
  EXPECT_FALSE(panel->IsCollapsed());
}

TEST_F(Captions, ARightClickOnTheCaptionWritesTheDeveloperFiles) {
  ASSERT_EQ(::mkdir((Temp.Path + "/Desktop").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(Logs().c_str(), 0700), 0);
  ZControl window(Root(), ZStringT<60>("Main/Editor"));
  window.Size = V(40, 30);
  auto* panel = new ZControl(window, ZStringT<60>("Panel"));
  panel->Pos = panel->TotalPos = V(10, 5);
  panel->Size = V(20, 10);
  new ZControl(*panel, ZStringT<60>("Knob"));
  ZOnNotifyParams click(panel);
  const std::string dump = Logs() + "/ControlStructure_Main_Editor.xml";
  // Screenshots go to "SCREENSHOTS/<product>" in the user's folder, the
  // product being the module's name without "Quorvane ".
  Module.SetName(ZStringT<60>("Quorvane Tester"));
  const std::string shots =
      Narrow(ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>("SCREENSHOTS"), 0)) + "/Tester";
  const std::string shot = shots + "/Tester00.png";

  // Without a system window nothing happens.
  System.Buttons = 0x70;
  window.OnControlCaptionRHandler(click);
  EXPECT_FALSE(ZFile::Exists(ZStringT<60>(dump.c_str())));

  window.MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(), V(40, 30), 0);
  struct Case {
    int Buttons;
    ZControl* Target;
    bool Dump, Shot;
  } cases[] = {
      {0x10, panel, false, false}, {0x40, panel, false, false}, {0x60, panel, false, false},
      {0x50, panel, false, true},  {0x70, &window, true, false},
  };
  for (const Case& c : cases) {
    std::remove(dump.c_str());
    std::remove(shot.c_str());
    System.Buttons = c.Buttons;
    c.Target->OnControlCaptionRHandler(click);
    EXPECT_EQ(ZFile::Exists(ZStringT<60>(dump.c_str())), c.Dump) << c.Buttons;
    EXPECT_EQ(ZFile::Exists(ZStringT<60>(shot.c_str())), c.Shot) << c.Buttons;
  }

  ZXmlItem structure;
  structure.Load(ZStringT<60>(dump.c_str()));
  EXPECT_EQ(Narrow(structure.Name), "ControlStructure");
  EXPECT_EQ(Narrow(structure.GetAttribute("ID", ZStringT<60>())), "Main/Editor");
  EXPECT_EQ(Narrow(structure.GetAttribute("SUBCONTROLS", ZStringT<60>())), "2");
  ZXmlItem* child = structure.GetExistingSubItem(ZStringT<60>("control"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Narrow(child->GetAttribute("ID", ZStringT<60>())), "Panel");
  EXPECT_EQ(Narrow(child->GetAttribute("Size", ZStringT<60>())), "20,10");
  ASSERT_NE(child->GetExistingSubItem(ZStringT<60>("control")), nullptr);

  // The screenshot is the whole window; the next ones take the next numbers.
  System.Buttons = 0x50;
  panel->OnControlCaptionRHandler(click);
  ZBitmap picture;
  picture.LoadPNG(ZStringT<60>(shot.c_str()));
  ASSERT_EQ(picture.GetWidth(), 40);
  ASSERT_EQ(picture.GetHeight(), 30);
  EXPECT_EQ(picture.GetPixels()[10 + 5 * 40].R, 10);
  EXPECT_EQ(picture.GetPixels()[10 + 5 * 40].G, 5);
  panel->OnControlCaptionRHandler(click);
  EXPECT_TRUE(ZFile::Exists(ZStringT<60>((shots + "/Tester01.png").c_str())));
  for (int n = 2; n < 100; ++n) {
    const std::string name = shots + "/Tester" + (n < 10 ? "0" : "") + std::to_string(n) + ".png";
    ASSERT_EQ(std::system(("touch '" + name + "'").c_str()), 0);
  }
  panel->OnControlCaptionRHandler(click);  // all taken: 99 again
  picture.LoadPNG(ZStringT<60>((shots + "/Tester99.png").c_str()));
  EXPECT_EQ(picture.GetWidth(), 40);
  EXPECT_TRUE(Errors.Shown.empty());

  // Without a picture the empty image cannot be saved: shown in a box.
  System.Pictures = false;
  panel->OnControlCaptionRHandler(click);
  ASSERT_EQ(Errors.Texts().size(), 1u);
  EXPECT_NE(Errors.Texts()[0].find("Empty image cannot be saved to PNG."), std::string::npos) << Errors.Texts()[0];
  Errors.Shown.clear();
  System.Pictures = true;

  // A logs folder that cannot be written is reported with the control's
  // identifier (here a plain file stands where the folder should be).
  ASSERT_EQ(std::system(("rm -rf '" + Logs() + "' && touch '" + Logs() + "'").c_str()), 0);
  System.Buttons = 0x70;
  window.OnControlCaptionRHandler(click);
  ASSERT_EQ(Errors.Texts().size(), 1u);
  EXPECT_EQ(Errors.Texts()[0].rfind("Main/Editor: ", 0), 0u) << Errors.Texts()[0];
  EXPECT_EQ(ZWindows::GetCursor(), -1);
  window.DestroySystemWindow();
}

}  // namespace
}  // namespace ZCaptionTests
