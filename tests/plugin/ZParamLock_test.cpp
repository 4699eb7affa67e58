/*
 * Tests the plug-in's parameter lock: at the outermost ProcessBefore each binding copies the
 * current value of its target parameter, and at the matching outermost ProcessAfter the enabled
 * bindings write their values back. Nesting counts the pairs that are open, so inner pairs do
 * nothing, and whether the lock was on at the outer capture decides the restore. LockPlugin
 * registers two percent parameters, A and B, and Bind appends bindings to the lock by identifier.
 * Further tests cover saving and loading the switch and bindings as XML items and SetUndefined.
 */
#include <gtest/gtest.h>

#include <memory>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using Lock = ZAudioPlugin::ZParamLock;
using Binding = ZAudioPlugin::ZParamLockParameter;

// Two parameters in the registry and a parameter lock.
class LockPlugin : public TestAudioPlugin {
public:
  // Both parameters are set up before InitializePlugin, so they are in the registry when bindings
  // look them up by identifier.
  LockPlugin() : TestAudioPlugin("Lock") {
    A.SetD(this, "A", "A", "");
    B.SetD(this, "B", "B", "");
    InitializePlugin();
  }
  ~LockPlugin() override { DestroyPlugin(); }

  Lock& GetLock() { return *GetParamLock(); }
  // A binding targeting identifier (empty: none), appended to the lock.
  Binding& Bind(const char* identifier, bool enabled = true) {
    auto* binding = new Binding(*this);
    binding->TargetID = ZStringT<60>(identifier);
    // Resolves TargetID to a parameter index; an empty identifier then gets TargetIndex -1, a
    // binding without target.
    binding->UpdateParameterAssociation();
    if (!*identifier) binding->TargetIndex = -1;
    binding->Enabled = enabled;
    GetLock().Bindings.Add(binding);
    return *binding;
  }

  Percent A{0.0, 1.0};
  Percent B{0.0, 1.0};
};

class ParamLockTest : public AudioPluginFixture {
protected:
  LockPlugin Plugin;
};

TEST_F(ParamLockTest, OnlyTheOutermostPairCapturesAndRestores) {
  Binding& a = Plugin.Bind("A");
  Binding& b = Plugin.Bind("B", false);
  Binding& none = Plugin.Bind("");
  Binding& clamped = Plugin.Bind("A");
  // The binding's own range ends at 0.5, so a captured 0.8 is held as 0.5.
  clamped.Value.Value.Max = 0.5;
  Plugin.A.SetParameterEdited(0.8);
  Plugin.B.SetParameterEdited(0.3);
  Lock& lock = Plugin.GetLock();
  lock.Enabled = true;

  // The capture reads every binding with a target, disabled ones too; the binding without target
  // keeps 0.
  lock.ProcessBefore();
  EXPECT_DOUBLE_EQ(a.Value.GetEditedValue(), 0.8);
  EXPECT_DOUBLE_EQ(b.Value.GetEditedValue(), 0.3);  // captured, though disabled
  EXPECT_DOUBLE_EQ(none.Value.GetEditedValue(), 0.0);
  EXPECT_DOUBLE_EQ(clamped.Value.GetEditedValue(), 0.5);
  Plugin.A.SetParameterEdited(0.1);
  // The second ProcessBefore only deepens the nesting, so a keeps 0.8 and not the newer 0.1.
  lock.ProcessBefore();  // nested: captures nothing
  EXPECT_DOUBLE_EQ(a.Value.GetEditedValue(), 0.8);
  Plugin.B.SetParameterEdited(0.9);
  // The inner ProcessAfter restores nothing: A keeps 0.1 and the count drops from 2 to 1.
  lock.ProcessAfter();
  EXPECT_DOUBLE_EQ(Plugin.A.GetEditedValue(), 0.1);
  EXPECT_EQ(lock.Nesting, 1);

  // The outer ProcessAfter writes the enabled bindings in list order, a with 0.8 then clamped with
  // 0.5, so the later one decides both the edited and the processing value.
  lock.ProcessAfter();
  EXPECT_EQ(lock.Nesting, 0);
  // The last enabled binding wins: the clamped 0.5 was restored after 0.8.
  EXPECT_DOUBLE_EQ(Plugin.A.GetEditedValue(), 0.5);
  EXPECT_DOUBLE_EQ(Plugin.A.GetProcessingValue(), 0.5);
  EXPECT_DOUBLE_EQ(Plugin.B.GetEditedValue(), 0.9);  // disabled: not restored
}

