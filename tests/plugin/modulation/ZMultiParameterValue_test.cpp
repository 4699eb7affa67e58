/*
 * Tests the macro control's host-facing value parameter and its StepCount, SwitchTime and Speed
 * settings. The checks cover the names and ranges after setup, the value count reported to the
 * host in each mode, edit tolerance and transition targets, text round trips, host IDs built from
 * name and group, and how the step count is shown and stored. The fixture builds one
 * ZMultiParameter with Index 2 on a test plugin. The last test lists which settings make a macro
 * control count as defined.
 */
#include <gtest/gtest.h>

#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace {

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;

class MultiParameterTest : public AudioPluginFixture {
protected:
  // The index is zero-based and the names are one-based, so index 2 gives "Param 3".
  MultiParameterTest() : Multi(Plugin) { Multi.Index = 2; }
  TestAudioPlugin Plugin;
  ZMultiParameter Multi;
};

// After setup the value parameter is not stored, starts at 0.5 and links back to its macro
// control. StepCount covers 1..1000 and starts at 1.
TEST_F(MultiParameterTest, SetsUpItsParameters) {
  Multi.SetUpParameters();
  ZMultiParameter::ZParameterMultiParameter& value = Multi.ValueParameter;
  EXPECT_EQ(U16(value.GetParameterName(false)), u"Param 3");
  EXPECT_EQ(U16(ZStringT<60>(value.GetIdentifier())), u"Param 3");
  EXPECT_FALSE(value.GetSetting(ZParameter::Stored));
  EXPECT_DOUBLE_EQ(value.GetEditedValue(), 0.5);
  EXPECT_DOUBLE_EQ(value.GetProcessingValue(), 0.5);
  EXPECT_DOUBLE_EQ(value.GetParameterDefaultValue(), 0.5);
  EXPECT_EQ(value.GetMultiParameter(), &Multi);
  EXPECT_EQ(Multi.StepCount.GetInt(), 1);
  EXPECT_EQ(Multi.StepCount.Value.Min, 1);
  EXPECT_EQ(Multi.StepCount.Value.Max, 1000);
  EXPECT_DOUBLE_EQ(Multi.SwitchTime.Value.Max, 60);
  EXPECT_DOUBLE_EQ(Multi.Speed.Value.Max, 10);
}

// Normal mode with one or two steps reports 0, which means continuous; three or more steps report
// the step count. Switch and trigger modes report 2. Bank modes report BankCount (4), one more
// when cyclic (5), or the step count in TitleButton mode (7).
TEST_F(MultiParameterTest, HostStepsFollowTheMode) {
  ZMultiParameter::ZParameterMultiParameter& value = Multi.ValueParameter;
  struct Case {
    ZMultiParameter::ModeType mode;
    int steps;
    ZMultiParameterEditorMode::Enum editor;
    bool cyclic;
    int count;
  } cases[] = {
      {ZMultiParameter::ModeNormal, 1, ZMultiParameterEditorMode::Normal, false, 0},
      {ZMultiParameter::ModeNormal, 2, ZMultiParameterEditorMode::Normal, false, 0},
      {ZMultiParameter::ModeNormal, 3, ZMultiParameterEditorMode::Normal, false, 3},
      {ZMultiParameter::ModeNormal, 5, ZMultiParameterEditorMode::Normal, false, 5},
      {ZMultiParameter::ModeSwitch, 5, ZMultiParameterEditorMode::Normal, false, 2},
      {ZMultiParameter::ModeTrigger, 1, ZMultiParameterEditorMode::Normal, false, 2},
      {ZMultiParameter::ModeBanks, 1, ZMultiParameterEditorMode::CheckBoxes, false, 4},
      {ZMultiParameter::ModeBanks, 1, ZMultiParameterEditorMode::SelectorBig, true, 5},
      {ZMultiParameter::ModeBanks, 7, ZMultiParameterEditorMode::TitleButton, false, 7},
  };
  Multi.BankCount = 4;
  for (const Case& c : cases) {
    Multi.Mode = c.mode;
    Multi.EditorMode = c.editor;
    Multi.CyclicMode = c.cyclic;
    // The 0..1 position covers step counts 1..1000, so s steps sit at (s − 1) / 999. For example,
    // 5 steps sit at 4/999.
    Multi.StepCount.SetParameterEdited(double(c.steps - 1) / 999);
    EXPECT_EQ(value.GetParameterValueCount(), c.count) << int(c.mode) << " " << c.steps;
  }

  // Five steps: the edited value reads back on the nearest step.
  Multi.Mode = ZMultiParameter::ModeNormal;
  Multi.StepCount.SetParameterEdited(4.0 / 999);
  ASSERT_EQ(value.GetParameterValueCount(), 5);
  // The edited value keeps 0.3 as given, but reads back snapped to the nearest of five steps: 0.3
  // becomes 0.25, and 0.9 becomes 1.
  EXPECT_TRUE(value.SetParameterEdited(0.3));
  EXPECT_DOUBLE_EQ(value.GetEditedValue(), 0.3);
  EXPECT_DOUBLE_EQ(value.GetParameterEdited(), 0.25);
  value.SetParameterEdited(0.9);
  EXPECT_DOUBLE_EQ(value.GetParameterEdited(), 1);

  // Continuous when both the macro control and the plug-in allow it.
  Multi.AllowSteppedContinuous = true;
  EXPECT_EQ(value.GetParameterValueCount(), 5);
  Plugin.SetOption(ZAudioPlugin::OptionSteppedContinuousAllowed, true);
  EXPECT_EQ(value.GetParameterValueCount(), 0);
  EXPECT_DOUBLE_EQ(value.GetParameterEdited(), 0.9);
}

