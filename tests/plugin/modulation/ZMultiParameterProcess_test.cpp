// The macro control's processing: smoothing, steps, switches, triggers,
// banks, the meter read-back, re-entry and the per-block decision.
#include <gtest/gtest.h>

#include <thread>

#include "core/ZNoWaitScope.h"
#include "data/ZXmlItem.h"
#include "support/ZStringTest.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"

namespace ZMultiParameterProcessTests {
namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using Binding = ZAudioPlugin::ZMultiParameterItem;
using Multi = ZAudioPlugin::ZMultiParameter;

// Two percent targets "A" and "B" and three macro controls at 48 kHz.
class ProcessPlugin : public TestAudioPlugin {
public:
  // Timings below count samples at this rate: 480 samples are 10 ms and 24000 are 0.5 s.
  ProcessPlugin() {
    A.SetD(this, "A", "", "");
    B.SetD(this, "B", "", "");
    CreateMultiParameters(3);
    InitializeParameters(1);
    SetSampleRate(48000);
  }
  Percent A, B;
};

class MultiProcessTest : public AudioPluginFixture {
protected:
  Multi& M(int i) { return *Plugin.GetMultiParameters()[i]; }
  // Adds a binding to the parameter with the given identifier. The binding list is changed under
  // the macro control's lock, and PrepareParameters runs while that lock is still held.
  Binding& Bind(Multi& multi, const char* id) {
    auto* binding = new Binding(Plugin);
    binding->TargetID = ZStringT<60>(id);
    binding->UpdateParameterAssociation();
    ZLockerT<1> lock(multi.Lock, true, 1);
    multi.Bindings.Add(binding);
    multi.PrepareParameters();
    return *binding;
  }
  double A() { return Plugin.A.GetParameterEdited(); }
  ProcessPlugin Plugin;
};

TEST_F(MultiProcessTest, ValueChangesDriveTheTargetsAtOnce) {
  Bind(M(0), "A");
  // With no speed set, a processing change runs the macro control at once, so the target follows
  // without any block and no interpolation is left pending.
  M(0).ValueParameter.SetParameterEdited(0.3);
  M(0).ValueParameter.SetParameterProcessing(0.3);  // its change event processes
  EXPECT_DOUBLE_EQ(A(), 0.3);
  EXPECT_DOUBLE_EQ(Plugin.A.GetParameterProcessing(), 0.3);
  EXPECT_FALSE(M(0).RequiresInterpolatedProcessing());
}

TEST_F(MultiProcessTest, SmoothingMovesAtTheSpeed) {
  Multi& m = M(0);
  Bind(m, "A");
  // Starts from 0 with the target applied, before smoothing is switched on.
  m.SetValueAndEdited(0);
  m.Process(false, true);
  m.Speed.SetEditedAndProcessing(1.0);  // one second for the full range
  // The plugin-wide flag is refreshed after the speed change so that the plugin knows a macro
  // control now smooths.
  Plugin.UpdateAnyMultiParameterProcessing();
  EXPECT_TRUE(Plugin.IsAnyMultiParameterProcessing());
  m.ValueParameter.SetParameterEdited(1);
  m.ValueParameter.SetParameterProcessing(1);
  EXPECT_DOUBLE_EQ(A(), 0.0);  // the change itself moves nothing yet
  ASSERT_TRUE(m.RequiresInterpolatedProcessing());
  // At one second for the full range, 480 samples (10 ms) move the value by 0.01. A hundred such
  // blocks reach 1 and end the smoothing.
  m.ProcessBeforeAudioProcessing(480);
  EXPECT_NEAR(A(), 0.01, 1e-12);
  for (int i = 1; i < 100; ++i) m.ProcessBeforeAudioProcessing(480);
  EXPECT_NEAR(A(), 1.0, 1e-9);
  EXPECT_FALSE(m.RequiresInterpolatedProcessing());
}

TEST_F(MultiProcessTest, StepsQuantiseBeforeMapping) {
  Multi& m = M(0);
  Bind(m, "A");
  // Five steps split the range into quarters: 0.3 goes to 0.25 and 0.4 goes to 0.5. The ties at
  // 1.5 and 2.5 steps (0.375 and 0.625) both land on step 2, 0.5.
  m.StepCount.Value.Storage.Set(5);
  for (const auto& [value, expected] : {std::pair{0.3, 0.25}, {0.4, 0.5}, {0.375, 0.5}, {0.625, 0.5}}) {
    m.SetValueAndEdited(value);
    m.Process(false, true);
    EXPECT_DOUBLE_EQ(A(), expected) << value;
  }
}

TEST_F(MultiProcessTest, SwitchTransitionsRunOverTheSwitchTime) {
  Multi& m = M(0);
  Bind(m, "A");
  // In switch mode the value snaps to 0 or 1 around 0.5. Initialize settles 0.2 at 0 with no
  // transition.
  m.Mode = Multi::ModeSwitch;
  m.SwitchTime.SetEditedAndProcessing(0.5);
  m.SetValueAndEdited(0.2);
  m.Initialize();
  m.Process(false, true);
  EXPECT_DOUBLE_EQ(A(), 0.0);
  m.SetValueAndEdited(0.7);
  ASSERT_TRUE(m.RequiresInterpolatedProcessing());
  EXPECT_DOUBLE_EQ(m.GetValue(), 1.0);  // snapped
  // A 0.5 s switch time is 24000 samples, so 12000 samples bring the target halfway.
  m.ProcessBeforeAudioProcessing(12000);
  EXPECT_NEAR(A(), 0.5, 1e-12);
  m.ProcessBeforeAudioProcessing(12500);  // past the end: stops at 1
  EXPECT_NEAR(A(), 1.0, 1e-12);
  EXPECT_FALSE(m.RequiresInterpolatedProcessing());
  // Dropping below 0.5 snaps the value to 0 and starts a full 24000-sample fall.
  m.SetValueAndEdited(0.4);
  ASSERT_TRUE(m.RequiresInterpolatedProcessing());
  EXPECT_DOUBLE_EQ(m.GetValue(), 0.0);
  m.ProcessBeforeAudioProcessing(24000);
  EXPECT_NEAR(A(), 0.0, 1e-12);
}

TEST_F(MultiProcessTest, TriggerRisesAndFallsBack) {
  Multi& m = M(0);
  Bind(m, "A");
  m.Mode = Multi::ModeTrigger;
  // 0.1 s is 4800 samples. 2400 samples reach halfway, and at 1 the trigger turns back to 0 and
  // falls over another 4800 samples.
  m.SwitchTime.SetEditedAndProcessing(0.1);
  m.SetValueAndEdited(0);
  m.Initialize();
  m.SetValueAndEdited(1);
  ASSERT_TRUE(m.RequiresInterpolatedProcessing());
  m.ProcessBeforeAudioProcessing(2400);
  EXPECT_NEAR(A(), 0.5, 1e-12);
  m.ProcessBeforeAudioProcessing(2500);
  EXPECT_NEAR(A(), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(m.GetValue(), 0.0);  // turned back at the top
  ASSERT_TRUE(m.RequiresInterpolatedProcessing());
  m.ProcessBeforeAudioProcessing(4800);
  EXPECT_NEAR(A(), 0.0, 1e-12);
  m.ProcessBeforeAudioProcessing(32);
  EXPECT_FALSE(m.RequiresInterpolatedProcessing());
}

// A randomizing trigger draws new target values only when a real rise from 0 passes 0.5, once per
// binding. The targets keep their drawn values through the rest of the rise and the fall.
TEST_F(MultiProcessTest, RandomizerFiresOnlyOnTheRisingPass) {
  Multi& m = M(0);
  Bind(m, "A");
  Bind(m, "B");
  m.Mode = Multi::ModeTrigger;
  m.Randomizer = true;
  m.SwitchTime.SetEditedAndProcessing(0.1);
  Plugin.A.SetEditedAndProcessing(0.25);
  Plugin.B.SetEditedAndProcessing(0.25);
  m.SetValueAndEdited(1);
  // A value settled by Initialize counts as no press, so Process draws nothing.
  m.Initialize();  // settled at the top, as after a load
  EXPECT_TRUE(m.Process(false, true));
  EXPECT_DOUBLE_EQ(A(), 0.25);  // no press, no draw
  m.SetValueAndEdited(0);
  m.Initialize();
  m.SetValueAndEdited(1);
  ASSERT_TRUE(m.RequiresInterpolatedProcessing());
  // 2000 of the 4800 rising samples reach about 0.42. The next 2000 reach about 0.83 and cross
  // 0.5.
  m.ProcessBeforeAudioProcessing(2000);  // below 0.5: nothing yet
  EXPECT_DOUBLE_EQ(A(), 0.25);
  m.ProcessBeforeAudioProcessing(2000);  // the pass above 0.5 draws
  const double a = A(), b = Plugin.B.GetParameterEdited();
  EXPECT_NE(a, 0.25);
  EXPECT_NE(a, b);  // each binding its own draw
  for (int i = 0; i < 4; ++i) m.ProcessBeforeAudioProcessing(2000);  // up, back down
  EXPECT_DOUBLE_EQ(A(), a);
  EXPECT_DOUBLE_EQ(Plugin.B.GetParameterEdited(), b);
}

// Four banks without cycling sit at value × 3, so 0.5 lies at 1.5 and interpolates to 0.45 or
// jumps to bank 2. With cycling the value is multiplied by 4, so 0.875 lies at 3.5, between bank 3
// and the wrapped bank 0.
TEST_F(MultiProcessTest, BanksGlideOrJump) {
  Multi& m = M(0);
  Binding& b = Bind(m, "A");
  m.Mode = Multi::ModeBanks;
  const double q[] = {0.1, 0.3, 0.6, 0.9};
  for (int i = 0; i < 4; ++i) b.BankValues[i] = q[i];
  struct Case {
    double value;
    bool interpolate, cyclic;
    double expected;
  } cases[] = {
      {0.5, true, false, (0.3 + 0.6) / 2}, {0.5, false, false, 0.6},  // 1.5 rounds to 2
      {0.875, true, true, (0.9 + 0.1) / 2}, {1.0, true, false, 0.9}, {0.0, true, true, 0.1},
  };
  for (const Case& c : cases) {
    b.Interpolate = c.interpolate;
    m.CyclicMode = c.cyclic;
    m.SetValueAndEdited(c.value);
    m.Process(false, true);
    EXPECT_NEAR(A(), c.expected, 1e-12) << c.value << c.interpolate << c.cyclic;
    // GetValueInBanksMode computes the same result from a given value without writing to the
    // target.
    EXPECT_NEAR(m.GetValueInBanksMode(b, c.value), c.expected, 1e-12);
  }
  // A bank count of 0 from elsewhere reads as one bank.
  m.BankCount = 0;
  m.CyclicMode = false;
  // With one bank, 0.7 lands on bank 0's value of 0.1.
  EXPECT_NEAR(m.GetValueInBanksMode(b, 0.7), 0.1, 1e-12);
}

TEST_F(MultiProcessTest, XYPadBlendsTheBanksByTheCornerWeightsOfBothValues) {
  // Macro control 0 (banks, target A) with the pad on takes macro control
  // 1 (target B) as its Y axis: the point is (x, 1 - y); four banks weigh
  // bilinearly, other counts by inverse distance to the power. Processing
  // the Y axis re-processes the pad instead of driving B.
  Multi& x = M(0);
  Multi& y = M(1);
  Binding& a = Bind(x, "A");
  Bind(y, "B");
  x.Mode = Multi::ModeBanks;
  const double q[] = {0.1, 0.3, 0.6, 0.9, 0.5};
  for (int i = 0; i < 5; ++i) a.BankValues[i] = q[i];
  a.Interpolate = true;
  // Four banks at (0.25, 0.25): weights 9/16, 3/16, 3/16, 1/16.
  const double bilinear = 0.1 * 9 / 16 + 0.3 * 3 / 16 + 0.6 * 3 / 16 + 0.9 / 16;
  struct Case {
    int banks;
    bool pad;
    double power, bankPower, x, y, expected;
  } cases[] = {
      {4, true, 3, 1, 0.25, 0.75, bilinear},
      {4, true, 7, 2, 0.25, 0.75, bilinear * bilinear},  // power unused with four banks
      {5, true, 3, 1, 1.0, 0.5, q[0]},                   // on the first corner (right edge, middle)
      {5, true, 1.5, 1, 0.5, 0.5, (0.1 + 0.3 + 0.6 + 0.9 + 0.5) / 5},  // the centre weighs all alike
      {4, false, 3, 1, 0.5, 0.3, (0.3 + 0.6) / 2},                     // pad off: banks by x alone
      {2, true, 3, 1, 0.5, 0.3, (0.1 + 0.3) / 2},                      // two banks make no pad
  };
  // Both targets are reset to 0.123 before each run, so an untouched target shows which path ran.
  const double untouched = 0.123;
  for (const Case& c : cases) {
    x.BankCount = c.banks;
    x.XYPad4Banks = c.pad;
    x.XYRatioPower = c.power;
    x.BankValuePower = c.bankPower;
    x.SetValueAndEdited(c.x);
    y.SetValueAndEdited(c.y);
    // A pad needs the pad switch and more than two banks.
    const bool isPad = c.pad && c.banks > 2;
    Plugin.A.SetEditedAndProcessing(untouched);
    Plugin.B.SetEditedAndProcessing(untouched);
    // When the pad is on, processing the Y macro control drives A through the pad and leaves B
    // alone. Otherwise it drives B with its own value.
    EXPECT_TRUE(y.Process(false, true));
    EXPECT_NEAR(A(), isPad ? c.expected : untouched, 1e-9) << c.banks << c.pad << c.x << c.y;
    EXPECT_NEAR(Plugin.B.GetParameterEdited(), isPad ? untouched : c.y, 1e-12) << c.banks << c.pad;
    Plugin.A.SetEditedAndProcessing(untouched);
    EXPECT_TRUE(x.Process(false, true));
    EXPECT_NEAR(A(), c.expected, 1e-9) << c.banks << c.pad << c.x << c.y;
  }
  // The shape (here 1 - s) acts once on the pad's path, where the banks'
  // path applies it twice.
  a.Shape.AddEnvelopePoints(1, 0);
  a.ShapeChanged();
  a.ShapeEnabled = true;
  x.BankCount = 4;
  x.XYPad4Banks = true;
  x.BankValuePower = 1;
  x.SetValueAndEdited(0.25);
  y.SetValueAndEdited(0.75);
  x.Process(false, true);
  // The result is 1 − bilinear, so the shape was applied once.
  EXPECT_NEAR(A(), 1 - bilinear, 1e-9);
  // The last macro control has no Y axis: its banks follow its value.
  Multi& last = M(2);
  Binding& c = Bind(last, "B");
  last.Mode = Multi::ModeBanks;
  last.XYPad4Banks = true;
  for (int i = 0; i < 4; ++i) c.BankValues[i] = q[i];
  c.Interpolate = false;
  last.SetValueAndEdited(1.0);
  last.Process(false, true);
  EXPECT_DOUBLE_EQ(Plugin.B.GetParameterEdited(), 0.9);
}

TEST_F(MultiProcessTest, MeterReadsItsTargetBack) {
  Multi& m = M(0);
  Binding& b = Bind(m, "A");
  // The meter shows where the target sits between the binding's Value 0.2 and MaxValue 0.8. A
  // target of 0.5 reads as (0.5 − 0.2) / 0.6 = 0.5, and targets outside that span clamp to 1 and
  // 0.
  m.Mode = Multi::ModeMeter;
  b.Value.SetParameterEdited(0.2);
  b.Value.InitializeByEdited();
  b.MaxValue.SetParameterEdited(0.8);
  b.MaxValue.InitializeByEdited();
  EXPECT_TRUE(m.ShowsMeter());
  EXPECT_TRUE(m.NeedsBlockProcessing());
  for (const auto& [target, shown] : {std::pair{0.5, 0.5}, {0.9, 1.0}, {0.1, 0.0}}) {
    Plugin.A.SetEditedAndProcessing(target);
    m.ProcessMetersBeforeAudioProcessing(32);
    EXPECT_NEAR(m.GetValue(), shown, 1e-12);
    EXPECT_NEAR(m.GetEditedValue(), shown, 1e-12);
  }
  // In meter mode, Process returns false.
  EXPECT_FALSE(m.Process(false, true));
}

TEST_F(MultiProcessTest, DisabledWritesNothingUnlessFunctional) {
  Multi& m = M(0);
  Bind(m, "A");
  m.SetValueAndEdited(0.5);
  m.Process(false, true);
  // Both the edited and processing values of Enabled go to 0. While disabled, Process returns
  // false and A stays at 0.5 unless FunctionalWhenDisabled is set.
  m.Enabled.SetParameterEdited(0);
  m.Enabled.SetParameterProcessing(0);
  m.SetValueAndEdited(0.8);
  EXPECT_FALSE(m.Process(false, true));
  EXPECT_DOUBLE_EQ(A(), 0.5);
  m.FunctionalWhenDisabled = true;
  EXPECT_TRUE(m.Process(false, true));
  EXPECT_DOUBLE_EQ(A(), 0.8);
}

TEST_F(MultiProcessTest, DependentsRunAfterAndCyclesEnd) {
  // Macro control 2 targets B through an expression reading macro control 1;
  // 1 and 2 depend on each other, which must end.
  Multi& first = M(0);
  Multi& second = M(1);
  Bind(first, "A");
  Binding& b = Bind(second, "B");
  b.ExpressionEnabled = true;
  b.ExpressionText = "mp1";
  b.ParseParameterExpression();
  // Each lists the other as a dependent, which forms a cycle, yet Process still returns. B gets
  // 0.25, the first macro control's value, so "mp1" counts macro controls from 1.
  first.AddDependent(1);
  second.AddDependent(0);
  first.SetValueAndEdited(0.25);
  EXPECT_TRUE(first.Process(false, true));
  EXPECT_DOUBLE_EQ(A(), 0.25);
  EXPECT_NEAR(Plugin.B.GetParameterEdited(), 0.25, 1e-12);
}

TEST_F(MultiProcessTest, BusyLocksLeaveTheRunPendingOnTheAudioThread) {
  Multi& m = M(0);
  Bind(m, "A");
  m.SetValueAndEdited(0.2);
  m.Process(false, true);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    ZLockerT<1> lock(m.Lock, true, 1);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
  });
  while (stage != 1) std::this_thread::yield();
  {
    ZNoWaitScope noWait;
    m.ValueParameter.SetParameterEdited(0.6);
    m.ValueParameter.SetParameterProcessing(0.6);  // the run is dropped
    EXPECT_TRUE(m.IsPending());
    EXPECT_EQ(Plugin.GetPendingMultiParameterCount(), 1);
    EXPECT_DOUBLE_EQ(A(), 0.2);
  }
  stage = 2;
  holder.join();
  ASSERT_TRUE(m.RequiresInterpolatedProcessing());
  ASSERT_TRUE(m.NeedsBlockProcessing());
  m.ProcessBeforeAudioProcessing(32);
  EXPECT_FALSE(m.IsPending());
  EXPECT_EQ(Plugin.GetPendingMultiParameterCount(), 0);
  EXPECT_DOUBLE_EQ(A(), 0.6);
}

