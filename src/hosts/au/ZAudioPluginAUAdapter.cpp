// The Audio Unit adapter object: construction, channel layouts,
// initialisation and latency, the state dictionary, properties and
// parameters.
#include "hosts/au/ZAudioPluginAUAdapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audiotoolbox/AudioToolbox.h"
#include "core/ZException.h"
#include "core/ZModule.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "hosts/ZHostAdapterShared.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterBool.h"

namespace {
constexpr OSType ZAUManufacturer = ZAUCode("Pwck");

// The parameter of host index id under the parameter-set lock (a host
// read: never the state lock, which the road holds for every block); false
// when the index is outside the lists (an id past INT32_MAX turns negative).
template <class Body>
bool ZAUWithParameter(ZAudioPlugin& plugin, UInt32 id, Body&& body) {
  return plugin.ReadHostParameter(int(id), body);
}
}  // namespace

// --- Conversions

ZStringT<60> ZAudioPluginAUAdapter::CFStringRefToZString(CFStringRef string) {
  ZStringT<60> text;
  if (!string || CFStringGetLength(string) == 0) return text;
  const char* bytes = ZCFStringBytes(string);
  const size_t n = std::strlen(bytes);
  ZBuffer buffer;
  buffer.Allocate(static_cast<long long>(n));
  std::memcpy(buffer.GetData(), bytes, n);
  text.SetUTF8(buffer);
  return text;
}

CFStringRef ZAudioPluginAUAdapter::NewCFString(const ZStringT<60>& text) {
  ZBuffer bytes = text.GetUTF8(1);
  const char* data = bytes.GetSize() > 0 ? reinterpret_cast<const char*>(bytes.GetData()) : "";
  CFStringRef s = CFStringCreateWithCString(nullptr, data, kCFStringEncodingUTF8);
  return s ? s : CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
}

void ZAudioPluginAUAdapter::PutNumberInDict(CFMutableDictionaryRef dict, const char* key, const void* value,
                                            CFNumberType type) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFNumberRef n = CFNumberCreate(nullptr, type, value);
  CFDictionarySetValue(dict, k, n);
  CFRelease(n);
  CFRelease(k);
}

void ZAudioPluginAUAdapter::PutStrInDict(CFMutableDictionaryRef dict, const char* key, const ZStringT<60>& value) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFStringRef v = NewCFString(value);
  CFDictionarySetValue(dict, k, v);
  CFRelease(v);
  CFRelease(k);
}

void ZAudioPluginAUAdapter::PutDataInDict(CFMutableDictionaryRef dict, const char* key, const ZMemoryStream& stream) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFDataRef v = CFDataCreate(nullptr, stream.GetData(), CFIndex(stream.GetSize()));
  CFDictionarySetValue(dict, k, v);
  CFRelease(v);
  CFRelease(k);
}

namespace {
CFTypeRef ZAUDictValue(CFDictionaryRef dict, const char* key, CFTypeID type) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFTypeRef v = CFDictionaryGetValue(dict, k);
  CFRelease(k);
  return v && CFGetTypeID(v) == type ? v : nullptr;
}
}  // namespace

bool ZAudioPluginAUAdapter::GetStrFromDict(CFDictionaryRef dict, const char* key, ZStringT<60>& out) {
  out = ZStringT<60>();
  CFTypeRef v = ZAUDictValue(dict, key, CFStringGetTypeID());
  if (!v) return false;
  out = CFStringRefToZString(static_cast<CFStringRef>(v));
  return true;
}

bool ZAudioPluginAUAdapter::GetDataFromDict(CFDictionaryRef dict, const char* key, ZMemoryStream& out) {
  CFTypeRef v = ZAUDictValue(dict, key, CFDataGetTypeID());
  if (!v) return false;
  CFDataRef data = static_cast<CFDataRef>(v);
  const CFIndex length = CFDataGetLength(data);
  if (length > MaxDocumentBytes) return false;
  out.SetSize(length);
  if (length > 0) std::memcpy(out.GetData(), CFDataGetBytePtr(data), size_t(length));
  return true;
}

// --- Construction

