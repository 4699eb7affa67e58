// The custom editor's context menu: its rows, ids and ticks read from the
// shown menu, and each row chosen with a click: sizes, oversampling,
// macro controls, the addresses and folder handed to a recording launcher,
// the save panel, the settings file of the global options and the error
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appkit/Pasteboard.h"
#include "core/ZBuildConstants.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "editor/ZCustomEditor.h"
#include "editor/ZCustomSwitch.h"
#include "gui/ZClipboard.h"
#include "gui/ZControlContent.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZMenuTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"
#include "ZEditorControlTest.h"

namespace ZCustomEditorMenuTests {
namespace {

using AP = ZAudioPlugin;
using Editor = AP::ZCustomEditor;

using ZEditorTest::Launches;
using ZEditorTest::RecordLaunch;

// The save panels asked for, and what the next one answers.
struct PanelLog {
  std::vector<std::string> Titles;
  std::vector<std::string> Types;
  std::string Answer;
};
PanelLog& Panels() {
  static PanelLog log;
  return log;
}
ZStringT<60> ScriptedPanel(ZControl&, char save, const ZStringT<60>& title, ZFileFilter* filter) {
  Panels().Titles.push_back(std::string(save ? "save " : "open ") + Narrow(title));
  std::string types;
  for (int i = 0; filter && i < filter->GetTypes().GetCount(); ++i) {
    const ZFileType& type = *filter->GetTypes()[i];
    types += Narrow(type.Description) + ":";
    for (int k = 0; k < type.Extensions.GetCount(); ++k) types += Narrow(type.Extensions[k]) + ";";
  }
  Panels().Types.push_back(types);
  return ZStringT<60>(Panels().Answer.c_str());
}

class ReportingFacade : public TestFacade {};

class EditorMenuTest : public AudioPluginFixture {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZTempFolder Home;
  ZScopedEnvironment Env;
  ZBitmapRepository Repository;
  TestAudioPlugin Plugin{"Vandrell"};
  std::unique_ptr<Editor> Ed;
  std::vector<std::string> Errors;
  // The rows of every menu shown, as "text [icon] id" ("---" a separator).
  std::vector<std::vector<std::string>> Menus;
  // The id of the row to click in the next menu; -1 closes it.
  long long Choice = -1;
  const int32 SavedGPU = ZWindows::EnableGPU;
  const bool SavedSleep = ZWindows::PluginSleepOnSilence;
  const bool SavedTablet = ZWindows::EnableTabletMode;

