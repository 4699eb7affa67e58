// The Audio Unit and AudioToolbox stand-ins on their own: both open
// routes, the standard properties, listeners, host callbacks, input pulls,
// output buffers, MIDI selectors, parameter events and packet lists.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "audiotoolbox/AudioToolbox.h"
#include "audiounit/AUBase.h"

namespace aukitTests {
namespace {

class Probe : public MusicDeviceBase {
public:
  explicit Probe(AudioComponentInstance instance) : MusicDeviceBase(instance, 1, 1) {}
  ~Probe() override { ++Destroyed; }

  OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames) override {
    ++Renders;
    const OSStatus pulled = GetInput(0)->PullInput(flags, time, 0, frames);
    if (pulled != noErr) return pulled;
    AudioBufferList& in = GetInput(0)->GetBufferList();
    AudioBufferList& out = GetOutput(0)->PrepareBuffer(frames);
    for (UInt32 b = 0; b < out.mNumberBuffers; ++b)
      for (UInt32 i = 0; i < frames; ++i)
        static_cast<float*>(out.mBuffers[b].mData)[i] = 2.0f * static_cast<float*>(in.mBuffers[b].mData)[i];
    return noErr;
  }
  OSStatus MIDIEvent(UInt32 status, UInt32 d1, UInt32 d2, UInt32 offset) override {
    Midi.push_back({status, d1, d2, offset});
    return noErr;
  }
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, void* data) override {
    if (id != 64000) return kAudioUnitErr_InvalidProperty;
    *static_cast<Probe**>(data) = this;
    return noErr;
  }
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, UInt32& size,
                           Boolean& writable) override {
    if (id != 64000) return kAudioUnitErr_InvalidProperty;
    size = sizeof(void*);
    writable = false;
    return noErr;
  }
  UInt32 SupportedNumChannels(const AUChannelInfo** out) override {
    static const AUChannelInfo pairs[2] = {{1, 2}, {2, 2}};
    if (out) *out = pairs;
    return 2;
  }
  OSStatus SaveState(CFTypeRef* out) override {
    *out = CFStringCreateWithCString(nullptr, "state", kCFStringEncodingUTF8);
    return noErr;
  }

  static inline int Destroyed = 0;
  int Renders = 0;
  struct Event {
    UInt32 s, a, b, o;
  };
  std::vector<Event> Midi;
};

// The component-manager route of the probe.
OSStatus ProbeEntry(ComponentParameters* params, void* storage) {
  auto* self = static_cast<Probe*>(storage);
  if (params->what == kComponentOpenSelect) {
    auto instance = reinterpret_cast<AudioComponentInstance>(params->params[0]);
    auto* probe = new Probe(instance);
    probe->PostConstructor();
    SetComponentInstanceStorage(instance, probe);
    return noErr;
  }
  if (params->what == kComponentCloseSelect) {
    if (self) self->PreDestructor();
    delete self;
    return noErr;
  }
  return MusicDeviceBase::ComponentEntryDispatch(params, self);
}

bool gFailConstruct = false;
ComponentBase* ProbeConstruct(void* memory, AudioComponentInstance instance) {
  if (gFailConstruct) return nullptr;
  auto* probe = new (memory) Probe(instance);
  probe->PostConstructor();
  return probe;
}
void ProbeDestruct(void* memory) { static_cast<Probe*>(memory)->~Probe(); }
AudioComponentPlugInInterface* ProbeFactory(const AudioComponentDescription*) {
  return &ComponentBase::NewPlugInInstance(sizeof(Probe), AUMusicLookup::Lookup, ProbeConstruct, ProbeDestruct)
              ->mPlugInInterface;
}

OSStatus FeedRamp(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                  AudioBufferList* data) {
  for (UInt32 b = 0; b < data->mNumberBuffers; ++b)
    for (UInt32 i = 0; i < frames; ++i) static_cast<float*>(data->mBuffers[b].mData)[i] = float(i + b);
  return noErr;
}

AudioComponentInstance Open(bool factory) {
  AudioComponentInstance unit = nullptr;
  if (factory) {
    static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUCode("Test"), ZAUCode("Test"), 0, 0};
    static AudioComponent component = AudioComponentRegister(&desc, nullptr, 1, ProbeFactory);
    EXPECT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
  } else {
    EXPECT_EQ(OpenComponentEntry(ProbeEntry, &unit), noErr);
  }
  return unit;
}

