#pragma once
// Stand-in for the AudioToolbox calls hosts make on an Audio Unit, the
// instance storage calls modules make, the parameter event listeners and
// the MIDI packet list helpers. An instance is opened by either route: a
// registered component's factory (audio-component route) or a component
// entry (component-manager route); each call is packed into the route's
// form and answered by the module. Calls on one instance follow the Audio
// Unit threading rules (render on one thread, the rest mostly on another);
// the listener registry is guarded by a mutex (not for the audio thread).
#include "audiotoolbox/AudioUnitTypes.h"

struct OpaqueAudioComponent;
using AudioComponent = OpaqueAudioComponent*;

// Registers a factory for the description; the component lives to the end
// of the process.
AudioComponent AudioComponentRegister(const AudioComponentDescription* desc, CFStringRef name, UInt32 version,
                                      AudioComponentFactoryFunction factory);
// Opens an instance through the component's factory; the instance is null
// and the module's status returned when the open fails.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* out);
// Opens an instance through a component entry (the open call, selector -1).
OSStatus OpenComponentEntry(ComponentRoutine entry, AudioComponentInstance* out);
// Closes an instance of either route and frees its record.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);

// Module side: the object a component-manager instance's calls go to.
void SetComponentInstanceStorage(ComponentInstance instance, void* storage);
void* GetComponentInstanceStorage(ComponentInstance instance);

OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* size, Boolean* writable);
// size holds the room of data; the answer's size on return.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* data, UInt32* size);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, UInt32 size);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* refCon);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* value);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 offsetFrames);
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time,
                         UInt32 outputBus, UInt32 frames, AudioBufferList* data);
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetFrames);
OSStatus MusicDeviceStartNote(AudioUnit unit, MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                              NoteInstanceID* noteID, UInt32 offsetFrames, const MusicDeviceNoteParams* params);
OSStatus MusicDeviceStopNote(AudioUnit unit, MusicDeviceGroupID group, NoteInstanceID noteID, UInt32 offsetFrames);

// Parameter event listeners: a listener hears the events added for it.
struct OpaqueAUEventListener;
using AUEventListenerRef = OpaqueAUEventListener*;
using AUEventListenerProc = void (*)(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                                     AudioUnitParameterValue value);
OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* refCon, AUEventListenerRef* out);
// Events of this type for the event's unit and parameter (any parameter
// when the ID is 0xFFFFFFFF).
OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
OSStatus AUEventListenerDispose(AUEventListenerRef listener);
// Calls every listener of the event but the sender, on this thread.
OSStatus AUEventListenerNotify(AUEventListenerRef sender, void* object, const AudioUnitEvent* event);

MIDIPacket* MIDIPacketListInit(MIDIPacketList* list);
// Appends a packet; null when the list's room (listSize bytes) is full.
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* list, size_t listSize, MIDIPacket* current, MIDITimeStamp time,
                              size_t length, const Byte* data);
MIDIPacket* MIDIPacketNext(const MIDIPacket* packet);
