// What macro controls give the editor: switchers, help texts, enabled and
// visible states, order editors, title-enable links.
#include <gtest/gtest.h>

#include "core/ZGlobals.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZSTMLDump.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRaceTest.h"
#include "support/ZStringTest.h"
#include "support/ZThreadWatch.h"
#include "support/ZUiTick.h"

namespace ZMultiParameterEditorTests {

using Multi = ZAudioPlugin::ZMultiParameter;

class EditorPlugin : public TestAudioPlugin {
public:
  EditorPlugin() {
    CreateMultiParameters(6);
    InitializeParameters(1);
  }
  void InitializeEditorAndDetectMinimalSize() override { ++Layouts; }
  int Layouts = 0;
};

class Widget : public ZControl {};

class MultiEditorTest : public AudioPluginFixture {
protected:
  ~MultiEditorTest() override {
    for (Multi* multi : Plugin.GetMultiParameters()) {
      delete multi->SwitcherValue;
      multi->DestroyActiveControls();
    }
  }
  Multi& M(int i = 0) { return *Plugin.GetMultiParameters()[i]; }
  ZValueContentList* Switcher(Multi& multi) {
    return multi.InitializeSwitcherList(multi.SwitcherEntries, multi.SwitcherValue);
  }
  void Banks(Multi& multi, std::initializer_list<const char*> names) {
    multi.Mode = Multi::ModeBanks;
    multi.BankCount = int(names.size());
    multi.UpdateBankNames();
    int i = 0;
    for (const char* name : names) multi.BankNames[i++] = name;
  }
  EditorPlugin Plugin;
};

TEST_F(MultiEditorTest, SwitcherEntries) {
  Banks(M(0), {"Low", "~<b>mid</b>", ""});
  M(0).BankNamesCheck[0] = "Bass";  // the second list wins
  ZValueContentList* list = Switcher(M(0));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(M(0).SwitcherEntries.GetCount(), 3);
  EXPECT_EQ(U16(M(0).SwitcherEntries[0]->GetText()), u"Bass");
  EXPECT_EQ(M(0).SwitcherEntries[0]->GetData().TextFlags, 24);
  ASSERT_NE(M(0).SwitcherEntries[1]->GetData().GetSTML(), nullptr);
  EXPECT_EQ(ZSTMLItemsDump(*M(0).SwitcherEntries[1]->GetData().GetSTML()), "P0['mid'f1 '']");
  EXPECT_EQ(U16(M(0).SwitcherEntries[2]->GetText()), u"3");
  EXPECT_EQ(list->Count, 3);
  EXPECT_EQ(list->GetIndex(), 1);  // the value 0.5 between three banks
  EXPECT_EQ(Switcher(M(0)), list);  // made once per editor

  Banks(M(1), {"a", "b", "c", "d", "e"});
  M(1).ValueMode = ZMultiParameterValueMode::ByBankNumber;
  Switcher(M(1));
  ASSERT_EQ(M(1).SwitcherEntries.GetCount(), 5);
  EXPECT_EQ(U16(M(1).SwitcherEntries[4]->GetText()), u"5");

  Switcher(M(2));  // step count "Off": two steps
  ASSERT_EQ(M(2).SwitcherEntries.GetCount(), 2);
  EXPECT_EQ(U16(M(2).SwitcherEntries[0]->GetText()), u"0.00%");
  EXPECT_EQ(U16(M(2).SwitcherEntries[1]->GetText()), u"100.0%");
}

TEST_F(MultiEditorTest, SwitcherChoiceSetsTheValue) {
  for (const auto& [cyclic, expected] : {std::pair{false, 2.0 / 3}, {true, 0.5}}) {
    Multi& m = M(0);
    delete m.SwitcherValue;
    m.DestroyActiveControls();
    Banks(m, {"A", "B", "C", "D"});
    m.CyclicMode = cyclic;
    Switcher(m)->Storage.Set(2);
    ZOnNotifyParams params(nullptr);
    m.OnMultiParameterBankSwitcherChanged(params);
    EXPECT_DOUBLE_EQ(m.ValueParameter.GetEditedValue(), expected);
    EXPECT_DOUBLE_EQ(m.GetValue(), expected);
  }
}

TEST_F(MultiEditorTest, TypingInIsOfferedExceptForChoices) {
  using Mode = ZMultiParameterEditorMode;
  struct Case {
    Multi::ModeType Mode;
    Mode::Enum Editor;
    bool Allowed;
  };
  const Case cases[] = {
      {Multi::ModeNormal, Mode::Switcher, true},        {Multi::ModeMeter, Mode::Normal, true},
      {Multi::ModeSwitch, Mode::Normal, false},         {Multi::ModeTrigger, Mode::TitleButton, false},
      {Multi::ModeBanks, Mode::CheckBox, true},         {Multi::ModeBanks, Mode::CheckBoxes, false},
      {Multi::ModeBanks, Mode::SwitcherNoArrows, false}, {Multi::ModeBanks, Mode::SelectorBig, false},
      {Multi::ModeBanks, Mode::TitleButton, true},      {Multi::ModeBanks, Mode::XYPad4, true},
  };
  for (const Case& c : cases) {
    M().Mode = c.Mode;
    M().EditorMode = c.Editor;
    EXPECT_EQ(M().IsAllowTextEdit(), c.Allowed) << int(c.Mode) << " " << Mode::Names[c.Editor];
  }
}

TEST_F(MultiEditorTest, HelpTexts) {
  ZGlobalsInstance.Documentation.Add(ZStringT<60>("mp.test"), ZStringT<60>("From the <b>manual</b>"));
  struct Case {
    const char* info;
    ZMultiParameterEditorMode::Enum mode;
    const char16_t* help;
  } cases[] = {
      {"First line\nsecond", ZMultiParameterEditorMode::Normal, u"First line<p>second"},
      {"<b>Bold</b>\nline", ZMultiParameterEditorMode::Normal, u"<b>Bold</b>\nline"},
      {"#mp.test", ZMultiParameterEditorMode::Normal, u"From the <b>manual</b>"},
      {"A;B<p>Orders", ZMultiParameterEditorMode::Order, u"<p>Orders"},
      {"A;B", ZMultiParameterEditorMode::OrderBig, u""},
  };
  for (const Case& c : cases) {
    M().Info = c.info;
    M().EditorMode = c.mode;
    EXPECT_EQ(U16(M().GetHelpMessage()), c.help) << c.info;
    EXPECT_EQ(U16(M().ValueParameter.GetHelpMessage()), c.help) << c.info;
  }
  ZGlobalsInstance.Documentation.Delete(ZStringT<60>("mp.test"), 0);
}

TEST_F(MultiEditorTest, ControlsFollowEnabledVisibleAdvancedAndBypass) {
  Widget a, b;
  Multi& m = M(0);
  m.LiveControls.Add(&a);
  m.LiveControls.Add(&b);
  m.UpdateGUI();
  EXPECT_TRUE(a.IsEnabled() && a.IsVisible() && b.IsVisible());
  EXPECT_EQ(Plugin.Layouts, 0);

  m.Enabled.SetOn(false);
  m.UpdateGUI();
  EXPECT_FALSE(a.IsEnabled());
  EXPECT_TRUE(a.IsVisible());
  m.Enabled.SetOn(true);

  m.Advanced = true;  // the advanced switch is off
  m.UpdateGUI();
  EXPECT_FALSE(a.IsEnabled() || a.IsVisible() || b.IsVisible());
  EXPECT_EQ(Plugin.Layouts, 1);
  Plugin.AdvancedSwitch = true;
  m.UpdateGUI();
  EXPECT_TRUE(a.IsEnabled() && a.IsVisible());
  EXPECT_EQ(Plugin.Layouts, 2);
  m.UpdateGUI();
  EXPECT_EQ(Plugin.Layouts, 2);  // nothing appeared or vanished

  m.HideOnBypass = true;
  Plugin.SetBypass(true);
  ZOnNotifyParams params(nullptr);
  m.OnBypassChange(params);
  EXPECT_FALSE(a.IsVisible());
  Plugin.SetBypass(false);
  m.OnBypassChange(params);
  EXPECT_TRUE(a.IsVisible());

  m.DestroyActiveControls();
  EXPECT_TRUE(m.LiveControls.IsEmpty());
}

// Host automation of a macro control's switches and value reaches its live
// controls on the next user-interface tick, never before.
TEST_F(MultiEditorTest, AutomatedEnabledVisibleAndValueReachTheLiveControlsOnTheTick) {
  ZTestUiQueueScope queue;
  Widget control;
  Multi& m = M(0);
  Banks(m, {"A", "B", "C", "D"});
  ZValueContentList* switcher = Switcher(m);
  m.LiveControls.Add(&control);
  m.UpdateGUI();
  ZTestDrainUi();
  const auto automate = [&](ZParameter& parameter, double value) {
    const int index = Plugin.GetParameterIndex(parameter);
    ASSERT_GE(index, 0);
    Plugin.ProcessHostAutomationRequest(0, index, value);
  };

  automate(m.Enabled, 0.0);
  EXPECT_TRUE(control.IsEnabled());  // the controls wait for the tick
  ZTestDrainUi();
  EXPECT_FALSE(control.IsEnabled());
  EXPECT_TRUE(control.IsVisible());

  automate(m.Visible, 0.0);
  ZTestDrainUi();
  EXPECT_FALSE(control.IsVisible());
  EXPECT_EQ(Plugin.Layouts, 1);
  automate(m.Enabled, 1.0);
  automate(m.Visible, 1.0);
  ZTestDrainUi();
  EXPECT_TRUE(control.IsEnabled() && control.IsVisible());
  EXPECT_EQ(Plugin.Layouts, 2);

  // Four banks over 0..1: the value 1 is the last bank.
  EXPECT_EQ(switcher->GetIndex(), 2);
  m.ValueParameter.SetParameterEdited(1.0);
  ZTestDrainUi();
  EXPECT_EQ(switcher->GetIndex(), 3);
  m.ValueParameter.SetParameterEdited(0.0);
  ZTestDrainUi();
  EXPECT_EQ(switcher->GetIndex(), 0);
}

// A trigger macro control on "Mix" and a meter reading "Drive", each with an
// open editor's live control and switcher, driven by a host's blocks.
class MultiEditorBlocksTest : public AudioPluginFixture {
protected:
  MultiEditorBlocksTest() : Plugin(Host.Open(std::make_unique<BlocksPlugin>(), 48000.0)), In(1, 2, 256), Out(1, 2, 256) {
    Bind(Trigger(), "Mix");
    Trigger().Mode = Multi::ModeTrigger;
    Trigger().SwitchTime.SetEditedAndProcessing(0.01);  // 480 samples up, as many down
    Trigger().SetValueAndEdited(0);
    Trigger().Initialize();
    Bind(Meter(), "Drive");
    Meter().Mode = Multi::ModeMeter;
    Meter().StepCount.Value.Storage.Set(5);
    Plugin.UpdateAnyMultiParameterProcessing();
    for (Multi* multi : {&Trigger(), &Meter()}) {
      multi->LiveControls.Add(&Controls[multi->Index]);
      multi->InitializeSwitcherList(multi->SwitcherEntries, multi->SwitcherValue);
      multi->UpdateGUI();
    }
    In.FillAll(0.5f);
    Block();
    ZTestDrainUi();
  }
  ~MultiEditorBlocksTest() override {
    for (Multi* multi : Plugin.GetMultiParameters()) {
      delete multi->SwitcherValue;
      multi->DestroyActiveControls();
    }
  }
  class BlocksPlugin : public ZRacePlugin {
  public:
    BlocksPlugin() : ZRacePlugin("Blocks") { SetMultiParameterCount(2); }
  };
  Multi& Trigger() { return *Plugin.GetMultiParameters()[0]; }
  Multi& Meter() { return *Plugin.GetMultiParameters()[1]; }
  void Bind(Multi& multi, const char* target) {
    auto* binding = new ZAudioPlugin::ZMultiParameterItem(Plugin);
    binding->TargetID = ZStringT<60>(target);
    binding->UpdateParameterAssociation();
    ZLockerT<1> lock(multi.Lock, true, 1);
    multi.Bindings.Add(binding);
    multi.PrepareParameters();
  }
  void Automate(ZParameter& parameter, double value) {
    const int index = Plugin.GetParameterIndex(parameter);
    ASSERT_GE(index, 0);
    Host.QueueAutomation(0, index, value);
  }
  // One block as the host's audio thread runs it; what it allocated or
  // waited for is added up.
  void Block() {
    const ZThreadWatchCount before = ZThreadWatchRead();
    Host.ProcessBlock(In.Get(), Out.Get(), 256);
    const ZThreadWatchCount during = ZThreadWatchRead() - before;
    Allocations += during.Allocations();
    Waits += during.Waits();
  }
  int Shown(Multi& multi) { return multi.SwitcherValue->GetIndex(); }

