// The Audio Unit adapter over the test effect: both open routes, identity,
// channel layouts and formats, state, properties, parameters and the
// rulings on failed creation, damaged dictionaries and short records.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "hosts/au/ZAUTestHost.h"
#include "plugin/ZAudioPlugin.h"

namespace ZAudioPluginAUAdapterTests {
namespace {

using ZAUTestSupport::Host;
using ZAUTestSupport::MakerScope;

// Looks up one number of a saved state under a temporary key string, which it releases again. The
// value itself is borrowed from the dictionary and must not be released. The key has to be present
// and hold a number, since the lookup result goes straight into the conversion.
int32_t Number(CFDictionaryRef dict, const char* key) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  int32_t v = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, k)), kCFNumberSInt32Type, &v);
  CFRelease(k);
  return v;
}

// Reads the unit's whole state through the class info property. The caller owns the returned
// dictionary and has to release it. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value, so after a failed read the caller may get null.
CFDictionaryRef Save(Host& host) {
  CFTypeRef state = nullptr;
  UInt32 size = sizeof state;
  EXPECT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size),
            noErr);
  return static_cast<CFDictionaryRef>(state);
}

// Hands over the address of the reference, with the size of a pointer, not the size of the object.
// It takes a plain CFTypeRef so that tests can also pass something that is no dictionary. The
// caller keeps its own reference and still releases it.
OSStatus Restore(Host& host, CFTypeRef state) {
  return AudioUnitSetProperty(host.Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                              sizeof state);
}

// The parameter goes to the first argument of Host: true opens the unit as an audio component
// through the factory, false through the component entry.
class AUAdapterRoutes : public ::testing::TestWithParam<bool> {};

// Both hosts are opened before either is closed, because the destructor of Host clears the global
// plug-in factory that a later creation would need.
TEST_P(AUAdapterRoutes, IdentityBeforeInitializeAndTwoIndependentInstances) {
  Host a(GetParam()), b(GetParam());
  ASSERT_NE(a.Adapter, nullptr);
  ASSERT_NE(b.Adapter, nullptr);
  EXPECT_NE(a.Adapter->GetPlugin(), b.Adapter->GetPlugin());
  EXPECT_EQ(a.Adapter->GetComponentType(), 0x61756D66u);
  EXPECT_EQ(a.Adapter->GetComponentSubType(), 0x566E6472u);
  EXPECT_EQ(a.Adapter->GetPresetName().CompareCS(ZStringT<60>("Default")), 0);
  // SetUp has already given 48 kHz formats at this point, yet the effect still runs at 44100. The
  // stream rate reaches it with Initialize, which the last check of this test confirms.
  EXPECT_EQ(a.Effect().GetSampleRate(), 44100.0);
  CFDictionaryRef state = Save(a);
  EXPECT_EQ(Number(state, "manufacturer"), 0x5077636B);
  EXPECT_EQ(Number(state, "type"), 0x61756D66);
  // 65536 is 0x10000, the same version number that Component() registers, and it is expected on
  // both routes.
  EXPECT_EQ(Number(state, "version"), 65536);
  CFRelease(state);
  ASSERT_EQ(a.Initialize(), noErr);
  EXPECT_EQ(a.Effect().GetSampleRate(), 48000.0);
}