// The plug-in walks its macro controls per block only while one processes
// or has a dropped run: the count must follow every mark and clear.
TEST_F(MultiProcessTest, ThePendingCountFollowsTheMarksOfEveryMacroControl) {
  struct Step {
    int Multi;
    bool On;
    int Count;
  };
  const Step steps[] = {{0, true, 1}, {0, true, 1}, {1, true, 2}, {0, false, 1},
                        {0, false, 1}, {2, true, 2}, {1, false, 1}, {2, false, 0}};
  for (const Step& s : steps) {
    M(s.Multi).SetPending(s.On);
    EXPECT_EQ(Plugin.GetPendingMultiParameterCount(), s.Count) << s.Multi << " " << s.On;
  }
}

TEST_F(MultiProcessTest, ADroppedRunCutsTheNextBlockThoughNoneProcessesOtherwise) {
  // Without bindings no macro control processes per block; a dropped run
  // alone has the list walked and the block cut for modulation.
  Plugin.UpdateAnyMultiParameterProcessing();
  ASSERT_FALSE(Plugin.IsAnyMultiParameterProcessing());
  for (bool pending : {false, true, false}) {
    M(1).SetPending(pending);
    Plugin.PreProcessAudioInitial(1024);
    ASSERT_LT(Plugin.GetModulationLimit(), 1024);
    EXPECT_EQ(Plugin.GetLengthLimit() == Plugin.GetModulationLimit(), pending) << pending;
  }
}

