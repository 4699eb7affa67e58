/*
 * Checks how ZParameterExtEnvelope exposes envelope points to the host as ZParameterMulti proxies.
 * There are four proxies per point (X, Y, curvature, smoothness), for up to 32 points, giving 128.
 * Edited values act on the envelope's point list, while processing values act on its FastCopy and
 * count changes in ChangeCounter. The envelope's OnItemChanged drives the proxies' events and the
 * fast-copy refresh. Assignable and the static AutomationCompatibilityMode decide whether proxies
 * exist at all.
 */
#include "plugin/ZParameterExtEnvelope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "support/ZStringTest.h"
#include "support/ZTestRegistryPlugin.h"
#include "support/ZUiTick.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZParameterExtEnvelopeTests {

namespace {

using TestPlugin = ZTestRegistryPlugin;
using Counter = ZTestNotifyCounter;

class EnvelopeSetTest : public ::testing::Test {
protected:
  // The envelope's counter starts at a random draw; a fixed start keeps
  // "one more change" a plain +1 here.
  EnvelopeSetTest() {
    // AutomationCompatibilityMode is static and shared by every test, so the destructor puts back
    // -1.
    ZAudioPluginBase::AutomationCompatibilityMode = 0;
    Envelope.ChangeCounter = 1000;
  }
  ~EnvelopeSetTest() override { ZAudioPluginBase::AutomationCompatibilityMode = -1; }

  // Points at the given x and y; the envelope's ranges stay 0 .. 1.
  void AddPoints(std::initializer_list<std::pair<double, double>> points) {
    for (auto [x, y] : points) Envelope.AddItem(new ZEnvelopeItem(x, y, 0));
  }
  void Create(bool hostExposed = true) {
    Set.HostExposed = hostExposed ? 1 : 0;
    Set.Version = 90000;
    // As with the ADSR set, a fourth argument of 0 keeps the proxies host-visible and does not
    // register the set.
    Set.Create(Plugin, Envelope, "Curve", 0);
  }
  ZEnvelopeItem& Point(int i) { return Envelope.GetItem(i); }

  ZTestUiQueueScope Queue;
  TestPlugin Plugin;
  ZEnvelope Envelope;
  ZParameterExtEnvelope Set;
};

}  // namespace

// With Assignable 0 there are no proxies. Every accessor then answers zero, false or empty, and
// registration adds nothing but still sets ParametersExposed.
TEST_F(EnvelopeSetTest, WithoutAssignableFlagThereAreNoParameters) {
  Envelope.Assignable = 0;
  AddPoints({{0, 0}, {1, 1}});
  Create();
  EXPECT_FALSE(Set.HasProxies());
  EXPECT_EQ(Set.UpdateParameterSet(), 0);
  EXPECT_FALSE(Set.SetParameterEdited(1, 0.5));
  EXPECT_EQ(Point(0).y, 0);
  EXPECT_EQ(Set.GetParameterEdited(4), 0);
  EXPECT_EQ(Set.GetParameterProcessing(4), 0);
  EXPECT_TRUE(Set.GetParameterName(0).IsEmpty());
  EXPECT_TRUE(Set.GetParameterValueText(0).IsEmpty());
  EXPECT_TRUE(Set.GetParameterValueTextFrom01(0, 0.5).IsEmpty());
  EXPECT_EQ(Set.ParseParameterValueText(0, "50"), 0);
  EXPECT_EQ(Set.IsAttached(Plugin), 0);
  // Registration still marks the envelope's points as exposed.
  Set.AddParametersToPlugin(Plugin);
  EXPECT_EQ(Plugin.GetAutomatonCount(), 0);
  EXPECT_TRUE(Envelope.Settings & ZEnvelope::ParametersExposed);

  // The compatibility mode brings them back.
  ZAudioPluginBase::AutomationCompatibilityMode = 1;
  EXPECT_EQ(Set.UpdateParameterSet(), 1);
  EXPECT_EQ(Set.Proxies.GetCount(), 128);
}