ZAudioPluginAUAdapter::ZAudioPluginAUAdapter(const ZPluginCreateParams& params, bool instrument, OSType subtype,
                                             ViewInfoFunction viewInfoFunction, AudioComponentInstance instance)
    : MusicDeviceBase(instance, 0, 0, 0),
      componentType(instrument ? kAudioUnitType_MusicDevice : kAudioUnitType_MusicEffect),
      componentSubType(subtype),
      viewInfo(nullptr),
      incoming(new Note[MIDIQueueCapacity]()),
      taken(new Note[MIDIQueueCapacity]()),
      outgoing(new Note[MIDIQueueCapacity]()),
      sending(new Note[MIDIQueueCapacity]()),
      packetRoom(offsetof(MIDIPacketList, packet) + size_t(MIDIQueueCapacity) * 24 + 16) {
  ZDLLEXPORTENTER(params.Name);
  Construct(params);
  viewInfo = viewInfoFunction;
}

void ZAudioPluginAUAdapter::Construct(const ZPluginCreateParams& params) {
  if (params.Module) ZModuleAddRef(*params.Module);
  ZGuard("ZAudioPluginAUAdapter::Construct", [&] {
    ZPluginCreateParams create = params;
    ZAudioPlugin& plugin = ZAudioPlugin::CreatePlugin(create);
    SetPlugin(plugin, ZStringT<60>("AU"));
    midiOutput = {nullptr, nullptr};
    inPlace = false;
    AddPropertyListener(kAudioUnitProperty_ContextName, ContextNameDispatcher, this);
    SetNumberOfElements(kAudioUnitScope_Input, UInt32(plugin.GetInputBusCount()));
    SetNumberOfElements(kAudioUnitScope_Output, UInt32(plugin.GetOutputBusCount()));
    CreateElements();
    auto name = [](AUElement* e, const ZStringT<60>& text) {
      if (!e) throw OSStatus(kAudioUnitErr_InvalidElement);
      CFStringRef s = NewCFString(text);
      e->SetName(s);
      CFRelease(s);
    };
    for (int i = 0; i < plugin.GetInputBusCount(); ++i) name(Inputs().GetElement(UInt32(i)), plugin.GetInputBusName(i));
    for (int i = 0; i < plugin.GetOutputBusCount(); ++i)
      name(Outputs().GetElement(UInt32(i)), plugin.GetOutputBusName(i));
    presetName = ZStringT<60>("Default");
    SetSampleRate(44100.0);
    Setup(false);
    InterfaceInitialized();
  });
  // Without a plug-in one output element remains, so that a host's render
  // gets silence.
  if (!GetPlugin()) {
    SetNumberOfElements(kAudioUnitScope_Input, 0);
    SetNumberOfElements(kAudioUnitScope_Output, 1);
    CreateElements();
  }
}

ZAudioPluginAUAdapter::~ZAudioPluginAUAdapter() = default;

void ZAudioPluginAUAdapter::ContextNameDispatcher(void* user, AudioUnit, AudioUnitPropertyID, AudioUnitScope,
                                                  AudioUnitElement) {
  auto* self = static_cast<ZAudioPluginAUAdapter*>(user);
  ZGuard("ZAudioPluginAUAdapter::ContextNameDispatcher", [&] {
    ZAudioPlugin* plugin = self->GetPlugin();
    if (!plugin || !self->GetContextName()) return;
    if (self->SetHostInfo_TrackName(CFStringRefToZString(self->GetContextName()))) plugin->HostInfoChanged();
  });
}

// --- Channels, initialisation, latency

UInt32 ZAudioPluginAUAdapter::SupportedNumChannels(const AUChannelInfo** out) {
  if (out) *out = nullptr;
  ZAudioPlugin* plugin = GetPlugin();
  if (!plugin) return 0;
  if (channelConfigs.empty()) {
    const int m = plugin->GetMaximumChannels();
    const int least = plugin->GetMinimumChannels();
    const int cap = std::clamp(m, 0, 32767);
    if (plugin->GetInputBusCount() == 0) channelConfigs.push_back({0, SInt16(cap)});
    else if (m == 2 && least == 2) channelConfigs = {{1, 2}, {2, 2}};
    else
      for (int o = 1; o <= std::min(cap, 256); ++o)
        for (int i = 1; i <= o; ++i) channelConfigs.push_back({SInt16(i), SInt16(o)});
  }
  if (out) *out = channelConfigs.data();
  return UInt32(channelConfigs.size());
}

