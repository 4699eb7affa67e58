// The product in each host format, driven through the format's own calls:
// the demo state loaded into a running instance reports its latency the way
// that format's hosts read it, a state load sends no automation, and the
// parameters a host sees are named, flagged and shown as the product plays
// them.
#include <gtest/gtest.h>

#include "ZProductDemoState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aax/aaxhost.h"
#include "appkit/NSApplication.h"
#include "appkit/ZSystemEntry.h"
#include "audiotoolbox/AudioToolbox.h"
#include "corefoundation/CFBase.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFString.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "hosts/au/ZAUEntry.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "plugin/ZAudioPlugin.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZSingleThreadedTest.h"
#include "vst2/vst2host.h"

namespace ZProductHostFormatsTests {
namespace {

using namespace Vst2;

// The demo state's latency at 44.1 kHz: 2x oversampling.
constexpr int DemoLatency = 2818;

std::vector<char> DemoState() { return ZProductDemoState(); }
ZAudioPlugin& NewProduct() { return ZNewProduct(); }

// A VST 2 host over the product at 44.1 kHz, blocks of 512, resumed.
class VST2Product {
public:
  explicit VST2Product(bool resume = true) {
    ZAudioPlugin& plugin = NewProduct();
    {
      RecordingHost::CreationScope scope(Host);
      Adapter = new ZAudioPluginVSTAdapter(&RecordingHost::Callback, plugin, ZVST2UniqueID);
    }
    Host.Attach(Adapter->getAeffect());
    Host.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Host.Dispatch(effSetBlockSize, 0, 512);
    if (resume) Host.Dispatch(effMainsChanged, 0, 1);
    for (int c = 0; c < 2; ++c) {
      In[c].assign(512, 0.0f);
      Out[c].assign(512, 0.0f);
      InPointers[c] = In[c].data();
      OutPointers[c] = Out[c].data();
    }
  }
  ~VST2Product() { Host.Close(); }
  AEffect* Effect() { return Host.Effect(); }
  void Process() { Effect()->processReplacing(Effect(), InPointers, OutPointers, 512); }
  bool SetChunk(std::vector<char> bytes) {
    return Host.Dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data()) == 1;
  }
  int Find(const char* name) {
    for (int i = 0; i < Effect()->numParams; ++i) {
      VstParameterProperties properties{};
      if (Host.Dispatch(effGetParameterProperties, i, 0, &properties) == 1 && std::strcmp(properties.label, name) == 0)
        return i;
    }
    return -1;
  }
  std::string Display(int index) {
    char text[kVstMaxParamStrLen + 1] = {};
    Host.Dispatch(effGetParamDisplay, index, 0, text);
    return text;
  }

  RecordingHost Host;
  ZAudioPluginVSTAdapter* Adapter = nullptr;
  std::vector<float> In[2], Out[2];
  float* InPointers[2];
  float* OutPointers[2];
};

TEST(ZProductHostFormats, VST2ChunkLoadReportsTheLatencyOnceAndNoAutomation) {
  VST2Product host;
  host.Process();
  const int before = host.Effect()->initialDelay;
  EXPECT_NE(before, DemoLatency);
  host.Host.ClearRecords();
  ASSERT_TRUE(host.SetChunk(DemoState()));
  EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 1u);
  EXPECT_EQ(host.Host.CountOf(audioMasterAutomate), 0u);
  EXPECT_EQ(host.Host.CountOf(audioMasterBeginEdit), 0u);
  EXPECT_EQ(host.Host.CountOf(audioMasterUpdateDisplay), 1u);
  EXPECT_EQ(host.Effect()->initialDelay, DemoLatency);
  // Nothing of it waits for processing, and processing reports nothing.
  host.Host.ClearRecords();
  for (int i = 0; i < 8; ++i) host.Process();
  EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 0u);
  EXPECT_EQ(host.Host.CountOf(audioMasterAutomate), 0u);
  // The same state again: the latency told once more, still no automation.
  host.Host.ClearRecords();
  ASSERT_TRUE(host.SetChunk(DemoState()));
  EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 1u);
  EXPECT_EQ(host.Host.CountOf(audioMasterAutomate), 0u);
  EXPECT_EQ(host.Host.CountOf(audioMasterUpdateDisplay), 1u);
  EXPECT_EQ(host.Effect()->initialDelay, DemoLatency);
}