  ZRecordingHost Host;
  BlocksPlugin& Plugin;
  ZHostBuffers In, Out;
  Widget Controls[2];
  long long Allocations = 0, Waits = 0;
};

// A trigger falling back to 0 after its switch time, written by the audio
// thread, reaches the live control on the next user-interface tick, as the
// host's press did; the host hears the fall-back too.
TEST_F(MultiEditorBlocksTest, ATriggersFallBackReachesTheLiveControlsOnTheTick) {
  Multi& m = Trigger();
  ASSERT_EQ(m.SwitcherEntries.GetCount(), 2);
  EXPECT_EQ(Shown(m), 0);
  Automate(m.ValueParameter, 1.0);
  Block();
  ASSERT_DOUBLE_EQ(m.GetEditedValue(), 1.0);  // still rising
  ZTestDrainUi();
  EXPECT_EQ(Shown(m), 1);
  Allocations = Waits = 0;
  Block();
  Block();  // past 480 samples: back to 0
  ASSERT_DOUBLE_EQ(m.GetEditedValue(), 0.0);
  EXPECT_EQ(Shown(m), 1);  // the controls wait for the tick
  Host.ClearCalls();
  ZTestDrainUi();
  EXPECT_EQ(Shown(m), 0);
  EXPECT_TRUE(Controls[0].IsEnabled() && Controls[0].IsVisible());
  const std::vector<ZHostCall> reports = Host.GetCalls(ZHostCall::Perform);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().Parameter, Plugin.GetParameterIndex(m.ValueParameter));
  EXPECT_DOUBLE_EQ(reports.back().Value, 0.0);
  EXPECT_EQ(Allocations, 0);
  EXPECT_EQ(Waits, 0);
}

