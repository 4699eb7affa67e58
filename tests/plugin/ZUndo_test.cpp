// Undo and redo: parameter steps merged on the settable clock, the step
// limit, whole-state steps, the list's own rules and the editor's buttons.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/ZException.h"
#include "gui/ZControl.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZTestClock.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using Base = ZAudioPluginBase;

// A plug-in with three continuous parameters, host indices 0, 1 and 2.
class UndoPlugin : public ZAudioPlugin {
public:
  UndoPlugin() : ZAudioPlugin(TestAudioPlugin::Params("Undo")) {
    A.SetD(this, "A", "", "");
    B.SetD(this, "B", "", "");
    C.SetD(this, "C", "", "");
  }
  void LoadUpdateGUI() override { ++LoadUpdates; }

  Percent A{0.0, 1.0};
  Percent B{0.0, 1.0};
  Percent C{0.0, 1.0};
  int LoadUpdates = 0;
};

class TestButton : public ZControl {};

// A user's edit through the editor: the value, then the change passed on
// (which reports it to the host and records it for undo).
void Edit(ZParameter& parameter, double value) {
  parameter.SetParameterEdited(value);
  parameter.NotifyChanged(true, false, true);
}

using Values = std::vector<std::pair<int, double>>;

// An initialised top-level plug-in opened by a recording host.
struct Rig {
  Base::ZUndoListT<Base::ZUndoItem>& List() { return Plugin->GetUndoList(); }
  int Steps() { return List().Items.GetCount(); }
  // The values the host was sent, as (host index, value).
  Values Sent() {
    Values values;
    for (const ZHostCall& call : Host.GetCalls(ZHostCall::Perform)) values.push_back({call.Parameter, call.Value});
    return values;
  }

  ZRecordingHost Host;
  UndoPlugin* Plugin = &Host.Open(std::make_unique<UndoPlugin>());
};

class UndoTest : public AudioPluginFixture {
protected:
  ZTestClock Clock;
};

TEST_F(UndoTest, OnlyAnInitialisedTopLevelPluginWithAHostRecords) {
  Rig rig;
  EXPECT_TRUE(rig.Plugin->IsUndoEnabled());
  EXPECT_EQ(rig.Steps(), 0);

  // No host: edits are never reported, so nothing is recorded.
  UndoPlugin alone;
  alone.InitializePlugin();
  Edit(alone.A, 0.5);
  EXPECT_EQ(alone.GetUndoList().Items.GetCount(), 0);

  // A hosted plug-in has undo disabled.
  TestAudioPlugin parent, sub;
  parent.InitializePlugin();
  parent.PrepareSubPlugin(sub, false);
  EXPECT_FALSE(sub.IsUndoEnabled());
  sub.UndoStore(0, 0.5);
  sub.UndoStoreSettings(0);
  EXPECT_EQ(sub.GetUndoList().Items.GetCount(), 0);
  sub.DestroyPlugin();
  parent.DestroyPlugin();
  alone.DestroyPlugin();
}

TEST_F(UndoTest, TurningOneKnobMakesOneStepThatRestoresTheValueBeforeIt) {
  Rig rig;
  for (int i = 1; i <= 10; ++i) {
    Edit(rig.Plugin->A, i / 20.0);
    Clock.AdvanceMilliseconds(150);
  }
  ASSERT_EQ(rig.Steps(), 1);
  EXPECT_EQ(rig.List().Items[0]->Entries.GetCount(), 1);

  rig.Host.ClearCalls();
  rig.Plugin->Undo();
  EXPECT_DOUBLE_EQ(rig.Plugin->A.GetParameterEdited(), 0.0);
  EXPECT_DOUBLE_EQ(rig.Plugin->A.GetParameterProcessing(), 0.0);
  // The host hears the restored value.
  EXPECT_EQ(rig.Sent(), (Values{{0, 0.0}}));

  rig.Plugin->Redo();
  EXPECT_DOUBLE_EQ(rig.Plugin->A.GetParameterEdited(), 0.5);
  EXPECT_FALSE(rig.List().IsRedoAvailable());
}

TEST_F(UndoTest, MergeRulesOnTheClock) {
  struct Case {
    bool sameParameter;
    double gapMs;
    int steps;
  } cases[] = {
      {true, 500, 1},    // the step already holds the parameter
      {false, 500, 2},   // another parameter after 200 ms starts a step
      {false, 150, 1},   // anything within 200 ms joins
      {true, 1999, 1},
      {true, 2000, 2},   // 2 s end every merge
      {false, 2500, 2},
  };
  for (const Case& c : cases) {
    Rig rig;
    Edit(rig.Plugin->A, 0.3);
    Clock.AdvanceMilliseconds(c.gapMs);
    Edit(c.sameParameter ? static_cast<ZParameter&>(rig.Plugin->A) : rig.Plugin->B, 0.6);
    EXPECT_EQ(rig.Steps(), c.steps) << "same " << c.sameParameter << ", gap " << c.gapMs;
    Clock.AdvanceSeconds(10);
  }
}