TEST(ZProductHostFormats, VST2NamesFlagsAndAutomatableParameters) {
  VST2Product host;
  const int count = host.Effect()->numParams;
  ASSERT_GT(count, 0);
  int readOnly = 0;
  for (int i = 0; i < count; ++i) {
    char name[kVstMaxParamStrLen + 1] = {};
    host.Host.Dispatch(effGetParamName, i, 0, name);
    EXPECT_LE(std::strlen(name), 24u) << name;
    VstParameterProperties properties;
    std::memset(&properties, 0x55, sizeof properties);
    ASSERT_EQ(host.Host.Dispatch(effGetParameterProperties, i, 0, &properties), 1) << i;
    EXPECT_LT(std::strlen(properties.label), size_t(kVstMaxLabelLen));
    EXPECT_LT(std::strlen(properties.shortLabel), size_t(kVstMaxShortLabelLen));
    EXPECT_GE(std::strlen(properties.label), std::strlen(name));
    const std::string full = properties.label;
    const bool automatable = host.Host.Dispatch(effCanBeAutomated, i) == 1;
    const bool meter = full.find(" - Meters)") != std::string::npos;
    if (meter) {
      EXPECT_FALSE(automatable) << full;
    }
    if (!automatable) ++readOnly;
  }
  EXPECT_GT(readOnly, 0);
  // The full names past 24 characters; the switches a macro drives are not
  // offered; the macro itself is.
  const int reduction = host.Find("Gain reduction (Limiter 1 - Meters)");
  ASSERT_GE(reduction, 0);
  EXPECT_EQ(host.Host.Dispatch(effCanBeAutomated, reduction), 0);
  for (const char* driven : {"Enabled (Transformer 1)", "Enabled (SpectralDelay 1)", "Enabled (Ratio 1)"}) {
    const int index = host.Find(driven);
    ASSERT_GE(index, 0) << driven;
    EXPECT_EQ(host.Host.Dispatch(effCanBeAutomated, index), 0) << driven;
    VstParameterProperties properties{};
    host.Host.Dispatch(effGetParameterProperties, index, 0, &properties);
    EXPECT_TRUE(properties.flags & kVstParameterIsSwitch) << driven;
  }
  for (const char* macro : {"Limit", "Delay Enable (Delay)", "Mix (Fire)"}) {
    const int index = host.Find(macro);
    ASSERT_GE(index, 0) << macro;
    EXPECT_EQ(host.Host.Dispatch(effCanBeAutomated, index), 1) << macro;
  }
  EXPECT_EQ(host.Host.Dispatch(effCanBeAutomated, -1), 1);
  EXPECT_EQ(host.Host.Dispatch(effCanBeAutomated, count), 1);
  EXPECT_EQ(host.Host.Dispatch(effGetParameterProperties, count, 0, nullptr), 0);
}

// "Limit" says what its limiter does: "On" while it works (a loud input
// stays within full scale), "Off" while it lets the peaks through.
TEST(ZProductHostFormats, LimitShowsWhatTheLimiterDoes) {
  VST2Product host;
  const int limit = host.Find("Limit");
  ASSERT_GE(limit, 0);
  EXPECT_EQ(host.Display(limit), "On");  // its default
  struct Case {
    float Value;
    const char* Text;
    bool Limited;
  };
  for (const Case& c : {Case{0.0f, "Off", false}, Case{1.0f, "On", true}}) {
    host.Effect()->setParameter(host.Effect(), limit, c.Value);
    float peak = 0;
    for (int block = 0; block < 40; ++block) {
      for (int i = 0; i < 512; ++i)
        host.In[0][size_t(i)] = host.In[1][size_t(i)] = float(4.0 * std::sin(0.05 * double(block * 512 + i)));
      host.Process();
      if (block >= 20)
        for (int i = 0; i < 512; ++i) peak = std::max({peak, std::fabs(host.Out[0][size_t(i)]), std::fabs(host.Out[1][size_t(i)])});
    }
    EXPECT_EQ(host.Display(limit), c.Text) << c.Value;
    if (c.Limited)
      EXPECT_LE(peak, 1.01f) << c.Text;
    else
      EXPECT_GT(peak, 1.1f) << c.Text;
  }
}

// The host's main loop between blocks, as a host runs it: the platform's
// run loop on a fixed clock, stepped from one due timer to the next.
void RunMainLoop(double seconds) { ZRunMainLoopStepped(seconds); }