class AUKitRoutes : public ::testing::TestWithParam<bool> {};

TEST_P(AUKitRoutes, RenderPullsInputAndCopiesOutput) {
  AudioComponentInstance unit = Open(GetParam());
  ASSERT_NE(unit, nullptr);
  Probe* probe = nullptr;
  UInt32 size = sizeof probe;
  ASSERT_EQ(AudioUnitGetProperty(unit, 64000, kAudioUnitScope_Global, 0, &probe, &size), noErr);
  AudioStreamBasicDescription format = ZCanonicalFormat(48000.0, 2);
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof format), noErr);
  const UInt32 frames = 64;
  ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                 sizeof frames),
            noErr);
  AudioTimeStamp time{};
  AudioUnitRenderActionFlags flags = 0;
  std::vector<unsigned char> listBytes(ZAudioBufferListSize(2));
  auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
  list->mNumberBuffers = 2;
  float left[64], right[64];
  list->mBuffers[0] = {1, sizeof left, left};
  list->mBuffers[1] = {1, sizeof right, right};
  // Input not connected.
  ASSERT_EQ(AudioUnitInitialize(unit), noErr);
  EXPECT_EQ(AudioUnitRender(unit, &flags, &time, 0, 64, list), kAudioUnitErr_NoConnection);
  AURenderCallbackStruct feed{FeedRamp, nullptr};
  ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &feed,
                                 sizeof feed),
            noErr);
  time.mSampleTime = 0;
  ASSERT_EQ(AudioUnitRender(unit, &flags, &time, 0, 64, list), noErr);
  EXPECT_EQ(left[10], 20.0f);
  EXPECT_EQ(right[10], 22.0f);
  // The same time stamp again is the same cycle: no second render.
  ASSERT_EQ(AudioUnitRender(unit, &flags, &time, 0, 32, list), noErr);
  EXPECT_EQ(probe->Renders, 2);
  time.mSampleTime = 64;
  EXPECT_EQ(AudioUnitRender(unit, &flags, &time, 0, 65, list), kAudioUnitErr_TooManyFramesToProcess);
  // Formats are fixed once initialised.
  EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                 sizeof format),
            kAudioUnitErr_PropertyNotWritable);
  EXPECT_EQ(MusicDeviceMIDIEvent(unit, 0x90, 60, 100, 5), noErr);
  ASSERT_EQ(probe->Midi.size(), 1u);
  EXPECT_EQ(probe->Midi[0].o, 5u);
  const int before = Probe::Destroyed;
  EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
  EXPECT_EQ(Probe::Destroyed, before + 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, AUKitRoutes, ::testing::Bool());

TEST(AUKit, FailedConstructionFailsTheOpen) {
  static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUCode("Fail"), ZAUCode("Test"), 0, 0};
  static AudioComponent component = AudioComponentRegister(&desc, nullptr, 1, ProbeFactory);
  AudioComponentInstance unit = nullptr;
  gFailConstruct = true;
  EXPECT_EQ(AudioComponentInstanceNew(component, &unit), kAudioUnitErr_FailedInitialization);
  gFailConstruct = false;
  EXPECT_EQ(unit, nullptr);
}

void CountContext(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
  ++*static_cast<int*>(refCon);
}

OSStatus Beat(void*, Float64* beat, Float64* tempo) {
  *beat = 3.5;
  *tempo = 120.0;
  return noErr;
}