// Block processing needs at least one binding and a timed mode: trigger does, switch only with a
// switch time above 0, and normal mode here does not.
TEST_F(MultiProcessTest, BlockProcessingNeedsBindingsAndAMode) {
  Multi& m = M(0);
  m.Mode = Multi::ModeTrigger;
  EXPECT_FALSE(m.NeedsBlockProcessing());  // no binding
  Bind(m, "A");
  EXPECT_TRUE(m.NeedsBlockProcessing());
  m.Mode = Multi::ModeSwitch;
  EXPECT_FALSE(m.NeedsBlockProcessing());
  m.SwitchTime.SetEditedAndProcessing(0.1);
  EXPECT_TRUE(m.NeedsBlockProcessing());
  m.Mode = Multi::ModeNormal;
  EXPECT_FALSE(m.NeedsBlockProcessing());
}

TEST_F(MultiProcessTest, PresetValuesSaveAndLoad) {
  Multi& m = M(1);
  Bind(m, "A");
  m.StepCount.Value.Storage.Set(5);
  m.SetValueAndEdited(0.3);
  ZXmlItem preset(ZStringT<60>("Preset"));
  // With five steps, 0.3 is saved as its step value 0.25. The attribute is named by the macro
  // control's number counted from 1, so macro control 1 writes "2".
  m.SaveValue(preset, true);
  ASSERT_TRUE(preset.HasAttribute(ZStringAndHashT<24>("2")));
  EXPECT_EQ(U16(preset.GetAttribute().GetString()), u"0.25");

  // One slot per macro control, prefilled with −1. Loading writes the value into this macro
  // control's slot 1.
  ZStaticList<double, 0> values;
  for (int i = 0; i < 3; ++i) values.Add(-1.0);
  m.SetValueAndEdited(0.9);
  m.LoadValue(preset, &values, true);
  EXPECT_DOUBLE_EQ(m.GetEditedValue(), 0.25);
  EXPECT_DOUBLE_EQ(values[1], 0.25);
  EXPECT_DOUBLE_EQ(A(), 0.25);

  // Locked by the editor: value and list stay.
  const uint8 locked = 1;
  // A non-zero lock flag makes LoadValue leave both the value and the list slot unchanged.
  m.LockFlag = &locked;
  m.SetValueAndEdited(0.75);
  values[1] = -1;
  m.LoadValue(preset, &values, true);
  EXPECT_DOUBLE_EQ(m.GetEditedValue(), 0.75);
  EXPECT_DOUBLE_EQ(values[1], -1.0);
  m.LockFlag = nullptr;

  // Without the attribute: the default. Not storable in presets: nothing.
  ZXmlItem empty(ZStringT<60>("Preset"));
  m.LoadValue(empty, nullptr, true);
  // A missing attribute loads the default value 0.5.
  EXPECT_DOUBLE_EQ(m.GetEditedValue(), 0.5);
  m.StorableInPresets = false;
  ZXmlItem none(ZStringT<60>("Preset"));
  m.SaveValue(none, true);
  EXPECT_FALSE(none.HasAttribute(ZStringAndHashT<24>("2")));
  m.SaveValue(none, false);  // a stored state still keeps it
  EXPECT_TRUE(none.HasAttribute(ZStringAndHashT<24>("2")));
}