// Every host parameter that switches modules, set live from the host while
// playing (the host's main loop running), sounds and reads as the same
// state saved and loaded into a new instance. The modules' own switches
// and banks are the product's: a host's write leaves them.
TEST(ZProductHostFormats, VST2SwitchesSetLiveSoundAsTheirReloadedState) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  std::vector<std::string> switches = {"Delay Enable (Delay)", "Limit"};
  {
    VST2Product probe;
    for (int i = 0; i < probe.Effect()->numParams; ++i) {
      VstParameterProperties properties{};
      probe.Host.Dispatch(effGetParameterProperties, i, 0, &properties);
      const std::string name = properties.label;
      if (name.rfind("Enabled (", 0) == 0 || name.rfind("Bank (", 0) == 0) switches.push_back(name);
    }
  }
  ASSERT_GT(switches.size(), 10u);
  // Silence first, so both instances enter the signal with the same
  // (empty) history and the same number of blocks behind them.
  auto play = [](VST2Product& host, int blocks, bool silent = false) {
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block) {
      for (int i = 0; i < 512; ++i) {
        const double t = double(block * 512 + i);
        host.In[0][size_t(i)] = silent ? 0.0f : float(0.4 * std::sin(0.031 * t));
        host.In[1][size_t(i)] = silent ? 0.0f : float(0.3 * std::sin(0.047 * t));
      }
      host.Process();
      for (int i = 0; i < 512; ++i) out.push_back(host.Out[0][size_t(i)] + host.Out[1][size_t(i)]);
    }
    return out;
  };
  for (const std::string& name : switches) {
    VST2Product live;
    const int index = live.Find(name.c_str());
    ASSERT_GE(index, 0) << name;
    const bool writable = live.Host.Dispatch(effCanBeAutomated, index) == 1;
    const float before = live.Effect()->getParameter(live.Effect(), index);
    const float value = before > 0.5f ? 0.0f : 1.0f;
    play(live, 4, true);
    live.Effect()->setParameter(live.Effect(), index, value);
    play(live, 2, true);
    RunMainLoop(0.2);
    play(live, 2, true);
    EXPECT_FLOAT_EQ(live.Effect()->getParameter(live.Effect(), index), writable ? value : before) << name;
    void* data = nullptr;
    const VstIntPtr size = live.Host.Dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::vector<char> state(static_cast<char*>(data), static_cast<char*>(data) + size);
    VST2Product reloaded;
    ASSERT_TRUE(reloaded.SetChunk(state)) << name;
    EXPECT_FLOAT_EQ(reloaded.Effect()->getParameter(reloaded.Effect(), index),
                    live.Effect()->getParameter(live.Effect(), index))
        << name;
    EXPECT_EQ(reloaded.Display(index), live.Display(index)) << name;
    play(reloaded, 8, true);
    const std::vector<float> a = play(live, 100), b = play(reloaded, 100);
    double worst = 0, peak = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      worst = std::max(worst, double(std::fabs(a[i] - b[i])));
      peak = std::max(peak, double(std::fabs(a[i])));
    }
    EXPECT_LE(worst, 1e-3 * std::max(peak, 1e-3)) << name << " (peak " << peak << ")";
  }
}

// Ardour reopening a session: the stored parameter values set before
// resuming, then program 0, the chunk and a second resume. The host hears
// no automation of it (it would record the load as the user's moves), and
// the values are the chunk's.
TEST(ZProductHostFormats, VST2SessionReloadInArdoursOrderSendsNoAutomation) {
  std::vector<char> state;
  float saved[2] = {};
  {
    VST2Product live;
    live.Process();
    live.Effect()->setParameter(live.Effect(), 0, 0.6f);
    live.Effect()->setParameter(live.Effect(), 9, 0.4f);
    for (int i = 0; i < 4; ++i) live.Process();
    saved[0] = live.Effect()->getParameter(live.Effect(), 0);
    saved[1] = live.Effect()->getParameter(live.Effect(), 9);
    void* data = nullptr;
    const VstIntPtr size = live.Host.Dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    state.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
  }
  VST2Product reloaded(false);
  reloaded.Host.ClearRecords();
  reloaded.Effect()->setParameter(reloaded.Effect(), 0, saved[0]);
  reloaded.Effect()->setParameter(reloaded.Effect(), 9, saved[1]);
  reloaded.Host.Dispatch(effMainsChanged, 0, 1);
  reloaded.Host.Dispatch(effSetProgram, 0, 0);
  ASSERT_TRUE(reloaded.SetChunk(state));
  reloaded.Host.Dispatch(effMainsChanged, 0, 1);
  for (int i = 0; i < 8; ++i) reloaded.Process();
  RunMainLoop(0.2);
  for (int i = 0; i < 2; ++i) reloaded.Process();
  EXPECT_EQ(reloaded.Host.CountOf(audioMasterAutomate), 0u);
  EXPECT_EQ(reloaded.Host.CountOf(audioMasterBeginEdit), 0u);
  EXPECT_EQ(reloaded.Host.CountOf(audioMasterEndEdit), 0u);
  EXPECT_FLOAT_EQ(reloaded.Effect()->getParameter(reloaded.Effect(), 0), saved[0]);
  EXPECT_FLOAT_EQ(reloaded.Effect()->getParameter(reloaded.Effect(), 9), saved[1]);
}