namespace {
// 32-bit float linear PCM in native order, as the output bus must carry.
bool ZAUFloatFormat(const AudioStreamBasicDescription& f) {
  if (f.mFormatID != kAudioFormatLinearPCM || f.mFramesPerPacket != 1 || f.mBytesPerPacket != f.mBytesPerFrame ||
      f.mBitsPerChannel / 8 > f.mBytesPerFrame || f.mChannelsPerFrame == 0)
    return false;
  UInt32 sampleSize = f.mBytesPerFrame;
  if ((f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0) {
    if (f.mBytesPerFrame % f.mChannelsPerFrame != 0) return false;
    sampleSize = f.mBytesPerFrame / f.mChannelsPerFrame;
  }
  return (f.mFormatFlags & kAudioFormatFlagIsBigEndian) == 0 && f.mBitsPerChannel == 8 * sampleSize &&
         (f.mFormatFlags & kAudioFormatFlagIsFloat) != 0 && (f.mFormatFlags & kAudioFormatFlagIsSignedInteger) == 0 &&
         (f.mFormatFlags & kLinearPCMFormatFlagsSampleFractionMask) == 0 && sampleSize == 4;
}
}  // namespace

OSStatus ZAudioPluginAUAdapter::Initialize() {
  OSStatus result = kAudioUnitErr_InvalidParameter;
  ZGuard("ZAudioPluginAUAdapter::Initialize", [&] {
    ZAudioPlugin* plugin = GetPlugin();
    if (!plugin) return;
    const int inputs = plugin->GetInputBusCount();
    const int outputs = plugin->GetOutputBusCount();
    const int m = plugin->GetMaximumChannels();
    inputBuses.assign(size_t(inputs), nullptr);
    pulledInputs.assign(size_t(inputs), nullptr);
    outputBuses.assign(size_t(outputs), nullptr);
    int inChannels = 0, outChannels = 0;
    std::vector<int> inCounts(size_t(inputs), 0);
    for (int b = 0; b < inputs; ++b) {
      AUInputElement* e = GetInput(UInt32(b));
      const int c = SInt16(e->GetStreamFormat().mChannelsPerFrame);
      if (c < 1 || c > m) {
        result = kAudioUnitErr_FormatNotSupported;
        return;
      }
      inputBuses[size_t(b)] = e;
      inCounts[size_t(b)] = c;
      inChannels = std::max(inChannels, c);
    }
    for (int b = 0; b < outputs; ++b) {
      AUOutputElement* e = GetOutput(UInt32(b));
      const int c = SInt16(e->GetStreamFormat().mChannelsPerFrame);
      outChannels = std::max(outChannels, c);
      if (c < 1 || c > m || (b < inputs && inCounts[size_t(b)] > c)) {
        result = kAudioUnitErr_FormatNotSupported;
        return;
      }
      outputBuses[size_t(b)] = e;
    }
    if (outputs < 1 || !ZAUFloatFormat(outputBuses[0]->GetStreamFormat())) {
      result = kAudioUnitErr_FormatNotSupported;
      return;
    }
    SetSampleRate(outputBuses[0]->GetStreamFormat().mSampleRate);
    if (inChannels > m || outChannels > m) {
      result = kAudioUnitErr_FormatNotSupported;
      return;
    }
    SetChannels(inChannels, outChannels);
    Setup(false);
    SetMaximumBlockSize(int(std::min<UInt32>(GetMaxFramesPerSlice(), UInt32(MaxAnnouncedBlock))));
    result = noErr;
  });
  return result;
}

void ZAudioPluginAUAdapter::Cleanup() {
  std::vector<AUInputElement*>().swap(inputBuses);
  std::vector<AUIOElement*>().swap(pulledInputs);
  std::vector<AUIOElement*>().swap(outputBuses);
}

OSStatus ZAudioPluginAUAdapter::Reset(AudioUnitScope, AudioUnitElement) {
  ZGuard("ZAudioPluginAUAdapter::Reset", [&] {
    if (GetPlugin()) Setup(false);
  });
  AudioTimeStamp& t = CurrentRenderTime();
  t = AudioTimeStamp{};
  t.mSampleTime = -1.0;
  return noErr;
}

Float64 ZAudioPluginAUAdapter::GetLatency() {
  Float64 seconds = 0.0;
  ZGuard("ZAudioPluginAUAdapter::GetLatency", [&] {
    if (ZAudioPlugin* plugin = GetPlugin())
      seconds = plugin->GetLatencyToReportToDAW() / std::max(plugin->GetSampleRate(), 1.0);
  });
  return seconds;
}

Float64 ZAudioPluginAUAdapter::GetTailTime() {
  Float64 seconds = 1e10;
  ZGuard("ZAudioPluginAUAdapter::GetTailTime", [&] {
    ZAudioPlugin* plugin = GetPlugin();
    if (!plugin) return;
    const int tail = plugin->GetFull_TailSamples();
    seconds = tail >= 0 ? tail / std::max(plugin->GetSampleRate(), 1.0) : 1e10;
  });
  return seconds;
}

void ZAudioPluginAUAdapter::ReportLatency(int samples) {
  ZAudioPluginInterface::ReportLatency(samples);
  ZGuard("ZAudioPluginAUAdapter::ReportLatency",
         [&] { PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0); });
}

