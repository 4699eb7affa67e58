/*
 * Checks how ZParameterExtADSR binds each setting of a ZADSR generator to a double parameter
 * called a binder, and how it fills host slots with place-holders. The options and host exposure
 * decide which binders and place-holders get registered. Options, HostExposed and Version must be
 * set before Create reads them. Processing-side writes go to the generator's Current fields and
 * edited writes go to its Settings fields. Generator events reach the binders, and removing the
 * set removes every handler it added to the generator.
 */
#include "plugin/ZParameterExtADSR.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/ZModulationProcessor.h"
#include "plugin/modulation/ZModulationProcessorData.h"
#include "support/ZStringTest.h"
#include "support/ZTestRegistryPlugin.h"
#include "support/ZUiTick.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZParameterExtADSRTests {

namespace {

using Names = std::vector<std::u16string>;

using TestPlugin = ZTestRegistryPlugin;
using Counter = ZTestNotifyCounter;

// Set is declared last, so it is destroyed before the generator and plug-in it was created on.
class ADSRSetTest : public ::testing::Test {
protected:
  // A set with the given options and exposure, created without a manager.
  void Create(uint8 options, bool hostExposed, const char* section = "") {
    // Create reads both fields, so they must be set before the call.
    Set.Options = options;
    Set.HostExposed = hostExposed ? 1 : 0;
    // A fourth argument of 0 keeps the binders host-visible and leaves the set out of the
    // plug-in's registered sets. A null manager means no binder gets a modulation processor.
    Set.Create(Plugin, Generator, section, 0, nullptr);
  }

  ZTestUiQueueScope Queue;
  TestPlugin Plugin;
  ZADSR Generator;
  ZParameterExtADSR Set;
};

constexpr uint8 Extended = ZParameterExtADSR::OptionExtended;
constexpr uint8 Reserved = ZParameterExtADSR::OptionReserved;

}  // namespace

// This is fourteen setting names plus seven numbered place-holders in fixed slots, each prefixed
// with the section and " - ".
TEST_F(ADSRSetTest, RegistersAllTwentyOneWithBothOptions) {
  Create(Extended | Reserved, true, "Env");
  Set.AddParametersToPlugin(Plugin);
  EXPECT_EQ(Plugin.Registered(),
            (Names{u"Env - Delay",        u"Env - Attack",        u"Env - Hold",          u"Env - Decay",
                   u"Env - Release",      u"Env - Tremolo fade-in", u"Env - Reserved 6",  u"Env - Sustain",
                   u"Env - Smoothing",    u"Env - Hold level",    u"Env - Tremolo",       u"Env - Reserved 11",
                   u"Env - Reserved 12",  u"Env - Attack shape",  u"Env - Decay shape",   u"Env - Release shape",
                   u"Env - Reserved 16",  u"Env - Reserved 17",   u"Env - Tremolo rate",  u"Env - Reserved 19",
                   u"Env - Reserved 20"}));
}

TEST_F(ADSRSetTest, RegistrationCountsFollowTheOptions) {
  struct Case {
    uint8 options;
    bool exposed;
    int count;
  };
  // Extended adds four binders: 10 becomes 14. With Extended, Reserved adds seven place-holders
  // (21). Without Extended it adds one (11). A set that is not host-exposed gets no place-holders
  // at all.
  const Case cases[] = {
      {Extended | Reserved, true, 21}, {Extended, true, 14},    {0, true, 10},
      {Reserved, true, 11},            {Extended | Reserved, false, 14},  // not exposed: no place-holders
      {Reserved, false, 10},
  };
  for (const Case& c : cases) {
    TestPlugin plugin;
    ZADSR generator;
    ZParameterExtADSR set;
    set.Options = c.options;
    set.HostExposed = c.exposed;
    set.Create(plugin, generator, "", 0, nullptr);
    set.AddParametersToPlugin(plugin);
    EXPECT_EQ(plugin.GetAutomatonCount(), c.count) << int(c.options) << " " << c.exposed;
    // The single place-holder of the Reserved-only form goes last and carries no number.
    if (c.options == Reserved && c.exposed) {
      EXPECT_EQ(plugin.Registered().back(), u"Reserved");
    }
    if (!c.exposed) {
      // When the set is not exposed, the Reserved bit is cleared from Options.
      EXPECT_EQ(set.Options & Reserved, 0);
    }
  }
}