TEST_F(UndoTest, MergedStepKeepsTheOldestValueOfEachParameter) {
  Rig rig;
  Edit(rig.Plugin->A, 0.2);
  Clock.AdvanceMilliseconds(100);
  Edit(rig.Plugin->B, 0.4);  // joins within 200 ms
  Clock.AdvanceMilliseconds(500);
  Edit(rig.Plugin->A, 0.7);  // held already: joins, keeps 0
  ASSERT_EQ(rig.Steps(), 1);
  rig.Plugin->Undo();
  EXPECT_DOUBLE_EQ(rig.Plugin->A.GetParameterEdited(), 0.0);
  EXPECT_DOUBLE_EQ(rig.Plugin->B.GetParameterEdited(), 0.0);
}

TEST_F(UndoTest, TwoStepsUndoneAndRedoneInOrder) {
  Rig rig;
  Edit(rig.Plugin->A, 0.25);
  Clock.AdvanceSeconds(3);
  Edit(rig.Plugin->B, 0.75);
  ASSERT_EQ(rig.Steps(), 2);
  // B's step also holds A's value at the time B changed.
  const auto& second = rig.List().Items[1]->Entries;
  ASSERT_EQ(second.GetCount(), 2);
  EXPECT_EQ(second[0].Index, 0);
  EXPECT_DOUBLE_EQ(second[0].Value, 0.25);
  EXPECT_EQ(second[1].Index, 1);
  EXPECT_DOUBLE_EQ(second[1].Value, 0.0);

  UndoPlugin& p = *rig.Plugin;
  p.Undo();
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.25);
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.0);
  p.Undo();
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.0);
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.0);
  EXPECT_FALSE(rig.List().IsUndoAvailable());
  p.Undo();  // nothing left: no change
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.0);

  p.Redo();
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.25);
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.0);
  p.Redo();
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.25);
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.75);
  EXPECT_DOUBLE_EQ(p.B.GetParameterProcessing(), 0.75);
  EXPECT_FALSE(rig.List().IsRedoAvailable());
}

TEST_F(UndoTest, ANewChangeAfterUndoDropsTheUndoneSteps) {
  Rig rig;
  UndoPlugin& p = *rig.Plugin;
  Edit(p.A, 0.2);
  Clock.AdvanceSeconds(3);
  Edit(p.B, 0.4);
  Clock.AdvanceSeconds(3);
  p.Undo();  // A 0.2, B 0
  ASSERT_TRUE(rig.List().IsRedoAvailable());
  Clock.AdvanceSeconds(3);
  Edit(p.C, 0.9);
  EXPECT_FALSE(rig.List().IsRedoAvailable());
  EXPECT_EQ(rig.Steps(), 2);

  p.Undo();
  EXPECT_DOUBLE_EQ(p.C.GetParameterEdited(), 0.0);
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.2);
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.0);
  p.Undo();
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.0);
}

TEST_F(UndoTest, TheThirtyThirdStepDropsTheOldest) {
  Rig rig;
  for (int k = 1; k <= 33; ++k) {
    Edit(rig.Plugin->A, k / 100.0);
    Clock.AdvanceSeconds(3);
  }
  ASSERT_EQ(rig.Steps(), 32);
  EXPECT_EQ(rig.List().Position, 32);
  // The step back to 0 went; the oldest left goes back to 0.01.
  EXPECT_DOUBLE_EQ(rig.List().Items[0]->Entries[0].Value, 0.01);
  EXPECT_DOUBLE_EQ(rig.List().Items[31]->Entries[0].Value, 0.32);
  EXPECT_EQ(rig.List().CurrentParameterItem, rig.List().Items[31]);
}

TEST_F(UndoTest, WholeStateStepsMergeWhenEqualAndRestoreTheState) {
  Rig rig;
  UndoPlugin& p = *rig.Plugin;
  p.UndoStoreSettings(0);
  p.UndoStoreSettings(0);  // the same state again
  ASSERT_EQ(rig.Steps(), 1);
  EXPECT_EQ(rig.List().Items[0]->Type, Base::UndoSettings);

  // A load changes values without reports.
  p.A.SetParameterEdited(0.6);
  p.A.InitializeByEdited();
  p.B.SetParameterEdited(0.3);
  p.B.InitializeByEdited();
  rig.Host.ClearCalls();
  p.Undo();
  EXPECT_EQ(rig.Steps(), 2);  // the loaded state, kept for Redo
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.0);
  EXPECT_DOUBLE_EQ(p.A.GetParameterProcessing(), 0.0);
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.0);
  EXPECT_EQ(p.LoadUpdates, 1);
  // The host is told the restored values.
  EXPECT_EQ(rig.Sent(), (Values{{0, 0.0}, {1, 0.0}}));
  // Undo does not record steps of its own.
  EXPECT_EQ(rig.Steps(), 2);

  rig.Host.ClearCalls();
  p.Redo();
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.6);
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.3);
  EXPECT_EQ(p.LoadUpdates, 2);
  EXPECT_EQ(rig.Sent(), (Values{{0, 0.6}, {1, 0.3}}));

  // A different state is a new step; storing also ends parameter merging.
  Edit(p.C, 0.5);
  p.UndoStoreSettings(0);
  EXPECT_EQ(rig.List().CurrentParameterItem, nullptr);
  EXPECT_EQ(rig.List().Items[rig.Steps() - 1]->Type, Base::UndoSettings);
}