// --- State

OSStatus ZAudioPluginAUAdapter::SaveState(CFTypeRef* out) {
  if (!out) return kAudio_ParamError;
  CFMutableDictionaryRef dict =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  *out = dict;
  ZGuard("ZAudioPluginAUAdapter::SaveState", [&] {
    const int32_t version = 0x10000;
    const int32_t type = int32_t(componentType);
    const int32_t subtype = int32_t(componentSubType);
    const int32_t manufacturer = int32_t(ZAUManufacturer);
    PutNumberInDict(dict, "version", &version, kCFNumberSInt32Type);
    PutNumberInDict(dict, "type", &type, kCFNumberSInt32Type);
    PutNumberInDict(dict, "subtype", &subtype, kCFNumberSInt32Type);
    PutNumberInDict(dict, "manufacturer", &manufacturer, kCFNumberSInt32Type);
    PutStrInDict(dict, "name", presetName);
    ZMemoryStream stream;
    if (GetPlugin()) SaveSettings(stream);
    PutDataInDict(dict, "data", stream);
  });
  return noErr;
}

OSStatus ZAudioPluginAUAdapter::RestoreState(CFTypeRef plist) {
  // A list that is not a dictionary changes nothing.
  if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
  OSStatus result = noErr;
  ZGuard("ZAudioPluginAUAdapter::RestoreState", [&] {
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(plist);
    GetStrFromDict(dict, "name", presetName);
    ZMemoryStream stream;
    if (!GetDataFromDict(dict, "data", stream) || !GetPlugin()) {
      result = kAudioUnitErr_InvalidPropertyValue;
      return;
    }
    ZBuffer bytes = stream.GetZBufferAndDetach();
    result = LoadSettings(bytes) ? noErr : kAudioUnitErr_InvalidPropertyValue;
  });
  return result;
}

// --- Properties

namespace {
struct ZAUPropertyRow {
  AudioUnitPropertyID ID;
  UInt32 Size;
  bool Writable;
};
constexpr ZAUPropertyRow ZAUPropertyRows[] = {
    {kAudioUnitProperty_BypassEffect, 4, true},
    {kAudioUnitProperty_InPlaceProcessing, 4, true},
    {kAudioUnitProperty_CocoaUI, sizeof(AudioUnitCocoaViewInfo), false},
    {kAudioUnitProperty_ParameterStringFromValue, sizeof(AudioUnitParameterStringFromValue), false},
    {kAudioUnitProperty_ParameterIDName, sizeof(AudioUnitParameterIDName), false},
    {kAudioUnitProperty_OfflineRender, 4, true},
    {kAudioUnitProperty_MIDIOutputCallbackInfo, sizeof(CFTypeRef), false},
    {kMusicDeviceProperty_InstrumentCount, 4, false},
    {ZAudioPluginAUAdapter::AdapterProperty, sizeof(void*), false},
};
}  // namespace

