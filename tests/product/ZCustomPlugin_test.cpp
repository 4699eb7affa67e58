// The product: its module catalogue and chain, the factory grid, the host
// state of the product class, the definition's checks, the module object
// and the embedded images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ZGlobals.h"
#include "core/ZModule.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlStore.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

namespace ZCustomPluginTests {
namespace {

using Slot = ZAudioPluginModular::ZModularSubPlugin;

std::string Text(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}

class CustomPluginTest : public AudioPluginFixture {
protected:
  // A product instance as the adapters make one, initialised.
  std::unique_ptr<ZCustomPlugin> Make() {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    auto plugin = std::make_unique<ZCustomPlugin>(params);
    plugin->InitializePlugin();
    return plugin;
  }
  // The instance behind a facade at 48 kHz stereo.
  ZCustomPlugin& Open(ZRecordingHost& host, int channels = 2) {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    return host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, channels, channels);
  }
  static ZXmlItem Save(ZCustomPlugin& plugin) {
    ZXmlItem item(ZStringT<60>("State"));
    ZXmlStore store(item, ZXmlStore::Saving);
    plugin.Store(store);
    return item;
  }
  static void Load(ZCustomPlugin& plugin, ZXmlItem& item) {
    ZXmlStore store(item, 0);
    plugin.Store(store);
  }
  static void SetDoubles(ZXmlItem& item, const char* name, const std::vector<double>& values) {
    item.GetSubItem(ZStringT<60>(name)).SetValue(values.data(), (long long)(values.size() * 8), 1);
  }
  static std::vector<double> GetDoubles(const ZXmlItem& item, const char* name) {
    ZXmlItem* sub = item.GetExistingSubItem(ZStringT<60>(name));
    if (!sub) return {};
    std::vector<double> values(64);
    const int bytes = sub->GetValue(values.data(), int(values.size() * 8), 1, 1);
    values.resize(size_t(bytes / 8));
    return values;
  }
};

TEST_F(CustomPluginTest, CatalogueHoldsTheElevenTypesInOrderWithTheirAliases) {
  auto plugin = Make();
  const char* const names[] = {"Limiter", "LimiterMB", "DelayMod", "SpDelay", "SpDelayEq", "Transform",
                               "TransfEx", "Ratio",    "RatioMB",  "Osc",     "VolPan"};
  ASSERT_EQ(plugin->GetPluginDescriptorCount(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(plugin->GetPluginDescriptor(i).Name), names[i]) << i;
  EXPECT_EQ(Text(plugin->GetPluginDescriptor(3).DisplayName), "SpectralDelay");
  EXPECT_EQ(Text(plugin->GetPluginDescriptor(10).LongName), "Volume & Panorama");
  EXPECT_EQ(plugin->GetPluginDescriptor(2).InputCount, 2);

  ZPluginDescriptor* byDisplayName = plugin->GetPluginDescriptorByID(ZStringT<60>("SpectralDelay"));
  ZPluginDescriptor* byName = plugin->GetPluginDescriptorByID(ZStringT<60>("spdelay"));
  ASSERT_NE(byDisplayName, nullptr);
  EXPECT_EQ(byDisplayName, byName);
  EXPECT_EQ(Text(byName->Name), "SpDelay");
  EXPECT_EQ(plugin->GetPluginDescriptorByID(ZStringT<60>("AutoEq")), nullptr);
  ASSERT_NE(plugin->GetLegacyAlias(ZStringT<60>("Filter")), nullptr);

  // The modules the factories make: identifiers, Basic flag and side-chain
  // inputs of the catalogue.
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  std::unique_ptr<ZAudioPlugin> delay(&plugin->GetPluginDescriptor(2).Create(params));
  EXPECT_EQ(Text(delay->GetPluginID()), "Tervask");
  EXPECT_TRUE(delay->HasOption(ZAudioPlugin::OptionBasic));
  EXPECT_EQ(delay->GetInputBusCount(), 2);
  std::unique_ptr<ZAudioPlugin> multiband(&plugin->GetPluginDescriptor(1).Create(params));
  EXPECT_EQ(Text(multiband->GetPluginID()), "FaldrenMB");
  EXPECT_FALSE(multiband->HasOption(ZAudioPlugin::OptionBasic));
}

TEST_F(CustomPluginTest, FreshInstanceHoldsTheFactoryGrid) {
  ZRecordingHost host;
  ZCustomPlugin& plugin = Open(host);
  struct Expected {
    int Lane, Stage;
    const char* FullName;
    const char* Type;
    bool Enabled;
  };
  const Expected cells[] = {{0, 0, "In", "VolPan", true},
                            {0, 1, "Transformer 1", "Transform", true},
                            {5, 1, "Dry", "VolPan", true},
                            {0, 3, "SpectralDelay 1", "SpDelay", false},
                            {1, 5, "Oscillator 1", "Osc", true},
                            {0, 9, "DelayMod 1", "DelayMod", true},
                            {0, 13, "Ratio 1", "Ratio", true},
                            {0, 14, "Out", "VolPan", true},
                            {0, 15, "Limiter 1", "Limiter", true}};
  EXPECT_EQ(plugin.GetSubPluginCount(), 9);
  for (const Expected& e : cells) {
    Slot* slot = plugin.GetCell(e.Lane, e.Stage);
    ASSERT_NE(slot, nullptr) << e.FullName;
    EXPECT_EQ(Text(slot->GetFullName()), e.FullName);
    EXPECT_EQ(Text(slot->GetDescriptor().Name), e.Type) << e.FullName;
    EXPECT_EQ(slot->Enabled.IsOn(), e.Enabled) << e.FullName;
  }
  EXPECT_EQ(plugin.GetProcessorCount(), 8);
  EXPECT_EQ(plugin.GetLaneCount(), 6);

  int publicCount = 0;
  for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters()) publicCount += multi->Public ? 1 : 0;
  EXPECT_EQ(plugin.GetMultiParameters().GetCount(), 12);
  EXPECT_EQ(publicCount, 12);
  EXPECT_EQ(plugin.GetMinimumChannels(), 1);
  EXPECT_EQ(plugin.GetMaximumChannels(), 2);
  ASSERT_EQ(plugin.InputNames.GetCount(), 1);
  EXPECT_EQ(Text(plugin.InputNames[0]), "Input");
  EXPECT_EQ(Text(plugin.GetPluginID()), "Vandrell");
  EXPECT_TRUE(plugin.IsEditorResizable());
  EXPECT_EQ(plugin.GetShared().SmartInterpolationLength, 256);
  EXPECT_EQ(plugin.GetCustomPluginData()->Oversampling.Max, 2);

  // A new volume-and-panorama slot is named after the long name.
  Slot& added = plugin.PutPlugin(ZVector2DT<int>(2, 0), *plugin.GetPluginDescriptorByID(ZStringT<60>("VolPan")), false);
  EXPECT_EQ(Text(added.GetFullName()), "Volume & Panorama 1");
}

}  // namespace
}  // namespace ZCustomPluginTests
