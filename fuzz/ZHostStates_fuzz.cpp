// libFuzzer target of the four hosts' state containers: the bytes are
// handed to a VST 3 instance as its state stream, to a VST 2 instance as
// its chunk, to an AAX instance as its settings chunk and to an Audio Unit
// instance as the "data" of its class-info dictionary (the first byte picks
// which entries the dictionary has and of which types). Nothing may crash,
// hang or write outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzHostPlugin.h"
#include "aax/aaxhost.h"
#include "appkit/ZMessageBox.h"
#include "audiotoolbox/AudioToolbox.h"
#include "corefoundation/CFPropertyList.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "hosts/au/ZAUEntry.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "vst2/vst2host.h"
#include "vst3/vst3host.h"

namespace {

using ZFuzzHost::ZFuzzHostPlugin;

ZAudioPlugin* ZFuzzStatesMake(const ZPluginCreateParams& params) { return new ZFuzzHostPlugin(params); }

ZPluginCreateParams ZFuzzStatesParams() {
  ZPluginCreateParams params;
  params.Name = "Vandrell";
  return params;
}

ZAudioPluginVST3Adapter& ZFuzzStatesVST3() {
  static ZAudioPluginVST3Adapter* adapter = [] {
    auto* a = new ZAudioPluginVST3Adapter(*new ZFuzzHostPlugin(ZFuzzStatesParams()));
    static Steinberg::Vst::HostApplication application("Fuzz");
    a->initialize(&application);
    return a;
  }();
  return *adapter;
}

Vst2::RecordingHost& ZFuzzStatesVST2() {
  static Vst2::RecordingHost* host = [] {
    auto* h = new Vst2::RecordingHost;
    Vst2::RecordingHost::CreationScope scope(*h);
    h->Attach((new Vst2::ZAudioPluginVSTAdapter(&Vst2::RecordingHost::Callback, *new ZFuzzHostPlugin(ZFuzzStatesParams()),
                                          ZVST2UniqueID))
                  ->getAeffect());
    return h;
  }();
  return *host;
}

ZAudioPluginAAXAdapter& ZFuzzStatesAAX() {
  static ZAudioPluginAAXAdapter* adapter = [] {
    static AAXHost::Controller controller;
    auto* a = static_cast<ZAudioPluginAAXAdapter*>(ZAAXDispatchCreateInstance("Vandrell", ""));
    a->Initialize(&controller, nullptr);
    return a;
  }();
  return *adapter;
}

AudioComponentInstance ZFuzzStatesAU() {
  static AudioComponentInstance unit = [] {
    static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUSubtype, ZAUManufacturerCode, 0, 0};
    AudioComponent component = AudioComponentRegister(&desc, nullptr, 0x10000, ZAudioPluginAUAdapterFactory);
    AudioComponentInstance u = nullptr;
    AudioComponentInstanceNew(component, &u);
    return u;
  }();
  return unit;
}

void ZFuzzStatesSet(CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value) {
  CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFDictionarySetValue(dictionary, name, value);
  CFRelease(name);
  CFRelease(value);
}

// The dictionary an Audio Unit host restores: "data" as data, as a number
// or absent, "name" as a string or a number, a wrong "version".
void ZFuzzStatesRestoreAU(const uint8_t* data, size_t size) {
  const uint8_t layout = size ? data[0] : 0;
  CFMutableDictionaryRef dictionary =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  const int number = int(size);
  if ((layout & 3) == 0) ZFuzzStatesSet(dictionary, "data", CFDataCreate(nullptr, data, CFIndex(size)));
  if ((layout & 3) == 1) ZFuzzStatesSet(dictionary, "data", CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  if (layout & 4) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (CFStringRef name = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8))
      ZFuzzStatesSet(dictionary, "name", name);
  }
  if (layout & 8) ZFuzzStatesSet(dictionary, "name", CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  if (layout & 16) ZFuzzStatesSet(dictionary, "version", CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  CFTypeRef list = dictionary;
  AudioUnitSetProperty(ZFuzzStatesAU(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &list, sizeof list);
  CFRelease(dictionary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {}),
                             ZSetPluginFactory(&ZFuzzStatesMake), true);
  (void)quiet;
  const std::vector<uint8_t> bytes(data, data + size);

  Steinberg::Vst::MemoryStream stream(bytes);
  ZFuzzStatesVST3().setState(&stream);

  std::vector<uint8_t> chunk(bytes);
  ZFuzzStatesVST2().Dispatch(Vst2::effSetChunk, 0, Vst2::VstIntPtr(chunk.size()), chunk.data());

  std::vector<char> memory(sizeof(AAX_SPlugInChunk) + size);
  auto* settings = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
  settings->fSize = int32_t(size);
  settings->fChunkID = AAX_FourCC("Qvrn");
  if (size) std::memcpy(AAX_ChunkData(settings), data, size);
  ZFuzzStatesAAX().SetChunk(settings->fChunkID, settings);

  ZFuzzStatesRestoreAU(data, size);
  return 0;
}