  void SetUp() override {
    Env.Set("HOME", Home.Path);
    Env.Unset("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    Module.DefaultStyle = &Style;
    Launches().clear();
    Panels() = PanelLog();
    ZFile::SetLauncherForTesting(&RecordLaunch);
    ZFileDialog::SystemFileDialog = &ScriptedPanel;
    ZPasteboardStandIn::Reset();
    auto* picture = new ZBitmapOnDemand;
    picture->Bitmap.Create(ZVector2DT<int>(1188, 1292));
    picture->Bitmap.Fill(ZColor(90, 90, 120, 255));
    picture->Loaded = 1;
    Repository.Add(ZStringT<60>("plugin"), picture);
    ZEditorTest::RegisterStrips(Repository);
    Plugin.SetMultiParameterCount(4);
    Plugin.InitializePlugin();
    const char* names[] = {"Drive", "Tone", "Delay", "Wide"};
    for (int i = 0; i < 4; ++i) Plugin.GetMultiParameters()[i]->Name = ZStringT<60>(names[i]);
    auto data = std::make_unique<AP::ZCustomPluginData>();
    data->Definition.SetAttribute(ZStringAndHashT<24>("publicmulti"), ZVariant(ZStringT<60>("4")));
    data->Definition.SetAttribute(ZStringAndHashT<24>("maxoversampling"), ZVariant(ZStringT<60>("4")));
    Plugin.SetCustomPluginData(std::move(data));
    Plugin.InitializeCustomPlugin();
    Plugin.SetFeatureBit(1, AP::FeatureEditorResizable, true);
    // Under the module's root, as in a host: the menu gets a window.
    Ed = std::make_unique<Editor>(Module.GetRootControl(), ZStringT<60>("Editor"), Plugin, false);
    Ed->Repository = &Repository;
    Ed->MakeWindow(nullptr, ZStringT<60>("Editor"), 1, ZVector2DT<int>(), ZVector2DT<int>(594, 646), 0);
    Ed->Load();
    ZWindows::EnableGPU = 2;
    ZWindows::PluginSleepOnSilence = true;
    ZWindows::EnableTabletMode = false;
    System.DialogTurn = ZEditorTest::ErrorWindowWatcher(Errors);
    System.ModalTurn = [this](ZControl& w) {
      auto* menu = dynamic_cast<ZMenu*>(&w);
      if (!menu) return;
      std::vector<std::string> rows;
      for (int i = 0; i < menu->GetCount(); ++i) {
        ZMenuItem& row = menu->GetItem(i);
        if (!row.Enabled) {
          rows.push_back("---");
          continue;
        }
        const std::string icon = ZMenuRowIcon(row);
        rows.push_back(ZMenuRowText(row) + (icon.empty() ? "" : " [" + icon + "]") + " " + std::to_string(row.Id));
      }
      Menus.push_back(rows);
      const int index = Choice >= 0 ? ZMenuRowOfId(*menu, Choice) : -1;
      if (index >= 0)
        ZMenuClickRow(*menu, index);
      else
        menu->EndModal(ZModalCancel);
    };
  }
  void TearDown() override {
    System.DialogTurn = nullptr;
    System.ModalTurn = nullptr;
    Ed->DestroySystemWindow();
    Ed.reset();
    Module.DefaultStyle = nullptr;
    ZFile::SetLauncherForTesting(nullptr);
    ZFileDialog::SystemFileDialog = nullptr;
    ZPasteboardStandIn::Reset();
    ZWindows::EnableGPU = SavedGPU;
    ZWindows::PluginSleepOnSilence = SavedSleep;
    ZWindows::EnableTabletMode = SavedTablet;
    ZFile::SystemPath::ResetForTesting();
  }

  AP::ZCustomPluginData& Data() { return *Plugin.GetCustomPluginData(); }
  void AddMenu(const char* target) {
    auto* item = new ZXmlItem(ZStringT<60>("menu"));
    if (target) item->SetAttribute(ZStringAndHashT<24>("target"), ZVariant(ZStringT<60>(target)));
    Data().Definition.AddChild(item);
  }
  // Opens the menu as the right click does and clicks the row of id.
  std::vector<std::string> Choose(long long id) {
    Choice = id;
    ZOnNotifyParams params(Ed.get());
    Ed->OnRightClick(params);
    Choice = -1;
    return Menus.empty() ? std::vector<std::string>() : Menus.back();
  }
  std::string LastLaunch() const {
    if (Launches().empty()) return "";
    std::string out;
    for (const std::string& a : Launches().back()) out += (out.empty() ? "" : " ") + a;
    return out;
  }
  static std::string SettingsFile() {
    return Narrow(ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>(ZWindows::GPUSettingsFile), 0));
  }
  static std::string Setting(const char* key) {
    ZXmlItem item;
    item.Load(ZStringT<60>(SettingsFile().c_str()));
    return item.HasAttribute(ZStringAndHashT<24>(key)) ? Narrow(item.GetAttribute().GetString()) : "(absent)";
  }
};

const std::vector<std::string> FixedRows = {
    "50% [zoomout] 0",
    "75% [zoomout] 1",
    "100% [zoomdefault] 2",
    "150% [zoomin] 3",
    "200% [zoomin] 4",
    "Copy settings [clipboardcopy] 220",
    "Paste settings [clipboardpaste] 221",
    "Save screenshot [save] 210",
    "---",
    "WWW: there is no web site yet [www] 200",
    "Documentation [help] 201",
    "Contact support: there is no support address yet [mail] 202",
    "Open presets folder [directory] 203",
    std::string("Version: ") + ZVersion + " [www] 204",
    "---",
    "GPU acceleration [checkboxon] 300",
    "Intelligent sleep on silence [checkboxon] 301",
    "Current status: Disabled [signal] 302",
    "Tablet mode [checkboxoff] 303",
};

TEST_F(EditorMenuTest, WithoutMenuElementsTheSizesComeFirst) {
  // Never set up, the plug-in still sleeps.
  EXPECT_EQ(Choose(-1), FixedRows);
  // Its own switch off, it counts as awake.
  Plugin.Settings.SleepOnSilence = 0;
  std::vector<std::string> rows = Choose(-1);
  ASSERT_EQ(rows.size(), FixedRows.size());
  EXPECT_EQ(rows[17], "Current status: Active [signal] 302");
  // Nothing chosen: nothing done.
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(Errors.empty());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(EditorMenuTest, MenuElementsAddTheirRowsInDocumentOrderBeforeASeparator) {
  Plugin.GetMultiParameters()[1]->SetValueAndEdited(0.5);
  Plugin.GetMultiParameters()[3]->SetValueAndEdited(0.25);
  Data().Oversampling.Storage.Set(1);
  // Targets that are neither "oversampling" nor a macro control's number
  // add nothing.
  for (const char* target : {"2", "OverSampling", "9", "0", "x", "", "4", "3a"}) AddMenu(target);
  const std::vector<std::string> rows = Choose(-1);
  std::vector<std::string> expected = {
      "Tone [checkboxon] 1000",
      "Oversampling OFF [checkboxoff] 2000",
      "Oversampling 2x [checkboxon] 2001",
      "Oversampling 4x [checkboxoff] 2002",
      "Wide [checkboxoff] 1001",
      "---",
  };
  expected.insert(expected.end(), FixedRows.begin(), FixedRows.end());
  EXPECT_EQ(rows, expected);
}

TEST_F(EditorMenuTest, MacroControlRowsToggleAroundOneHalf) {
  AddMenu("2");
  AddMenu("4");
  AP::ZMultiParameter& tone = *Plugin.GetMultiParameters()[1];
  AP::ZMultiParameter& wide = *Plugin.GetMultiParameters()[3];
  tone.SetValueAndEdited(0.5);
  wide.SetValueAndEdited(0.25);
  int edits = 0;
  struct Counter : ZEventTarget {
    int* Count;
    void On(ZOnNotifyParams&) { ++*Count; }
  } counter;
  counter.Count = &edits;
  tone.ValueParameter.OnChangeEdited.Add(&counter, &Counter::On);
  Choose(1000);
  EXPECT_EQ(tone.GetEditedValue(), 0.0);
  EXPECT_EQ(tone.GetValue(), 0.0);
  EXPECT_EQ(edits, 1);
  Choose(1001);
  EXPECT_EQ(wide.GetEditedValue(), 1.0);
  Choose(1001);
  EXPECT_EQ(wide.GetEditedValue(), 0.0);
}

TEST_F(EditorMenuTest, SizeRowsScaleTheBackgroundByTheDPIFactor) {
  struct Case {
    double DPI;
    long long Id;
    ZVector2DT<int> Size;
  } cases[] = {
      {1, 0, {297, 323}}, {1, 1, {446, 484}}, {1, 2, {594, 646}}, {1, 3, {891, 969}}, {1, 4, {1188, 1292}},
      {2, 0, {594, 646}}, {2, 2, {1188, 1292}}, {2, 4, {2376, 2584}},
  };
  // A screen that holds the largest.
  System.Screen = ZRectT<int>(0, 0, 3999, 2999);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.DPI) + " " + std::to_string(c.Id));
    System.DPIFactor = c.DPI;
    Choose(c.Id);
    EXPECT_EQ(Ed->Size, c.Size);
  }
  System.DPIFactor = 1;
}