TEST_F(EnvelopeSetTest, ProxiesIndicesNamesAndExposure) {
  Create();
  ASSERT_EQ(Set.Proxies.GetCount(), 128);
  // Proxy i belongs to point i / 4 and field i % 4. For example, 13 gives point 3 counted from
  // zero, field 1, which is "Point 4 Y". The first 20 proxies, five points' worth, are
  // host-visible.
  for (int i = 0; i < 128; ++i) {
    ZParameterMulti& proxy = *Set.Proxies[i];
    EXPECT_EQ(proxy.Host, &Set);
    EXPECT_EQ(proxy.Index, i);
    EXPECT_EQ(proxy.GetSetting(ZParameter::HostVisible), i < 20) << i;
    EXPECT_EQ(proxy.GetVersion(), 90000);
  }
  EXPECT_EQ(U16(Set.GetParameterName(13)), u"Point 4 Y");
  EXPECT_EQ(U16(Set.Proxies[0]->GetParameterName(false)), u"Point 1 X");
  EXPECT_EQ(U16(Set.GetParameterName(2)), u"Point 1 curvature");
  EXPECT_EQ(U16(Set.GetParameterName(127)), u"Point 32 smoothness");
  EXPECT_TRUE(Set.GetParameterName(-1).IsEmpty());
  // An index out of range reports type 1.
  EXPECT_EQ(Set.GetParameterType(500), 1);
  // A second update keeps the list.
  ZParameterMulti* first = Set.Proxies[0];
  // The update answers 1 here but keeps the same proxy objects.
  EXPECT_EQ(Set.UpdateParameterSet(), 1);
  EXPECT_EQ(Set.Proxies[0], first);

  Set.AddParametersToPlugin(Plugin);
  ASSERT_EQ(Plugin.GetAutomatonCount(), 128);
  EXPECT_EQ(U16(Plugin.GetParameterID(0)), u"Curve - Point 1 X");
  EXPECT_EQ(U16(Plugin.GetParameterID(13)), u"Curve - Point 4 Y");
  EXPECT_TRUE(Envelope.Settings & ZEnvelope::ParametersExposed);

  // Clearing the flag deletes them, once.
  Envelope.Assignable = 0;
  // Clearing Assignable deletes the proxies and answers 1. A further update has nothing to do and
  // answers 0.
  EXPECT_EQ(Set.UpdateParameterSet(), 1);
  EXPECT_FALSE(Set.HasProxies());
  EXPECT_EQ(Set.UpdateParameterSet(), 0);
}

TEST_F(EnvelopeSetTest, CountsAreLimited) {
  // A MaximumPoints of 40 is capped at 32 points (128 proxies). With the set not exposed, none is
  // host-visible, whatever ExposedPoints says.
  Set.MaximumPoints = 40;  // more than the fast copy holds
  Set.ExposedPoints = 2;
  Create(false);
  EXPECT_EQ(Set.Proxies.GetCount(), 128);
  for (int i = 0; i < 128; ++i) EXPECT_FALSE(Set.Proxies[i]->GetSetting(ZParameter::HostVisible));
  // Indices beyond the fast copy address nothing.
  EXPECT_EQ(Set.GetParameterProcessing(128), 0);
  Set.SetParameterProcessing(200, 1);

  ZEnvelope envelope;
  ZParameterExtEnvelope small;
  TestPlugin plugin;
  small.MaximumPoints = 3;
  small.ExposedPoints = 2;
  small.HostExposed = 1;
  small.Create(plugin, envelope, "", 1);
  // Three points give 12 proxies. ExposedPoints 2 makes proxies 0 to 7 visible, and 8 is the first
  // hidden one.
  EXPECT_EQ(small.Proxies.GetCount(), 12);
  EXPECT_TRUE(small.Proxies[7]->GetSetting(ZParameter::HostVisible));
  EXPECT_FALSE(small.Proxies[8]->GetSetting(ZParameter::HostVisible));
  EXPECT_EQ(small.GetParameterProcessing(12), 0);
  ASSERT_EQ(plugin.GetRegisteredParameterSets().GetCount(), 1);
  EXPECT_EQ(plugin.GetRegisteredParameterSets()[0], &small);
}