TEST_P(AUAdapterRoutes, RendersThroughThePlugin) {
  Host host(GetParam());
  ASSERT_EQ(host.Initialize(), noErr);
  // The samples are written to the host's own input buffers, and Feed copies them to the adapter
  // when it pulls bus 0 during the render.
  for (int i = 0; i < 64; ++i) host.In[0][size_t(i)] = host.In[1][size_t(i)] = 0.25f;
  ASSERT_EQ(host.Render(64), noErr);
  EXPECT_FLOAT_EQ(host.Out[0][10], 0.25f);
  // Host::Render sets the silence flag before the call, so a cleared bit here shows that the
  // adapter took it away for a block with signal.
  EXPECT_EQ(host.Flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
}

INSTANTIATE_TEST_SUITE_P(Routes, AUAdapterRoutes, ::testing::Bool());

// The unit is opened without SetUp, as the supported pairs have to be readable before a format is
// given. A channel pair is written as inputs then outputs, and the order of the pairs is compared
// too.
TEST(AUAdapter, ChannelPairsFollowTheChannelCounts) {
  struct Case {
    int Max, Min, Inputs;
    std::vector<std::pair<int, int>> Pairs;
  };
  // With a minimum of 2, mono into stereo is still offered. A minimum of 1 adds mono into mono in
  // front of it. Without input buses a single pair with 0 inputs is left, even though the minimum
  // is 1.
  const Case cases[] = {
      {2, 2, 1, {{1, 2}, {2, 2}}},
      {2, 1, 1, {{1, 1}, {1, 2}, {2, 2}}},
      {2, 1, 0, {{0, 2}}},
  };
  for (const Case& c : cases) {
    // The scope has to be open before the Host is made, since the effect is created and taken over
    // inside the Host constructor. The reference to the loop's case stays valid because both end
    // with the same turn.
    MakerScope maker([&](const ZPluginCreateParams& p) {
      auto* e = new ZTestEffect(p);
      e->SetMaximumChannels(c.Max);
      e->SetMinimumChannels(c.Min);
      e->SetBusCounts(c.Inputs, 1);
      return e;
    });
    Host host(true, false);
    AUChannelInfo pairs[8];
    // The size is given in bytes and comes back as the bytes written, so dividing by the record
    // size gives the number of pairs. For the second case that is three records.
    UInt32 size = sizeof pairs;
    ASSERT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                   pairs, &size),
              noErr);
    std::vector<std::pair<int, int>> got;
    for (UInt32 i = 0; i < size / sizeof(AUChannelInfo); ++i) got.emplace_back(pairs[i].inChannels, pairs[i].outChannels);
    EXPECT_EQ(got, c.Pairs) << c.Max << " " << c.Min;
  }
}

// SetFormat drops the status of the property call, so these cases look for the refusal where it
// must show at the latest, in Initialize.
TEST(AUAdapter, FormatsThatAreRefused) {
  {
    Host host(true, false);
    host.SetUp(2, 1);  // stereo into mono
    EXPECT_EQ(host.Initialize(), kAudioUnitErr_FormatNotSupported);
  }
  {
    Host host;
    AudioStreamBasicDescription pcm16 = ZCanonicalFormat(48000.0, 2);
    // Apart from the sample type the format stays consistent: 16 bits make 2 bytes, and in a
    // non-interleaved format a frame covers one channel, so frame and packet are both 2 bytes.
    pcm16.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsNonInterleaved;
    pcm16.mBitsPerChannel = 16;
    pcm16.mBytesPerFrame = pcm16.mBytesPerPacket = 2;
    host.SetFormat(kAudioUnitScope_Output, 0, pcm16);
    EXPECT_EQ(host.Initialize(), kAudioUnitErr_FormatNotSupported);
  }
  {
    Host host;
    // The input callback is already connected by SetUp here, so the error comes from the missing
    // Initialize and not from a missing source. After Uninitialize the unit answers the same way
    // again.
    EXPECT_EQ(host.Render(64), kAudioUnitErr_NoConnection);  // before Initialize
    ASSERT_EQ(host.Initialize(), noErr);
    EXPECT_EQ(host.Render(64), noErr);
    AudioUnitUninitialize(host.Unit);
    EXPECT_EQ(host.Render(64), kAudioUnitErr_NoConnection);
  }
}

// Copies the side chain's first channel to both outputs.
class SideChainEffect : public ZTestEffect {
public:
  using ZTestEffect::ZTestEffect;
  // The channels of the input buses lie one after another: 0 and 1 belong to bus 0, 2 and 3 to bus
  // 1. Index 2 therefore needs a second input bus, and the two writes need a stereo output.
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    for (int i = 0; i < samples; ++i) outputs[0][i] = outputs[1][i] = inputs[2][i];
  }
};