// A zoom larger than the screen shrinks to the largest size of the
// editor's shape that fits, not one side at a time.
TEST_F(EditorMenuTest, AZoomLargerThanTheScreenKeepsTheEditorsShape) {
  struct Case {
    ZRectT<int> Screen;
    ZVector2DT<int> Size;
  } cases[] = {
      {{0, 0, 1919, 1079}, {993, 1080}},
      {{0, 0, 1919, 1054}, {970, 1055}},
      {{0, 0, 799, 2999}, {800, 870}},
      {{0, 0, 1187, 1291}, {1188, 1292}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Screen.right + 1) + "x" + std::to_string(c.Screen.bottom + 1));
    System.Screen = c.Screen;
    Choose(4);
    EXPECT_EQ(Ed->Size, c.Size);
  }
  EXPECT_EQ(AP::ZPluginWindow::FitToScreen({1188, 1292}, {0, 0}), ZVector2DT<int>(1188, 1292));
  EXPECT_EQ(AP::ZPluginWindow::FitToScreen({1, 5000}, {1000, 10}), ZVector2DT<int>(1, 10));
  EXPECT_EQ(AP::ZPluginWindow::FitToScreen({5000, 1}, {10, 1000}), ZVector2DT<int>(10, 1));
}

TEST_F(EditorMenuTest, OversamplingRowsSetTheFactorAndReportTheLatency) {
  AddMenu("oversampling");
  ReportingFacade facade;
  Plugin.SetPluginInterface(&facade);
  Plugin.Latency = 100;
  Plugin.SetUpAt(44100);
  Choose(2002);
  EXPECT_EQ(Data().Oversampling.GetValue(), 2);
  EXPECT_EQ(Plugin.GetOversamplingParameter()->GetIndex(), AP::ZOversamplingFactor::IndexOf(4));
  ASSERT_EQ(facade.Reports.size(), 1u);
  EXPECT_EQ(Plugin.GetLastReportedLatency(), facade.Reports.back());
  // The menu shows what was chosen.
  EXPECT_EQ(Choose(2000)[2], "Oversampling 4x [checkboxon] 2002");
  EXPECT_EQ(Data().Oversampling.GetValue(), 0);
  EXPECT_EQ(Plugin.GetOversamplingParameter()->GetIndex(), AP::ZOversamplingFactor::IndexOf(1));
  ASSERT_EQ(facade.Reports.size(), 2u);
  EXPECT_EQ(facade.Reports.back(), 100);
  Plugin.SetPluginInterface(nullptr);
}