// A meter's reading of its target, written by the audio thread, moves its
// switcher on the next tick; the host automated only the target.
TEST_F(MultiEditorBlocksTest, AMetersReadingReachesTheLiveControlsOnTheTick) {
  Multi& m = Meter();
  ASSERT_EQ(m.SwitcherEntries.GetCount(), 5);
  Allocations = Waits = 0;
  for (const auto& [drive, shown] : {std::pair{0.8, 3}, {0.3, 1}, {1.0, 4}}) {
    Automate(Plugin.Drive, drive);
    Block();
    ASSERT_NEAR(m.ValueParameter.GetEditedValue(), drive, 1e-12);
    ZTestDrainUi();
    EXPECT_EQ(Shown(m), shown) << drive;
  }
  EXPECT_TRUE(Controls[1].IsEnabled() && Controls[1].IsVisible());
  EXPECT_EQ(Allocations, 0);
  EXPECT_EQ(Waits, 0);
}

TEST_F(MultiEditorTest, TitleEnableButtonsLinkTheirGroup) {
  const char* groups[] = {"Tab#Delay", "Delay", "Other#Delay", "Filter", "Delay", "Delay"};
  for (int i = 0; i < 6; ++i) {
    M(i).Group = groups[i];
    M(i).Name = "Name";
  }
  M(1).EditorMode = ZMultiParameterEditorMode::TitleEnableButton;
  M(5).TitleEnableMultiParameter = &M(0);  // stale: cleared
  Plugin.UpdateTitleEnableButtonAssociations(Plugin.GetMultiParameters());
  EXPECT_EQ(M(0).TitleEnableMultiParameter, &M(1));
  EXPECT_EQ(M(1).TitleEnableMultiParameter, nullptr);
  EXPECT_EQ(M(2).TitleEnableMultiParameter, &M(1));
  EXPECT_EQ(M(3).TitleEnableMultiParameter, nullptr);  // a different group ends the run
  EXPECT_EQ(M(4).TitleEnableMultiParameter, nullptr);
  EXPECT_EQ(M(5).TitleEnableMultiParameter, nullptr);
  // An entry without a name is reached whatever its group and the walk goes
  // on; groups compare without regard to letter case.
  M(3).Name = "";
  M(4).Group = "DELAY";
  Plugin.UpdateTitleEnableButtonAssociations(Plugin.GetMultiParameters());
  EXPECT_EQ(M(3).TitleEnableMultiParameter, &M(1));
  EXPECT_EQ(M(4).TitleEnableMultiParameter, &M(1));
  EXPECT_EQ(M(5).TitleEnableMultiParameter, &M(1));
  M(3).Name = "Name";
  M(4).Group = "Delay";
  Plugin.UpdateTitleEnableButtonAssociations(Plugin.GetMultiParameters());

  // The title button enables the linked macro control from 0.5 up.
  Widget control;
  M(0).LiveControls.Add(&control);
  M(1).ValueParameter.SetParameterEdited(0.2);
  M(0).UpdateGUI();
  EXPECT_FALSE(control.IsEnabled());
  M(1).ValueParameter.SetParameterEdited(0.5);
  M(0).UpdateGUI();
  EXPECT_TRUE(control.IsEnabled());
}

