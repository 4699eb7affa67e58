// The VST 2 adapter: entry, record, channel layout, parameters, programs,
// pins and arrangements, capabilities, names and chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <atomic>
#include <string>
#include <thread>

#include "data/ZBuffer.h"

#include "hosts/vst2/ZVST2TestHost.h"
#include "support/ZMessageBoxRecorder.h"

using namespace Vst2;

namespace ZAudioPluginVSTAdapterTests {
namespace {

class VST2AdapterTest : public AudioPluginFixture {
protected:
  VST2AdapterTest() { ZSetPluginFactory(&ZCreateTestEffect); }
  ~VST2AdapterTest() override { ZSetPluginFactory(nullptr); }
};

// A test effect with other buses.
class BusEffect : public ZTestEffect {
public:
  BusEffect(int inputs, int outputs, bool midi = true) : ZTestEffect(ZVST2TestParams()) {
    SetBusCounts(inputs, outputs);
    SetOption(OptionMIDIInput, midi);
  }
};

TEST_F(VST2AdapterTest, AHostAnsweringVersionZeroGetsNoRecord) {
  RecordingHost host;
  host.Version = 0;
  EXPECT_EQ(host.Load(&VSTPluginMain), nullptr);
  EXPECT_EQ(host.CountOf(audioMasterVersion), 1u);
  EXPECT_EQ(host.Calls().size(), 1u);  // nothing but the question
  EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
}

TEST_F(VST2AdapterTest, TheEntryMakesTheRecordTheHostSees) {
  RecordingHost host;
  AEffect* e = host.Load(&VSTPluginMain);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->magic, 0x56737450);
  EXPECT_EQ(e->flags, 0x31);
  EXPECT_EQ(e->uniqueID, 0x566E6472);
  EXPECT_EQ(e->version, 1);
  EXPECT_EQ(e->numPrograms, 1);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->ioRatio, 1.0f);
  auto* adapter = static_cast<ZAudioPluginVSTAdapter*>(static_cast<AudioEffect*>(e->object));
  EXPECT_EQ(e->numParams, adapter->GetPlugin()->GetParameterCount());
  EXPECT_EQ(adapter->GetInterfaceName().CompareCS(ZStringT<60>("VST")), 0);
  // Creation asked for the version, the product and told of the latency.
  EXPECT_EQ(host.CountOf(audioMasterGetProductString), 1u);
  EXPECT_EQ(host.CountOf(audioMasterIOChanged), 1u);
  EXPECT_EQ(adapter->HostName.CompareCS(ZStringT<60>("Test Host")), 0);
  EXPECT_EQ(host.Dispatch(effGetPlugCategory), 0);
  EXPECT_EQ(host.Dispatch(effGetVendorVersion), 0x10000);
  EXPECT_EQ(host.Dispatch(effSetBypass, 0, 1), 0);
  EXPECT_EQ(host.Dispatch(effGetProgramNameIndexed, 0, 0, std::string(32, 'x').data()), 0);
  char text[64];
  ASSERT_EQ(host.Dispatch(effGetEffectName, 0, 0, text), 1);
  EXPECT_STREQ(text, "Vandrell");
  ASSERT_EQ(host.Dispatch(effGetVendorString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Pellwick");
  ASSERT_EQ(host.Dispatch(effGetProductString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Vandrell");
  host.Close();
}

TEST_F(VST2AdapterTest, AFailingPlugInGivesNoRecord) {
  ZMessageBoxRecorder boxes;
  ZSetPluginFactory([](const ZPluginCreateParams&) -> ZAudioPlugin* { throw ZException("", "No room."); });
  RecordingHost host;
  EXPECT_EQ(host.Load(&VSTPluginMain), nullptr);
}

TEST_F(VST2AdapterTest, FlagsAndChannelLayout) {
  struct Case {
    const char* what;
    int inputs, outputs;
    bool midi;
    VstInt32 version;
    VstInt32 flags, numInputs, numOutputs, hostInputs;
  };
  const Case cases[] = {
      {"effect", 1, 1, true, 2400, 0x31, 2, 2, 2},
      {"instrument", 0, 1, true, 2400, 0x131, 0, 2, 0},
      {"instrument for an old host", 0, 1, true, 99, 0x131, 2, 2, 0},
      {"side chain, two outputs", 2, 2, true, 2400, 0x31, 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZVST2TestHost::Options options;
    options.Version = c.version;
    ZVST2TestHost host(new BusEffect(c.inputs, c.outputs, c.midi), options);
    EXPECT_EQ(host.Effect()->flags, c.flags);
    EXPECT_EQ(host.Effect()->numInputs, c.numInputs);
    EXPECT_EQ(host.Effect()->numOutputs, c.numOutputs);
    EXPECT_EQ(host.Adapter->GetHostInputChannels(), c.hostInputs);
    EXPECT_EQ(host.Host.Dispatch(effGetPlugCategory), c.flags & 0x100 ? 2 : 0);
  }
}

TEST_F(VST2AdapterTest, SurroundKeepsThePlugInsChannelsOnlyForNewHosts) {
  struct Case {
    VstInt32 version;
    int channels;
  };
  for (Case c : {Case{2299, 2}, Case{2300, 6}}) {
    ZAudioPlugin::SurroundActivated = true;
    BusEffect* plugin = new BusEffect(1, 1);
    plugin->SetMaximumChannels(6);
    ZVST2TestHost::Options options;
    options.Version = c.version;
    ZVST2TestHost host(plugin, options);
    EXPECT_EQ(host.Adapter->GetChannelsPerBus(), c.channels) << c.version;
    EXPECT_EQ(host.Effect()->numOutputs, c.channels);
    VstPinProperties pin{};
    ASSERT_TRUE(host.Adapter->getOutputProperties(0, &pin));
    EXPECT_EQ(pin.arrangementType, c.channels == 2 ? 1 : -2);
    EXPECT_EQ(pin.flags, c.channels == 2 ? 3 : 5);
  }
}

TEST_F(VST2AdapterTest, DreamIIIsMatchedExactly) {
  for (const char* product : {"Dream II", "Dream II ", "dream II"}) {
    ZVST2TestHost::Options options;
    options.Product = product;
    ZVST2TestHost host(nullptr, options);
    EXPECT_EQ(host.Adapter->IsOfflineDetection(), std::strcmp(product, "Dream II") != 0) << product;
  }
}

TEST_F(VST2AdapterTest, HostValuesAreClampedAndPassedAtOnce) {
  ZVST2TestHost host;
  ZAudioPlugin& plugin = *host.Plugin;
  ASSERT_GT(plugin.GetParameterCount(), 3);
  struct Case {
    float value;
    double passed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Case c : {Case{1.7f, 1.0}, Case{-0.2f, 0.0}, Case{0.25f, 0.25}, Case{nan, 1.0}}) {
    host.Effect()->setParameter(host.Effect(), 3, c.value);
    EXPECT_DOUBLE_EQ(plugin.GetParameter(3)->GetParameterEdited(), c.passed) << c.value;
    EXPECT_FLOAT_EQ(host.Effect()->getParameter(host.Effect(), 3), float(c.passed));
  }
  EXPECT_EQ(host.Effect()->getParameter(host.Effect(), plugin.GetParameterCount()), 0.0f);
  EXPECT_EQ(host.Effect()->getParameter(host.Effect(), -1), 0.0f);
  // A busy state lock (a block runs) changes no read: the value, name and
  // text are the same.
  char name[kVstMaxParamStrLen], shown[kVstMaxParamStrLen];
  host.Adapter->getParameterName(3, name);
  host.Adapter->getParameterDisplay(3, shown);
  ASSERT_STRNE(name, "");
  std::atomic<int> stage{0};
  std::thread holder([&] {
    ZLockerT<1> lock(plugin.GetStateLock(), true, 1);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  EXPECT_EQ(host.Adapter->getParameter(3), 1.0f);
  char text[kVstMaxParamStrLen];
  host.Adapter->getParameterName(3, text);
  EXPECT_STREQ(text, name);
  host.Adapter->getParameterDisplay(3, text);
  EXPECT_STREQ(text, shown);
  stage = 2;
  holder.join();
}

// Send suppression (a save, a report on another thread) stops reports to
// the host, never its values: only the echo on the reporting thread goes.
TEST_F(VST2AdapterTest, HostValuesApplyWhileThePlugInReportsOrSaves) {
  ZVST2TestHost host;
  ZTestEffect& plugin = *host.Plugin;
  const int gain = plugin.GetParameterIndex(plugin.Gain);
  plugin.RaiseSendSuppression();
  host.Effect()->setParameter(host.Effect(), gain, 0.25f);
  std::thread other([&] { host.Effect()->setParameter(host.Effect(), gain, 0.125f); });
  other.join();
  plugin.LowerSendSuppression();
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.125);
}

TEST_F(VST2AdapterTest, TheHostsEchoOfAReportedValueIsIgnored) {
  ZVST2TestHost host;
  ZTestEffect& plugin = *host.Plugin;
  const int gain = plugin.GetParameterIndex(plugin.Gain);
  int echoes = 0;
  host.Host.OnCall = [&](const HostCall& call) {
    if (call.Opcode != audioMasterAutomate) return;
    ++echoes;
    host.Effect()->setParameter(host.Effect(), gain, 0.0f);
  };
  host.Adapter->StartAutomation(gain);
  host.Adapter->PerformAutomation(gain, 0.75);
  host.Adapter->FinishAutomation(gain);
  EXPECT_EQ(echoes, 1);
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.5);
  const std::vector<HostCall> calls = host.Host.Calls();
  std::vector<VstInt32> opcodes;
  for (const HostCall& c : calls)
    if (c.Opcode == audioMasterBeginEdit || c.Opcode == audioMasterAutomate || c.Opcode == audioMasterEndEdit)
      opcodes.push_back(c.Opcode);
  EXPECT_EQ(opcodes, (std::vector<VstInt32>{43, 0, 44}));
  host.Host.OnCall = nullptr;
  host.Adapter->UpdateParameterNames();
  host.Adapter->NotifyPresetChanged();
  EXPECT_EQ(host.Host.CountOf(audioMasterUpdateDisplay), 2u);
}

class LongNames : public ZTestEffect {
public:
  LongNames() : ZTestEffect(ZVST2TestParams()) {
    Long.SetB(this, "Distortion amount left channel", "Long", "", false);
  }
  ZParameterBool Long;
  ZStringT<60> GetCurrentPresetName() override { return Preset; }
  bool GetKeyName(int channel, int key, ZStringT<60>& name) override {
    if (key != 61) return false;
    (void)channel;
    name = ZStringT<60>(std::string(80, 'k').c_str());
    return true;
  }
  ZStringT<60> Preset;
};

TEST_F(VST2AdapterTest, TextsAreShortenedAndBounded) {
  LongNames* plugin = new LongNames;
  ZVST2TestHost host(plugin);
  const int gain = plugin->GetParameterIndex(plugin->Gain);
  char text[64];
  std::memset(text, 'x', sizeof(text));
  host.Host.Dispatch(effGetParamName, plugin->GetParameterIndex(plugin->Long), 0, text);
  EXPECT_STREQ(text, "DistortAmountLeftChannel");  // 27 characters cut to 7 each
  host.Host.Dispatch(effGetParamName, plugin->GetParameterIndex(plugin->Swap), 0, text);
  EXPECT_STREQ(text, "Swap");
  host.Host.Dispatch(effGetParamDisplay, gain, 0, text);
  const ZBuffer shown = plugin->Gain.GetParameterValueText().GetASCII(1);
  EXPECT_STREQ(text, reinterpret_cast<const char*>(shown.GetData()));
  EXPECT_LT(std::strlen(text), size_t(kVstMaxParamStrLen));
  host.Host.Dispatch(effGetParamDisplay, 999, 0, text);
  EXPECT_STREQ(text, "");

  struct Case {
    const char* preset;
    const char* shown;
  };
  for (Case c : {Case{"Factory~Warm Room", "Warm Room"}, Case{"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvw"},
                 Case{"a~b~Last", "Last"}}) {
    plugin->Preset = ZStringT<60>(c.preset);
    host.Host.Dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, c.shown);
  }

  MidiKeyName key{};
  key.thisKeyNumber = 60;
  EXPECT_EQ(host.Host.Dispatch(effGetMidiKeyName, 0, 0, &key), 0);
  key.thisKeyNumber = 61;
  ASSERT_EQ(host.Host.Dispatch(effGetMidiKeyName, 0, 0, &key), 1);
  EXPECT_EQ(std::strlen(key.keyName), 63u);
}

TEST_F(VST2AdapterTest, CapabilityAnswers) {
  ZVST2TestHost host;
  struct Case {
    const char* query;
    VstIntPtr answer;
  };
  const Case cases[] = {{"receiveVstMidiEvent", 1}, {"sendVstEvents", 1},   {"canMono", 1},
                        {"receiveVstTimeInfo", 1},  {"bypass", -1},        {"offline", 0},
                        {"CanMono", 0},             {"plugAsChannelInsert", 1}};
  for (const Case& c : cases) {
    std::string q = c.query;
    EXPECT_EQ(host.Host.Dispatch(effCanDo, 0, 0, q.data()), c.answer) << c.query;
  }
  host.Plugin->SetOption(ZAudioPlugin::OptionMIDIOutput, false);
  std::string q = "sendVstMidiEvent";
  EXPECT_EQ(host.Host.Dispatch(effCanDo, 0, 0, q.data()), -1);
  EXPECT_EQ(host.Adapter->getAutomationState(), 4);
}

TEST_F(VST2AdapterTest, PinsAreNamedPerBusAndChannel) {
  ZVST2TestHost host(new BusEffect(2, 1));
  const char* expected[] = {"In 1", "In 2", "Sidechain 1", "Sidechain 2"};
  for (int i = 0; i < 4; ++i) {
    VstPinProperties pin{};
    ASSERT_EQ(host.Host.Dispatch(effGetInputProperties, i, 0, &pin), 1) << i;
    EXPECT_STREQ(pin.label, expected[i]);
    EXPECT_EQ(pin.flags, 3);
    EXPECT_EQ(pin.arrangementType, 1);
  }
  VstPinProperties pin{};
  EXPECT_EQ(host.Host.Dispatch(effGetInputProperties, 4, 0, &pin), 0);
  EXPECT_EQ(host.Host.Dispatch(effGetInputProperties, -1, 0, &pin), 0);
  ASSERT_EQ(host.Host.Dispatch(effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Out 2");
  EXPECT_EQ(host.Host.Dispatch(effGetOutputProperties, 2, 0, &pin), 0);

  // A bus name ending in a digit gets " ch " before the channel.
  ZVST2TestHost three(new BusEffect(3, 1));
  ASSERT_EQ(three.Host.Dispatch(effGetInputProperties, 5, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "In 3 ch 2");
}

TEST_F(VST2AdapterTest, SpeakerArrangements) {
  auto arrangement = [](int channels) {
    VstSpeakerArrangement a{};
    a.type = channels == 1 ? 0 : 1;
    a.numChannels = channels;
    return a;
  };
  ZVST2TestHost host;
  VstSpeakerArrangement in = arrangement(1), out = arrangement(2);
  EXPECT_EQ(host.Host.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  EXPECT_EQ(host.Adapter->GetHostInputChannels(), 1);
  EXPECT_EQ(host.Adapter->GetHostOutputChannels(), 2);
  EXPECT_FALSE(host.Adapter->IsFullArrangement());
  EXPECT_EQ(host.Adapter->GetInputChannels(), 1);
  EXPECT_EQ(host.Adapter->GetOutputChannels(), 2);

  // Too wide, or a side with buses left out: false and nothing changes.
  VstSpeakerArrangement six = arrangement(6), stereo = arrangement(2);
  EXPECT_EQ(host.Host.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&six), &stereo), 0);
  EXPECT_EQ(host.Host.Dispatch(effSetSpeakerArrangement, 0, 0, &stereo), 0);
  EXPECT_EQ(host.Host.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&stereo), nullptr), 0);
  EXPECT_EQ(host.Adapter->GetHostInputChannels(), 1);
  EXPECT_FALSE(host.Adapter->IsFullArrangement());
  EXPECT_EQ(host.Adapter->GetInputChannels(), 1);

  EXPECT_EQ(host.Host.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&stereo), &stereo), 1);
  EXPECT_TRUE(host.Adapter->IsFullArrangement());

  // Without input buses a missing input counts as 0; no output pin still
  // gives the facade one output channel.
  ZVST2TestHost instrument(new BusEffect(0, 1));
  VstSpeakerArrangement none = arrangement(0);
  EXPECT_EQ(instrument.Host.Dispatch(effSetSpeakerArrangement, 0, 0, &none), 1);
  EXPECT_EQ(instrument.Adapter->GetHostInputChannels(), 0);
  EXPECT_EQ(instrument.Adapter->GetOutputChannels(), 1);
}

TEST_F(VST2AdapterTest, ChunksRoundTripAndDamagedOnesChangeNothing) {
  ZMessageBoxRecorder boxes;
  ZVST2TestHost host;
  ZTestEffect& plugin = *host.Plugin;
  plugin.Gain.SetParameterEdited(0.25);
  void* program = nullptr;
  void* bank = nullptr;
  const VstIntPtr programSize = host.Host.Dispatch(effGetChunk, 1, 0, &program);
  const std::vector<unsigned char> programBytes(static_cast<unsigned char*>(program),
                                                static_cast<unsigned char*>(program) + programSize);
  const VstIntPtr bankSize = host.Host.Dispatch(effGetChunk, 0, 0, &bank);
  ASSERT_GT(programSize, 0);
  ASSERT_EQ(bankSize, programSize);
  EXPECT_EQ(std::memcmp(programBytes.data(), bank, size_t(bankSize)), 0);

  std::vector<unsigned char> saved(programBytes);
  plugin.Gain.SetParameterEdited(0.75);
  EXPECT_EQ(host.Host.Dispatch(effSetChunk, 1, VstIntPtr(saved.size()), saved.data()), 1);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.25);

  plugin.Gain.SetParameterEdited(0.75);
  std::vector<unsigned char> damaged(saved.begin(), saved.begin() + long(saved.size() / 2));
  for (size_t i = 8; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
  EXPECT_EQ(host.Host.Dispatch(effSetChunk, 1, VstIntPtr(damaged.size()), damaged.data()), 0);
  const char garbage[] = "not a settings document";
  EXPECT_EQ(host.Host.Dispatch(effSetChunk, 0, sizeof(garbage), const_cast<char*>(garbage)), 0);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.75);
  // No data, or a size below 1: 0 at once, nothing shown.
  const size_t shown = boxes.GetCount();
  EXPECT_EQ(host.Host.Dispatch(effSetChunk, 0, 16, nullptr), 0);
  EXPECT_EQ(host.Host.Dispatch(effSetChunk, 0, 0, saved.data()), 0);
  EXPECT_EQ(host.Host.Dispatch(effSetChunk, 0, -5, saved.data()), 0);
  EXPECT_EQ(boxes.GetCount(), shown);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.75);
}

}  // namespace
}  // namespace ZAudioPluginVSTAdapterTests