// Host::SetUp gives formats to both input buses but connects the callback to bus 0 alone, so
// pulling bus 1 fails. The effect outputs nothing but bus 1, which makes 0.5 at the output proof
// that bus 0 was put in its place. Silence in that bus would give 0.
TEST(AUAdapter, ASideChainWhosePullFailsCarriesBusZero) {
  MakerScope maker([](const ZPluginCreateParams& p) {
    auto* e = new SideChainEffect(p);
    e->SetBusCounts(2, 1);
    return e;
  });
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  for (int i = 0; i < 32; ++i) host.In[0][size_t(i)] = 0.5f;
  ASSERT_EQ(host.Render(32), noErr);
  EXPECT_FLOAT_EQ(host.Out[0][5], 0.5f);
}

TEST(AUAdapter, TransportWithoutAndWithHostCallbacks) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  ASSERT_EQ(host.Render(32), noErr);
  // This is a reference into the adapter, so the later checks see what the latest render has
  // stored there.
  const ZMIDIState& t = host.Adapter->Transport;
  EXPECT_EQ(t.Tempo, -1.0);
  EXPECT_EQ(t.SongPosition, -1.0);
  EXPECT_EQ(t.SamplePosition, -1);
  EXPECT_EQ(t.Numerator, 4);
  EXPECT_EQ(t.Denominator, 4);
  // The bar start fits the position: in 4/4 a position of -1 lies in the bar that runs from -4 to
  // 0.
  EXPECT_EQ(t.BarStart, -4.0);
  EXPECT_EQ(t.CycleStart, -1.0);

  // A numerator or denominator below 1 counts as 4/4; a tempo that is not
  // finite as not given.
  HostCallbackInfo callbacks{};
  // The lambdas capture nothing, which lets them convert to the plain function pointers of the
  // callback record. The adapter asks them during the next render.
  callbacks.beatAndTempoProc = [](void*, Float64* beat, Float64* tempo) -> OSStatus {
    *beat = 13.0;
    *tempo = std::nan("");
    return noErr;
  };
  callbacks.musicalTimeLocationProc = [](void*, UInt32*, Float32* n, UInt32* d, Float64*) -> OSStatus {
    *n = 3.0f;
    *d = 0;
    return noErr;
  };
  AudioUnitSetProperty(host.Unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                       sizeof callbacks);
  ASSERT_EQ(host.Render(32), noErr);
  EXPECT_EQ(t.Tempo, -1.0);
  EXPECT_EQ(t.Numerator, 4);
  EXPECT_EQ(t.Denominator, 4);
  // Beat 13 in bars of 4 quarter notes lies in the bar from 12 to 16. The position is used
  // although the tempo from the same callback was rejected.
  EXPECT_EQ(t.BarStart, 12.0);
  // The beat callback stays in the record, so the position is still 13 and the time signature is
  // what changes.
  callbacks.musicalTimeLocationProc = [](void*, UInt32*, Float32* n, UInt32* d, Float64*) -> OSStatus {
    *n = 6.0f;
    *d = 8;
    return noErr;
  };
  AudioUnitSetProperty(host.Unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                       sizeof callbacks);
  ASSERT_EQ(host.Render(32), noErr);
  // 6/8 makes a bar of 6 * 4 / 8 = 3 quarter notes, and beat 13 lies in the bar from 12 to 15. The
  // result equals the one for 4/4, so the numerator check below is what shows that the new
  // signature arrived.
  EXPECT_EQ(t.BarStart, 12.0);  // bars of 3 quarter notes
  EXPECT_EQ(t.Numerator, 6);
}

TEST(AUAdapter, StateHoldsSixKeysAndRestores) {
  Host host;
  host.Effect().Gain.SetParameterEdited(0.3);
  CFDictionaryRef state = Save(host);
  EXPECT_EQ(CFDictionaryGetCount(state), 6);
  std::vector<const void*> keys(6);
  CFDictionaryGetKeysAndValues(state, keys.data(), nullptr);
  std::vector<std::string> names;
  for (const void* k : keys) names.emplace_back(ZCFStringBytes(static_cast<CFStringRef>(k)));
  // The names are compared as a list, so their order counts as well as their presence. The keys
  // are borrowed from the dictionary and become copies in the strings.
  EXPECT_EQ(names, (std::vector<std::string>{"version", "type", "subtype", "manufacturer", "name", "data"}));
  Host other;
  ASSERT_EQ(Restore(other, state), noErr);
  // The tolerance is finer than single precision: 0.3 stored as a float would be off by about
  // 1.2e-8 and fail, so the state has to keep the value as a double.
  EXPECT_NEAR(other.Effect().Gain.GetParameterEdited(), 0.3, 1e-9);
  CFRelease(state);
}