// Loading 1 into a randomizing trigger sets the value without a rising pass, so A keeps 0.25.
TEST_F(MultiProcessTest, RandomizingTriggerLoadsWithoutDrawing) {
  Multi& m = M(0);
  Bind(m, "A");
  m.Mode = Multi::ModeTrigger;
  m.Randomizer = true;
  Plugin.A.SetEditedAndProcessing(0.25);
  ZXmlItem preset(ZStringT<60>("Preset"));
  preset.SetAttribute(ZStringAndHashT<24>("1"), ZVariant(ZStringT<60>("1")));
  m.LoadValue(preset, nullptr, true);
  EXPECT_DOUBLE_EQ(m.GetEditedValue(), 1.0);
  EXPECT_DOUBLE_EQ(A(), 0.25);
}

TEST_F(MultiProcessTest, RandomizeDrawsAndDrives) {
  Multi& m = M(0);
  Bind(m, "A");
  // Over fifty draws from 0.95, each value stays within 0.85 to 1.0 and is applied to the target
  // and to AppliedValue at once.
  for (int i = 0; i < 50; ++i) {
    m.SetValueAndEdited(0.95);
    m.Randomize(true);
    EXPECT_GE(m.GetValue(), 0.85);
    EXPECT_LE(m.GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(A(), m.GetValue());
    EXPECT_DOUBLE_EQ(m.AppliedValue, m.GetValue());
  }
  // A macro control that is not randomizable keeps its value.
  m.Randomizable = false;
  m.SetValueAndEdited(0.4);
  m.Randomize(false);
  EXPECT_DOUBLE_EQ(m.GetValue(), 0.4);
}

}  // namespace
}  // namespace ZMultiParameterProcessTests
