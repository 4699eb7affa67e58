/*
 * Exercises the proxies that expose each binding's three range values (Value, MaxValue, Range) as
 * host parameters. ZUpdateParameterSetProxies creates or destroys a fixed block of 24 proxies on
 * the set and returns whether it changed anything. Each proxy keeps a binding position and a kind,
 * and looks up the binding at that position on every call. It therefore follows inserts and shows
 * neutral values where no binding exists yet. ZDetectAssignableProxies clears a flag while proxies
 * exist but none is attached to the top plugin.
 */
#include "plugin/modulation/ZParameterAccessSetProxy.h"

#include <gtest/gtest.h>

#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"
#include "support/ZTestRegistryPlugin.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

// A binding with its three range values, and a set of such bindings.
struct Binding {
  Binding() {
    Value.SetD(nullptr, "Value", "~", "");
    MaxValue.SetD(nullptr, "MaxValue", "~", "");
    Range.SetD(nullptr, "Range", "~", "");
  }
  // Maps a proxy kind to one of the three values: 0 is Value, 1 is MaxValue and 2 is Range; any
  // other kind yields nullptr.
  ZParameter* GetRangeParameter(int kind) {
    ZParameter* range[] = {&Value, &MaxValue, &Range};
    return kind >= 0 && kind < 3 ? range[kind] : nullptr;
  }
  Percent Value, MaxValue, Range;
};
struct Set {
  ZList<Binding, 0> Bindings;
  ZLock Lock;
  std::unique_ptr<ZParameterAccessSetProxiesT<Set>> Proxies;
};

class ZParameterAccessSetProxyTest : public AudioPluginFixture {};

TEST_F(ZParameterAccessSetProxyTest, BuildsNamedProxiesOnceWhenWanted) {
  Set set;
  EXPECT_FALSE(ZUpdateParameterSetProxies(set.Proxies, false, set, &set.Lock));
  EXPECT_EQ(set.Proxies, nullptr);
  EXPECT_TRUE(ZUpdateParameterSetProxies(set.Proxies, true, set, &set.Lock));
  ASSERT_NE(set.Proxies, nullptr);
  EXPECT_FALSE(ZUpdateParameterSetProxies(set.Proxies, true, set, &set.Lock));

  auto& proxies = *set.Proxies;
  EXPECT_EQ(U16(proxies.Get(0).GetParameterName(false)), u"Parameter 1 Value");
  EXPECT_EQ(U16(proxies.Get(1).GetParameterName(false)), u"Parameter 1 MaxValue");
  EXPECT_EQ(U16(proxies.Get(2).GetParameterName(false)), u"Parameter 1 Range");
  // Proxy 23 belongs to binding 7 (23 / 3) with kind 2 (23 % 3), and its name shows that binding
  // 1-based as parameter 8.
  EXPECT_EQ(U16(proxies.Get(23).GetParameterName(false)), u"Parameter 8 Range");
  for (int i = 0; i < 24; ++i) {
    const auto& p = proxies.Get(i);
    EXPECT_EQ(p.Index, i / 3);
    EXPECT_EQ(p.Kind, i % 3);
    EXPECT_EQ(p.Owner, &set);
    EXPECT_EQ(p.ProxyLock, &set.Lock);
    // The last 12 proxies (bindings 5 to 8) carry version 120000 and are hidden from the host; the
    // first 12 have version 0 and are visible.
    EXPECT_EQ(p.GetVersion(), i >= 12 ? 120000 : 0) << i;
    EXPECT_EQ(p.GetSetting(ZParameter::HostVisible), i < 12) << i;
  }
  // Asking for no proxies destroys the block, and that counts as a change.
  EXPECT_TRUE(ZUpdateParameterSetProxies(set.Proxies, false, set, &set.Lock));
  EXPECT_EQ(set.Proxies, nullptr);
}

TEST_F(ZParameterAccessSetProxyTest, ProxiesFollowTheBindingAtTheirPosition) {
  Set set;
  ZUpdateParameterSetProxies(set.Proxies, true, set, &set.Lock);
  auto& range = set.Proxies->Get(2);  // first binding's "Range"
  auto& past = set.Proxies->Get(3);   // second binding's "Value": none yet
  set.Bindings.Add(new Binding());
  EXPECT_TRUE(range.SetParameterEdited(0.25));
  EXPECT_DOUBLE_EQ(set.Bindings[0]->Range.GetEditedValue(), 0.25);
  EXPECT_EQ(U16(range.GetParameterValueText()), u"25.0%");

  // Drains queued UI events first, so the queue count below reflects only the refused edit.
  ZTestDrainUi();
  EXPECT_EQ(past.GetProxy(), nullptr);
  EXPECT_EQ(past.GetParameterEdited(), 0);
  EXPECT_EQ(past.GetParameterProcessing(), 0);
  EXPECT_EQ(past.GetParameterDefaultValue(), 0.5);
  EXPECT_TRUE(past.GetParameterValueText().IsEmpty());
  EXPECT_FALSE(past.SetParameterEdited(0.5));
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 0);

  // A binding put in front moves what the proxies show.
  set.Bindings.Insert(0, new Binding());
  EXPECT_EQ(range.GetProxy(), &set.Bindings[0]->Range);
  EXPECT_EQ(past.GetProxy(), &set.Bindings[1]->Value);
}

TEST_F(ZParameterAccessSetProxyTest, AssignableWhileAProxyIsBound) {
  Set set;
  ZTestRegistryPlugin top;
  bool ranges = true;
  // With no proxy block, the flag is not touched.
  ZDetectAssignableProxies(set.Proxies.get(), ranges, &top);
  EXPECT_TRUE(ranges);  // no proxies: left alone
  ZUpdateParameterSetProxies(set.Proxies, true, set, &set.Lock);
  // With proxies present but none attached to the top plugin, the flag is cleared.
  ZDetectAssignableProxies(set.Proxies.get(), ranges, &top);
  EXPECT_FALSE(ranges);
  top.Attached.insert(&set.Proxies->Get(17));
  ZDetectAssignableProxies(set.Proxies.get(), ranges, &top);
  EXPECT_FALSE(ranges);  // cleared flags stay cleared
  // Once the flag is reset, a single attached proxy (17, binding 6's Range) keeps it set.
  ranges = true;
  ZDetectAssignableProxies(set.Proxies.get(), ranges, &top);
  EXPECT_TRUE(ranges);
}

}  // namespace