// An Audio Unit host: the class-info property of one instance restored
// into another, the latency read after its property notification.
OSStatus Feed(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* data) {
  for (UInt32 b = 0; b < data->mNumberBuffers; ++b) std::memset(data->mBuffers[b].mData, 0, frames * 4);
  return noErr;
}

struct AUProduct {
  AUProduct() {
    ZInstallProduct();
    static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUSubtype, ZAUManufacturerCode, 0, 0};
    static AudioComponent component = AudioComponentRegister(&desc, nullptr, 0x10000, ZAudioPluginAUAdapterFactory);
    AudioComponentInstanceNew(component, &Unit);
    if (!Unit) return;
    const AudioStreamBasicDescription format = ZCanonicalFormat(44100.0, 2);
    AudioUnitSetProperty(Unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof format);
    AudioUnitSetProperty(Unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, sizeof format);
    AURenderCallbackStruct feed{&Feed, nullptr};
    AudioUnitSetProperty(Unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &feed, sizeof feed);
    AudioUnitInitialize(Unit);
  }
  ~AUProduct() {
    if (Unit) AudioComponentInstanceDispose(Unit);
  }
  // The instance's adapter, as the unit's own property gives it (null
  // without one).
  ZAudioPluginAUAdapter* Adapter() {
    ZAudioPluginAUAdapter* adapter = nullptr;
    UInt32 size = sizeof adapter;
    AudioUnitGetProperty(Unit, ZAudioPluginAUAdapter::AdapterProperty, kAudioUnitScope_Global, 0, &adapter, &size);
    return adapter;
  }
  double Latency() {
    Float64 seconds = -1;
    UInt32 size = sizeof seconds;
    AudioUnitGetProperty(Unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size);
    return seconds;
  }
  AudioComponentInstance Unit = nullptr;
};

int gLatencyNotices = 0;
void CountLatencyNotice(void*, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
  if (id == kAudioUnitProperty_Latency) ++gLatencyNotices;
}

TEST(ZProductHostFormats, AudioUnitStateRestoreNotifiesTheLatency) {
  AUProduct source;
  ASSERT_TRUE(source.Unit);
  ZAudioPluginAUAdapter* adapter = source.Adapter();
  ASSERT_TRUE(adapter);
  std::vector<char> bytes = DemoState();
  ZBuffer buffer;
  buffer.Attach(bytes.data(), (long long)bytes.size());
  ASSERT_TRUE(adapter->LoadSettings(buffer));
  CFPropertyListRef state = nullptr;
  UInt32 size = sizeof state;
  ASSERT_EQ(AudioUnitGetProperty(source.Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size),
            noErr);

  AUProduct target;
  ASSERT_TRUE(target.Unit);
  EXPECT_NE(std::lround(target.Latency() * 44100.0), DemoLatency);
  gLatencyNotices = 0;
  AudioUnitAddPropertyListener(target.Unit, kAudioUnitProperty_Latency, &CountLatencyNotice, nullptr);
  ASSERT_EQ(AudioUnitSetProperty(target.Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                 sizeof state),
            noErr);
  CFRelease(state);
  EXPECT_EQ(gLatencyNotices, 1);
  EXPECT_EQ(std::lround(target.Latency() * 44100.0), DemoLatency);
}

// An AAX host: the settings chunk of one instance set into another.
struct AAXProduct {
  AAXProduct() {
    ZInstallProduct();
    Host.SampleRate = 44100.0f;
    AAXRegisterPlugIn(&Collection);
    Adapter = new ZAudioPluginAAXAdapter(NewProduct());
    Adapter->Initialize(&Host, &Delegate);
    const AAXHost::Component* stereo = nullptr;
    for (const AAXHost::Component* c : Collection.Effects.at(0).Descriptor->Components)
      if (!stereo && c->Properties &&
          c->Properties->Get(AAX_eProperty_InputStemFormat) == int32_t(ZAAXStemFormat(2, false)) &&
          c->Properties->Get(AAX_eProperty_OutputStemFormat) == int32_t(ZAAXStemFormat(2, false)))
        stereo = c;
    Instance = std::make_unique<AAXHost::Instance>(*stereo, 3, 512);
    Instance->Prepare(*Adapter);
  }
  ~AAXProduct() {
    Instance.reset();
    Adapter->Uninitialize();
    delete Adapter;
  }
  AAXHost::Collection Collection;
  AAXHost::Controller Host;
  AAXHost::AutomationDelegate Delegate;
  ZAudioPluginAAXAdapter* Adapter = nullptr;
  std::unique_ptr<AAXHost::Instance> Instance;
};