TEST(AUAdapter, DamagedDictionariesAnswerInvalidValue) {
  Host host;
  // Makes an empty dictionary without a size limit. The standard callbacks retain what is put in
  // and release it with the dictionary, so each test dictionary needs just one release.
  auto dict = [] {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  };
  // Without "data": the name is still taken.
  CFMutableDictionaryRef named = dict();
  ZAudioPluginAUAdapter::PutStrInDict(named, "name", ZStringT<60>("Mine"));
  EXPECT_EQ(Restore(host, named), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(host.Adapter->GetPresetName().CompareCS(ZStringT<60>("Mine")), 0);
  // "data" of another type counts as absent.
  ZAudioPluginAUAdapter::PutStrInDict(named, "data", ZStringT<60>("bytes"));
  EXPECT_EQ(Restore(host, named), kAudioUnitErr_InvalidPropertyValue);
  CFRelease(named);
  // Not a dictionary: nothing changes, not even the name.
  CFStringRef notADict = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
  // The name is still "Mine" from the first restore, which is what makes an unwanted change
  // visible in the next check.
  EXPECT_EQ(Restore(host, notADict), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(host.Adapter->GetPresetName().CompareCS(ZStringT<60>("Mine")), 0);
  CFRelease(notADict);
  // Bytes that hold no document.
  CFMutableDictionaryRef junk = dict();
  ZMemoryStream bytes;
  // Five bytes of plain text are valid data for the dictionary but no readable state. This gets
  // past the check for a missing entry and fails while the content is loaded.
  bytes.SetSize(5);
  std::memset(bytes.GetData(), 'x', 5);
  ZAudioPluginAUAdapter::PutDataInDict(junk, "data", bytes);
  EXPECT_EQ(Restore(host, junk), kAudioUnitErr_InvalidPropertyValue);
  CFRelease(junk);
}

TEST(AUAdapter, PropertiesOfTheAdapter) {
  Host host;
  UInt32 value = 1, size = sizeof value;
  // Bypass belongs to the global scope, so asking for it in the input scope counts as an unknown
  // property. A known property with too few bytes, as in the next check, gets the value error
  // instead.
  EXPECT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Input, 0, &value, &size),
            kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(AudioUnitSetProperty(host.Unit, kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, &value,
                                 2),
            kAudioUnitErr_InvalidPropertyValue);
  ZAudioPluginAUAdapter* adapter = nullptr;
  size = sizeof adapter;
  // The literal number pins the property id that callers use from outside. The pointer must be the
  // one that the Host constructor fetched through the named constant.
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, 64000, kAudioUnitScope_Global, 0, &adapter, &size), noErr);
  EXPECT_EQ(adapter, host.Adapter);
  // The view description names the module's folder and the class.
  AudioUnitCocoaViewInfo info{};
  size = sizeof info;
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size), noErr);
  EXPECT_STREQ(ZCFStringBytes(info.mCocoaAUViewClass[0]), "VandrellCocoaView");
  ASSERT_NE(info.mCocoaAUViewBundleLocation, nullptr);
  // Three folders up from the loaded file, absolute however it was started.
  uint8_t bytes[4096] = {};
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true, bytes, sizeof bytes));
  // The adapter is linked into the test program, so the loaded file is the program itself. Both
  // sides go through canonical, because links or relative parts in either path would make equal
  // folders compare as different. A program /a/b/c/test gives /a.
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(std::filesystem::canonical(reinterpret_cast<const char*>(bytes)),
            exe.parent_path().parent_path().parent_path());
  // Both references in the view record belong to the caller and are released here.
  CFRelease(info.mCocoaAUViewBundleLocation);
  CFRelease(info.mCocoaAUViewClass[0]);
  // The instrument count only without inputs; MIDI output info with the feature.
  EXPECT_EQ(AudioUnitGetProperty(host.Unit, 1000, kAudioUnitScope_Global, 0, &value, &size),
            kAudioUnitErr_InvalidProperty);
  CFTypeRef midiInfo = nullptr;
  size = sizeof midiInfo;
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, 47, kAudioUnitScope_Global, 0, &midiInfo, &size), noErr);
  EXPECT_STREQ(ZCFStringBytes(static_cast<CFStringRef>(midiInfo)), "MIDI Output");
  CFRelease(midiInfo);
}

