#include "audiotoolbox/AudioToolbox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

struct ComponentInstanceRecord {
  ComponentRoutine Entry = nullptr;
  void* Storage = nullptr;
  AudioComponentPlugInInterface* PlugIn = nullptr;
};

struct OpaqueAudioComponent {
  AudioComponentDescription Description;
  AudioComponentFactoryFunction Factory;
};

struct OpaqueAUEventListener {
  AUEventListenerProc Proc;
  void* RefCon;
  std::vector<AudioUnitEvent> Events;
};

namespace {
std::mutex& ZATListenerMutex() {
  static std::mutex m;
  return m;
}
std::vector<OpaqueAUEventListener*>& ZATListeners() {
  static std::vector<OpaqueAUEventListener*> listeners;
  return listeners;
}

// Packs one call into the instance's route.
template <class... Args>
OSStatus ZATCall(AudioComponentInstance unit, SInt16 what, Args... args) {
  if (!unit) return kAudio_ParamError;
  ComponentParameters call{};
  call.what = what;
  call.paramSize = UInt8(sizeof...(Args) * sizeof(intptr_t));
  int i = 0;
  ((call.params[i++] = intptr_t(args)), ...);
  if (unit->PlugIn) {
    AudioComponentMethod method = unit->PlugIn->Lookup(what);
    return method ? method(unit->PlugIn, call.params) : badComponentSelector;
  }
  return unit->Entry ? unit->Entry(&call, unit->Storage) : badComponentSelector;
}
}  // namespace

AudioComponent AudioComponentRegister(const AudioComponentDescription* desc, CFStringRef, UInt32,
                                      AudioComponentFactoryFunction factory) {
  if (!desc || !factory) return nullptr;
  // Registered components live to the end of the process.
  static std::mutex lock;
  static std::vector<std::unique_ptr<OpaqueAudioComponent>> registry;
  std::lock_guard<std::mutex> guard(lock);
  registry.push_back(std::make_unique<OpaqueAudioComponent>(OpaqueAudioComponent{*desc, factory}));
  return registry.back().get();
}

OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* out) {
  if (!component || !out) return kAudio_ParamError;
  *out = nullptr;
  AudioComponentPlugInInterface* plugIn = component->Factory(&component->Description);
  if (!plugIn) return memFullErr;
  auto record = std::make_unique<ComponentInstanceRecord>();
  record->PlugIn = plugIn;
  const OSStatus status = plugIn->Open(plugIn, record.get());
  // A failed open has already freed the block (the close protocol).
  if (status != noErr) return status;
  *out = record.release();
  return noErr;
}

OSStatus OpenComponentEntry(ComponentRoutine entry, AudioComponentInstance* out) {
  if (!entry || !out) return kAudio_ParamError;
  *out = nullptr;
  auto record = std::make_unique<ComponentInstanceRecord>();
  record->Entry = entry;
  const OSStatus status = ZATCall(record.get(), kComponentOpenSelect, record.get());
  if (status != noErr) {
    if (record->Storage) ZATCall(record.get(), kComponentCloseSelect, record.get());
    return status;
  }
  *out = record.release();
  return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance) {
  if (!instance) return kAudio_ParamError;
  std::unique_ptr<ComponentInstanceRecord> record(instance);
  if (record->PlugIn) return record->PlugIn->Close(record->PlugIn);
  return ZATCall(instance, kComponentCloseSelect, instance);
}

void SetComponentInstanceStorage(ComponentInstance instance, void* storage) {
  if (instance) instance->Storage = storage;
}
void* GetComponentInstanceStorage(ComponentInstance instance) { return instance ? instance->Storage : nullptr; }

OSStatus AudioUnitInitialize(AudioUnit unit) { return ZATCall(unit, kAudioUnitInitializeSelect); }
OSStatus AudioUnitUninitialize(AudioUnit unit) { return ZATCall(unit, kAudioUnitUninitializeSelect); }
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
  return ZATCall(unit, kAudioUnitResetSelect, scope, element);
}
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* size, Boolean* writable) {
  return ZATCall(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, size, writable);
}
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* data, UInt32* size) {
  if (!data || !size) return kAudio_ParamError;
  return ZATCall(unit, kAudioUnitGetPropertySelect, id, scope, element, data, size);
}
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, UInt32 size) {
  return ZATCall(unit, kAudioUnitSetPropertySelect, id, scope, element, data, size);
}
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* refCon) {
  return ZATCall(unit, kAudioUnitAddPropertyListenerSelect, id, reinterpret_cast<void*>(proc), refCon);
}
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* value) {
  if (!value) return kAudio_ParamError;
  return ZATCall(unit, kAudioUnitGetParameterSelect, id, scope, element, value);
}
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 offsetFrames) {
  return ZATCall(unit, kAudioUnitSetParameterSelect, id, scope, element, &value, offsetFrames);
}
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time,
                         UInt32 outputBus, UInt32 frames, AudioBufferList* data) {
  if (!flags || !time || !data) return kAudio_ParamError;
  return ZATCall(unit, kAudioUnitRenderSelect, flags, time, outputBus, frames, data);
}
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetFrames) {
  return ZATCall(unit, kMusicDeviceMIDIEventSelect, status, data1, data2, offsetFrames);
}
OSStatus MusicDeviceStartNote(AudioUnit unit, MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                              NoteInstanceID* noteID, UInt32 offsetFrames, const MusicDeviceNoteParams* params) {
  if (!noteID || !params) return kAudio_ParamError;
  return ZATCall(unit, kMusicDeviceStartNoteSelect, instrument, group, noteID, offsetFrames, params);
}
OSStatus MusicDeviceStopNote(AudioUnit unit, MusicDeviceGroupID group, NoteInstanceID noteID, UInt32 offsetFrames) {
  return ZATCall(unit, kMusicDeviceStopNoteSelect, group, noteID, offsetFrames);
}

OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* refCon, AUEventListenerRef* out) {
  if (!proc || !out) return kAudio_ParamError;
  *out = new OpaqueAUEventListener{proc, refCon, {}};
  std::lock_guard<std::mutex> lock(ZATListenerMutex());
  ZATListeners().push_back(*out);
  return noErr;
}

OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void*, const AudioUnitEvent* event) {
  if (!listener || !event) return kAudio_ParamError;
  std::lock_guard<std::mutex> lock(ZATListenerMutex());
  listener->Events.push_back(*event);
  return noErr;
}

OSStatus AUEventListenerDispose(AUEventListenerRef listener) {
  if (!listener) return kAudio_ParamError;
  {
    std::lock_guard<std::mutex> lock(ZATListenerMutex());
    auto& all = ZATListeners();
    all.erase(std::remove(all.begin(), all.end(), listener), all.end());
  }
  delete listener;
  return noErr;
}

namespace {
bool ZATEventMatches(const AudioUnitEvent& wanted, const AudioUnitEvent& event) {
  if (wanted.mEventType != event.mEventType) return false;
  if (event.mEventType == kAudioUnitEvent_PropertyChange)
    return wanted.mArgument.mProperty.mAudioUnit == event.mArgument.mProperty.mAudioUnit &&
           wanted.mArgument.mProperty.mPropertyID == event.mArgument.mProperty.mPropertyID;
  const AudioUnitParameter& w = wanted.mArgument.mParameter;
  const AudioUnitParameter& e = event.mArgument.mParameter;
  return w.mAudioUnit == e.mAudioUnit && (w.mParameterID == 0xFFFFFFFFu || w.mParameterID == e.mParameterID);
}
}  // namespace

OSStatus AUEventListenerNotify(AUEventListenerRef sender, void*, const AudioUnitEvent* event) {
  if (!event) return kAudio_ParamError;
  // Listeners are called outside the registry lock: they may read values
  // back from the unit.
  std::vector<std::pair<AUEventListenerProc, void*>> due;
  {
    std::lock_guard<std::mutex> lock(ZATListenerMutex());
    for (OpaqueAUEventListener* l : ZATListeners()) {
      if (l == sender) continue;
      for (const AudioUnitEvent& wanted : l->Events)
        if (ZATEventMatches(wanted, *event)) {
          due.emplace_back(l->Proc, l->RefCon);
          break;
        }
    }
  }
  for (auto& [proc, refCon] : due) proc(refCon, nullptr, event, 0, 0.0f);
  return noErr;
}

MIDIPacket* MIDIPacketListInit(MIDIPacketList* list) {
  list->numPackets = 0;
  return list->packet;
}

MIDIPacket* MIDIPacketNext(const MIDIPacket* packet) {
  const uintptr_t end = reinterpret_cast<uintptr_t>(packet->data) + packet->length;
  return reinterpret_cast<MIDIPacket*>((end + 7) & ~uintptr_t(7));
}

MIDIPacket* MIDIPacketListAdd(MIDIPacketList* list, size_t listSize, MIDIPacket* current, MIDITimeStamp time,
                              size_t length, const Byte* data) {
  if (!list || !current || length > sizeof(current->data)) return nullptr;
  MIDIPacket* packet = list->numPackets == 0 ? list->packet : MIDIPacketNext(current);
  const uintptr_t end = reinterpret_cast<uintptr_t>(packet->data) + length;
  if (end > reinterpret_cast<uintptr_t>(list) + listSize) return nullptr;
  packet->timeStamp = time;
  packet->length = UInt16(length);
  if (length) std::memcpy(packet->data, data, length);
  ++list->numPackets;
  return packet;
}
