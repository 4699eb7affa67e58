#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

// A plug-in with two stored parameters; counts its set-ups.
class SettingsPlugin : public TestAudioPlugin {
public:
  explicit SettingsPlugin(const char* name = "My Plug-in 2") : TestAudioPlugin(name) {
    Mix.SetD(this, "Mix", "Mix", "");
    Mode.SetB(this, "Mode", "Mode", "", false);
  }
  void Setup() override {
    ++Setups;
    TestAudioPlugin::Setup();
  }

  Percent Mix{0.0, 100.0};
  ZParameterBool Mode;
  int Setups = 0;
};

class SettingsDocumentTest : public AudioPluginFixture {
protected:
  SettingsPlugin& Open(ZRecordingHost& host, const char* name = "My Plug-in 2") {
    return host.Open(std::make_unique<SettingsPlugin>(name), 48000.0);
  }
  static ZBuffer Save(ZRecordingHost& host) {
    ZMemoryStream stream;
    host.SaveSettings(stream);
    return stream.GetZBufferAndDetach();
  }
  static ZBuffer Bytes(const std::string& text) {
    ZMemoryStream stream;
    stream.Write(text.data(), int64(text.size()));
    return stream.GetZBufferAndDetach();
  }

  ZRecordingHost Host;
};

TEST_F(SettingsDocumentTest, TheRootIsNamedAfterThePlugInID) {
  Open(Host);
  EXPECT_EQ(U16(Host.GetSettingsXMLName()), u"MyPluginsettings");
  ZRecordingHost other;
  Open(other, " 2-4 !\t.");
  EXPECT_EQ(U16(other.GetSettingsXMLName()), u"settings");
}

TEST_F(SettingsDocumentTest, SavedSettingsLoadBackAsCompressedZBX) {
  SettingsPlugin& source = Open(Host);
  source.Mix.SetParameterEdited(0.3);
  source.Mode.SetParameterEdited(1.0);
  ZBuffer bytes = Save(Host);
  ASSERT_GT(bytes.GetSize(), 2);

  // The form: zlib-compressed ZBX under the plug-in's root name.
  ZMemoryStream stream;
  stream.Attach(bytes);
  ZXmlItem document;
  document.LoadZBXCompressed(stream);
  EXPECT_EQ(U16(document.Name), u"MyPluginsettings");

  ZRecordingHost target;
  SettingsPlugin& plugin = Open(target);
  const int setups = plugin.Setups;
  target.Tick();  // the first check after set-up
  target.ClearCalls();
  ASSERT_TRUE(target.LoadSettings(bytes));
  EXPECT_NEAR(plugin.Mix.GetParameterEdited(), 0.3, 1e-12);
  EXPECT_NEAR(plugin.Mix.GetParameterProcessing(), 0.3, 1e-12);
  EXPECT_EQ(plugin.Mode.GetParameterEdited(), 1.0);
  EXPECT_GT(plugin.Setups, setups);
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
  // The latency goes to the host at once, before the load's one report,
  // even though it did not change; the host hears of the values once, not
  // as automation.
  EXPECT_EQ(target.GetLatencyCheckRequest(), 0);
  EXPECT_EQ(target.GetLatencyReports(), std::vector<int>{0});
  EXPECT_TRUE(target.GetCalls(ZHostCall::Perform).empty());
  EXPECT_TRUE(target.GetCalls(ZHostCall::Start).empty());
  const size_t reports =
      target.GetCalls(ZHostCall::PresetChanged).size() + target.GetCalls(ZHostCall::NamesChanged).size();
  EXPECT_EQ(reports, 1u);
  EXPECT_FALSE(target.IsLoadingState());
  target.Tick();
  EXPECT_EQ(target.GetLatencyReports(), std::vector<int>{0});
  // Later sends of the same values stay away: the host already has them.
  plugin.SendAllAutomation();
  EXPECT_TRUE(target.GetCalls(ZHostCall::Perform).empty());
}

TEST_F(SettingsDocumentTest, PlainXMLUnderAnyRootIsAccepted) {
  SettingsPlugin& source = Open(Host);
  source.Mix.SetParameterEdited(0.6);
  ZXmlStoreSave store(ZStringT<60>("SomethingElse"));
  source.PerformStoreAndUpdate(store, true, true);
  ZMemoryStream text;
  store.GetItem().SaveXML(text, 0, 0);
  ZBuffer bytes = text.GetZBufferAndDetach();

  ZRecordingHost target;
  SettingsPlugin& plugin = Open(target, "Another ID");
  ASSERT_TRUE(target.LoadSettings(bytes));
  EXPECT_NEAR(plugin.Mix.GetParameterEdited(), 0.6, 1e-12);
}

TEST_F(SettingsDocumentTest, BytesWithoutADocumentAreReportedAndNothingIsApplied) {
  struct Case {
    std::string Bytes;
    std::string Reason;
  };
  const std::vector<Case> cases = {{"", "Could not read the required data from stream."},
                                   {"no document at all", "Invalid file contents."}};
  SettingsPlugin& plugin = Open(Host);
  plugin.Mix.SetParameterEdited(0.4);
  for (const Case& c : cases) {
    ZMessageBoxRecorder boxes;
    const int setups = plugin.Setups;
    ZBuffer bytes = Bytes(c.Bytes);
    EXPECT_FALSE(Host.LoadSettings(bytes)) << c.Bytes;
    EXPECT_EQ(boxes.GetTexts(), std::vector<std::string>{"Error loading plugin settings for My Plug-in 2.\n\n" + c.Reason});
    EXPECT_NEAR(plugin.Mix.GetParameterEdited(), 0.4, 1e-12);
    EXPECT_EQ(plugin.Setups, setups);
    EXPECT_EQ(bytes.GetSize(), int64(c.Bytes.size()));  // the caller's buffer stays
  }
}

TEST_F(SettingsDocumentTest, AFacadeWithoutPlugInHasNoSettings) {
  ZMemoryStream stream;
  Host.SaveSettings(stream);
  EXPECT_EQ(stream.GetSize(), 0);
  ZBuffer bytes = Bytes("x");
  EXPECT_FALSE(Host.LoadSettings(bytes));
}

}  // namespace