OSStatus ZAudioPluginAUAdapter::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement,
                                                UInt32& size, Boolean& writable) {
  if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
  ZAudioPlugin* plugin = GetPlugin();
  for (const ZAUPropertyRow& row : ZAUPropertyRows)
    if (row.ID == id) {
      if (!plugin && id != AdapterProperty) return kAudioUnitErr_InvalidProperty;
      if (id == kAudioUnitProperty_MIDIOutputCallbackInfo && !plugin->HasOption(ZAudioPlugin::OptionMIDIOutput))
        return kAudioUnitErr_InvalidProperty;
      if (id == kMusicDeviceProperty_InstrumentCount && plugin->GetInputBusCount() != 0)
        return kAudioUnitErr_InvalidProperty;
      if (id == kAudioUnitProperty_CocoaUI && !viewInfo) return kAudioUnitErr_InvalidProperty;
      size = row.Size;
      writable = row.Writable;
      return noErr;
    }
  return kAudioUnitErr_InvalidProperty;
}

OSStatus ZAudioPluginAUAdapter::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                            void* data) {
  OSStatus result = kAudioUnitErr_InvalidProperty;
  ZGuard("ZAudioPluginAUAdapter::GetProperty", [&] {
    UInt32 size = 0;
    Boolean writable = false;
    if (GetPropertyInfo(id, scope, element, size, writable) != noErr) return;
    if (id == AdapterProperty) {
      *static_cast<ZAudioPluginAUAdapter**>(data) = this;
      result = noErr;
      return;
    }
    ZAudioPlugin& plugin = *GetPlugin();
    switch (id) {
      case kAudioUnitProperty_BypassEffect: {
        ZParameterBool* bypass = plugin.GetBypassParameter();
        *static_cast<UInt32*>(data) = bypass && bypass->IsOn() ? 1 : 0;
        break;
      }
      case kAudioUnitProperty_InPlaceProcessing:
        *static_cast<UInt32*>(data) = inPlace ? 1 : 0;
        break;
      case kAudioUnitProperty_CocoaUI: {
        auto* info = static_cast<AudioUnitCocoaViewInfo*>(data);
        *info = AudioUnitCocoaViewInfo{nullptr, {nullptr}};
        viewInfo(info);
        // Without the module's bundle there is no view to name.
        if (!info->mCocoaAUViewBundleLocation) {
          CFRelease(info->mCocoaAUViewClass[0]);
          info->mCocoaAUViewClass[0] = nullptr;
          return;
        }
        break;
      }
      case kAudioUnitProperty_ParameterStringFromValue: {
        auto* record = static_cast<AudioUnitParameterStringFromValue*>(data);
        ZStringT<60> text;
        const AudioUnitParameterValue* value = record->inValue;
        // Without a value, the text of the published one.
        if (!value)
          text = plugin.ReadHostValueText(int(record->inParamID));
        else
          ZAUWithParameter(plugin, record->inParamID,
                           [&](ZParameter& p) { text = p.GetParameterValueTextFrom01(double(*value)); });
        record->outString = NewCFString(text);
        break;
      }
      case kAudioUnitProperty_ParameterIDName: {
        auto* record = static_cast<AudioUnitParameterIDName*>(data);
        ZStringT<60> text;
        text = plugin.ReadHostName(int(record->inID), false);
        record->outName = NewCFString(text);
        break;
      }
      case kAudioUnitProperty_OfflineRender:
        *static_cast<UInt32*>(data) = plugin.IsOffline() ? 1 : 0;
        break;
      case kAudioUnitProperty_MIDIOutputCallbackInfo: {
        CFStringRef name = CFStringCreateWithCString(nullptr, "MIDI Output", kCFStringEncodingUTF8);
        *static_cast<CFTypeRef*>(data) = name;
        break;
      }
      case kMusicDeviceProperty_InstrumentCount:
        *static_cast<UInt32*>(data) = 1;
        break;
      default:
        return;
    }
    result = noErr;
  });
  return result;
}

namespace {
struct ZAUHostRename {
  const char* Identifier;
  const char* Display;
};
constexpr ZAUHostRename ZAUHostRenames[] = {{"com.apple.logic.pro", "Logic"},
                                             {"com.apple.audio.aulab", "AULab"},
                                             {"com.motu.DigitalPerformer", "Digital Performer"},
                                             {"com.presonus.auhost", "Studio One"}};

bool ZAUEqualNoCase(const char* a, const char* b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}
}  // namespace