TEST_F(MultiEditorTest, OrderEditorsFromTheInfo) {
  ZValueNumber<double, double, 0, 0> value;
  value.Max = 1;
  Widget root;
  ZOrder12Editor editor(root, ZStringT<60>(), &value);
  Multi& m = M(0);
  EXPECT_FALSE(m.InitializeOrder(editor));
  m.Info = "Gain#Dynamics*3; Delay*5 ;Width<p>Reorders the stages.";
  ASSERT_TRUE(m.InitializeOrder(editor));
  EXPECT_EQ(editor.Order->Count, 3);
  ASSERT_EQ(editor.Items.GetCount(), 3);
  EXPECT_EQ(U16(editor.Items[0]->Content.GetText()), u"Gain");
  EXPECT_EQ(U16(editor.Items[1]->Content.GetText()), u"Delay");
  EXPECT_EQ(U16(editor.Items[2]->Content.GetText()), u"Width");
  EXPECT_EQ(editor.Items[0]->Color, ZColor::GetColorByPluginCategory(ZStringT<60>("Dynamics")));
  EXPECT_EQ(editor.Items[1]->Color, ZWindows::GetColorList(1, 128, 128));
  EXPECT_EQ(editor.Items[2]->Color, ZWindows::GetColorList(2, 128, 128));
  ASSERT_EQ(editor.EnablingParameters.GetCount(), 3);
  EXPECT_EQ(editor.EnablingParameters[0], &M(2).ValueParameter);
  EXPECT_EQ(editor.EnablingParameters[1], &M(4).ValueParameter);
  EXPECT_EQ(editor.EnablingParameters[2], nullptr);
  EXPECT_EQ(U16(editor.HelpMessage), u"<p>Reorders the stages.");

  // Switching an item goes through its macro control.
  M(2).ValueParameter.SetParameterEdited(1);
  EXPECT_TRUE(editor.IsItemEnabled(0));
  EXPECT_TRUE(editor.SetItemEnabled(0, false));
  EXPECT_DOUBLE_EQ(M(2).ValueParameter.GetEditedValue(), 0);
  EXPECT_FALSE(editor.IsItemEnabled(0));
  EXPECT_FALSE(editor.SetItemEnabled(0, false));  // already off
  EXPECT_TRUE(editor.SetItemEnabled(2, false));   // no parameter: nothing to do

  // A colour for a category that is none, and the first 12 of more items.
  ZOrder12Editor many(root, ZStringT<60>(), &value);
  m.Info = "A#ff000080;B;C;D;E;F;G;H;I;J;K;L;M;N";
  ASSERT_TRUE(m.InitializeOrder(many));
  EXPECT_EQ(many.Order->Count, 12);
  EXPECT_EQ(many.Items.GetCount(), 12);
  EXPECT_EQ(many.Items[0]->Color, ZColor(0xff, 0, 0, 0x80));
  EXPECT_TRUE(many.EnablingParameters.IsEmpty());  // the first item has no "*"
}

TEST_F(MultiEditorTest, MeterRangesSplit) {
  EXPECT_DOUBLE_EQ(M().MeterRanges[0].Split, 8.0 / 9);
  EXPECT_DOUBLE_EQ(M().MeterRanges[1].Split, 0.5);
  EXPECT_EQ(M().MeterRanges[1].ColorIndex1, 1);
  EXPECT_EQ(M().MeterRanges[1].ColorIndex2, 2);
  // Both read the value: upward from 0 to it, downward from it to 1.
  M().SetValueAndEdited(0.25);
  for (ZBarMeter::Range2Colors& range : M().MeterRanges) range.PreparePaint();
  EXPECT_DOUBLE_EQ(M().MeterRanges[0].PaintedFrom, 0);
  EXPECT_DOUBLE_EQ(M().MeterRanges[0].PaintedTo, 0.25);
  EXPECT_DOUBLE_EQ(M().MeterRanges[1].PaintedFrom, 0.25);
  EXPECT_DOUBLE_EQ(M().MeterRanges[1].PaintedTo, 1);
}

}  // namespace ZMultiParameterEditorTests
