// Edges of the Audio Unit adapter: parameter names of 60 characters,
// latency and tail at their limits, interleaved formats, and listeners
// hearing the plug-in's gestures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/au/ZAUTestHost.h"

namespace ZAudioPluginAUEdgesTests {
namespace {

using ZAUTestSupport::Host;
using ZAUTestSupport::MakerScope;

// 60 characters: the longest name a parameter holds.
const char* const LongName = "Sixty characters of parameter name, cut for the fixed field.";
static_assert(std::char_traits<char>::length("Sixty characters of parameter name, cut for the fixed field.") == 60);

class LongNameEffect : public ZTestEffect {
public:
  explicit LongNameEffect(const ZPluginCreateParams& params) : ZTestEffect(params) {
    Long.SetB(this, LongName, LongName, "", false);
  }
  ZParameterBool Long;
};

TEST(AUEdges, ASixtyCharacterNameIsWholeInTheStringAndCutInTheField) {
  MakerScope maker([](const ZPluginCreateParams& p) { return new LongNameEffect(p); });
  Host host;
  auto& effect = static_cast<LongNameEffect&>(host.Effect());
  AudioUnitParameterInfo info{};
  UInt32 size = sizeof info;
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                 AudioUnitElement(effect.Long.GetHostIndex()), &info, &size),
            noErr);
  EXPECT_STREQ(ZCFStringBytes(info.cfNameString), LongName);
  EXPECT_EQ(std::string(info.name), std::string(LongName, 51));
  EXPECT_EQ(info.name[51], '\0');
  CFRelease(info.cfNameString);
  CFRelease(info.unitName);
}

// A test effect whose tail is set by the test.
class TailEffect : public ZTestEffect {
public:
  using ZTestEffect::ZTestEffect;
  int GetTailSamples() override { return Tail; }
  int Tail = 0;
};

Float64 Seconds(Host& host, AudioUnitPropertyID id) {
  Float64 seconds = -2;
  UInt32 size = sizeof seconds;
  EXPECT_EQ(AudioUnitGetProperty(host.Unit, id, kAudioUnitScope_Global, 0, &seconds, &size), noErr);
  return seconds;
}

TEST(AUEdges, LatencyAndTailAtTheirLimits) {
  struct Case {
    Float64 Rate;
    int Latency;
    int Tail;
    Float64 LatencySeconds;
    Float64 TailSeconds;
  };
  const Case cases[] = {
      {44100.0, 441, 0, 0.01, 0.0},
      {48000.0, 0, -1, 0.0, 1e10},                   // an endless tail
      {48000.0, ZTestEffect::MaxLatency, 480, ZTestEffect::MaxLatency / 48000.0, 0.01},
      {0.5, 64, 32, 64.0, 32.0},                     // below 1 Hz: the sample counts themselves
  };
  for (const Case& c : cases) {
    MakerScope maker([&](const ZPluginCreateParams& p) {
      auto* effect = new TailEffect(p);
      effect->Tail = c.Tail;
      effect->Latency.SetParameterEdited(double(c.Latency) / ZTestEffect::MaxLatency);
      return effect;
    });
    Host host(true, false);
    UInt32 ins = 0, size = sizeof ins;
    AudioUnitGetProperty(host.Unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &ins, &size);
    for (UInt32 i = 0; i < ins; ++i) host.SetFormat(kAudioUnitScope_Input, i, ZCanonicalFormat(c.Rate, 2));
    host.SetFormat(kAudioUnitScope_Output, 0, ZCanonicalFormat(c.Rate, 2));
    host.Connect(0);
    ASSERT_EQ(host.Initialize(), noErr) << c.Rate;
    EXPECT_DOUBLE_EQ(Seconds(host, kAudioUnitProperty_Latency), c.LatencySeconds) << c.Rate << " " << c.Latency;
    EXPECT_DOUBLE_EQ(Seconds(host, kAudioUnitProperty_TailTime), c.TailSeconds) << c.Rate << " " << c.Tail;
  }
}

TEST(AUEdges, InterleavedFormatsInitializeButDoNotRender) {
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
    Host host;
    host.SetFormat(scope, 0, ZCanonicalFormat(48000.0, 2, true));
    ASSERT_EQ(host.Initialize(), noErr) << scope;
    EXPECT_EQ(host.Render(64), kAudioUnitErr_FormatNotSupported) << scope;
  }
  Host plain;
  ASSERT_EQ(plain.Initialize(), noErr);
  EXPECT_EQ(plain.Render(64), noErr);
}

struct Heard {
  UInt32 Type;
  AudioUnitParameterID Parameter;
  AudioUnitScope Scope;
  AudioUnitElement Element;
  void* Unit;
  AudioUnitParameterValue Value;
};

// Reads the value back, as listeners do: the event carries none.
void Listen(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue) {
  auto* heard = static_cast<std::vector<Heard>*>(refCon);
  const AudioUnitParameter& p = event->mArgument.mParameter;
  AudioUnitParameterValue value = -1;
  AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value);
  heard->push_back({event->mEventType, p.mParameterID, p.mScope, p.mElement, p.mAudioUnit, value});
}

TEST(AUEdges, ListenersHearTheGestureAndReadTheValueBack) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  std::vector<Heard> heard;
  AUEventListenerRef listener = nullptr;
  ASSERT_EQ(AUEventListenerCreate(&Listen, &heard, &listener), noErr);
  for (UInt32 type : {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_ParameterValueChange,
                      kAudioUnitEvent_EndParameterChangeGesture}) {
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = {host.Unit, 0xFFFFFFFF, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUEventListenerAddEventType(listener, nullptr, &event), noErr);
  }
  ZTestEffect& effect = host.Effect();
  const int gain = effect.Gain.GetHostIndex();
  effect.Gain.SetParameterEdited(0.75);
  host.Adapter->SendAutomation(gain, 0.75);
  host.Adapter->RemoveAutomationParameter(gain);
  AUEventListenerDispose(listener);

  ASSERT_EQ(heard.size(), 3u);
  const UInt32 order[] = {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_ParameterValueChange,
                          kAudioUnitEvent_EndParameterChangeGesture};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(heard[i].Type, order[i]);
    EXPECT_EQ(heard[i].Parameter, AudioUnitParameterID(gain));
    EXPECT_EQ(heard[i].Scope, kAudioUnitScope_Global);
    EXPECT_EQ(heard[i].Element, 0u);
    EXPECT_EQ(heard[i].Unit, static_cast<void*>(host.Unit));
    EXPECT_FLOAT_EQ(heard[i].Value, 0.75f);
  }
}

}  // namespace
}  // namespace ZAudioPluginAUEdgesTests