TEST_F(ADSRSetTest, IdentifiersVersionsAndExposure) {
  // Set before Create so that every binder and place-holder takes this version.
  Set.Version = 110000;
  Create(Extended | Reserved, true);
  EXPECT_EQ(U16(Set.Delay.GetIdentifier()), u"Delay");
  EXPECT_EQ(U16(Set.Sustain.GetIdentifier()), u"Sustain");
  EXPECT_EQ(U16(Set.Tremolo.GetIdentifier()), u"Tremolo");
  EXPECT_EQ(U16(Set.TremoloFadeIn.GetIdentifier()), u"TremoloFadeIn");
  EXPECT_EQ(U16(Set.HoldLevel.GetIdentifier()), u"HoldLevel");
  EXPECT_EQ(U16(Set.ReleaseShape.GetIdentifier()), u"ReleaseShape");
  EXPECT_EQ(U16(Set.TremoloRate.GetIdentifier()), u"TremoloRate");
  EXPECT_TRUE(Set.Delay.GetHelpText().IsEmpty());
  // GetSettingParameter maps each setting from Delay up to SettingCount to its binder.
  for (ZADSR::Setting s = ZADSR::Delay; s < ZADSR::SettingCount; s = ZADSR::Setting(s + 1)) {
    ZParameterDoubleBase& p = Set.GetSettingParameter(s);
    EXPECT_EQ(p.GetVersion(), 110000) << s;
    EXPECT_TRUE(p.GetSetting(ZParameter::HostVisible)) << s;
    EXPECT_FALSE(p.GetSetting(ZParameter::Stepped)) << s;
    EXPECT_EQ(p.GetModulationProcessor(), nullptr) << s;
  }
  // Place-holders: a name, no identifier, never stored.
  EXPECT_EQ(U16(Set.Reserved[3].GetName()), u"Reserved 16");
  EXPECT_TRUE(Set.Reserved[3].GetIdentifier().IsEmpty());
  EXPECT_FALSE(Set.Reserved[3].GetSetting(ZParameter::Stored));
  EXPECT_EQ(Set.Reserved[3].GetVersion(), 110000);
  // The binders stay out of the plug-in's parameter list.
  EXPECT_EQ(Plugin.GetParameterList().GetCount(), 0);
  EXPECT_EQ(Generator.ParameterExt, &Set);
  EXPECT_EQ(Plugin.GetRegisteredParameterSets().GetCount(), 0);

  TestPlugin plugin;
  ZADSR generator;
  ZParameterExtADSR hidden;
  // A fourth argument of 1 hides the binders from the host and registers the set with the plug-in.
  hidden.Create(plugin, generator, "", 1, nullptr);
  EXPECT_FALSE(hidden.Attack.GetSetting(ZParameter::HostVisible));
  ASSERT_EQ(plugin.GetRegisteredParameterSets().GetCount(), 1);
  EXPECT_EQ(plugin.GetRegisteredParameterSets()[0], &hidden);
}

TEST_F(ADSRSetTest, DefaultsAndRangesComeFromTheGenerator) {
  Generator.Settings.Attack = 0.25;
  // The generator's value is set before Create, so the binder reads it both as its default and as
  // its edited value.
  Create(Extended, false);
  // A new generator keeps its values; the range form takes them as defaults.
  EXPECT_EQ(Set.Attack.Value.Default, 0.25);
  EXPECT_EQ(Set.Attack.GetEditedValue(), 0.25);
  EXPECT_EQ(Set.Attack.Value.Max, 10);
  EXPECT_EQ(Set.Release.Value.Default, 0.05);
  EXPECT_EQ(Set.AttackShape.Value.Min, -1);
  EXPECT_EQ(Set.TremoloRate.Value.Min, -2);
  EXPECT_EQ(Set.TremoloRate.Value.Max, 2);
  EXPECT_EQ(Set.TremoloRate.Value.Default, ZADSR::DefTremoloRate);
  // Without a range the value type's own default stays: Sustain's default
  // is 1 while the generator holds 0.5.
  EXPECT_EQ(Set.Sustain.Value.Default, 1);
  EXPECT_EQ(Set.Sustain.GetEditedValue(), 0.5);
  EXPECT_EQ(Generator.Settings.Sustain, 0.5);
  EXPECT_EQ(Set.Smoothing.Value.Default, 0);
  // Steps follow the range.
  EXPECT_DOUBLE_EQ(Set.Attack.Value.Inc, 0.0025);
  EXPECT_DOUBLE_EQ(Set.Attack.Value.MaxInc, 0.025);
}