TEST_F(MultiParameterTest, EditsWithinTheToleranceChangeNothing) {
  ZMultiParameter::ZParameterMultiParameter& value = Multi.ValueParameter;
  // The UI queue is drained first, so the count read next is a stable baseline.
  ZTestDrainUi();
  const int queued = ZEventProcessor::Global.GetQueueCount();
  // A change of 5e-9 is within tolerance: the call returns false, the value stays at 0.5 and no
  // event is queued.
  EXPECT_FALSE(value.SetParameterEdited(0.5 + 5e-9));
  EXPECT_DOUBLE_EQ(value.GetEditedValue(), 0.5);
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), queued);

  Multi.TransitionTarget = 0;
  EXPECT_TRUE(value.SetParameterEdited(0.6));
  EXPECT_DOUBLE_EQ(Multi.TransitionTarget, 0.6);  // no switch time: the target moves at once
  EXPECT_DOUBLE_EQ(value.GetProcessingValue(), 0.5);  // the processing value waits
  // With a switch time set, an edit no longer moves TransitionTarget; it stays at 0.6.
  Multi.SwitchTime.SetParameterEdited(0.5);
  EXPECT_TRUE(value.SetParameterEdited(0.7));
  EXPECT_DOUBLE_EQ(Multi.TransitionTarget, 0.6);
  EXPECT_TRUE(value.SetParameterEdited(2));  // limited to the range
  EXPECT_DOUBLE_EQ(value.GetEditedValue(), 1);
}

// The text shows the 0..1 value as a percentage, and parsing "40" gives 0.4. SetText_ returns
// false and leaves the changed flag clear when the new value is within 1e-10. Typed values outside
// the range are held at 0 and 1.
TEST_F(MultiParameterTest, TextsAreTheMacroControls) {
  ZMultiParameter::ZValueMultiParameter& value = Multi.ValueParameter.Value;
  EXPECT_EQ(U16(value.GetText_()), u"50.0%");
  EXPECT_EQ(U16(Multi.ValueParameter.GetParameterValueTextFrom01(0.25)), u"25.0%");
  EXPECT_DOUBLE_EQ(Multi.ValueParameter.ParseParameterValueText("40"), 0.4);
  value.Storage.ClearChanged();
  EXPECT_FALSE(value.SetText_("50.000000001"));  // within 1e-10
  EXPECT_FALSE(value.Storage.IsChanged());
  EXPECT_TRUE(value.SetText_("75"));
  EXPECT_DOUBLE_EQ(value.GetValue(), 0.75);
  EXPECT_TRUE(value.Storage.IsChanged());
  EXPECT_TRUE(value.SetText_("250"));
  EXPECT_DOUBLE_EQ(value.GetValue(), 1);
  EXPECT_TRUE(value.SetText_("-20"));
  EXPECT_DOUBLE_EQ(value.GetValue(), 0);
}