// A view description without the module's bundle.
void NoBundleViewInfo(AudioUnitCocoaViewInfo* info) {
  // The class name is still filled in below, so the null location alone has to make the property
  // unavailable.
  info->mCocoaAUViewBundleLocation = nullptr;
  info->mCocoaAUViewClass[0] = CFStringCreateWithCString(nullptr, "VandrellCocoaView", kCFStringEncodingUTF8);
}
// Goes through the same dispatch function as a component entry does and differs in the view
// function it passes on.
OSStatus NoBundleEntry(ComponentParameters* params, void* storage) {
  return ZAUDispatchComponentDispatch(params, storage, "Vandrell", "", false, ZAUSubtype, NoBundleViewInfo);
}

// Host opens a fixed entry, so this test repeats its steps by hand: set the factory, open, dispose
// of the unit and then clear the factory.
TEST(AUAdapter, TheViewDescriptionNeedsTheBundle) {
  ZSetPluginFactory(&ZAUTestSupport::MakePlugin);
  AudioComponentInstance unit = nullptr;
  ASSERT_EQ(OpenComponentEntry(NoBundleEntry, &unit), noErr);
  AudioUnitCocoaViewInfo info{};
  UInt32 size = sizeof info;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
            kAudioUnitErr_InvalidProperty);
  AudioComponentInstanceDispose(unit);
  ZSetPluginFactory(nullptr);
}

TEST(AUAdapter, BypassChangesOnlyOnAChange) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  UInt32 on = 1, size = sizeof on;
  ASSERT_EQ(AudioUnitSetProperty(host.Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4), noErr);
  UInt32 read = 0;
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &read, &size),
            noErr);
  EXPECT_EQ(read, 1u);
  // Already on: no reset, the last render time is kept.
  ASSERT_EQ(host.Render(32), noErr);
  // The first render of a Host passes sample time 0, while a reset leaves -1. The two values tell
  // whether the second, unchanged "on" caused a reset.
  const double kept = host.Adapter->CurrentRenderTime().mSampleTime;
  ASSERT_EQ(AudioUnitSetProperty(host.Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4), noErr);
  EXPECT_EQ(host.Adapter->CurrentRenderTime().mSampleTime, kept);
  const UInt32 off = 0;
  ASSERT_EQ(AudioUnitSetProperty(host.Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off, 4),
            noErr);
  // Going from on to off is a real change, so the stored render time is dropped.
  EXPECT_EQ(host.Adapter->CurrentRenderTime().mSampleTime, -1.0);
}

TEST(AUAdapter, InPlaceOnAPlugInWithoutInputsIsRefused) {
  MakerScope maker([](const ZPluginCreateParams& p) {
    auto* e = new ZTestEffect(p);
    e->SetBusCounts(0, 1);
    return e;
  });
  Host host(true, false);
  UInt32 on = 1, size = sizeof on;
  EXPECT_EQ(AudioUnitSetProperty(host.Unit, kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, &on,
                                 sizeof on),
            kAudioUnitErr_InvalidPropertyValue);
  // The instrument count, refused for an effect with inputs in an earlier test, is answered once
  // there are no input buses.
  EXPECT_EQ(AudioUnitGetProperty(host.Unit, 1000, kAudioUnitScope_Global, 0, &on, &size), noErr);
  EXPECT_EQ(on, 1u);
}