OSStatus ZAudioPluginAUAdapter::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement,
                                            const void* data, UInt32 size) {
  if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
  OSStatus result = kAudioUnitErr_InvalidProperty;
  ZGuard("ZAudioPluginAUAdapter::SetProperty", [&] {
    ZAudioPlugin* plugin = GetPlugin();
    if (!plugin) return;
    // Records shorter than their layout are refused before anything is read.
    auto needs = [&](UInt32 bytes) { return data && size >= bytes; };
    switch (id) {
      case kAudioUnitProperty_BypassEffect: {
        if (!needs(4)) {
          result = kAudioUnitErr_InvalidPropertyValue;
          return;
        }
        const bool on = *static_cast<const UInt32*>(data) != 0;
        ZParameterBool* bypass = plugin->GetBypassParameter();
        const bool current = bypass && bypass->IsOn();
        if (on != current) {
          if (IsInitialized()) Reset(kAudioUnitScope_Global, 0);
          plugin->SetBypass(on);
        }
        break;
      }
      case kAudioUnitProperty_InPlaceProcessing:
        if (!needs(4) || plugin->GetInputBusCount() == 0) {
          result = kAudioUnitErr_InvalidPropertyValue;
          return;
        }
        inPlace = *static_cast<const UInt32*>(data) != 0;
        break;
      case kAudioUnitProperty_OfflineRender:
        if (!needs(4)) {
          result = kAudioUnitErr_InvalidPropertyValue;
          return;
        }
        SetOfflineAndInitialize(*static_cast<const UInt32*>(data) != 0);
        break;
      case kAudioUnitProperty_AUHostIdentifier: {
        if (!needs(sizeof(AUHostVersionIdentifier))) {
          result = kAudioUnitErr_InvalidPropertyValue;
          return;
        }
        const auto* host = static_cast<const AUHostVersionIdentifier*>(data);
        ZStringT<60> name = CFStringRefToZString(host->hostName);
        const char* bytes = ZCFStringBytes(host->hostName);
        for (const ZAUHostRename& r : ZAUHostRenames)
          if (host->hostName && ZAUEqualNoCase(bytes, r.Identifier)) name = ZStringT<60>(r.Display);
        const UInt32 major = (host->hostVersion >> 24) & 0xFF;
        if (major != 0) {
          name << ZStringT<60>(" ");
          name << ZStringT<60>(std::to_string(major).c_str());
        }
        HostName = name;
        break;
      }
      case kAudioUnitProperty_MIDIOutputCallback:
        if (!needs(sizeof(AUMIDIOutputCallbackStruct))) {
          result = kAudioUnitErr_InvalidPropertyValue;
          return;
        }
        if (plugin->HasOption(ZAudioPlugin::OptionMIDIOutput)) {
          ZLockerT<1> lock(outgoingLock, true, 1);
          midiOutput = *static_cast<const AUMIDIOutputCallbackStruct*>(data);
          hasMIDIOutput.store(midiOutput.midiOutputCallback != nullptr, std::memory_order_release);
        }
        break;
      default:
        return;
    }
    result = noErr;
  });
  return result;
}

// --- Parameters

OSStatus ZAudioPluginAUAdapter::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* list, UInt32& count) {
  ZAudioPlugin* plugin = GetPlugin();
  if (scope != kAudioUnitScope_Global || !plugin) {
    count = 0;
    return noErr;
  }
  // Published by the registry's rebuild: no lock.
  const int n = plugin->GetParameterCount();
  // The room the caller gave bounds what is written.
  const UInt32 room = list ? count : UInt32(n);
  count = std::min(UInt32(std::max(n, 0)), room);
  if (list)
    for (UInt32 i = 0; i < count; ++i) list[i] = i;
  return noErr;
}