TEST_F(EnvelopeSetTest, EditedValuesActOnThePointList) {
  AddPoints({{0.3, 0.5}, {0.6, 0.5}, {0.9, 0.5}});
  Create();
  Counter changed;
  Envelope.OnChanged.Add(&changed, &Counter::OnNotify);

  // X of point 1 stays after point 0 and before point 2.
  EXPECT_TRUE(Set.SetParameterEdited(4, 0));
  EXPECT_EQ(Point(1).x, 0.3 + 1e-10);
  EXPECT_TRUE(Set.SetParameterEdited(4, 1));
  EXPECT_EQ(Point(1).x, 0.9 - 1e-10);
  EXPECT_TRUE(Set.SetParameterEdited(4, 0.5));
  EXPECT_EQ(Point(1).x, 0.5);
  EXPECT_TRUE(Set.SetParameterEdited(5, 0.25));
  EXPECT_EQ(Point(1).y, 0.25);
  // Curvature maps 0 to 1 onto -1 to 1, so 0 gives -1, and reading back gives 0.
  EXPECT_TRUE(Set.SetParameterEdited(6, 0));
  EXPECT_EQ(Point(1).c, -1);
  // Smoothness writes both SmoothX1 and SmoothX2.
  EXPECT_TRUE(Set.SetParameterEdited(7, 0.4));
  EXPECT_EQ(Point(1).SmoothX1, 0.4);
  EXPECT_EQ(Point(1).SmoothX2, 0.4);
  EXPECT_DOUBLE_EQ(Set.GetParameterEdited(4), 0.5);
  EXPECT_EQ(Set.GetParameterEdited(6), 0);
  EXPECT_DOUBLE_EQ(Set.GetParameterEdited(7), 0.4);

  // Point 5 does not exist: nothing changes, but the fast copy still
  // answers.
  EXPECT_FALSE(Set.SetParameterEdited(20, 0.5));
  Envelope.FastCopy[5].y = 0.75;
  EXPECT_EQ(Set.GetParameterProcessing(21), 0.75);
  EXPECT_EQ(Set.GetParameterEdited(21), 0);

  // The change event is queued once for the burst.
  ZTestDrainUi();
  EXPECT_EQ(changed.Count, 1);
}

TEST_F(EnvelopeSetTest, FixedAndLockedPoints) {
  AddPoints({{0.2, 0.5}, {0.8, 0.5}});
  Create();
  // A Locked point ignores all four of its fields.
  Point(0).flags |= ZEnvelopeItem::Locked;
  for (int i = 0; i < 4; ++i) Set.SetParameterEdited(i, 0.9);
  EXPECT_EQ(Point(0).x, 0.2);
  EXPECT_EQ(Point(0).y, 0.5);
  EXPECT_EQ(Point(0).c, 0);
  EXPECT_EQ(Point(0).SmoothX1, 0);

  // FixedX blocks only X. Curvature becomes 0.9 * 2 - 1 = 0.8.
  Point(1).flags |= ZEnvelopeItem::FixedX;
  for (int i = 4; i < 8; ++i) Set.SetParameterEdited(i, 0.9);
  EXPECT_EQ(Point(1).x, 0.8);
  EXPECT_EQ(Point(1).y, 0.9);
  EXPECT_DOUBLE_EQ(Point(1).c, 0.8);
  EXPECT_EQ(Point(1).SmoothX2, 0.9);

  // FixedY blocks the Y edit.
  Point(1).flags = ZEnvelopeItem::FixedY;
  Set.SetParameterEdited(5, 0.1);
  EXPECT_EQ(Point(1).y, 0.9);
}

TEST_F(EnvelopeSetTest, FastCopyRefreshFollowsTheEnvelopesSetting) {
  AddPoints({{0, 0}, {1, 1}});
  Create();
  // A new envelope leaves its fast copy to its owner on parameter edits.
  ASSERT_TRUE(Envelope.Settings & ZEnvelope::NoRefreshOnParameterEdit);
  const int32 counter = Envelope.ChangeCounter;
  Set.SetParameterEdited(1, 0.5);
  EXPECT_EQ(Envelope.FastCopy[0].y, 0);
  EXPECT_EQ(Envelope.ChangeCounter, counter);

  // Once the flag is cleared, each edit copies the whole point list into FastCopy and raises the
  // counter by one.
  Envelope.Settings &= uint8(~ZEnvelope::NoRefreshOnParameterEdit);
  Set.SetParameterEdited(1, 0.25);
  EXPECT_EQ(Envelope.FastCopy[0].y, 0.25);
  EXPECT_EQ(Envelope.FastCopy[1].y, 1);
  EXPECT_EQ(Envelope.ChangeCounter, counter + 1);

  // The counter never becomes -1.
  Envelope.ChangeCounter = -2;
  Set.SetParameterEdited(1, 0.25);
  EXPECT_EQ(Envelope.ChangeCounter, 0);

  // InitializeByEdited copies without counting.
  Point(1).y = 0.5;
  // The index is not checked, and the whole list is copied without touching the counter.
  Set.InitializeByEdited(77);
  EXPECT_EQ(Envelope.FastCopy[1].y, 0.5);
  EXPECT_EQ(Envelope.ChangeCounter, 0);
}

