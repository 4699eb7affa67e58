// The macro control's model: a new one, its reset, banks, steps, groups.
#include <gtest/gtest.h>

#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace ZMultiParameterTests {

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;

// Each test gets one fresh macro control on a fresh test plugin.
class MultiParameterModelTest : public AudioPluginFixture {
protected:
  TestAudioPlugin Plugin;
  ZMultiParameter Multi{Plugin};
};

// Checks the default bank layout: four banks, not cyclic, and both name lists holding four empty
// names. The same check is used after construction, after a reset and after a load outside the
// bank modes.
void ExpectFourEmptyBanks(const ZMultiParameter& multi) {
  EXPECT_EQ(multi.BankCount, 4);
  EXPECT_FALSE(multi.CyclicMode);
  for (const ZStringList* names : {&multi.BankNames, &multi.BankNamesCheck}) {
    ASSERT_EQ(names->GetCount(), 4);
    for (const ZStringT<60>& name : *names) EXPECT_TRUE(name.IsEmpty());
  }
}

TEST_F(MultiParameterModelTest, NewMacroControlIsUndefined) {
  EXPECT_EQ(Multi.Bindings.GetCount(), 0);
  EXPECT_EQ(Multi.Mode, ZMultiParameter::ModeNormal);
  EXPECT_EQ(Multi.ValueMode, ZMultiParameterValueMode::Percents);
  EXPECT_DOUBLE_EQ(Multi.GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(Multi.AppliedValue, 0.5);
  ExpectFourEmptyBanks(Multi);
  EXPECT_EQ(Multi.StepCount.GetInt(), 1);
  EXPECT_EQ(U16(Multi.StepCount.GetParameterValueText()), u"Off");
  EXPECT_TRUE(Multi.Resizable && Multi.ShowName && Multi.Randomizable && Multi.StorableInPresets);
  EXPECT_FALSE(Multi.FunctionalWhenDisabled || Multi.ControlsMPs || Multi.SameRow);
  // The default colour is mid grey with alpha 0.
  EXPECT_EQ(Multi.Color, ZColor(0x80, 0x80, 0x80, 0));
  EXPECT_TRUE(Multi.ValueParameter.GetSetting(ZParameter::FineAutomation));
  // Names are one-based, so index 0 gives "Param 1" and index 11 gives "Param 12".
  for (int index : {0, 11}) {
    Multi.Index = index;
    Multi.SetValueParameterName();
    const std::u16string name = index == 0 ? u"Param 1" : u"Param 12";
    EXPECT_EQ(U16(Multi.ValueParameter.GetParameterName(false)), name);
  }
}

// Changes every kind of state (bindings, dependents, banks, modes, flags, colour, transition,
// value, Speed, StepCount) and then expects each one back at its default. XYRatioPower returns to
// 3.
TEST_F(MultiParameterModelTest, SetUndefinedResetsEverything) {
  Multi.Bindings.Add(new ZAudioPlugin::ZMultiParameterItem(Plugin));
  Multi.AddDependent(3);
  Multi.Name = "Drive";
  Multi.Group = "Main#Filter";
  Multi.Mode = ZMultiParameter::ModeBanks;
  Multi.BankCount = 7;
  Multi.UpdateBankNames();
  Multi.BankNames[0] = "Low";
  Multi.CyclicMode = true;
  Multi.ValueMode = ZMultiParameterValueMode::Expression;
  Multi.XYRatioPower = 2;
  Multi.Randomizable = false;
  Multi.Color = ZColor(1, 2, 3, 4);
  Multi.TransitionRunning = true;
  Multi.SetValueAndEdited(0.9);
  Multi.Speed.SetParameterEdited(0.5);
  Multi.StepCount.Value.Storage.Set(5);

  Multi.SetUndefined();
  EXPECT_EQ(Multi.Bindings.GetCount(), 0);
  EXPECT_EQ(Multi.Dependents.GetCount(), 0);
  EXPECT_TRUE(Multi.Name.IsEmpty() && Multi.Group.IsEmpty());
  EXPECT_EQ(Multi.Mode, ZMultiParameter::ModeNormal);
  ExpectFourEmptyBanks(Multi);
  EXPECT_EQ(Multi.ValueMode, ZMultiParameterValueMode::Percents);
  EXPECT_DOUBLE_EQ(Multi.XYRatioPower, 3.0);
  EXPECT_TRUE(Multi.Randomizable);
  EXPECT_EQ(Multi.Color, ZColor(0x80, 0x80, 0x80, 0));
  EXPECT_FALSE(Multi.TransitionRunning);
  EXPECT_DOUBLE_EQ(Multi.GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(Multi.GetEditedValue(), 0.5);
  EXPECT_DOUBLE_EQ(Multi.Speed.GetEditedValue(), 0.0);
  EXPECT_EQ(Multi.StepCount.GetInt(), 1);
}

// UpdateBankNames resizes both lists to BankCount and keeps existing entries, so "A" survives
// growth to 128 and shrinking to 1.
TEST_F(MultiParameterModelTest, BankNamesFollowTheCount) {
  for (const auto& [count, expected] : {std::pair{2, 2}, {6, 6}, {128, 128}, {1, 1}}) {
    Multi.BankNames[0] = "A";
    Multi.BankCount = count;
    Multi.UpdateBankNames();
    EXPECT_EQ(Multi.BankNames.GetCount(), expected);
    EXPECT_EQ(Multi.BankNamesCheck.GetCount(), expected);
    EXPECT_EQ(U16(Multi.BankNames[0]), u"A");  // kept, only the tail changes
    // With a single bank the last name is "A" itself, so the empty-tail check is skipped.
    EXPECT_TRUE(Multi.BankNames[expected - 1].IsEmpty() || expected == 1);
  }
}

TEST_F(MultiParameterModelTest, DependentsAreListedOnce) {
  // A repeated dependent is refused with false and is not listed a second time.
  EXPECT_TRUE(Multi.AddDependent(2));
  EXPECT_FALSE(Multi.AddDependent(2));
  EXPECT_EQ(Multi.Dependents.GetCount(), 1);
}

// After Initialize, the step sizes are 0.00025 and 0.0025, and FineControl divides both by 10.
// VisualSteps takes the step count.
TEST_F(MultiParameterModelTest, StepsFollowFineControlAndStepCount) {
  Multi.StepCount.Value.Storage.Set(5);
  Multi.Initialize();
  EXPECT_DOUBLE_EQ(Multi.ValueParameter.Value.Inc, 0.00025);
  EXPECT_DOUBLE_EQ(Multi.ValueParameter.Value.MaxInc, 0.0025);
  EXPECT_EQ(Multi.ValueParameter.Value.VisualSteps, 5);
  Multi.FineControl = true;
  Multi.Initialize();
  EXPECT_DOUBLE_EQ(Multi.ValueParameter.Value.Inc, 0.000025);
  EXPECT_DOUBLE_EQ(Multi.ValueParameter.Value.MaxInc, 0.00025);
}

TEST_F(MultiParameterModelTest, InitializeStopsTransitionsAtTheValue) {
  // In these cases Initialize ends the transition at position 0 for the value 0.2 and at 1 for 0.5
  // and 0.8. AppliedValue takes the value itself.
  for (const auto& [value, position] : {std::pair{0.2, 0.0}, {0.5, 1.0}, {0.8, 1.0}}) {
    Multi.SetValueAndEdited(value);
    Multi.TransitionRunning = true;
    Multi.TransitionPosition = 0.3;
    Multi.Initialize();
    EXPECT_FALSE(Multi.TransitionRunning);
    EXPECT_DOUBLE_EQ(Multi.TransitionPosition, position);
    EXPECT_DOUBLE_EQ(Multi.AppliedValue, value);
  }
}

// Everything up to and including the first '#' is dropped, so "A#B#C" gives "B#C" and "#" gives
// "". A group without '#' is kept whole.
TEST_F(MultiParameterModelTest, GroupWithoutTabs) {
  for (const auto& [group, expected] :
       {std::pair{"Main#Filter", u"Filter"}, {"Filter", u"Filter"}, {"A#B#C", u"B#C"}, {"", u""}, {"#", u""}}) {
    Multi.Group = group;
    EXPECT_EQ(U16(Multi.GetGroupWithoutTabs()), expected) << group;
  }
}

TEST_F(MultiParameterModelTest, LoadedBankCountIsBounded) {
  // In Banks mode a loaded count is held within 1..128 (500 gives 128, while 0 and -3 give 1), and
  // both name lists are resized to match.
  for (const auto& [stored, expected] : {std::pair{500, 128}, {0, 1}, {-3, 1}, {7, 7}}) {
    ZXmlItem item(ZStringT<60>("MultiParameter0"));
    item.SetAttribute("Mode", ZVariant(ZStringT<60>("Banks")));
    item.SetAttribute("BankCount", ZVariant(stored));
    ZXmlStore load(item, 0);
    Multi.StoreSettings(load);
    EXPECT_EQ(Multi.BankCount, expected);
    EXPECT_EQ(Multi.BankNames.GetCount(), expected);
    EXPECT_EQ(Multi.BankNamesCheck.GetCount(), expected);
  }
  // With no Mode attribute the stored 9 is ignored. The seven banks left by the loop are also
  // reset to four empty ones.
  ZXmlItem normal(ZStringT<60>("MultiParameter0"));
  normal.SetAttribute("BankCount", ZVariant(9));
  ZXmlStore load(normal, 0);
  Multi.StoreSettings(load);
  ExpectFourEmptyBanks(Multi);  // banks are kept only in the Banks and Meter modes
}

}  // namespace ZMultiParameterTests