OSStatus ZAudioPluginAUAdapter::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                                 AudioUnitParameterInfo& info) {
  OSStatus result = kAudioUnitErr_InvalidParameter;
  ZGuard("ZAudioPluginAUAdapter::GetParameterInfo", [&] {
    ZAudioPlugin* plugin = GetPlugin();
    if (scope != kAudioUnitScope_Global || !plugin) return;
    const int count = plugin->GetParameterCount();
    if (id >= UInt32(std::max(count, 0))) return;
    std::memset(&info, 0, sizeof info);
    info.flags = 0xE8200010u;
    if (plugin->Settings.HighResolutionAutomation) info.flags |= kAudioUnitParameterFlag_IsHighResolution;
    // Meters and what the product switches: readable only.
    ZAUWithParameter(*plugin, id, [&](ZParameter&) {
      if (IsParameterReadOnlyForHost(int(id))) info.flags &= ~UInt32(kAudioUnitParameterFlag_IsWritable);
    });
    ZStringT<60> name, units;
    double defaultValue = 0.0;
    int type = 1;
    ZAUWithParameter(*plugin, id, [&](ZParameter& p) {
      name = plugin->GetParameterIDForHost(int(id), false);
      units = p.GetParameterUnitsName();
      defaultValue = p.GetParameterDefaultValue();
      type = p.GetParameterType();
    });
    info.cfNameString = NewCFString(name);
    ZBuffer ascii = name.GetASCII(0);
    const size_t n = std::min<size_t>(size_t(std::max<long long>(ascii.GetSize(), 0)), 51);
    // An empty name has no bytes to copy (and no buffer).
    if (n) std::memcpy(info.name, ascii.GetData(), n);
    info.name[n] = 0;
    info.unit = kAudioUnitParameterUnit_CustomUnit;
    info.unitName = NewCFString(units);
    info.minValue = 0.0f;
    info.maxValue = 1.0f;
    info.defaultValue = float(defaultValue);
    if (type == 4 || type == 7) {
      info.unit = kAudioUnitParameterUnit_Boolean;
      info.defaultValue = 1.0f;
    }
    result = noErr;
  });
  return result;
}

OSStatus ZAudioPluginAUAdapter::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                                             AudioUnitParameterValue& value) {
  value = 0.0f;
  ZAudioPlugin* plugin = GetPlugin();
  if (scope != kAudioUnitScope_Global || !plugin) return kAudioUnitErr_InvalidParameter;
  // The audio thread may ask too: the published value, under the
  // parameter-set lock only tried there.
  if (id >= UInt32(std::max(plugin->GetParameterCount(), 0))) return kAudioUnitErr_InvalidParameter;
  double published;
  if (plugin->ReadHostValue(int(id), published)) value = float(published);
  return noErr;
}

OSStatus ZAudioPluginAUAdapter::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                                             AudioUnitParameterValue value, UInt32 offset) {
  ZAudioPlugin* plugin = GetPlugin();
  if (scope != kAudioUnitScope_Global || !plugin) return kAudioUnitErr_InvalidParameter;
  // The count is 0 while the registry is rebuilt: the request goes on
  // then, to be kept and checked when it applies.
  const int count = plugin->GetParameterCount();
  if (count > 0 && id >= UInt32(count)) return kAudioUnitErr_InvalidParameter;
  // Not a number counts as 0.
  const double v = value >= 1.0f ? 1.0 : value > 0.0f ? double(value) : 0.0;
  // An immediate event: the value holds from its offset in the next
  // render cycle, a step on its sample.
  plugin->ProcessHostAutomationRequestAnyThread(int(std::min<UInt32>(offset, 0x7FFFFFFF)), int(id), v,
                                                ZAudioPluginBase::HostPointStep);
  return noErr;
}

void ZAudioPluginAUAdapter::NotifyParameter(UInt32 type, int parameter) {
  AudioUnitEvent event{};
  event.mEventType = type;
  event.mArgument.mParameter = {GetComponentInstance(), AudioUnitParameterID(parameter), kAudioUnitScope_Global, 0};
  AUEventListenerNotify(nullptr, nullptr, &event);
}

void ZAudioPluginAUAdapter::StartAutomation(int parameter) {
  NotifyParameter(kAudioUnitEvent_BeginParameterChangeGesture, parameter);
}
void ZAudioPluginAUAdapter::PerformAutomation(int parameter, double) {
  NotifyParameter(kAudioUnitEvent_ParameterValueChange, parameter);
}
void ZAudioPluginAUAdapter::FinishAutomation(int parameter) {
  NotifyParameter(kAudioUnitEvent_EndParameterChangeGesture, parameter);
}