TEST_F(ADSRSetTest, BindersWriteTheGeneratorsFields) {
  Create(Extended, true);
  // Processing value 1 is the top of Attack's range, so Current.Attack becomes 10 and Changed is
  // raised. Settings.Attack keeps its 0.01.
  Set.Attack.SetParameterProcessing(1);
  EXPECT_EQ(Generator.Current.Attack, 10);
  EXPECT_EQ(Generator.Changed, 1);
  EXPECT_EQ(Generator.Settings.Attack, 0.01);  // the edited side stays

  Generator.Changed = 0;
  // TremoloRate spans -2 to 2, so 0.5 maps to -2 + 0.5 * 4 = 0.
  Set.TremoloRate.SetParameterProcessing(0.5);
  EXPECT_EQ(Generator.Current.TremoloRate, 0);  // 1 Hz
  EXPECT_EQ(Generator.Changed, 1);
  // The time binder's control curve is the fourth power.
  Set.Decay.SetParameterProcessing(0.5);
  // 0.5 to the fourth power is 0.0625, scaled by the maximum of 10 gives 0.625.
  EXPECT_DOUBLE_EQ(Generator.Current.Decay, 10 * 0.0625);
  // Shapes span -1 to 1, so 0.25 maps to -1 + 0.25 * 2 = -0.5, and reading back returns 0.25.
  Set.DecayShape.SetParameterProcessing(0.25);
  EXPECT_EQ(Generator.Current.DecayShape, -0.5);
  EXPECT_DOUBLE_EQ(Set.DecayShape.GetParameterProcessing(), 0.25);

  // An edited write touches only Settings; Current.Sustain stays at 0.5.
  EXPECT_TRUE(Set.Sustain.SetParameterEdited(0.75));
  EXPECT_EQ(Generator.Settings.Sustain, 0.75);
  EXPECT_EQ(Generator.Current.Sustain, 0.5);

  // InitializeByEdited copies every edited field, not only its own.
  Generator.Settings.Hold = 2;
  Generator.Changed = 0;
  // Changed stays 0, so this copy is not reported as a processing change.
  Set.Sustain.InitializeByEdited();
  EXPECT_EQ(Generator.Current.Sustain, 0.75);
  EXPECT_EQ(Generator.Current.Hold, 2);
  EXPECT_EQ(Generator.Current.Attack, 0.01);
  EXPECT_EQ(Set.Sustain.GetPreviousValue(), 0.75);
  EXPECT_EQ(Generator.Changed, 0);
}

TEST_F(ADSRSetTest, GeneratorEditsReachTheProcessingSideAndTheUserInterface) {
  Create(Extended, true);
  Counter general;
  Generator.OnChange.Add(&general, &Counter::OnNotify);
  Counter edited;
  Set.Attack.OnChangeEdited.Add(&edited, &Counter::OnNotify);

  // The generator's editor changed the attack and tells its event.
  Generator.Settings.Attack = 0.5;
  // The binder's handler copies the edited value into Current, raises Changed and fires the edited
  // event at once.
  Generator.OnSettingChange[ZADSR::Attack].ExecuteImmediately(ZOnNotifyParams());
  EXPECT_DOUBLE_EQ(Generator.Current.Attack, 0.5);
  EXPECT_EQ(Generator.Changed, 1);
  EXPECT_EQ(edited.Count, 1);
  // The parameter's user-interface change brings the general event along.
  ZTestDrainUi();
  EXPECT_EQ(general.Count, 1);

  // An edit of the parameter does the same on the user-interface tick.
  Set.Sustain.SetParameterEdited(0.25);
  ZTestDrainUi();
  EXPECT_EQ(general.Count, 2);
}

