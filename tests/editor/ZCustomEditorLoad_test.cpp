// The custom editor's loading, layout pass and painting: definitions against
// the controls made, their placement and scale, the loader's messages, the
// layout switch, and the background's pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "core/ZEvent.h"
#include "core/ZNoWaitScope.h"
#include "data/ZFile.h"
#include "dsp/ZPolyTunerViewWithProcessors.h"
#include "editor/ZCustomEditor.h"
#include "gui/controls/ZXYPad.h"
#include "editor/ZCustomKnob.h"
#include "editor/ZCustomSwitch.h"
#include "editor/ZCustomText.h"
#include "editor/ZCustomUnitDisplay.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"
#include "support/ZUiTick.h"
#include "ZEditorControlTest.h"

namespace ZCustomEditorLoadTests {
namespace {

using AP = ZAudioPlugin;
using Editor = AP::ZCustomEditor;
using Attributes = std::vector<std::pair<const char*, const char*>>;

const ZColor Top(200, 40, 40, 255), Bottom(40, 40, 200, 255);

bool Near(ZColor a, ZColor b) {
  return std::abs(a.R - b.R) <= 1 && std::abs(a.G - b.G) <= 1 && std::abs(a.B - b.B) <= 1 && std::abs(a.A - b.A) <= 1;
}

// A picture of the given size: its upper half Top, its lower half Bottom,
// the last two rows white (what a bottom stretch repeats, also from the
// half-size copy).
void AddPicture(ZBitmapRepository& repository, const char* name, int w, int h) {
  auto* picture = new ZBitmapOnDemand;
  picture->Bitmap.Create(ZVector2DT<int>(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture->Bitmap.At(x, y) = y >= h - 2 ? ZColor(255, 255, 255, 255) : y < h / 2 ? Top : Bottom;
  picture->Loaded = 1;
  repository.Add(ZStringT<60>(name), picture);
}

class CustomEditorLoadTest : public AudioPluginFixture {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZTempFolder Home;
  ZScopedEnvironment Env;
  ZBitmapRepository Repository;
  TestAudioPlugin Plugin;
  std::unique_ptr<Editor> Ed;

  void SetUp() override {
    Env.Set("HOME", Home.Path);
    Env.Unset("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    Module.DefaultStyle = &Style;
    ZEditorTest::RegisterStrips(Repository);
    AddPicture(Repository, "plugin", 1188, 1292);
    AddPicture(Repository, "wide", 1000, 500);
    Plugin.InitializePluginID(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin.SetMultiParameterCount(12);
    Plugin.InitializePlugin();
    auto data = std::make_unique<AP::ZCustomPluginData>();
    data->Definition.SetAttribute(ZStringAndHashT<24>("publicmulti"), ZVariant(ZStringT<60>("12")));
    Plugin.SetCustomPluginData(std::move(data));
    Plugin.InitializeCustomPlugin();
    Plugin.SetFeatureBit(1, AP::FeatureEditorResizable, true);
    Ed = std::make_unique<Editor>(Plugin.GetEditorParentControl(), ZStringT<60>("Editor"), Plugin, false);
    Ed->Repository = &Repository;
    Ed->MakeWindow(nullptr, ZStringT<60>("Editor"), 1, ZVector2DT<int>(), ZVector2DT<int>(594, 646), 0);
  }
  void TearDown() override {
    Ed->DestroySystemWindow();
    Ed.reset();
    Module.DefaultStyle = nullptr;
    ZFile::SystemPath::ResetForTesting();
  }

  ZXmlItem& Root() { return Plugin.GetCustomPluginData()->Definition; }
  void SetRoot(const char* key, const char* value) {
    Root().SetAttribute(ZStringAndHashT<24>(key), ZVariant(ZStringT<60>(value)));
  }
  ZXmlItem& AddControl(const Attributes& attributes, ZXmlItem* layout = nullptr) {
    auto* item = new ZXmlItem(ZStringT<60>("control"));
    (layout ? *layout : Root()).AddChild(item);
    for (const auto& [k, v] : attributes) item->SetAttribute(ZStringAndHashT<24>(k), ZVariant(ZStringT<60>(v)));
    return *item;
  }
  std::string LoadMessage() {
    return ZEditorTest::MessageOf([&] { Ed->Load(); });
  }
  // Lays the editor out at width x height.
  void LayOut(int width, int height) {
    Ed->SetSize(ZVector2DT<int>(width, height));
    Ed->Initialize();
    Ed->InitializeControl();
  }
  ZBitmap PaintEditor() {
    ZBitmap bitmap;
    bitmap.Create(Ed->GetEffectiveSize());
    bitmap.Fill(ZColor(0, 255, 0, 255));
    ZDrawerToZBitmap drawer(&bitmap);
    Ed->Paint(drawer);
    return bitmap;
  }
};

TEST_F(CustomEditorLoadTest, ResizingKeepsTheBackgroundsProportion) {
  Ed->Load();
  // Portrait: the width follows the height.
  EXPECT_EQ(Ed->ModifyResize(ZVector2DT<int>(1000, 700)), ZVector2DT<int>(643, 700));
  // Requests beyond the int range of the products stay exact.
  EXPECT_EQ(Ed->ModifyResize(ZVector2DT<int>(INT_MAX, INT_MAX)),
            ZVector2DT<int>(int(int64_t(1188) * INT_MAX / 1292), INT_MAX));
  SetRoot("Background", "wide");
  Ed->Load();
  EXPECT_EQ(Ed->ModifyResize(ZVector2DT<int>(700, 700)), ZVector2DT<int>(700, 350));
}

TEST_F(CustomEditorLoadTest, OpensAtHalfTheBackgroundAndPlacesControlsAtTheScale) {
  SetRoot("ResizingBorderSize", "10");
  AddControl({{"target", "1"}, {"image", "knob"}, {"pos", "376,271"}, {"size", "80,40"}});
  Ed->Load();
  EXPECT_EQ(Ed->BaseScale, ZVector2DT<double>(0.5, 0.5));
  EXPECT_EQ(Ed->GetDefaultSize(), ZVector2DT<int>(594, 646));
  EXPECT_EQ(Ed->Size, ZVector2DT<int>(594, 646));
  EXPECT_EQ(Ed->MinSize, ZVector2DT<int>(297, 323));
  EXPECT_TRUE(Ed->ResizableX && Ed->ResizableY);
  ASSERT_EQ(Ed->PlacedControls.size(), 1u);
  auto* knob = dynamic_cast<ZCustomKnob*>(Ed->PlacedControls[0].Control);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(Ed->PlacedControls[0].GuiScale, &knob->GuiScale);
  EXPECT_EQ(Ed->PlacedControls[0].Rect, ZRectT<int>(376, 271, 455, 310));
  EXPECT_EQ(ZParameter::GetParameterByControl(*knob), &Plugin.GetMultiParameters()[0]->ValueParameter);
  EXPECT_EQ(Narrow(knob->ID), "1");

  LayOut(594, 646);
  EXPECT_EQ(knob->Pos, ZVector2DT<int>(188, 136));
  EXPECT_EQ(knob->Size, ZVector2DT<int>(40, 20));
  EXPECT_EQ(knob->GuiScale, ZVector2DT<double>(0.5, 0.5));
  EXPECT_EQ(Ed->GetCurrentResizingBorderSize(), 5);
  // The layout pass stores the size the host saves.
  EXPECT_EQ(Plugin.GetStoredEditorSize(), ZVector2DT<int>(594, 646));
  // A screen that holds the full size.
  System.Screen = ZRectT<int>(0, 0, 1999, 1999);
  LayOut(1188, 1292);
  EXPECT_EQ(knob->Pos, ZVector2DT<int>(376, 271));
  EXPECT_EQ(Ed->GetCurrentResizingBorderSize(), 10);
  // Wider than the picture (a host's minimal width at 50 %): laid out by
  // the height, so the whole picture shows at the left.
  LayOut(438, 323);
  EXPECT_EQ(knob->Pos, ZVector2DT<int>(94, 68));
  EXPECT_EQ(knob->Size, ZVector2DT<int>(20, 10));
  EXPECT_EQ(knob->GuiScale, ZVector2DT<double>(0.25, 0.25));
  EXPECT_EQ(Ed->BackgroundFar, ZVector2DT<int>(296, 322));
  EXPECT_EQ(Plugin.GetStoredEditorSize(), ZVector2DT<int>(438, 323));
  // Taller keeps the width's scale.
  LayOut(594, 800);
  EXPECT_EQ(knob->GuiScale, ZVector2DT<double>(0.5, 0.5));
  EXPECT_EQ(Ed->BackgroundFar, ZVector2DT<int>(593, 799));
}

TEST_F(CustomEditorLoadTest, AStoredSizeIsClampedAndCorrectedAndAnEmptyOneIgnored) {
  struct Case {
    ZVector2DT<int> Stored, Expected;
  };
  // Larger than the screen: its height, the width following.
  const int screen = Ed->GetScreenSizeDPI().y;
  for (const Case& c : {Case{{0, 500}, {594, 646}}, Case{{500, 0}, {594, 646}},
                        Case{{4000, 4000}, {1188 * screen / 1292, screen}}, Case{{600, 700}, {643, 700}}}) {
    Ed.reset();
    Plugin.SetStoredEditorSize(c.Stored);
    Ed = std::make_unique<Editor>(Plugin.GetEditorParentControl(), ZStringT<60>("Editor"), Plugin, false);
    Ed->Repository = &Repository;
    Ed->MakeWindow(nullptr, ZStringT<60>("Editor"), 1, ZVector2DT<int>(), ZVector2DT<int>(594, 646), 0);
    Ed->Load();
    EXPECT_EQ(Ed->Size, c.Expected) << c.Stored.x << "," << c.Stored.y;
  }
}

TEST_F(CustomEditorLoadTest, DefinitionsMakeTheirControlsAndBindings) {
  AddControl({{"type", "text"}, {"pos", "1,1"}, {"size", "10,10"}});
  AddControl({{"type", "text"}, {"target", "99"}, {"size", "10,10"}});
  AddControl({{"type", "units"}, {"target", "4"}, {"pos", "10;20"}, {"size", "100,30"}, {"sortindex", "-1"}});
  AddControl({{"type", "nonsense"}, {"target", "3"}});
  AddControl({{"target", "A"}, {"image", "switch4"}});
  AddControl({{"type", "switch"}, {"target", "BYPASS"}, {"image", "switch4"}, {"static", "1"}});
  AddControl({{"type", "lock"}, {"target", "2,5,7"}, {"image", "switch4"}, {"count", "4"}});
  Ed->Load();
  auto& multis = Plugin.GetMultiParameters();
  ASSERT_EQ(Ed->PlacedControls.size(), 6u);
  auto* free = dynamic_cast<ZCustomText*>(Ed->PlacedControls[0].Control);
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(ZParameter::GetParameterByControl(*free), nullptr);
  EXPECT_EQ(ZParameter::GetParameterByControl(*Ed->PlacedControls[1].Control), nullptr);
  auto* units = dynamic_cast<ZCustomUnitDisplay*>(Ed->PlacedControls[2].Control);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(Ed->PlacedControls[2].Rect, ZRectT<int>(10, 20, 109, 49));
  EXPECT_EQ(units->SortIndex, -1);
  EXPECT_EQ(ZParameter::GetParameterByControl(*units), &multis[3]->ValueParameter);
  EXPECT_EQ(Narrow(units->HelpMessage), Narrow(multis[3]->GetHelpMessage()));
  EXPECT_EQ(multis[3]->LiveControls.GetCount(), 1);
  // Sorted by the sort index: the units display comes first.
  EXPECT_EQ(Ed->Children[0], units);

  auto* a = dynamic_cast<ZCustomSwitch*>(Ed->PlacedControls[3].Control);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Value, &Plugin.GetCustomPluginData()->SelectorA);
  auto* bypass = dynamic_cast<ZCustomSwitch*>(Ed->PlacedControls[4].Control);
  ASSERT_NE(bypass, nullptr);
  EXPECT_TRUE(bypass->IgnoresMouse);
  if (Plugin.GetBypassParameter()) {
    EXPECT_EQ(ZParameter::GetParameterByControl(*bypass), Plugin.GetBypassParameter());
  }

  // The lock: the first listed macro control owns the flag; two states.
  auto* lock = dynamic_cast<ZCustomSwitch*>(Ed->PlacedControls[5].Control);
  ASSERT_NE(lock, nullptr);
  for (int n : {2, 5, 7}) EXPECT_EQ(multis[n - 1]->LockFlag, &multis[1]->LockState) << n;
  EXPECT_EQ(multis[2]->LockFlag, nullptr);
  EXPECT_EQ(lock->Value->GetAvailableValueCount(), 2);
}

// A host automating a macro control's "Enabled" and "Visible" disables and
// hides its control in the open editor on the next user-interface tick.
TEST_F(CustomEditorLoadTest, AutomatedEnabledAndVisibleReachTheMacroControlsControl) {
  AddControl({{"type", "units"}, {"target", "4"}, {"pos", "10;20"}, {"size", "100,30"}});
  Ed->Load();
  ZTestDrainUi();
  AP::ZMultiParameter& multi = *Plugin.GetMultiParameters()[3];
  ASSERT_EQ(multi.LiveControls.GetCount(), 1);
  ZControl& control = *multi.LiveControls[0];
  ASSERT_TRUE(control.IsEnabled() && control.IsVisible());
  const auto automate = [&](ZParameter& parameter, double value) {
    Plugin.ProcessHostAutomationRequest(0, Plugin.GetParameterIndex(parameter), value);
    ZTestDrainUi();
  };
  automate(multi.Enabled, 0.0);
  EXPECT_FALSE(control.IsEnabled());
  EXPECT_TRUE(control.IsVisible());
  automate(multi.Visible, 0.0);
  EXPECT_FALSE(control.IsVisible());
  automate(multi.Enabled, 1.0);
  automate(multi.Visible, 1.0);
  EXPECT_TRUE(control.IsEnabled() && control.IsVisible());
}

// A title-enable trigger falling back to 0 after its switch time, written
// by the audio side, disables the controls of its group in the open editor
// on the next user-interface tick.
TEST_F(CustomEditorLoadTest, ATitleEnableTriggersFallBackReachesItsGroupsControls) {
  AP::ZMultiParameter& title = *Plugin.GetMultiParameters()[1];
  AP::ZMultiParameter& entry = *Plugin.GetMultiParameters()[2];
  title.Name = "On";
  entry.Name = "Time";
  title.Group = entry.Group = "Delay";
  title.EditorMode = ZMultiParameterEditorMode::TitleEnableButton;
  title.Mode = AP::ZMultiParameter::ModeTrigger;
  title.SwitchTime.SetEditedAndProcessing(0.01);
  Plugin.SetSampleRate(48000);
  title.SetValueAndEdited(0);
  title.Initialize();
  AddControl({{"type", "switch"}, {"target", "2"}, {"image", "switch4"}, {"pos", "10;60"}});
  AddControl({{"type", "units"}, {"target", "3"}, {"pos", "10;20"}, {"size", "100,30"}});
  Ed->Load();
  ZTestDrainUi();
  ASSERT_EQ(entry.LiveControls.GetCount(), 1);
  ZControl& control = *entry.LiveControls[0];
  EXPECT_FALSE(control.IsEnabled());

  title.SetValueAndEdited(1);  // pressed
  ZTestDrainUi();
  EXPECT_TRUE(control.IsEnabled());
  {
    // A block's steps, as the processing road runs them: past the top after
    // 480 samples, so back to 0.
    ZNoWaitScope audio;
    ASSERT_TRUE(title.RequiresInterpolatedProcessing());
    title.ProcessBeforeAudioProcessing(512);
    ASSERT_DOUBLE_EQ(title.GetEditedValue(), 0.0);
  }
  EXPECT_TRUE(control.IsEnabled());  // the controls wait for the tick
  ZTestDrainUi();
  EXPECT_FALSE(control.IsEnabled());
  EXPECT_TRUE(control.IsVisible());
}

TEST_F(CustomEditorLoadTest, TheLoadersMessagesNameTheElement) {
  struct Case {
    const char* Name;
    Attributes Control;
    std::string Message;
  };
  const std::string prefix = "Error loading control ";
  const std::vector<Case> cases = {
      {"units beyond the count", {{"type", "units"}, {"target", "99"}},
       prefix + "99 of type units.\n\nError: Control attached to multiparameter 98 by specifying '99' (mp count is 12)."},
      {"pad without target2", {{"type", "xypad"}, {"target", "2"}, {"image", "node"}},
       prefix + "2 of type xypad.\n\nError: XY pad attached to multiparameter -1 by specifying '' (mp count is 12)."},
      {"lock with 0", {{"type", "lock"}, {"target", "2,0"}},
       prefix + "2,0 of type lock.\n\nError: Invalid lock multiparameter number 0."},
      {"no target", {{"type", "slider"}, {"pos", "3,4"}},
       prefix + " of type slider.\n\nError: Control at position 3,4 has no target."},
      {"analyser slot", {{"type", "analyzer"}, {"source", "17"}},
       prefix + " of type analyzer.\n\nError: Analyzer has invalid source."},
      {"tuner without source", {{"type", "tuner"}},
       prefix + " of type tuner.\n\nError: Could not find required attribute (source)."},
      {"unknown preset ID", {{"target", "presetnext"}, {"presetid", "nope"}, {"image", "switch4"}},
       prefix + "presetnext of type .\n\nError: Unknown preset ID."},
  };
  for (const Case& c : cases) {
    Root().DeleteSubItems(ZStringT<60>("control"));
    AddControl(c.Control);
    EXPECT_EQ(LoadMessage(), c.Message) << c.Name;
    EXPECT_EQ(Ed->LoadCount, 0) << c.Name;
  }
  Root().DeleteSubItems(ZStringT<60>("control"));
  SetRoot("Background", "missing");
  EXPECT_EQ(LoadMessage(), "Main image is not available.");
}

TEST_F(CustomEditorLoadTest, ALoadInsideALoadDoesNothing) {
  AddControl({{"type", "text"}, {"size", "10,10"}});
  Ed->LoadCount = 1;
  Ed->Load();
  EXPECT_TRUE(Ed->PlacedControls.empty());
  Ed->LoadCount = 0;
  Ed->Load();
  EXPECT_EQ(Ed->PlacedControls.size(), 1u);
}

TEST_F(CustomEditorLoadTest, TheLayoutSwitchStepsThroughTheLayoutsAndStoresTheNumber) {
  SetRoot("GUICount", "2");
  auto* second = new ZXmlItem(ZStringT<60>("GUI1"));
  Root().AddChild(second);
  AddControl({{"target", "GUI"}, {"image", "switch4"}});
  AddControl({{"target", "gui"}, {"image", "switch4"}}, second);
  AddControl({{"type", "text"}, {"size", "10,10"}}, second);
  Ed->Load();
  ASSERT_EQ(Ed->PlacedControls.size(), 1u);
  const auto click = [&] {
    const int loads = Ed->FinishedLoads;
    ZOnClickParams params(Ed.get(), ZVector2DT<int>());
    Ed->OnSwitchGUIHandler(params);
    // Deferred: nothing changes before the processor runs.
    EXPECT_EQ(Ed->FinishedLoads, loads);
    ZEventProcessor::Global.ExecuteEvents();
  };
  click();
  EXPECT_EQ(Plugin.GetCustomPluginData()->LayoutNumber, 1);
  EXPECT_EQ(Ed->PlacedControls.size(), 2u);
  click();
  EXPECT_EQ(Plugin.GetCustomPluginData()->LayoutNumber, 0);
  EXPECT_EQ(Ed->PlacedControls.size(), 1u);
  ZXmlItem configuration;
  Plugin.LoadGlobalConfiguration(configuration, 0);
  EXPECT_EQ(ZDefinitionInt(configuration, "GUI", -1), 2);
}

TEST_F(CustomEditorLoadTest, PaintingCoversTheWindowWithTheBackground) {
  Ed->Load();
  // Covered: only the picture.
  LayOut(594, 646);
  ZBitmap covered = PaintEditor();
  EXPECT_EQ(covered.At(10, 10), Top);
  EXPECT_EQ(covered.At(10, 600), Bottom);

  // Taller than the picture: the bottom colour below it.
  SetRoot("BottomColor", "102030FF");
  Ed->Load();
  LayOut(594, 800);
  ZBitmap coloured = PaintEditor();
  EXPECT_EQ(coloured.At(10, 10), Top);
  EXPECT_EQ(coloured.At(10, 790), ZColor(0x10, 0x20, 0x30, 0xFF));

  // With a bottom stretch the picture's last rows fill the rest.
  SetRoot("BottomStretch", "1");
  Ed->Load();
  LayOut(594, 800);
  ZBitmap stretched = PaintEditor();
  EXPECT_EQ(stretched.At(10, 10), Top);
  EXPECT_EQ(stretched.At(10, 790), ZColor(255, 255, 255, 255));

  // Wider: the whole picture at the left, the band beside it in the bottom
  // colour, or black without one.
  struct Case {
    const char* Color;
    ZColor Band;
  };
  for (const Case& c : {Case{"102030FF", ZColor(0x10, 0x20, 0x30, 0xFF)}, Case{"00000000", ZColor(0, 0, 0, 0xFF)}}) {
    SetRoot("BottomColor", c.Color);
    Ed->Load();
    LayOut(438, 323);
    ZBitmap wide = PaintEditor();
    // The quarter-size picture is resampled: within a step of the colours.
    EXPECT_TRUE(Near(wide.At(10, 10), Top)) << c.Color;
    EXPECT_TRUE(Near(wide.At(10, 318), Bottom)) << c.Color;
    EXPECT_EQ(wide.At(300, 10), c.Band) << c.Color;
    EXPECT_EQ(wide.At(437, 322), c.Band) << c.Color;
  }
}

TEST_F(CustomEditorLoadTest, WithoutABackgroundTheWindowIsBlack) {
  ZBitmap bitmap;
  bitmap.Create(ZVector2DT<int>(20, 20));
  bitmap.Fill(ZColor(0, 255, 0, 255));
  ZDrawerToZBitmap drawer(&bitmap);
  Ed->Size = ZVector2DT<int>(20, 20);
  Ed->Paint(drawer);
  EXPECT_EQ(bitmap.At(5, 5), ZColor(0, 0, 0, 255));
}

}  // namespace
}  // namespace ZCustomEditorLoadTests

namespace ZCustomEditorLoadTests {
namespace {

TEST_F(CustomEditorLoadTest, AKnobAfterASliderFollowsItWithoutHelp) {
  for (int n : {1, 2}) Plugin.GetMultiParameters()[n]->Info = "Moves the delay.";
  AddControl({{"type", "slider"}, {"target", "2"}, {"image", "handle"}, {"size", "20,100"}});
  AddControl({{"target", "3"}, {"image", "knob"}, {"followprevctrl", "1"}});
  AddControl({{"target", "4"}, {"image", "knob"}, {"followprevctrl", "1"}, {"ShowHelp", "0"}});
  Ed->Load();
  ASSERT_EQ(Ed->PlacedControls.size(), 3u);
  auto* slider = dynamic_cast<ZCustomControlWithFollow*>(Ed->PlacedControls[0].Control);
  auto* knob = dynamic_cast<ZCustomKnob*>(Ed->PlacedControls[1].Control);
  auto* next = dynamic_cast<ZCustomKnob*>(Ed->PlacedControls[2].Control);
  ASSERT_TRUE(slider && knob && next);
  EXPECT_EQ(knob->FollowedControl, slider);
  EXPECT_EQ(slider->FollowingControl, knob);
  EXPECT_TRUE(knob->HelpMessage.IsEmpty());
  EXPECT_FALSE(slider->HelpMessage.IsEmpty());
  // A knob follows a knob as well.
  EXPECT_EQ(next->FollowedControl, knob);
}

TEST_F(CustomEditorLoadTest, APadPairsItsParametersAndALaterBindingUnpairsOne) {
  auto& multis = Plugin.GetMultiParameters();
  AddControl({{"type", "xypad"}, {"target", "2"}, {"target2", "3"}, {"image", "node"}, {"size", "100,100"}});
  Ed->Load();
  EXPECT_EQ(multis[1]->ValueParameter.GetPartner(), &multis[2]->ValueParameter);
  EXPECT_EQ(multis[2]->ValueParameter.GetPartner(), &multis[1]->ValueParameter);
  // Another control for the horizontal macro control starts it unpaired;
  // the vertical one keeps its link.
  AddControl({{"type", "units"}, {"target", "2"}, {"size", "40,20"}});
  Ed->Load();
  EXPECT_EQ(multis[1]->ValueParameter.GetPartner(), nullptr);
  EXPECT_EQ(multis[2]->ValueParameter.GetPartner(), &multis[1]->ValueParameter);
}

TEST_F(CustomEditorLoadTest, TypingInFollowsTheMacroControlAndDocumentationItsSetting) {
  auto& multis = Plugin.GetMultiParameters();
  multis[0]->Mode = AP::ZMultiParameter::ModeSwitch;
  multis[1]->GenerateDoc = false;
  AddControl({{"target", "1"}, {"image", "knob"}});
  AddControl({{"target", "2"}, {"image", "knob"}});
  AddControl({{"type", "slider"}, {"target", "1"}, {"image", "handle"}, {"size", "20,100"}});
  AddControl({{"target", "2"}, {"image", "knob"}, {"ShowHelp", "0"}});
  AddControl({{"target", "1"}, {"image", "knob"}, {"static", "1"}});
  Ed->Load();
  ASSERT_EQ(Ed->PlacedControls.size(), 5u);
  const auto typing = [&](int i) {
    return (dynamic_cast<ZControlValue&>(*Ed->PlacedControls[size_t(i)].Control).ValueFlags &
            ZControlValue::EditAsText) != 0;
  };
  EXPECT_FALSE(typing(0));
  EXPECT_TRUE(typing(1));
  EXPECT_FALSE(typing(2));
  EXPECT_TRUE(Ed->PlacedControls[0].Control->Documented);
  EXPECT_FALSE(Ed->PlacedControls[1].Control->Documented);
  // Without help the control keeps its own flag.
  EXPECT_TRUE(Ed->PlacedControls[3].Control->Documented);
  // A static picture of a macro control leaves the manual to the control
  // that takes the input.
  EXPECT_FALSE(Ed->PlacedControls[4].Control->Documented);
}

TEST_F(CustomEditorLoadTest, APadOverBanksIsCircularWithTheBankNames) {
  AP::ZMultiParameter& banks = *Plugin.GetMultiParameters()[1];
  banks.Mode = AP::ZMultiParameter::ModeBanks;
  banks.BankCount = 5;
  banks.XYPad4Banks = true;
  banks.BankNames.Clear(0, 1);
  for (const char* name : {"Low", "", "Mid", "High", ""}) banks.BankNames.Add(ZStringT<60>(name));
  AddControl({{"type", "xypad"}, {"target", "2"}, {"target2", "3"}, {"image", "node"}, {"size", "100,100"}});
  AddControl({{"type", "xypad"}, {"target", "4"}, {"target2", "5"}, {"image", "node"}, {"size", "100,100"}});
  Ed->Load();
  ASSERT_EQ(Ed->PlacedControls.size(), 2u);
  auto* pad = dynamic_cast<ZXYPad*>(Ed->PlacedControls[0].Control);
  ASSERT_NE(pad, nullptr);
  ASSERT_EQ(pad->GetCornerCount(), 5);
  std::vector<std::string> corners;
  for (int i = 0; i < 5; ++i) corners.push_back(Narrow(pad->CornerContents[i]->GetText()));
  EXPECT_EQ(corners, (std::vector<std::string>{"Low", "B", "Mid", "High", "E"}));
  // The power is the macro control's own: the pad follows it.
  banks.XYRatioPower = 1.5;
  EXPECT_EQ(pad->GetCircleRatioPower(), 1.5);
  // Both parameters have the pad as editor.
  auto& multis = Plugin.GetMultiParameters();
  EXPECT_EQ(ZParameter::GetParameterByControl(*pad), &multis[2]->ValueParameter);
  // A pad over a plain macro control keeps its four corners.
  auto* plain = dynamic_cast<ZXYPad*>(Ed->PlacedControls[1].Control);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain->GetCornerCount(), 5);
}

TEST_F(CustomEditorLoadTest, HideOnBypassFollowsTheBypass) {
  if (!Plugin.GetBypassParameter()) GTEST_SKIP() << "no bypass parameter";
  AddControl({{"type", "text"}, {"target", "6"}, {"size", "10,10"}, {"hideonbypass", "1"}});
  Ed->Load();
  ZControl& text = *Ed->PlacedControls[0].Control;
  AP::ZMultiParameter& multi = *Plugin.GetMultiParameters()[5];
  EXPECT_TRUE(multi.HideOnBypass);
  EXPECT_TRUE(text.IsVisible());
  Plugin.SetBypass(true);
  ZEventProcessor::Global.ExecuteEvents();
  EXPECT_FALSE(text.IsVisible());
  Plugin.SetBypass(false);
  ZEventProcessor::Global.ExecuteEvents();
  EXPECT_TRUE(text.IsVisible());
}

// An audio thread feeds the analyser slots under the definition data's lock
// (as the plug-in's processing does) while loads replace the analysers and
// tuners and the layout switch deletes them.
TEST_F(CustomEditorLoadTest, AnalysersAreReplacedUnderTheLockWhileFed) {
  AddControl({{"type", "analyzer"}, {"source", "1"}, {"size", "200,100"}});
  AddControl({{"type", "tuner"}, {"source", "1"}, {"notes", "40,45,50,55,59,64,70,72"}, {"polytuner", "0"},
              {"size", "200,100"}});
  AP::ZCustomPluginData& data = *Plugin.GetCustomPluginData();
  std::atomic<bool> stop{false};
  std::atomic<int> fed{0};
  std::thread audio([&] {
    std::vector<float> samples(64, 0.25f);
    while (!stop.load()) {
      ZLockerT<1> lock(&data.Lock, true, 1);
      if (!data.AnalyzersActive) continue;
      if (data.Analyzers[0]) fed += data.Analyzers[0]->Source;
      if (data.Tuners[0]) data.Tuners[0]->Process(samples.data(), int(samples.size()));
    }
  });
  Ed->Load();
  ASSERT_NE(data.Analyzers[0], nullptr);
  EXPECT_TRUE(data.AnalyzersActive);
  EXPECT_EQ(data.Analyzers[0]->Source, 2);
  EXPECT_EQ(data.Tuners[0]->Poly.Notes[5], 64);
  EXPECT_EQ(data.Tuners[0]->Poly.Notes[6], -1);  // six notes at most
  auto* view = dynamic_cast<ZPolyTunerViewWithProcessors*>(Ed->PlacedControls[1].Control);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Processors, data.Tuners[0].get());
  EXPECT_EQ(view->Flags & 0x27, 0x26);
  // "polytuner" 0: the single-note tuner is still fed, the polyphonic one not.
  EXPECT_TRUE(data.Tuners[0]->On);
  EXPECT_TRUE(data.Tuners[0]->PolyOff);
  const AP::ZCustomPluginData::SpectralAnalyzer* first = data.Analyzers[0].get();
  // A second load replaces the slot; the first analyser's editor stays
  // a child and no longer reaches it.
  Ed->Load();
  EXPECT_NE(data.Analyzers[0].get(), first);
  EXPECT_EQ(Ed->PlacedControls.size(), 4u);
  LayOut(594, 646);
  PaintEditor();
  stop = true;
  audio.join();
  Plugin.ZAudioPlugin::DestroyEditorContents();
  EXPECT_EQ(data.Analyzers[0], nullptr);
  EXPECT_FALSE(data.AnalyzersActive);
}

// The plug-in's set-up tunes a tuner slot to the reference pitch of the
// view that shows it.
TEST_F(CustomEditorLoadTest, TheSetUpTunesATunerToItsViewsReferencePitch) {
  AddControl({{"type", "tuner"}, {"source", "2"}, {"size", "200,100"}});
  Ed->Load();
  AP::ZCustomPluginData& data = *Plugin.GetCustomPluginData();
  ASSERT_NE(data.Tuners[1], nullptr);
  auto* view = dynamic_cast<ZPolyTunerViewWithProcessors*>(Ed->PlacedControls[0].Control);
  ASSERT_NE(view, nullptr);
  view->ReferencePitch = 432.0;
  Plugin.SetUpAt(48000);
  ZTunerProcessors& tuner = *data.Tuners[1];
  EXPECT_EQ(tuner.Mono.ReferencePitch, 432.0);
  EXPECT_EQ(tuner.Poly.ReferencePitch, 432.0);
  EXPECT_DOUBLE_EQ(tuner.Poly.Frequencies[6], 432.0 * std::pow(2.0, -5.0 / 12.0));  // E4
  Plugin.ZAudioPlugin::DestroyEditorContents();
}

}  // namespace
}  // namespace ZCustomEditorLoadTests

namespace ZCustomEditorLoadTests {
namespace {

// Clicks on the command buttons reach their commands; the switches show
// the A/B selection and the oversampling value they are bound to.
TEST_F(CustomEditorLoadTest, CommandButtonsRunTheirCommands) {
  for (const char* target : {"a", "b", "copyab", "random", "oversampling", "other"})
    AddControl({{"target", target}, {"image", "switch4"}});
  Ed->Load();
  ASSERT_EQ(Ed->PlacedControls.size(), 6u);
  AP::ZCustomPluginData& data = *Plugin.GetCustomPluginData();
  const auto click = [&](int i) {
    ZControl& control = *Ed->PlacedControls[size_t(i)].Control;
    control.OnClick.ExecuteImmediately(ZOnClickParams(&control, ZVector2DT<int>(1, 1)));
  };
  auto& multis = Plugin.GetMultiParameters();
  multis[0]->SetValueAndEdited(0.25);
  click(1);  // b: slot B becomes current
  EXPECT_EQ(data.CurrentSlot, 1);
  EXPECT_EQ(data.SelectorB.Storage.Get(), 1);
  multis[0]->SetValueAndEdited(0.75);
  click(0);  // a: back to A with its values
  EXPECT_EQ(data.CurrentSlot, 0);
  EXPECT_DOUBLE_EQ(multis[0]->GetEditedValue(), 0.25);
  click(2);  // copy A into B
  EXPECT_EQ(data.Copied, 1);
  std::vector<double> before;
  for (AP::ZMultiParameter* multi : multis) before.push_back(multi->GetEditedValue());
  click(3);
  std::vector<double> after;
  for (AP::ZMultiParameter* multi : multis) after.push_back(multi->GetEditedValue());
  EXPECT_NE(after, before);
  auto* oversampling = dynamic_cast<ZCustomSwitch*>(Ed->PlacedControls[4].Control);
  ASSERT_NE(oversampling, nullptr);
  EXPECT_EQ(oversampling->Value, &data.Oversampling);
  // A target without a command makes a switch that does nothing.
  EXPECT_FALSE(Ed->PlacedControls[5].Control->OnClick.ExecuteImmediately(
      ZOnClickParams(Ed->PlacedControls[5].Control, ZVector2DT<int>(1, 1))));
}

}  // namespace
}  // namespace ZCustomEditorLoadTests
