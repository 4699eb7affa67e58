// The product in a VST 3 host, driven through the format's own calls: the
// demo state loaded into a running instance tells the host of its latency
// and of new values, and sends no edits; meters and the switches the
// product drives are shown, not offered for automation.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPlugin.h"
#include "product/ZAudioPluginModule.h"
#include "vst3/vst3host.h"

namespace ZProductVST3Tests {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Call = RecordingHandler::Call;

// The demo state's latency at 44.1 kHz: 2x oversampling.
constexpr uint32 DemoLatency = 2818;

std::vector<uint8> DemoState() {
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  return std::vector<uint8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A host over the product at 44.1 kHz, blocks of 512, active and processing.
class VST3Product {
public:
  VST3Product() {
    ZInstallProduct();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Adapter = new ZAudioPluginVST3Adapter(ZAudioPlugin::CreatePlugin(params));
    Adapter->initialize(&Application);
    Adapter->setComponentHandler(&Handler);
    SpeakerArrangement stereo = 3;
    Adapter->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    Adapter->setupProcessing(setup);
    Adapter->setActive(true);
    Adapter->setProcessing(true);
    for (int c = 0; c < 2; ++c) {
      In[c].assign(512, 0.0f);
      Out[c].assign(512, 0.0f);
      InPointers[c] = In[c].data();
      OutPointers[c] = Out[c].data();
    }
  }
  ~VST3Product() {
    Adapter->setProcessing(false);
    Adapter->setActive(false);
    Adapter->terminate();
    Adapter->release();
  }
  VST3Product(const VST3Product&) = delete;
  VST3Product& operator=(const VST3Product&) = delete;

  void Process() {
    AudioBusBuffers in, out;
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = InPointers;
    out.channelBuffers32 = OutPointers;
    Changes.Clear();
    ProcessData data;
    data.numSamples = 512;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &Changes;
    Adapter->process(data);
  }
  // A state as a host hands it over: in pieces of 1000 bytes.
  tresult Load(const std::vector<uint8>& bytes, bool asController = false) {
    MemoryStream stream(bytes);
    stream.SetChunkLimit(1000);
    return asController ? Adapter->setComponentState(&stream) : Adapter->setState(&stream);
  }
  int Count(Call::Kind kind, int32 flag = 0) {
    int count = 0;
    for (const Call& c : Handler.Calls()) count += c.Type == kind && (flag == 0 || (c.Flags & flag) != 0);
    return count;
  }
  // The index of the parameter with this title, or -1.
  int32 Find(const char* title) {
    for (int32 i = 0; i < Adapter->getParameterCount(); ++i) {
      ParameterInfo info{};
      if (Adapter->getParameterInfo(i, info) == kResultOk && Narrow(info.title) == title) return i;
    }
    return -1;
  }

  HostApplication Application{"Test Host"};
  RecordingHandler Handler;
  ParameterChanges Changes{16, 4};
  ZAudioPluginVST3Adapter* Adapter = nullptr;
  std::vector<float> In[2], Out[2];
  float* InPointers[2] = {};
  float* OutPointers[2] = {};
};

TEST(ZProductVST3, StateLoadTellsTheLatencyOnceTheValuesOnceAndSendsNoEdits) {
  VST3Product host;
  host.Process();
  EXPECT_NE(host.Adapter->getLatencySamples(), DemoLatency);
  host.Handler.ClearCalls();
  ASSERT_EQ(host.Load(DemoState()), kResultOk);
  EXPECT_EQ(host.Count(Call::Restart, kLatencyChanged), 1);
  EXPECT_EQ(host.Count(Call::Restart, kParamValuesChanged), 1);
  EXPECT_EQ(host.Count(Call::Perform), 0);
  EXPECT_EQ(host.Count(Call::Begin), 0);
  EXPECT_EQ(host.Count(Call::End), 0);
  EXPECT_EQ(host.Adapter->getLatencySamples(), DemoLatency);

  // Processing reports nothing more; the controller's copy of the component
  // state changes nothing (the two are one object).
  host.Handler.ClearCalls();
  for (int i = 0; i < 8; ++i) host.Process();
  EXPECT_EQ(host.Load(DemoState(), true), kNotImplemented);
  EXPECT_TRUE(host.Handler.Calls().empty());

  // The same state again: new values told, the latency it already read not.
  ASSERT_EQ(host.Load(DemoState()), kResultOk);
  EXPECT_EQ(host.Count(Call::Restart, kLatencyChanged), 0);
  EXPECT_EQ(host.Count(Call::Restart, kParamValuesChanged), 1);
  EXPECT_EQ(host.Count(Call::Perform), 0);
  EXPECT_EQ(host.Adapter->getLatencySamples(), DemoLatency);
}

TEST(ZProductVST3, MetersAndDrivenSwitchesAreReadOnlyAndNotAutomatable) {
  VST3Product host;
  int readOnly = 0;
  for (int32 i = 0; i < host.Adapter->getParameterCount(); ++i) {
    ParameterInfo info{};
    ASSERT_EQ(host.Adapter->getParameterInfo(i, info), kResultOk);
    const bool shown = (info.flags & ParameterInfo::kIsReadOnly) != 0;
    // Never both: a host would offer to automate what it cannot write.
    EXPECT_FALSE(shown && (info.flags & ParameterInfo::kCanAutomate)) << Narrow(info.title);
    if (Narrow(info.title).find(" - Meters)") != std::string::npos) {
      EXPECT_TRUE(shown) << Narrow(info.title);
    }
    readOnly += shown;
  }
  EXPECT_GT(readOnly, 0);
  struct Case {
    const char* Title;
    bool ReadOnly;
  };
  // Full titles past 24 characters; the modules' switches are the
  // product's; the macro controls stay automatable.
  const Case cases[] = {
      {"Gain reduction (Limiter 1 - Meters)", true},
      {"Enabled (Transformer 1)", true},
      {"Enabled (SpectralDelay 1)", true},
      {"Enabled (Ratio 1)", true},
      {"Limit", false},
      {"Delay Enable (Delay)", false},
      {"Mix (Fire)", false},
      {"Bank (Ratio 1)", true},
  };
  for (const Case& c : cases) {
    const int32 index = host.Find(c.Title);
    ASSERT_GE(index, 0) << c.Title;
    ParameterInfo info{};
    host.Adapter->getParameterInfo(index, info);
    EXPECT_EQ((info.flags & ParameterInfo::kIsReadOnly) != 0, c.ReadOnly) << c.Title;
    EXPECT_EQ((info.flags & ParameterInfo::kCanAutomate) != 0, !c.ReadOnly) << c.Title;
  }
  const int32 bypass = host.Find("Bypass");
  ASSERT_GE(bypass, 0);
  ParameterInfo info{};
  host.Adapter->getParameterInfo(bypass, info);
  EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
}

// Switches read as switches: "Delay Enable" shows "Off" and "On" with one
// step (as "Limit" does), and reads them back; "Sync" shows its bank names
// as the editor does, without the group separator, and each reads back as
// its bank. A percentage macro stays one.
TEST(ZProductVST3, SwitchesAndBankNamesReadAsTheEditorShowsThem) {
  VST3Product host;
  auto text = [&](int32 index, double value) {
    String128 out{};
    EXPECT_EQ(host.Adapter->getParamStringByValue(ParamID(index), value, out), kResultOk);
    return Narrow(out);
  };
  auto parse = [&](int32 index, const std::string& typed) {
    String128 in{};
    for (size_t i = 0; i < typed.size(); ++i) in[i] = TChar(typed[i]);
    ParamValue value = -1;
    EXPECT_EQ(host.Adapter->getParamValueByString(ParamID(index), in, value), kResultOk);
    return value;
  };
  for (const char* title : {"Delay Enable (Delay)", "Limit"}) {
    const int32 index = host.Find(title);
    ASSERT_GE(index, 0) << title;
    ParameterInfo info{};
    host.Adapter->getParameterInfo(index, info);
    EXPECT_EQ(info.stepCount, 1) << title;
    EXPECT_EQ(text(index, 0.0), "Off") << title;
    EXPECT_EQ(text(index, 1.0), "On") << title;
    EXPECT_NEAR(parse(index, "On"), 1.0, 1e-9) << title;
    EXPECT_NEAR(parse(index, "Off"), 0.0, 1e-9) << title;
  }
  const int32 enable = host.Find("Delay Enable (Delay)");
  EXPECT_EQ(text(enable, 0.49), "Off");
  EXPECT_EQ(text(enable, 0.5), "On");
  EXPECT_EQ(parse(enable, " on "), 1.0);

  const int32 sync = host.Find("Sync (Delay)");
  ASSERT_GE(sync, 0);
  const char* const banks[] = {"Straight 1/1", "Straight 1/2", "Straight 1/4", "Straight 1/8", "Straight 1/16",
                               "Triplet 1/1",  "Triplet 1/2",  "Triplet 1/4",  "Triplet 1/8",  "Triplet 1/16",
                               "Dotted 1/1",   "Dotted 1/2",   "Dotted 1/4",   "Dotted  1/8",  "Dotted 1/16"};
  for (int k = 0; k < 15; ++k) {
    const double value = k / 14.0;
    EXPECT_EQ(text(sync, value), banks[k]) << k;
    EXPECT_NEAR(parse(sync, banks[k]), value, 1e-12) << banks[k];
  }
  const int32 mix = host.Find("Mix (Fire)");
  ASSERT_GE(mix, 0);
  EXPECT_EQ(text(mix, 0.5), "50.0%");
}

}  // namespace
}  // namespace ZProductVST3Tests