TEST_F(UndoTest, ParameterStepAfterAStoredStateRestoresThroughBoth) {
  Rig rig;
  UndoPlugin& p = *rig.Plugin;
  p.UndoStoreSettings(0);
  p.A.SetParameterEdited(0.8);  // loaded
  Edit(p.B, 0.4);
  ASSERT_EQ(rig.Steps(), 2);
  EXPECT_EQ(rig.List().Items[1]->Type, Base::UndoParameters);
  p.Undo();
  EXPECT_DOUBLE_EQ(p.B.GetParameterEdited(), 0.0);
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.8);
  p.Undo();
  EXPECT_DOUBLE_EQ(p.A.GetParameterEdited(), 0.0);
}

TEST_F(UndoTest, UndoDropsThePendingRampOfTheValueItRestores) {
  Rig rig;
  UndoPlugin& p = *rig.Plugin;
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  in.FillAll(0.5f);
  rig.Host.ProcessBlock(in.Get(), out.Get(), 256);  // awake: edits ramp
  Edit(p.A, 0.8);
  ASSERT_NE(p.FindInterpolation(0), nullptr);

  p.Undo();
  EXPECT_EQ(p.FindInterpolation(0), nullptr);
  // A block as the processing road runs it leaves the restored value.
  int longest = 1024;
  p.InterpolationProcess(p.InterpolationPrepare(256, longest, 256), 1024);
  p.InterpolationFinish();
  EXPECT_DOUBLE_EQ(p.A.GetParameterProcessing(), 0.0);
}

TEST_F(UndoTest, ButtonsFollowTheSteps) {
  Rig rig;
  TestButton undo, redo;
  rig.List().UndoControl = &undo;
  rig.List().RedoControl = &redo;
  Edit(rig.Plugin->A, 0.5);
  EXPECT_TRUE(undo.IsEnabled());
  EXPECT_FALSE(redo.IsEnabled());
  rig.Plugin->Undo();
  EXPECT_FALSE(undo.IsEnabled());
  EXPECT_TRUE(redo.IsEnabled());
  rig.Plugin->Redo();
  EXPECT_TRUE(undo.IsEnabled());
  EXPECT_FALSE(redo.IsEnabled());
  rig.List().UndoControl = nullptr;
  rig.List().RedoControl = nullptr;
}

TEST_F(UndoTest, ListRefusesStepsItDoesNotHave) {
  Base::ZUndoListT<Base::ZUndoItem> list;
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const ZException& e) {
      return e.GetMessage();
    }
    return ZStringT<60>("none");
  };
  EXPECT_EQ(message([&] { list.Undo(); }).CompareCS(ZStringT<60>("Undo is not available.")), 0);
  EXPECT_EQ(message([&] { list.Redo(); }).CompareCS(ZStringT<60>("Redo is not available.")), 0);
  // One step: the button is enabled, but the list alone has nothing before
  // it (the plug-in stores the present state first).
  list.AddUndo(std::make_unique<Base::ZUndoItem>(Base::UndoParameters), 0, 32);
  EXPECT_TRUE(list.IsUndoAvailable());
  EXPECT_EQ(message([&] { list.Undo(); }).CompareCS(ZStringT<60>("Undo is not available.")), 0);
  EXPECT_EQ(list.Position, 1);
}

TEST_F(UndoTest, ParameterStepsNeverMergeAndWholeStatesMergeOnlyWhenEqual) {
  Base::ZUndoListT<Base::ZUndoItem> list;
  EXPECT_TRUE(list.AddUndo(std::make_unique<Base::ZUndoItem>(Base::UndoParameters), 1, 32));
  EXPECT_TRUE(list.AddUndo(std::make_unique<Base::ZUndoItem>(Base::UndoParameters), 1, 32));
  EXPECT_TRUE(list.AddUndo(std::make_unique<Base::ZUndoItem>(Base::UndoSettings), 1, 32));
  EXPECT_FALSE(list.AddUndo(std::make_unique<Base::ZUndoItem>(Base::UndoSettings), 1, 32));
  auto other = std::make_unique<Base::ZUndoItem>(Base::UndoSettings);
  other->Document.SetAttribute(ZStringT<60>("#A"), ZVariant(0.5));
  EXPECT_TRUE(list.AddUndo(std::move(other), 1, 32));
  EXPECT_EQ(list.Items.GetCount(), 4);
  EXPECT_EQ(list.Position, 4);
  // The limit drops the oldest.
  EXPECT_TRUE(list.AddUndo(std::make_unique<Base::ZUndoItem>(Base::UndoParameters), 0, 2));
  EXPECT_EQ(list.Items.GetCount(), 2);
  EXPECT_EQ(list.Position, 2);
}

}  // namespace