// The lock switched off or on between the outer pair's calls, with a
// nested pair in between.
TEST_F(ParamLockTest, TheSwitchAtTheOuterCaptureDecidesTheRestore) {
  struct Case {
    bool onAtStart;
    bool onAfterLoad;
    double expected;
  };
  // With the lock on at the outer capture, 0.7 is restored even when switched off later; off at
  // the capture, nothing is captured or restored, even with the lock on at the restore.
  for (const Case& c : {Case{true, false, 0.7}, Case{false, true, 0.2}, Case{true, true, 0.7}}) {
    SCOPED_TRACE(testing::Message() << c.onAtStart << c.onAfterLoad);
    LockPlugin plugin;
    plugin.Bind("A");
    plugin.A.SetParameterEdited(0.7);
    Lock& lock = plugin.GetLock();
    lock.Enabled = c.onAtStart;
    lock.ProcessBefore();
    plugin.A.SetParameterEdited(0.2);
    lock.Enabled = c.onAfterLoad;
    lock.ProcessBefore();
    lock.ProcessAfter();
    lock.ProcessAfter();
    EXPECT_EQ(lock.Nesting, 0);
    EXPECT_DOUBLE_EQ(plugin.A.GetEditedValue(), c.expected);
    // The next pair acts again when the lock is on.
    plugin.A.SetParameterEdited(0.4);
    lock.ProcessBefore();
    plugin.A.SetParameterEdited(0.6);
    lock.ProcessAfter();
    // The second pair follows the switch as it now stands: on gives back 0.4, off leaves the later
    // 0.6.
    EXPECT_DOUBLE_EQ(plugin.A.GetEditedValue(), c.onAfterLoad ? 0.4 : 0.6);
  }
  // An unpaired ProcessAfter leaves the count at 0.
  LockPlugin plugin;
  // With no open pair the count stays at 0 instead of going negative.
  plugin.GetLock().ProcessAfter();
  EXPECT_EQ(plugin.GetLock().Nesting, 0);
}

TEST_F(ParamLockTest, StoresTheSwitchAndTheBindings) {
  Binding& a = Plugin.Bind("A", false);
  a.Value.SetEditedAndProcessing(0.25);
  Binding& b = Plugin.Bind("B");
  b.Value.SetEditedAndProcessing(0.5);
  Lock& lock = Plugin.GetLock();
  ZXmlItem off(ZStringT<60>("ParamLock"));
  ZXmlStore saveOff(off, ZXmlStore::Saving);
  lock.Store(saveOff);
  // The switch is written only when on, and only as Enabled 1.
  EXPECT_FALSE(off.HasAttribute(ZStringAndHashT<24>("Enabled")));
  ASSERT_EQ(off.GetChildren().GetCount(), 2);
  const ZXmlItem& first = *off.GetChildren().GetFirst();
  // A disabled binding writes ParameterEnabled 0; an enabled one leaves it out, and a value of
  // 0.5, the default, is left out too.
  EXPECT_EQ(first.GetExistingAttribute(ZStringAndHashT<24>("ParameterEnabled")).GetInt8(), 0);
  EXPECT_EQ(U16(first.GetAttribute(ZStringAndHashT<24>("ParameterName"), ZStringT<60>())), u"A");
  EXPECT_EQ(first.GetAttribute(ZStringAndHashT<24>("Value"), ZStringT<60>()).GetDouble(), 0.25);
  const ZXmlItem& second = *first.GetNext();
  EXPECT_FALSE(second.HasAttribute(ZStringAndHashT<24>("ParameterEnabled")));
  EXPECT_FALSE(second.HasAttribute(ZStringAndHashT<24>("Value")));  // 0.5 is the default

  lock.Enabled = true;
  ZXmlItem on(ZStringT<60>("ParamLock"));
  ZXmlStore saveOn(on, ZXmlStore::Saving);
  lock.Store(saveOn);
  EXPECT_EQ(on.GetExistingAttribute(ZStringAndHashT<24>("Enabled")).GetInt8(), 1);

  // Loading replaces the bindings; without "Enabled" the lock goes off.
  LockPlugin other;
  other.GetLock().Enabled = true;
  // Running is set to show that loading clears it along with Enabled.
  other.GetLock().Running = true;
  other.Bind("B");
  // A store with flag 0 loads; the two bindings from the item replace the one bound before.
  ZXmlStore load(off, 0);
  other.GetLock().Store(load);
  EXPECT_FALSE(other.GetLock().Enabled);
  EXPECT_FALSE(other.GetLock().Running);
  ASSERT_EQ(other.GetLock().Bindings.GetCount(), 2);
  const Binding& loaded = *other.GetLock().Bindings[0];
  EXPECT_FALSE(loaded.Enabled);
  // The loaded binding finds its target by name in the plug-in that loads it, not in the one that
  // saved it.
  EXPECT_EQ(loaded.TargetIndex, other.GetParameterIndex(other.A));
  EXPECT_DOUBLE_EQ(loaded.Value.GetEditedValue(), 0.25);
  EXPECT_DOUBLE_EQ(other.GetLock().Bindings[1]->Value.GetEditedValue(), 0.5);
  EXPECT_EQ(loaded.Plugin, &other);

  ZXmlStore loadOn(on, 0);
  other.GetLock().Store(loadOn);
  EXPECT_TRUE(other.GetLock().Enabled);
}

// Without ParameterName the binding ends up disabled and keeps its value, though the item holds a
// Value of 0.75.
TEST_F(ParamLockTest, ABindingWithoutTargetNameStopsLoadingDisabled) {
  ZXmlItem item(ZStringT<60>("Parameter"));
  item.SetAttribute(ZStringAndHashT<24>("Value"), ZVariant(0.75));
  Binding binding(Plugin);
  binding.Value.SetEditedAndProcessing(0.1);
  ZXmlStore load(item, 0);
  binding.Store(load, Plugin);
  EXPECT_FALSE(binding.Enabled);
  EXPECT_DOUBLE_EQ(binding.Value.GetEditedValue(), 0.1);
}

TEST_F(ParamLockTest, SetUndefinedDropsTheBindingsAndSwitchesOff) {
  Plugin.Bind("A");
  Plugin.GetLock().Enabled = true;
  Plugin.GetLock().SetUndefined();
  EXPECT_FALSE(Plugin.GetLock().Enabled);
  EXPECT_EQ(Plugin.GetLock().Bindings.GetCount(), 0);
}

}  // namespace