TEST_F(EnvelopeSetTest, ProcessingValuesActOnTheFastCopy) {
  AddPoints({{0.2, 0}, {0.6, 0}});
  Create();
  Set.InitializeByEdited(0);
  const int32 counter = Envelope.ChangeCounter;
  // A processing write changes only FastCopy, never the point list, and raises the counter.
  Set.SetParameterProcessing(5, 0.75);
  EXPECT_EQ(Envelope.FastCopy[1].y, 0.75);
  EXPECT_EQ(Point(1).y, 0);
  EXPECT_EQ(Envelope.ChangeCounter, counter + 1);
  EXPECT_EQ(Set.GetParameterProcessing(5), 0.75);
  // X of the fast copy keeps the point list's neighbours.
  Set.SetParameterProcessing(4, 0);
  EXPECT_EQ(Envelope.FastCopy[1].x, 0.2 + 1e-10);
  // Through the proxy, with the proxy's processing events.
  Counter processing;
  Set.Proxies[6]->OnChangeProcessing.Add(&processing, &Counter::OnNotify);
  // Proxy 6 is point 1's curvature, so 1 maps to c = 1, and the proxy fires its processing event.
  Set.Proxies[6]->SetParameterProcessing(1);
  EXPECT_EQ(Envelope.FastCopy[1].c, 1);
  EXPECT_EQ(processing.Count, 1);
  // A point beyond the envelope's points: nothing.
  Set.SetParameterProcessing(9, 1);
  EXPECT_EQ(Envelope.FastCopy[2].y, 0);
  EXPECT_EQ(Envelope.ChangeCounter, counter + 3);
}

// While another thread holds the envelope's Synchronizer, a processing write is dropped rather
// than waited for. Once the lock is released the same write takes effect.
TEST_F(EnvelopeSetTest, ProcessingValueIsDroppedWhileTheLockIsBusy) {
  ZLock lock;
  Envelope.Synchronizer = &lock;
  AddPoints({{0, 0}, {1, 0}});
  Create();
  std::atomic<int> stage{0};
  std::thread holder([&] {
    lock.Enter(true, 1, false);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    lock.Exit(1);
  });
  while (stage != 1) std::this_thread::yield();
  Set.SetParameterProcessing(1, 0.5);
  EXPECT_EQ(Envelope.FastCopy[0].y, 0);
  stage = 2;
  holder.join();
  Set.SetParameterProcessing(1, 0.5);
  EXPECT_EQ(Envelope.FastCopy[0].y, 0.5);
}

TEST_F(EnvelopeSetTest, TextsAndParsing) {
  AddPoints({{0.25, 0.5}});
  Create();
  Point(0).c = -1;
  Point(0).SmoothX1 = 0.125;
  // Every field is shown as a percentage with one decimal. Curvature -1 reads as -100.0%.
  EXPECT_EQ(U16(Set.GetParameterValueText(0)), u"25.0%");
  EXPECT_EQ(U16(Set.GetParameterValueText(1)), u"50.0%");
  EXPECT_EQ(U16(Set.GetParameterValueText(2)), u"-100.0%");
  EXPECT_EQ(U16(Set.GetParameterValueText(3)), u"12.5%");
  EXPECT_TRUE(Set.GetParameterValueText(4).IsEmpty());  // no point 2
  // For curvature, From01 maps 0.75 to 0.75 * 2 - 1 = 0.5, which is 50.0%. Parsing runs the other
  // way, so "50" gives 0.75 and "-100" gives 0.
  EXPECT_EQ(U16(Set.GetParameterValueTextFrom01(2, 0.75)), u"50.0%");
  EXPECT_EQ(U16(Set.GetParameterValueTextFrom01(1, 0.75)), u"75.0%");
  EXPECT_TRUE(Set.GetParameterValueTextFrom01(-3, 0.75).IsEmpty());
  EXPECT_EQ(Set.ParseParameterValueText(2, "-100"), 0);
  EXPECT_EQ(Set.ParseParameterValueText(2, "50"), 0.75);
  EXPECT_EQ(Set.ParseParameterValueText(1, "50"), 0.5);
  // An invalid index parses to 0.
  EXPECT_EQ(Set.ParseParameterValueText(-1, "50"), 0);
}