// Every non-empty name, even one starting with '*', has a host ID. The full form puts the group in
// front ("Tone -> Cutoff"), while the plain form puts it after in brackets. Names starting with
// '*' give an empty plain form.
TEST_F(MultiParameterTest, HostNamesComeFromNameAndGroup) {
  ZMultiParameter::ZParameterMultiParameter& value = Multi.ValueParameter;
  struct Case {
    const char* name;
    const char* group;
    const char16_t* full;
    const char16_t* plain;
  } cases[] = {
      {"", "Tone", u"", u""},
      {"Cutoff", "", u"Cutoff", u"Cutoff"},
      {"Cutoff", "Tone", u"Tone -> Cutoff", u"Cutoff (Tone)"},
      {"*Hidden", "", u"*Hidden", u""},
      {"*Hidden", "Tone", u"Tone -> *Hidden", u""},
  };
  for (const Case& c : cases) {
    Multi.Name = c.name;
    Multi.Group = c.group;
    EXPECT_EQ(value.HasParameterIDForHost(), c.name[0] != 0) << c.name;
    EXPECT_EQ(U16(value.GetParameterIDForHost(true)), c.full) << c.name;
    EXPECT_EQ(U16(value.GetParameterIDForHost(false)), c.plain) << c.name;
  }
  // The help message is the Info text as given.
  Multi.Info = "Opens the filter.";
  EXPECT_EQ(U16(value.GetHelpMessage()), u"Opens the filter.");
}

// The step count is a stepped parameter of type 2 with 1000 values. Its minimum shows "Off", and
// 1e-10 still rounds to that first step. Setting 4/999 gives "5", and setting the same value again
// returns false. The default position is 0, which is one step.
TEST_F(MultiParameterTest, StepCountShowsOffAtItsMinimum) {
  auto& steps = Multi.StepCount;
  EXPECT_EQ(steps.GetParameterType(), 2);
  EXPECT_EQ(steps.GetParameterValueCount(), 1000);
  EXPECT_TRUE(steps.GetSetting(ZParameter::Stepped));
  EXPECT_EQ(U16(steps.GetParameterValueText()), u"Off");
  EXPECT_EQ(U16(steps.GetParameterValueTextFrom01(1e-10)), u"Off");
  EXPECT_EQ(U16(steps.GetParameterValueTextFrom01(1)), u"1000");
  EXPECT_TRUE(steps.SetParameterEdited(4.0 / 999));
  EXPECT_EQ(U16(steps.GetParameterValueText()), u"5");
  EXPECT_FALSE(steps.SetParameterEdited(4.0 / 999));
  EXPECT_DOUBLE_EQ(steps.ParseParameterValueText("5"), 4.0 / 999);
  EXPECT_DOUBLE_EQ(steps.GetParameterDefaultValue(), 0);

  // Saving writes the step count itself (5), not its 0..1 position. On loading, 5000 is held at
  // the maximum of 1000.
  ZXmlItem item("Multi");
  ZXmlStore save(item, ZXmlStore::Saving);
  steps.StoreValue(save, ZStringT<60>("StepCount"), 1);
  EXPECT_EQ(item.GetAttribute("StepCount", ZStringT<60>()).GetInt32(), 5);
  item.SetAttribute("StepCount", ZVariant(5000));
  ZXmlStore load(item, ZXmlStore::NewParameterIDs);
  steps.StoreValue(load, ZStringT<60>("StepCount"), 1);
  EXPECT_EQ(steps.GetInt(), 1000);
}

// A macro control counts as defined if it has a name, the Spacer editor mode, Meter mode, any
// dependent or any binding. Each of these is checked with the others at their defaults.
TEST_F(MultiParameterTest, DefinedWhenInUse) {
  EXPECT_FALSE(Multi.IsDefined());
  Multi.Name = "Drive";
  EXPECT_TRUE(Multi.IsDefined());
  Multi.Name = "";
  Multi.EditorMode = ZMultiParameterEditorMode::Spacer;
  EXPECT_TRUE(Multi.IsDefined());
  Multi.EditorMode = ZMultiParameterEditorMode::Normal;
  Multi.Mode = ZMultiParameter::ModeMeter;
  EXPECT_TRUE(Multi.IsDefined());
  Multi.Mode = ZMultiParameter::ModeNormal;
  Multi.Dependents.Add(4);
  EXPECT_TRUE(Multi.IsDefined());
  Multi.Dependents.Clear(0, 1);
  Multi.Bindings.Add(new ZAudioPlugin::ZMultiParameterItem(Plugin));
  EXPECT_TRUE(Multi.IsDefined());
}

}  // namespace
