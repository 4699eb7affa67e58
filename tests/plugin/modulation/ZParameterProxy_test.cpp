/*
 * Tests ZParameterProxy, a parameter that forwards value, text and unit calls to whatever target
 * GetProxy returns, under an optional ZLock. With no target, or when a call cannot be forwarded,
 * it answers with neutral fallbacks: 0 for values, 0.5 for the default, empty texts, and false for
 * edits with no event queued. A value call that re-enters from the same thread during a forwarded
 * call is refused, while text calls and calls from other threads are forwarded. Inside a
 * ZNoWaitScope a busy lock yields the fallback instead of a wait. The text proxy resolves its
 * target from a plug-in and an index it reads on each call.
 */
#include "plugin/modulation/ZParameterProxy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gui/values/ZValueUnits.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace {

using NumberParameter = ZParameterDoubleT<ZValueNumber<double, double, 0, 0>, double>;
using Percent = ZParameterDoubleT<ZValuePercents, double>;

// A proxy whose target is chosen directly by the test.
class ChosenProxy : public ZParameterProxy {
public:
  ZParameter* GetProxy() override { return Target; }
  ZParameter* Target = nullptr;
};

// A target whose edits call back into the proxy: the nested value call is
// refused, a text call inside it is forwarded.
class CallingBack : public NumberParameter {
public:
  // Each edit first calls back into the proxy with an edit, a read and a text request and records
  // what they return, then edits itself.
  bool SetParameterEdited(double ratio) override {
    if (Proxy) {
      NestedEdit = Proxy->SetParameterEdited(0.9);
      NestedRead = Proxy->GetParameterEdited();
      NestedText = Proxy->GetParameterValueTextFrom01(0.25);
    }
    return NumberParameter::SetParameterEdited(ratio);
  }
  // Formats the ratio with two decimals, so 0.25 reads "0.25 units".
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override {
    return ZStringFormatter("{0.2} units").arg(ratio).GetString();
  }
  ZParameterProxy* Proxy = nullptr;
  // The start values differ from the fallbacks, so a refusal shows in the recorded results.
  bool NestedEdit = true;
  double NestedRead = -1;
  ZStringT<60> NestedText;
};

class ZParameterProxyTest : public AudioPluginFixture {};

// A proxy of a target of type T under a lock of its own.
template <class T>
struct Wired {
  // Points the proxy at the target and guards it with this wrapper's own lock.
  Wired() {
    target.SetD(nullptr, "Target", "", "");
    proxy.Target = &target;
    proxy.ProxyLock = &lock;
  }
  T target;
  ZLock lock;
  ChosenProxy proxy;
};

TEST_F(ZParameterProxyTest, WithoutTargetGivesNeutralValues) {
  ChosenProxy proxy;
  proxy.Name = "Parameter 3 Range";
  int processing = 0;
  struct Counter : ZEventTarget {
    int* count;
    void On(ZOnNotifyParams&) { ++*count; }
  } counter;
  counter.count = &processing;
  // Counts the OnChangeProcessing notifications the proxy sends itself.
  proxy.OnChangeProcessing.Add(&counter, &Counter::On);

  const int queued = ZEventProcessor::Global.GetQueueCount();
  EXPECT_EQ(proxy.GetParameterEdited(), 0);
  EXPECT_EQ(proxy.GetParameterProcessing(), 0);
  EXPECT_EQ(proxy.GetParameterDefaultValue(), 0.5);
  EXPECT_TRUE(proxy.GetParameterValueText().IsEmpty());
  EXPECT_TRUE(proxy.GetParameterValueTextFrom01(0.3).IsEmpty());
  EXPECT_TRUE(proxy.GetParameterUnitsName().IsEmpty());
  // Without a target, parsing gives 0 and SetGain fails.
  EXPECT_EQ(proxy.ParseParameterValueText("40"), 0);
  EXPECT_FALSE(proxy.SetGain(2));
  EXPECT_FALSE(proxy.SetParameterEdited(0.7));
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), queued);  // no event queued
  // Processing still notifies the proxy's own listeners.
  proxy.SetParameterProcessing(0.7);
  EXPECT_EQ(processing, 1);  // only its own processing step
  // The name is the proxy's own, set above.
  EXPECT_EQ(U16(proxy.GetParameterName(false)), u"Parameter 3 Range");
}

