/*
 * Checks ZParameterMultiHost and its ZParameterMulti proxies: a proxy holds a host and an index
 * and forwards each parameter call to the host with that index. FourValues stands in as the host,
 * keeping four edited and four processing values and recording every set call so the forwarding
 * order can be checked. Proxies also work without a host, and ZList only shrinks or frees them
 * when asked.
 */
#include "plugin/ZParameterExt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZList.h"
#include "core/ZStringFormatter.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterBool.h"
#include "core/ZLocale.h"
#include "support/ZParameterEventLog.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace {

using Names = std::vector<std::string>;

// A set of four plain values; its calls are recorded.
class FourValues : public ZParameterMultiHost {
public:
  // Edited and Processing hold indices 0 .. 3, addressed by the proxy's Index; Calls logs each set
  // call in order.
  double Edited[4] = {};
  double Processing[4] = {};
  std::vector<std::string> Calls;

  void AddParametersToPlugin(ZAudioPluginBase& plugin) override { (void)plugin; }
  void SetParameterProcessing(int index, double ratio) override {
    Calls.push_back("Processing " + std::to_string(index));
    Processing[index] = ratio;
  }
  bool SetParameterEdited(int index, double ratio) override {
    Calls.push_back("Edited " + std::to_string(index));
    // The comparison happens before the write, so true means the value really changed; this drives
    // the proxy's own change result.
    const bool changed = Edited[index] != ratio;
    Edited[index] = ratio;
    return changed;
  }
  double GetParameterProcessing(int index) override { return Processing[index]; }
  double GetParameterEdited(int index) override { return Edited[index]; }
  void InitializeByEdited(int index) override { Processing[index] = Edited[index]; }
  ZStringT<60> GetParameterName(int index) override {
    return ZStringFormatter("Point {0}").arg(index + 1).GetString();
  }
  ZStringT<60> GetParameterValueText(int index) override { return GetParameterValueTextFrom01(index, Edited[index]); }
  // The ratio is shown as a percentage: 0.25 gives "25.0%".
  ZStringT<60> GetParameterValueTextFrom01(int index, double ratio) override {
    (void)index;
    return Locale.PercentsToString(ratio);
  }
  double ParseParameterValueText(int index, const ZStringT<60>& text) override {
    (void)index;
    // Text is read as a percentage, so "75" parses to 0.75.
    return text.GetDouble() * 0.01;
  }
};

class ParameterExtTest : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
};

TEST_F(ParameterExtTest, SetsStartWithoutVersionOrExposure) {
  FourValues set;
  EXPECT_EQ(set.Version, 0);
  EXPECT_EQ(set.HostExposed, 0);
  // Every value is continuous, also past the last.
  for (int index : {0, 3, 4, -1}) EXPECT_EQ(set.GetParameterType(index), 1);
}

TEST_F(ParameterExtTest, ProxiesForwardWithTheirIndex) {
  FourValues set;
  // This proxy forwards with index 2, so its calls reach Edited[2] and Processing[2].
  ZParameterMulti p(&set, 2);
  ZParameterEventLog log;
  log.Attach(p);

  EXPECT_TRUE(p.SetParameterEdited(0.25));
  EXPECT_FALSE(p.SetParameterEdited(0.25));
  EXPECT_EQ(set.Edited[2], 0.25);
  EXPECT_EQ(p.GetParameterEdited(), 0.25);
  // Processing stays 0 until InitializeByEdited copies the edited value across.
  EXPECT_EQ(p.GetParameterProcessing(), 0);
  p.InitializeByEdited();
  EXPECT_EQ(set.Processing[2], 0.25);
  p.SetParameterProcessing(0.5);
  EXPECT_EQ(p.GetParameterProcessing(), 0.5);
  ZTestDrainUi();
  // The processing step at once; the two edits merged into one GUI run.
  EXPECT_EQ(log.Names(), (Names{"Processing", "GUI"}));
  EXPECT_EQ(set.Calls, (Names{"Edited 2", "Edited 2", "Processing 2"}));

  // CopyValueToPrevious reaches the set, whose base does nothing.
  p.CopyValueToPrevious();
  EXPECT_EQ(set.Edited[2], 0.25);
  EXPECT_EQ(set.Processing[2], 0.5);

  EXPECT_EQ(p.GetParameterType(), 1);
  EXPECT_EQ(U16(p.GetParameterName(true)), u"Point 3");
  EXPECT_EQ(U16(p.GetParameterValueText()), u"25.0%");
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.5)), u"50.0%");
  EXPECT_DOUBLE_EQ(p.ParseParameterValueText("75"), 0.75);
  // The default comes from the proxy, not FourValues, and is 0.5.
  EXPECT_EQ(p.GetParameterDefaultValue(), 0.5);
  EXPECT_EQ(p.GetParameterValueCount(), 0);
}

TEST_F(ParameterExtTest, ProxyListsGrowAndShrinkOnRequest) {
  FourValues set;
  ZList<ZParameterMulti, 0> list;
  // The new proxies start without a host; the loop then binds each to the set with its own index.
  list.SetCount(3, 0);
  ASSERT_EQ(list.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]->Host, nullptr);
    list[i]->Host = &set;
    list[i]->Index = i;
  }
  // A proxy without a host acts as a bare parameter.
  ZParameterMulti loose;
  // Without a host, the edit reports no change, the value reads 0 and the name is empty.
  EXPECT_FALSE(loose.SetParameterEdited(1));
  EXPECT_EQ(loose.GetParameterEdited(), 0);
  EXPECT_EQ(U16(loose.GetParameterName(false)), u"");

  list.SetCount(1, 0);
  // With a second argument of 0 a smaller count is ignored and the three proxies stay.
  EXPECT_EQ(list.GetCount(), 3);
  list.SetCount(1, 1);
  EXPECT_EQ(list.GetCount(), 1);
  list.SetCount(0, 1);
  // With a second argument of 1 the list shrinks, and count 0 also releases its storage.
  EXPECT_EQ(list.GetCapacity(), 0);
}

}  // namespace