TEST_F(EditorMenuTest, AddressFolderAndVersionRowsGoToTheLauncher) {
  Data().Definition.SetAttribute(ZStringAndHashT<24>("wwwhelp"), ZVariant(ZStringT<60>("https://pellwick.example/manual")));
  const std::string www = ZCompanyWWW;
  // The build's site and support address are placeholders: their rows say
  // so and open nothing.
  Choose(200);
  EXPECT_EQ(Launches().size(), 0u);
  Choose(201);
  EXPECT_EQ(LastLaunch(), "xdg-open https://pellwick.example/manual");
  Choose(202);
  EXPECT_EQ(Launches().size(), 1u);
  // A support address of the definition that is no placeholder is mailed.
  Data().Definition.SetAttribute(ZStringAndHashT<24>("email"), ZVariant(ZStringT<60>("help@pellwick.test")));
  const std::vector<std::string> rows = Choose(202);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Contact support [mail] 202"), rows.end());
  EXPECT_EQ(LastLaunch(), "xdg-open mailto: help@pellwick.test?subject=Vandrell");
  Choose(204);
  EXPECT_EQ(LastLaunch(), "xdg-open " + www + "/Vandrell/version-check?v=" + ZVersion);
  // The user's folder of the main preset ID, made on first use.
  Choose(203);
  const std::string folder = Home.Path + "/Documents/Pellwick/Vandrell";
  EXPECT_EQ(LastLaunch(), "xdg-open " + folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(Launches().size(), 4u);
  EXPECT_TRUE(Errors.empty());
}

// Web and mail addresses on the reserved example domain are no address yet.
TEST(PlaceholderAddress, TheExampleDomainAndTheEmptyTextAreNone) {
  const struct {
    const char* Address;
    bool Placeholder;
  } cases[] = {{"", true},
               {"https://pellwick.example", true},
               {"https://pellwick.example/vandrell/manual", true},
               {"HTTPS://Pellwick.EXAMPLE:8080/x", true},
               {"support@pellwick.example", true},
               {"mailto:support@pellwick.example.", true},
               {"https://example.org/vandrell", false},
               {"https://pellwick.examples", false},
               {"https://www.example-shop.test/example", false},
               {"help@pellwick.test", false},
               {"https://pellwick.test/?next=a.example", false}};
  for (const auto& c : cases)
    EXPECT_EQ(ZIsPlaceholderAddress(ZStringT<60>(c.Address)), c.Placeholder) << c.Address;
}

TEST_F(EditorMenuTest, OptionRowsSwitchTheGlobalsAndWriteTheSettingsFile) {
  ZWindows::EnableGPU = 0;
  EXPECT_EQ(Choose(300)[15], "GPU acceleration [checkboxoff] 300");
  EXPECT_EQ(ZWindows::EnableGPU, 2);
  EXPECT_EQ(Setting("Enable"), "2");
  Choose(300);
  EXPECT_EQ(ZWindows::EnableGPU, 0);
  EXPECT_EQ(Setting("Enable"), "0");
  Choose(301);
  EXPECT_FALSE(ZWindows::PluginSleepOnSilence);
  EXPECT_EQ(Setting("PluginSleepOnSilence"), "0");
  // The status row goes with the global switch.
  const std::vector<std::string> rows = Choose(303);
  EXPECT_EQ(rows[16], "Intelligent sleep on silence [checkboxoff] 301");
  EXPECT_EQ(rows[17], "Tablet mode [checkboxoff] 303");
  EXPECT_TRUE(ZWindows::EnableTabletMode);
  EXPECT_EQ(Setting("TabletMode"), "1");
  EXPECT_EQ(Choose(-1).back(), "Tablet mode [checkboxon] 303");
  // The status row does nothing.
  ZWindows::PluginSleepOnSilence = true;
  Choose(302);
  EXPECT_EQ(Setting("PluginSleepOnSilence"), "0");
  EXPECT_TRUE(Errors.empty());
}

TEST_F(EditorMenuTest, WithoutSleepOnSilenceBothSleepRowsAreMissing) {
  Plugin.SetOption(AP::OptionSleepOnSilenceAvailable, false);
  const std::vector<std::string> rows = Choose(-1);
  ASSERT_EQ(rows.size(), FixedRows.size() - 2);
  EXPECT_EQ(rows[15], "GPU acceleration [checkboxon] 300");
  EXPECT_EQ(rows[16], "Tablet mode [checkboxoff] 303");
}

TEST_F(EditorMenuTest, ScreenshotAsksTheSavePanelAndReportsAnEmptyPicture) {
  // Cancelled: nothing written, nothing said.
  Choose(210);
  ASSERT_EQ(Panels().Titles.size(), 1u);
  EXPECT_EQ(Panels().Titles[0], "save Save screenshot");
  EXPECT_EQ(Panels().Types[0], "PNG files:png;");
  EXPECT_TRUE(Errors.empty());
  // This window system gives no picture: the error window says so and no
  // file is left.
  Panels().Answer = Home.Path + "/shot";
  Choose(210);
  EXPECT_EQ(Errors, std::vector<std::string>{"Empty image cannot be saved to PNG."});
  EXPECT_FALSE(std::filesystem::exists(Home.Path + "/shot.png"));
}

TEST_F(EditorMenuTest, SettingsRowsUseTheClipboardAndShowItsErrors) {
  Plugin.GetMultiParameters()[0]->SetValueAndEdited(0.75);
  Choose(220);
  const ZStringT<60> text = ZClipboard::Get();
  ASSERT_FALSE(text.IsEmpty());
  EXPECT_EQ(char(text[0]), '$');
  Plugin.GetMultiParameters()[0]->SetValueAndEdited(0.25);
  Choose(221);
  EXPECT_EQ(Plugin.GetMultiParameters()[0]->GetEditedValue(), 0.75);
  EXPECT_TRUE(Errors.empty());
  ZClipboard::Set(ZStringT<60>("$not base 64 at all"));
  Choose(221);
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Plugin.GetMultiParameters()[0]->GetEditedValue(), 0.75);
}