TEST_F(ZParameterProxyTest, ForwardsUnderItsLock) {
  Wired<Percent> w;
  Percent& target = w.target;
  ZLock& lock = w.lock;
  ChosenProxy& proxy = w.proxy;
  EXPECT_TRUE(proxy.SetParameterEdited(0.25));
  EXPECT_DOUBLE_EQ(target.GetEditedValue(), 0.25);
  EXPECT_DOUBLE_EQ(proxy.GetParameterEdited(), 0.25);
  EXPECT_FALSE(proxy.SetParameterEdited(0.25));  // no change, no event of its own
  proxy.SetParameterProcessing(0.5);
  EXPECT_DOUBLE_EQ(target.GetProcessingValue(), 0.5);
  EXPECT_DOUBLE_EQ(proxy.GetParameterProcessing(), 0.5);
  EXPECT_EQ(U16(proxy.GetParameterValueTextFrom01(0.5)), U16(target.GetParameterValueTextFrom01(0.5)));
  // Parsing goes through the percent target, so "40" becomes 0.4.
  EXPECT_DOUBLE_EQ(proxy.ParseParameterValueText("40"), 0.4);
  // The lock is free again after every call.
  std::thread([&] {
    // Another thread takes the lock with a timeout of 1 to show that no call left it held.
    EXPECT_TRUE(lock.Enter(false, 1, false));
    lock.Exit(1);
  }).join();
}

TEST_F(ZParameterProxyTest, RefusesReentryOnTheSameThreadOnly) {
  Wired<CallingBack> w;
  CallingBack& target = w.target;
  ChosenProxy& proxy = w.proxy;
  target.Proxy = &proxy;
  EXPECT_TRUE(proxy.SetParameterEdited(0.5));
  // The target's nested edit back into the proxy was refused and the nested read got the fallback,
  // while the outer edit still reached the target.
  EXPECT_FALSE(target.NestedEdit);              // refused
  EXPECT_EQ(target.NestedRead, 0);              // refused: fallback
  EXPECT_EQ(U16(target.NestedText), u"0.25 units");  // a text call is forwarded
  EXPECT_DOUBLE_EQ(target.GetEditedValue(), 0.5);

  // Without a lock, another thread's call while one forwards is forwarded.
  proxy.ProxyLock = nullptr;
  target.Proxy = nullptr;
  // Keeps the first caller inside the target until released, so the default read below overlaps an
  // edit that is being forwarded.
  struct Blocking : NumberParameter {
    std::atomic<bool> inside{false}, release{false};
    bool SetParameterEdited(double ratio) override {
      inside = true;
      while (!release) std::this_thread::yield();
      return NumberParameter::SetParameterEdited(ratio);
    }
  } blocking;
  blocking.SetD(nullptr, "Blocking", "", "");
  proxy.Target = &blocking;
  std::thread editor([&] { proxy.SetParameterEdited(0.75); });
  while (!blocking.inside) std::this_thread::yield();
  // A forwarded call gets the target's default of 0; a refused one would get 0.5.
  EXPECT_DOUBLE_EQ(proxy.GetParameterDefaultValue(), 0);  // forwarded: the target's default
  blocking.release = true;
  editor.join();
  EXPECT_DOUBLE_EQ(proxy.GetParameterEdited(), 0.75);
}

TEST_F(ZParameterProxyTest, NoWaitThreadGivesTheFallbackWhenTheLockIsBusy) {
  Wired<Percent> w;
  Percent& target = w.target;
  ZLock& lock = w.lock;
  ChosenProxy& proxy = w.proxy;
  // The target's stored value is set directly, so forwarded reads can be told apart from the
  // fallback 0.
  target.Value.Storage.Set(0.3);
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    // Another thread holds the proxy's lock until done is set.
    lock.Enter(true, 1, false);
    held = true;
    while (!done) std::this_thread::yield();
    lock.Exit(1);
  });
  while (!held) std::this_thread::yield();
  {
    ZNoWaitScope noWait;
    // Inside the scope the proxy may fail to lock, so each call returns its fallback at once and
    // the edit is dropped.
    EXPECT_TRUE(proxy.AllowLockFail());
    EXPECT_EQ(proxy.GetParameterEdited(), 0);
    EXPECT_FALSE(proxy.SetParameterEdited(0.9));
    EXPECT_TRUE(proxy.GetParameterValueText().IsEmpty());
  }
  EXPECT_FALSE(proxy.AllowLockFail());
  // The dropped edit left the target at 0.3.
  EXPECT_DOUBLE_EQ(target.GetEditedValue(), 0.3);
  done = true;
  holder.join();
  // Outside the scope, and with the holder's lock released, the read is forwarded to the target.
  EXPECT_DOUBLE_EQ(proxy.GetParameterEdited(), 0.3);  // waits, then forwards
}