TEST(ZProductHostFormats, AAXChunkSetReportsTheLatency) {
  AAXProduct source;
  std::vector<char> bytes = DemoState();
  ZBuffer buffer;
  buffer.Attach(bytes.data(), (long long)bytes.size());
  ASSERT_TRUE(source.Adapter->LoadSettings(buffer));
  const AAX_CTypeID id = ZAAXChunkID;
  uint32_t size = 0;
  ASSERT_EQ(source.Adapter->GetChunkSize(id, &size), AAX_SUCCESS);
  std::vector<unsigned char> chunkBytes(offsetof(AAX_SPlugInChunk, fData) + size);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(chunkBytes.data());
  chunk->fSize = int32_t(size);
  ASSERT_EQ(source.Adapter->GetChunk(id, chunk), AAX_SUCCESS);

  AAXProduct target;
  target.Host.Latencies.clear();
  ASSERT_EQ(target.Adapter->SetChunk(id, chunk), AAX_SUCCESS);
  ASSERT_EQ(target.Host.Latencies.size(), 1u);
  EXPECT_EQ(target.Host.Latencies.back(), DemoLatency);
}

// Switches read as switches and bank names as the editor shows them, in
// every format that shows texts: "Delay Enable" reads "Off" and "On" (not
// as a percentage), "Sync" a quarter note "Straight 1/4" (its stored name
// keeps the group separator), "Mix" a percentage still.
struct ShownText {
  const char* Name;
  double Value;
  const char* Text;
};
const ShownText ShownTexts[] = {{"Delay Enable (Delay)", 0.0, "Off"}, {"Delay Enable (Delay)", 1.0, "On"},
                                {"Limit", 0.0, "Off"},                {"Limit", 1.0, "On"},
                                {"Sync (Delay)", 2.0 / 14.0, "Straight 1/4"},
                                {"Sync (Delay)", 13.0 / 14.0, "Dotted  1/8"},
                                {"Mix (Fire)", 0.5, "50.0%"}};

int HostIndex(ZAudioPlugin& plugin, const char* name) {
  for (int i = 0; i < plugin.GetParameterCount(); ++i)
    if (plugin.GetParameterIDForHost(i, false).CompareCS(ZStringT<60>(name)) == 0) return i;
  return -1;
}

TEST(ZProductHostFormats, SwitchesAndBankNamesReadAsTheEditorShowsThem) {
  VST2Product vst2;
  AUProduct au;
  ASSERT_TRUE(au.Unit);
  ZAudioPluginAUAdapter* auAdapter = au.Adapter();
  ASSERT_TRUE(auAdapter);
  AAXProduct aax;
  for (const ShownText& c : ShownTexts) {
    SCOPED_TRACE(::testing::Message() << c.Name << " at " << c.Value);
    // VST 2 shows the current value.
    const int index = vst2.Find(c.Name);
    ASSERT_GE(index, 0);
    vst2.Effect()->setParameter(vst2.Effect(), index, float(c.Value));
    EXPECT_EQ(vst2.Display(index), c.Text);
    // An Audio Unit host asks for the text of a value.
    const int auIndex = HostIndex(*auAdapter->GetPlugin(), c.Name);
    ASSERT_GE(auIndex, 0);
    const AudioUnitParameterValue value = AudioUnitParameterValue(c.Value);
    AudioUnitParameterStringFromValue record{AudioUnitParameterID(auIndex), &value, nullptr};
    UInt32 size = sizeof record;
    ASSERT_EQ(AudioUnitGetProperty(au.Unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0,
                                   &record, &size),
              noErr);
    ASSERT_TRUE(record.outString);
    char text[64] = {};
    ASSERT_TRUE(CFStringGetCString(record.outString, text, sizeof text, kCFStringEncodingUTF8));
    CFRelease(record.outString);
    EXPECT_STREQ(text, c.Text);
    // So does an AAX host.
    const int aaxIndex = HostIndex(*aax.Adapter->GetPlugin(), c.Name);
    ASSERT_GE(aaxIndex, 0);
    const std::string id = std::to_string(aaxIndex);
    AAX_CString shown;
    ASSERT_EQ(aax.Adapter->GetParameterStringFromValue(id.c_str(), c.Value, &shown, 32), AAX_SUCCESS);
    EXPECT_STREQ(shown.Get(), c.Text);
  }
}

}  // namespace
}  // namespace ZProductHostFormatsTests