TEST(AUKit, StandardPropertiesListenersAndCallbacks) {
  AudioComponentInstance unit = Open(false);
  Probe* probe = nullptr;
  UInt32 size = sizeof probe;
  ASSERT_EQ(AudioUnitGetProperty(unit, 64000, kAudioUnitScope_Global, 0, &probe, &size), noErr);
  UInt32 count = 0;
  size = sizeof count;
  ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &count, &size),
            noErr);
  EXPECT_EQ(count, 1u);
  AUChannelInfo pairs[4];
  size = sizeof pairs;
  ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, pairs,
                                 &size),
            noErr);
  EXPECT_EQ(size, 2 * sizeof(AUChannelInfo));
  EXPECT_EQ(pairs[0].inChannels, 1);
  // Unknown properties and too little room.
  EXPECT_EQ(AudioUnitGetProperty(unit, 777, kAudioUnitScope_Global, 0, pairs, &size), kAudioUnitErr_InvalidProperty);
  AudioStreamBasicDescription format;
  size = 4;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, &size),
            kAudioUnitErr_InvalidPropertyValue);
  size = sizeof format;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 3, &format, &size),
            kAudioUnitErr_InvalidElement);
  // The context name is stored and its listeners called.
  int heard = 0;
  ASSERT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_ContextName, CountContext, &heard), noErr);
  CFStringRef name = CFStringCreateWithCString(nullptr, "Track 1", kCFStringEncodingUTF8);
  ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ContextName, kAudioUnitScope_Global, 0, &name, sizeof name),
            noErr);
  CFRelease(name);
  EXPECT_EQ(heard, 1);
  EXPECT_STREQ(ZCFStringBytes(probe->GetContextName()), "Track 1");
  // Class info comes from SaveState.
  CFTypeRef state = nullptr;
  size = sizeof state;
  ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), noErr);
  EXPECT_STREQ(ZCFStringBytes(static_cast<CFStringRef>(state)), "state");
  CFRelease(state);
  // Host callbacks: absent, then given.
  Float64 beat = -1, tempo = -1;
  EXPECT_EQ(probe->CallHostBeatAndTempo(&beat, &tempo), kAudioUnitErr_CannotDoInCurrentContext);
  HostCallbackInfo callbacks{};
  callbacks.beatAndTempoProc = Beat;
  ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                                 sizeof callbacks),
            noErr);
  EXPECT_EQ(probe->CallHostBeatAndTempo(&beat, &tempo), noErr);
  EXPECT_EQ(tempo, 120.0);
  AudioComponentInstanceDispose(unit);
}

struct Heard {
  std::vector<UInt32> Types;
};
void Listen(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue) {
  static_cast<Heard*>(refCon)->Types.push_back(event->mEventType);
}

TEST(AUKit, ParameterEventsReachListenersButNotTheSender) {
  Heard heard, own;
  AUEventListenerRef listener = nullptr, sender = nullptr;
  ASSERT_EQ(AUEventListenerCreate(Listen, &heard, &listener), noErr);
  ASSERT_EQ(AUEventListenerCreate(Listen, &own, &sender), noErr);
  auto unit = reinterpret_cast<AudioUnit>(&heard);
  AudioUnitEvent wanted{};
  wanted.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
  wanted.mArgument.mParameter = {unit, 0xFFFFFFFFu, kAudioUnitScope_Global, 0};
  AUEventListenerAddEventType(listener, nullptr, &wanted);
  AUEventListenerAddEventType(sender, nullptr, &wanted);
  AudioUnitEvent event = wanted;
  event.mArgument.mParameter.mParameterID = 3;
  AUEventListenerNotify(sender, nullptr, &event);
  event.mEventType = kAudioUnitEvent_EndParameterChangeGesture;
  AUEventListenerNotify(nullptr, nullptr, &event);
  EXPECT_EQ(heard.Types, std::vector<UInt32>{kAudioUnitEvent_BeginParameterChangeGesture});
  EXPECT_TRUE(own.Types.empty());
  AUEventListenerDispose(listener);
  AUEventListenerDispose(sender);
}

TEST(AUKit, PacketListsStopAtTheirRoom) {
  alignas(8) unsigned char room[48];  // two packets of four bytes
  auto* list = reinterpret_cast<MIDIPacketList*>(room);
  MIDIPacket* p = MIDIPacketListInit(list);
  const Byte bytes[4] = {0x90, 60, 100, 0};
  p = MIDIPacketListAdd(list, sizeof room, p, 7, 4, bytes);
  ASSERT_NE(p, nullptr);
  p = MIDIPacketListAdd(list, sizeof room, p, 9, 4, bytes);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MIDIPacketListAdd(list, sizeof room, p, 11, 4, bytes), nullptr);
  EXPECT_EQ(list->numPackets, 2u);
  EXPECT_EQ(MIDIPacketNext(&list->packet[0])->timeStamp, 9u);
}

}  // namespace
}  // namespace aukitTests