TEST_F(EnvelopeSetTest, EnvelopeChangesReachTheProxies) {
  AddPoints({{0, 0.1}, {0.5, 0.2}, {1, 0.3}});
  Create();
  // The refresh flag is cleared here so that item changes also update FastCopy in this test.
  Envelope.Settings &= uint8(~ZEnvelope::NoRefreshOnParameterEdit);
  std::vector<Counter> edited(12);
  for (int i = 0; i < 12; ++i) Set.Proxies[i]->OnChangeEdited.Add(&edited[i], &Counter::OnNotify);

  // One point: its four proxies pass their edited values on.
  Point(1).y = 0.7;
  // A single item index notifies only that point's four proxies, 4 to 7, and refreshes FastCopy.
  Envelope.OnItemChanged.ExecuteImmediately(ZOnItemParams<int>(1));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(edited[i].Count, i >= 4 && i < 8 ? 1 : 0) << i;
  EXPECT_DOUBLE_EQ(Envelope.FastCopy[1].y, 0.7);

  // All points.
  Envelope.OnItemChanged.ExecuteImmediately(ZOnItemParams<int>(-1));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(edited[i].Count, i >= 4 && i < 8 ? 2 : 1) << i;

  // A point beyond the proxies: only the refresh.
  const int32 counter = Envelope.ChangeCounter;
  // Point 40 has no proxies, so only the refresh happens and the counter rises by one.
  Envelope.OnItemChanged.ExecuteImmediately(ZOnItemParams<int>(40));
  EXPECT_EQ(Envelope.ChangeCounter, counter + 1);

  // An automated proxy goes through automation instead.
  Counter automation;
  ZParameterMulti& y0 = *Set.Proxies[1];
  // An automated proxy starts automation instead of sending an edited change.
  y0.SetSetting(ZParameter::Automated, true);
  y0.OnStartAutomation.Add(&automation, &Counter::OnNotify);
  Point(0).y = 0.9;
  Envelope.OnItemChanged.ExecuteImmediately(ZOnItemParams<int>(0));
  EXPECT_EQ(automation.Count, 1);
  // The refresh at the end brings the point list's value anyway.
  EXPECT_EQ(Envelope.FastCopy[0].y, 0.9);
}

TEST_F(EnvelopeSetTest, WithoutProxiesEnvelopeChangesOnlyRefresh) {
  Envelope.Assignable = 0;
  AddPoints({{0, 0.4}});
  Create();
  const int32 counter = Envelope.ChangeCounter;
  // Even with no proxies, an item change refreshes FastCopy and counts one change, although
  // NoRefreshOnParameterEdit is still set.
  Envelope.OnItemChanged.ExecuteImmediately(ZOnItemParams<int>(0));
  EXPECT_EQ(Envelope.FastCopy[0].y, 0.4);
  EXPECT_EQ(Envelope.ChangeCounter, counter + 1);
}

TEST_F(EnvelopeSetTest, AttachmentAndHandlerLifetime) {
  Create();
  EXPECT_EQ(Set.IsAttached(Plugin), 0);
  // The set counts as attached when the plug-in's Attached list holds any of its proxies.
  Plugin.Attached = {Set.Proxies[77]};
  EXPECT_EQ(Set.IsAttached(Plugin), 1);
  // Without Assignable it answers 0, although the proxies were not deleted.
  Envelope.Assignable = 0;
  EXPECT_EQ(Set.IsAttached(Plugin), 0);

  ZEnvelope envelope;
  {
    ZParameterExtEnvelope set;
    set.Create(Plugin, envelope, "", 0);
    // Create adds one OnItemChanged handler, and the set's destruction removes it.
    EXPECT_EQ(envelope.OnItemChanged.GetHandlerCount(), 1);
  }
  EXPECT_EQ(envelope.OnItemChanged.GetHandlerCount(), 0);
}

}  // namespace ZParameterExtEnvelopeTests