TEST(AUAdapter, ShortRecordsAreRefusedBeforeAnythingIsRead) {
  Host host;
  unsigned char small[8] = {};
  for (AudioUnitPropertyID id : {33u, 34u}) {
    // The size is set anew for each id, because the call receives it by address and may change it.
    UInt32 size = sizeof small;
    EXPECT_EQ(AudioUnitGetProperty(host.Unit, id, kAudioUnitScope_Global, 0, small, &size),
              kAudioUnitErr_InvalidPropertyValue)
        << id;
  }
  for (AudioUnitPropertyID id : {46u, 48u})
    EXPECT_EQ(AudioUnitSetProperty(host.Unit, id, kAudioUnitScope_Global, 0, small, 4),
              kAudioUnitErr_InvalidPropertyValue)
        << id;
}

// The first case shows that the identifier is matched without regard to case and that the major
// version sits in the top byte: 10 << 24 gives the 10 behind the name. With version 0 no number is
// added, and an unknown identifier is kept as it is.
TEST(AUAdapter, HostIdentifiersBecomeDisplayNames) {
  struct Case {
    const char* Name;
    UInt32 Version;
    const char* Expected;
  };
  const Case cases[] = {{"COM.APPLE.LOGIC.PRO", 10u << 24, "Logic 10"},
                        {"com.presonus.auhost", 0, "Studio One"},
                        {"org.example.host", 0, "org.example.host"}};
  Host host;
  for (const Case& c : cases) {
    AUHostVersionIdentifier id{CFStringCreateWithCString(nullptr, c.Name, kCFStringEncodingUTF8), c.Version};
    EXPECT_EQ(AudioUnitSetProperty(host.Unit, 46, kAudioUnitScope_Global, 0, &id, sizeof id), noErr);
    EXPECT_EQ(host.Adapter->HostName.CompareCS(ZStringT<60>(c.Expected)), 0);
    // The test made this string and releases its own reference after each turn.
    CFRelease(id.hostName);
  }
}

TEST(AUAdapter, ParametersClampAndCheckTheirRange) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  UInt32 count = 0, size = 0;
  Boolean writable = false;
  ASSERT_EQ(AudioUnitGetPropertyInfo(host.Unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                     &writable),
            noErr);
  // The property info gives the list size in bytes, so the count follows from the size of one id.
  // Ids start at 0, which makes the count itself the first invalid id in the next check.
  count = size / sizeof(AudioUnitParameterID);
  ASSERT_GT(count, 0u);
  EXPECT_EQ(AudioUnitSetParameter(host.Unit, count, kAudioUnitScope_Global, 0, 0.5f, 0), kAudioUnitErr_InvalidParameter);
  EXPECT_EQ(AudioUnitSetParameter(host.Unit, 0, kAudioUnitScope_Input, 0, 0.5f, 0), kAudioUnitErr_InvalidParameter);
  ASSERT_EQ(AudioUnitSetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, 1.7f, 0), noErr);
  // A block is rendered between setting and reading, so that a change held back for the render
  // would have been applied too.
  ASSERT_EQ(host.Render(32), noErr);
  AudioUnitParameterValue value = -1;
  ASSERT_EQ(AudioUnitGetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, &value), noErr);
  EXPECT_EQ(value, 1.0f);
  ASSERT_EQ(AudioUnitSetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, -0.2f, 0), noErr);
  ASSERT_EQ(host.Render(32), noErr);
  ASSERT_EQ(AudioUnitGetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, &value), noErr);
  EXPECT_EQ(value, 0.0f);
  AudioUnitParameterInfo info{};
  size = sizeof info;
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 0, &info, &size),
            noErr);
  EXPECT_EQ(info.maxValue, 1.0f);
  EXPECT_NE(info.flags & kAudioUnitParameterFlag_IsWritable, 0u);
  // The info record hands over references to its name strings, and the reader has to release both.
  CFRelease(info.cfNameString);
  CFRelease(info.unitName);
}

