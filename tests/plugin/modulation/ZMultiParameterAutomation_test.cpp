// The macro control's host registration: order, sections, tags and what the
// host counts; the colours of its order items.
#include <gtest/gtest.h>

#include "gui/style/ZWindowsModule.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace ZMultiParameterAutomationTests {
namespace {

class MacroPlugin : public TestAudioPlugin {
public:
  MacroPlugin() { CreateMultiParameters(2); }
};

class MultiParameterAutomationTest : public AudioPluginFixture {};

TEST_F(MultiParameterAutomationTest, ValueSwitchesSettingsAndProxiesRegisterWithTheirTags) {
  MacroPlugin plugin;
  ZAudioPlugin::ZMultiParameter& multi = *plugin.GetMultiParameters()[1];
  multi.ParameterRangesEnabled = true;
  ASSERT_TRUE(multi.UpdateParameterSet());
  multi.AddAutomation();
  ASSERT_EQ(plugin.GetAutomatonCount(), 6 + 24);
  const struct {
    int Index;
    const char16_t* ID;
    int Tag;
  } cases[] = {
      {0, u"Param 2", -2},
      {1, u"MultiParameters - Param 2 - Enabled", 100500},
      {2, u"MultiParameters - Param 2 - Visible", 0},
      {3, u"MultiParameters - Param 2 - Parameter 1 Value", 3},
      {5, u"MultiParameters - Param 2 - Parameter 1 Range", 3},
      {6, u"MultiParameters - Param 2 - Switch time", 3},
      {7, u"MultiParameters - Param 2 - Speed", 80501},
      {8, u"MultiParameters - Param 2 - Step count", 100400},
      {9, u"MultiParameters - Param 2 - Parameter 2 Value", 71},
      {17, u"MultiParameters - Param 2 - Parameter 4 Range", 71},
      {18, u"MultiParameters - Param 2 - Parameter 5 Value", 120000},
      {29, u"MultiParameters - Param 2 - Parameter 8 Range", 120000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U16(plugin.GetParameterID(c.Index)), std::u16string(c.ID)) << c.Index;
    EXPECT_EQ(plugin.GetParameter(c.Index)->GetVersion(), c.Tag) << c.Index;
    // Only the value reaches the host's count.
    EXPECT_EQ(plugin.GetParameter(c.Index)->GetSetting(ZParameter::HostVisible), c.Index == 0) << c.Index;
  }

  // Without the secondary parameters, beyond the leading ones, in a
  // plug-in with large tags.
  MacroPlugin other;
  other.MultiParameterSecondaryHostParameters = false;
  other.LeadingMultiParameters = 1;
  other.LargeHostTags = true;
  other.MultiParameterHostTag = 7;
  other.GetMultiParameters()[0]->AddAutomation();
  other.GetMultiParameters()[1]->AddAutomation();
  ASSERT_EQ(other.GetAutomatonCount(), 6);
  EXPECT_EQ(other.GetParameter(0)->GetVersion(), -2);
  EXPECT_EQ(other.GetParameter(3)->GetVersion(), 30);
  EXPECT_EQ(U16(other.GetParameterID(4)), u"MultiParameters - Param 2 - Enabled");
}

}  // namespace
}  // namespace ZMultiParameterAutomationTests

namespace ZMultiParameterAutomationTests {
namespace {

// The colours the order editor gives its items: hue steps of 47 down from
// 255, opaque, negative indexes as the first.
TEST(ZWindowsColorList, HuesStepDownFromTheTop) {
  const struct {
    int Index;
    uint8 Hue;
  } cases[] = {{0, 255}, {-3, 255}, {1, 208}, {2, 161}, {6, 229}};
  for (const auto& c : cases) {
    ZColor expected(0, 0, 0, 255);
    expected.SetHSV(c.Hue, 128, 128);
    const ZColor color = ZWindows::GetColorList(c.Index, 128, 128);
    EXPECT_EQ(color.GetWord(), expected.GetWord()) << c.Index;
    EXPECT_EQ(color.A, 255) << c.Index;
  }
}

}  // namespace
}  // namespace ZMultiParameterAutomationTests