TEST_F(ADSRSetTest, WithoutExtendedSettingsTheSetCopiesTheirEdits) {
  Create(0, true);
  Set.AddParametersToPlugin(Plugin);
  // Without Extended, no binder exists for Hold level.
  for (const std::u16string& name : Plugin.Registered()) EXPECT_EQ(name.find(u"Hold level"), std::u16string::npos);
  Generator.Settings.HoldLevel = 0.3;
  Generator.Settings.Delay = 1;
  // The set's own handler copies all edited settings into Current, not just HoldLevel, so Delay
  // follows as well.
  Generator.OnSettingChange[ZADSR::HoldLevel].ExecuteImmediately(ZOnNotifyParams());
  EXPECT_EQ(Generator.Current.HoldLevel, 0.3);
  EXPECT_EQ(Generator.Current.Delay, 1);  // all fourteen
  EXPECT_EQ(Generator.Changed, 1);
  // The same for the other three; settings with parameters have no such
  // handler of the set.
  EXPECT_EQ(Generator.OnSettingChange[ZADSR::TremoloRate].GetHandlerCount(), 1);
  EXPECT_EQ(Generator.OnSettingChange[ZADSR::Tremolo].GetHandlerCount(), 1);
  EXPECT_EQ(Generator.OnSettingChange[ZADSR::TremoloFadeIn].GetHandlerCount(), 1);
  EXPECT_EQ(Generator.OnSettingChange[ZADSR::Attack].GetHandlerCount(), 1);  // the binder's
}

TEST_F(ADSRSetTest, EveryBinderGetsAModulationProcessorWithAManager) {
  ZModulationManager manager;
  Set.Options = 0;
  // Options 0 still gives all fourteen settings a binder, and with a manager each one gets a
  // processor. Place-holders get none.
  Set.Create(Plugin, Generator, "", 0, &manager);
  for (ZADSR::Setting s = ZADSR::Delay; s < ZADSR::SettingCount; s = ZADSR::Setting(s + 1))
    EXPECT_NE(Set.GetSettingParameter(s).GetModulationProcessor(), nullptr) << s;
  EXPECT_EQ(Set.Reserved[0].GetModulationProcessor(), nullptr);

  // The settings that form the shape drift by 0.1 by default, the others not.
  for (ZADSR::Setting s = ZADSR::Delay; s < ZADSR::SettingCount; s = ZADSR::Setting(s + 1)) {
    // These eight settings drift; for them the drift's default, edited and processing values all
    // start at 0.1.
    const bool drifts = s == ZADSR::Attack || s == ZADSR::Hold || s == ZADSR::Decay || s == ZADSR::Release ||
                        s == ZADSR::Sustain || s == ZADSR::AttackShape || s == ZADSR::DecayShape ||
                        s == ZADSR::ReleaseShape;
    auto& drift = Set.GetSettingParameter(s).GetModulationProcessor()->GetData().Drift;
    EXPECT_DOUBLE_EQ(drift.GetEditedValue(), drifts ? 0.1 : 0.0) << s;
    EXPECT_DOUBLE_EQ(drift.GetProcessingValue(), drifts ? 0.1 : 0.0) << s;
    EXPECT_DOUBLE_EQ(drift.Value.Default, drifts ? 0.1 : 0.0) << s;
  }
}

TEST_F(ADSRSetTest, DestroyingTheSetLeavesTheGeneratorsEventsClean) {
  {
    ZParameterExtADSR set;
    set.Options = 0;
    set.Create(Plugin, Generator, "", 0, nullptr);
    EXPECT_GT(Generator.OnSettingChange[ZADSR::Attack].GetHandlerCount(), 0);
  }
  // Every handler the set added is gone once it has been destroyed.
  for (ZADSR::Setting s = ZADSR::Delay; s < ZADSR::SettingCount; s = ZADSR::Setting(s + 1))
    EXPECT_EQ(Generator.OnSettingChange[s].GetHandlerCount(), 0) << s;
}

}  // namespace ZParameterExtADSRTests