TEST(AUAdapter, LatencyIsReportedInSecondsAndBooleansAsBooleans) {
  Host host;
  // Parameters hold normalized values, so dividing by the maximum asks for exactly 128 samples. At
  // 48 kHz that is 128 / 48000, about 2.67 ms.
  host.Effect().Latency.SetParameterEdited(128.0 / ZTestEffect::MaxLatency);
  ASSERT_EQ(host.Initialize(), noErr);
  Float64 seconds = 0;
  UInt32 size = sizeof seconds;
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size),
            noErr);
  EXPECT_DOUBLE_EQ(seconds, 128.0 / 48000.0);
  // "Swap" is a boolean whose own default is off.
  const int swap = host.Effect().Swap.GetHostIndex();
  AudioUnitParameterInfo info{};
  size = sizeof info;
  ASSERT_EQ(AudioUnitGetProperty(host.Unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                 AudioUnitElement(swap), &info, &size),
            noErr);
  EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Boolean);
  EXPECT_EQ(info.defaultValue, 1.0f);
  CFRelease(info.cfNameString);
  CFRelease(info.unitName);
}

TEST(AUAdapter, ABusyStateLockReadsTheValueAndKeepsTheChangeForTheNextRender) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  host.Effect().Gain.SetParameterEdited(0.75);
  // The stage counts the handshake: 1 means that the other thread holds the lock, 2 tells it to
  // let go. The lock has to be held by another thread for the calls below to find it busy.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    host.Effect().GetStateLock().Enter(true, 1, false);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    host.Effect().GetStateLock().Exit(1);
  });
  while (stage.load() != 1) std::this_thread::yield();
  AudioUnitParameterValue value = -1;
  // Nothing in this stretch may be an ASSERT: it would leave the test while the holder still
  // waits, and destroying a joinable thread ends the whole program.
  EXPECT_EQ(AudioUnitGetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, &value), noErr);
  EXPECT_EQ(value, 0.75f);
  EXPECT_EQ(AudioUnitSetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, 0.1f, 0), noErr);
  stage = 2;
  holder.join();
  // Releasing the lock does not apply the waiting 0.1. That is left to the next render, after
  // which the new value is checked.
  EXPECT_NEAR(host.Effect().Gain.GetParameterEdited(), 0.75, 1e-9);
  ASSERT_EQ(host.Render(32), noErr);
  // 0.1f widened to double is about 1.5e-9 away from 0.1, so this check needs a wider tolerance
  // than the one above.
  EXPECT_NEAR(host.Effect().Gain.GetParameterEdited(), 0.1, 1e-7);
}

TEST(AUAdapter, AFailedCreationAnswersLikeACaughtException) {
  // The return type is written out because a lambda that does nothing but throw would otherwise
  // return void and not fit the maker.
  MakerScope maker([](const ZPluginCreateParams&) -> ZAudioPlugin* {
    throw ZException(ZStringT<60>("Test"), ZStringT<60>("no plug-in"));
  });
  {
    Host host(true, false);
    EXPECT_EQ(host.Unit, nullptr);
    EXPECT_NE(host.Status, noErr);
  }
  // Through the component entry the unit exists although it has no plug-in. Host::Effect must not
  // be called in this state, since it dereferences the plug-in pointer.
  Host host(false, false);
  ASSERT_NE(host.Unit, nullptr);
  EXPECT_EQ(host.Adapter->GetPlugin(), nullptr);
  EXPECT_EQ(host.Initialize(), kAudioUnitErr_InvalidParameter);
  // The buffer is filled with ones so that the zero below proves that the render wrote silence. It
  // is also cut to 64 samples, which limits how many frames may be rendered.
  host.Out[0].assign(64, 1.0f);
  EXPECT_EQ(host.Render(64), noErr);
  EXPECT_EQ(host.Out[0][3], 0.0f);
  AudioUnitParameterValue value = 1;
  EXPECT_EQ(AudioUnitGetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, &value), kAudioUnitErr_InvalidParameter);
  UInt32 bypass = 0, size = sizeof bypass;
  EXPECT_EQ(AudioUnitGetProperty(host.Unit, 21, kAudioUnitScope_Global, 0, &bypass, &size),
            kAudioUnitErr_InvalidProperty);
  CFDictionaryRef state = Save(host);
  EXPECT_EQ(CFDictionaryGetCount(state), 6);
  CFRelease(state);
}

}  // namespace
}  // namespace ZAudioPluginAUAdapterTests