// A plug-in with two parameters of its own.
class TwoParameterPlugin : public TestAudioPlugin {
public:
  TwoParameterPlugin() {
    Gain.SetD(this, "Gain", "", "");
    Mix.SetD(this, "Mix", "", "");
    InitializeParameters(1);
  }
  Percent Gain;
  NumberParameter Mix;
};

TEST_F(ZParameterProxyTest, TextProxyReadsTheTargetAtTheIndex) {
  TwoParameterPlugin plugin;
  // Gain's index in the plug-in; the proxy reads this variable through its Index pointer on every
  // call.
  int32 index = plugin.GetParameterByID(ZStringT<60>("Gain"));
  ASSERT_GE(index, 0);
  ZParameterTextProxy_FromAudioPlugin value;
  value.SetD(nullptr, "Value", "", "");
  value.Plugin = &plugin;
  value.Index = &index;
  EXPECT_EQ(value.GetProxy(), &plugin.Gain);
  EXPECT_EQ(U16(value.GetParameterValueTextFrom01(0.5)), U16(plugin.Gain.GetParameterValueTextFrom01(0.5)));
  EXPECT_DOUBLE_EQ(value.ParseParameterValueText("20"), plugin.Gain.ParseParameterValueText("20"));
  index = plugin.GetParameterByID(ZStringT<60>("Mix"));
  // Changing the variable retargets the proxy to Mix with no other call.
  EXPECT_EQ(value.GetProxy(), &plugin.Mix);
  // Without a usable index the proxy shows its own value.
  for (int32 bad : {-1, 1000}) {
    index = bad;
    EXPECT_EQ(value.GetProxy(), nullptr);
    EXPECT_EQ(U16(value.GetParameterValueTextFrom01(0.5)), u"50.0%");
  }
  // A null index pointer also leaves the proxy without a target.
  value.Index = nullptr;
  EXPECT_EQ(value.GetProxy(), nullptr);
}

TEST_F(ZParameterProxyTest, TextProxySetUpAndStoredValue) {
  ZParameterTextProxy_FromAudioPlugin value;
  value.Value.Default = 0.5;
  value.Value.Storage.Set(0.5);
  // Calling SetD after the stored value is set makes the previous and processing values 0.5 and
  // marks processing as changed.
  value.SetD(nullptr, "Value", "~", "");
  EXPECT_DOUBLE_EQ(value.GetPreviousValue(), 0.5);
  EXPECT_DOUBLE_EQ(value.GetProcessingValue(), 0.5);
  EXPECT_TRUE(value.IsProcessingChanged());

  ZXmlItem item("Parameter");
  value.Value.Storage.Set(0.5 + 1e-11);
  ZXmlStore save(item, ZXmlStore::Saving);
  // The last argument is the default that the stored value is compared with.
  value.StoreValue(save, ZStringT<60>("Value"), 0.5);
  EXPECT_FALSE(item.HasAttribute("Value"));  // within 1e-10 of the default
  value.Value.Storage.Set(0.8);
  value.StoreValue(save, ZStringT<60>("Value"), 0.5);
  EXPECT_DOUBLE_EQ(item.GetAttribute("Value", ZStringT<60>()).GetDouble(), 0.8);

  // Loading the stored 0.8 sets both the edited and the processing value and marks processing as
  // changed again.
  ZXmlStore load(item, ZXmlStore::NewParameterIDs);
  value.Value.Storage.Set(0.1);
  value.ClearProcessingChanged();
  value.StoreValue(load, ZStringT<60>("Value"), 0.5);
  EXPECT_DOUBLE_EQ(value.GetEditedValue(), 0.8);
  EXPECT_DOUBLE_EQ(value.GetProcessingValue(), 0.8);
  EXPECT_TRUE(value.IsProcessingChanged());
  ZXmlItem empty("Parameter");
  ZXmlStore loadEmpty(empty, ZXmlStore::NewParameterIDs);
  // With no attribute, loading falls back to the default 0.5, limited by Max to 0.4.
  value.Value.Max = 0.4;
  value.StoreValue(loadEmpty, ZStringT<60>("Value"), 0.5);
  EXPECT_DOUBLE_EQ(value.GetEditedValue(), 0.4);  // the default, limited to the range
}

}  // namespace
