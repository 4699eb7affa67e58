#pragma once
// An Audio Unit host for the adapter tests: opens the unit by either route
// over a test effect (shaped by a set-up function before the adapter takes
// it), gives 48 kHz non-interleaved stereo formats and an input callback,
// and renders into buffers of its own.
#include <cstring>
#include <functional>
#include <vector>

#include "audiotoolbox/AudioToolbox.h"
#include "hosts/au/ZAUEntry.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"
#include "support/effect/ZTestEffect.h"

namespace ZAUTestSupport {

// Shapes each test effect the factory makes; a throwing one fails creation.
inline std::function<ZAudioPlugin*(const ZPluginCreateParams&)>& Maker() {
  static std::function<ZAudioPlugin*(const ZPluginCreateParams&)> maker;
  return maker;
}
inline ZAudioPlugin* MakePlugin(const ZPluginCreateParams& params) {
  return Maker() ? Maker()(params) : ZCreateTestEffect(params);
}

// Shapes the test effects made while it lives.
struct MakerScope {
  explicit MakerScope(std::function<ZAudioPlugin*(const ZPluginCreateParams&)> f) { Maker() = std::move(f); }
  ~MakerScope() { Maker() = nullptr; }
};

inline AudioComponent Component() {
  static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUSubtype, ZAUManufacturerCode, 0, 0};
  static AudioComponent component = AudioComponentRegister(&desc, nullptr, 0x10000, ZAudioPluginAUAdapterFactory);
  return component;
}

class Host {
public:
  static constexpr UInt32 MaxFrames = 512;

  // factory: the audio-component route, else the component entry.
  explicit Host(bool factory = true, bool setUp = true) {
    ZSetPluginFactory(&MakePlugin);
    Status = factory ? AudioComponentInstanceNew(Component(), &Unit) : OpenComponentEntry(ZAudioPluginAUAdapterEntry, &Unit);
    if (!Unit) return;
    UInt32 size = sizeof Adapter;
    AudioUnitGetProperty(Unit, ZAudioPluginAUAdapter::AdapterProperty, kAudioUnitScope_Global, 0, &Adapter, &size);
    for (int c = 0; c < 2; ++c) {
      In[c].assign(MaxFrames, 0.0f);
      Out[c].assign(MaxFrames, 0.0f);
    }
    ListBytes.assign(ZAudioBufferListSize(2), 0);
    if (setUp) SetUp(2, 2);
  }
  ~Host() {
    if (Unit) AudioComponentInstanceDispose(Unit);
    ZSetPluginFactory(nullptr);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  void SetFormat(AudioUnitScope scope, UInt32 element, const AudioStreamBasicDescription& format) {
    AudioUnitSetProperty(Unit, kAudioUnitProperty_StreamFormat, scope, element, &format, sizeof format);
  }
  // Formats, frames and the input callback; no Initialize.
  void SetUp(UInt32 inChannels, UInt32 outChannels) {
    UInt32 ins = 0, size = sizeof ins;
    AudioUnitGetProperty(Unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &ins, &size);
    for (UInt32 i = 0; i < ins; ++i) SetFormat(kAudioUnitScope_Input, i, ZCanonicalFormat(48000.0, inChannels));
    SetFormat(kAudioUnitScope_Output, 0, ZCanonicalFormat(48000.0, outChannels));
    const UInt32 frames = MaxFrames;
    AudioUnitSetProperty(Unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                         sizeof frames);
    if (ins > 0) Connect(0);
  }
  void Connect(UInt32 bus) {
    AURenderCallbackStruct feed{&Feed, this};
    AudioUnitSetProperty(Unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &feed, sizeof feed);
  }
  OSStatus Initialize() { return AudioUnitInitialize(Unit); }
  OSStatus Render(UInt32 frames) {
    auto* list = reinterpret_cast<AudioBufferList*>(ListBytes.data());
    list->mNumberBuffers = 2;
    for (UInt32 c = 0; c < 2; ++c) list->mBuffers[c] = {1, frames * 4, Out[c].data()};
    AudioTimeStamp time{};
    time.mSampleTime = SampleTime;
    time.mFlags = kAudioTimeStampSampleTimeValid;
    SampleTime += frames;
    Flags = kAudioUnitRenderAction_OutputIsSilence;
    return AudioUnitRender(Unit, &Flags, &time, 0, frames, list);
  }
  ZTestEffect& Effect() { return *static_cast<ZTestEffect*>(Adapter->GetPlugin()); }

  AudioComponentInstance Unit = nullptr;
  ZAudioPluginAUAdapter* Adapter = nullptr;
  OSStatus Status = 0;
  std::vector<float> In[2], Out[2];
  std::vector<unsigned char> ListBytes;
  double SampleTime = 0;
  AudioUnitRenderActionFlags Flags = 0;

private:
  static OSStatus Feed(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                       AudioBufferList* data) {
    auto* host = static_cast<Host*>(self);
    for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b)
      std::memcpy(data->mBuffers[b].mData, host->In[b].data(), frames * 4);
    return noErr;
  }
};

}  // namespace ZAUTestSupport