TEST_F(EditorMenuTest, AMenuElementWithoutTargetShowsTheErrorAndNoMenu) {
  AddMenu("oversampling");
  AddMenu(nullptr);
  Choose(2);
  EXPECT_TRUE(Menus.empty());
  EXPECT_EQ(Errors, std::vector<std::string>{"Could not find required attribute (target)."});
  EXPECT_EQ(Ed->Size, ZVector2DT<int>(594, 646));
}

TEST_F(EditorMenuTest, TheRightClickAndMenuButtonsOpenIt) {
  // The editor's own right-click event (queued, as the input road queues
  // it).
  Ed->ZControl::OnRightClick.Execute(ZEventProcessor::Global, ZOnClickParams(Ed.get(), ZVector2DT<int>(20, 20)));
  EXPECT_TRUE(Menus.empty());
  ZTestDrainUi();
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_EQ(Menus[0], FixedRows);

  // A "menu" button of the definition.
  auto* control = new ZXmlItem(ZStringT<60>("control"));
  control->SetAttribute(ZStringAndHashT<24>("target"), ZVariant(ZStringT<60>("menu")));
  control->SetAttribute(ZStringAndHashT<24>("image"), ZVariant(ZStringT<60>("switch4")));
  Data().Definition.AddChild(control);
  Ed->Load();
  ZCustomSwitch* button = nullptr;
  for (const auto& placed : Ed->PlacedControls)
    if (auto* s = dynamic_cast<ZCustomSwitch*>(placed.Control)) button = s;
  ASSERT_NE(button, nullptr);
  button->OnClick.Execute(ZEventProcessor::Global, ZOnClickParams(button, ZVector2DT<int>()));
  ZTestDrainUi();
  EXPECT_EQ(Menus.size(), 2u);
}

}  // namespace
}  // namespace ZCustomEditorMenuTests
