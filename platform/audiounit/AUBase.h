#pragma once
// Stand-in for the Audio Unit base classes a module derives from: the
// elements and scopes, AUBase with its standard properties, listeners, host
// callbacks, render dispatch and input pulls, AUMIDIBase and MusicDeviceBase
// for MIDI and notes, ComponentBase with the open and close protocol of both
// routes, and AUMusicLookup. Status codes travel as return values; a thrown
// OSStatus or std::bad_alloc inside a dispatched call becomes its code.
//
// Threads: Render (and the pulls and output buffers it uses) runs on the
// host's audio thread and allocates nothing: element buffers are made by
// Initialize for MaximumFramesPerSlice frames. Everything else runs on the
// host's main thread.
#include <memory>
#include <mutex>
#include <vector>

#include "audiotoolbox/AudioUnitTypes.h"

// One bus or the global element: a stream format and a name.
class AUElement {
public:
  AUElement();
  virtual ~AUElement();
  const AudioStreamBasicDescription& GetStreamFormat() const { return mFormat; }
  virtual void SetStreamFormat(const AudioStreamBasicDescription& format) { mFormat = format; }
  // The element keeps its own reference; null clears the name.
  void SetName(CFStringRef name);
  CFStringRef GetName() const { return mName; }

protected:
  AudioStreamBasicDescription mFormat;
  CFStringRef mName = nullptr;
};

// An input or output bus with buffers of its own.
class AUIOElement : public AUElement {
public:
  bool IsInterleaved() const { return (mFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0; }
  UInt32 NumberChannels() const { return mFormat.mChannelsPerFrame; }
  // Makes room for frames in the current format (set-up only).
  void AllocateBuffer(UInt32 frames);
  void DeallocateBuffer();
  // Points the list at the element's own memory, sized for frames; throws
  // kAudioUnitErr_TooManyFramesToProcess above the room. Audio thread.
  AudioBufferList& PrepareBuffer(UInt32 frames);
  AudioBufferList& GetBufferList() { return *reinterpret_cast<AudioBufferList*>(mList.data()); }
  bool WillAllocateBuffer() const { return true; }
  UInt32 GetFrameCapacity() const { return mFrames; }

private:
  std::vector<float> mMemory;
  std::vector<unsigned char> mList;
  UInt32 mFrames = 0;
};

class AUInputElement : public AUIOElement {
public:
  void SetRenderCallback(const AURenderCallbackStruct& callback) { mCallback = callback; }
  bool HasInput() const { return mCallback.inputProc != nullptr; }
  // Fills the element's buffers from the host's callback (the callback may
  // also point them elsewhere). kAudioUnitErr_NoConnection without one.
  OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, AudioUnitElement element,
                     UInt32 frames);

private:
  AURenderCallbackStruct mCallback{nullptr, nullptr};
};

using AUOutputElement = AUIOElement;

// The elements of one scope.
class AUScope {
public:
  UInt32 GetNumberOfElements() const { return UInt32(mElements.size()); }
  // Null when missing.
  AUElement* GetElement(UInt32 i) const { return i < mElements.size() ? mElements[i].get() : nullptr; }
  AUIOElement* GetIOElement(UInt32 i) const { return dynamic_cast<AUIOElement*>(GetElement(i)); }
  void Resize(UInt32 count, bool input);

private:
  std::vector<std::unique_ptr<AUElement>> mElements;
};

// The open and close protocol; the instance handle.
class ComponentBase {
public:
  explicit ComponentBase(AudioComponentInstance instance) : mComponentInstance(instance) {}
  virtual ~ComponentBase() = default;
  // After construction and before destruction (the base classes' own work).
  virtual void PostConstructor() {}
  virtual void PreDestructor() {}
  virtual OSStatus Version() { return 0x10000; }
  AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }

  // The block a factory hands to the audio-component route: the interface,
  // construct and destruct, then room for one object. Construct returns the
  // object made in the memory, or null (the open then fails).
  struct AudioComponentPlugInInstance {
    AudioComponentPlugInInterface mPlugInInterface;
    ComponentBase* (*mConstruct)(void* memory, AudioComponentInstance instance);
    void (*mDestruct)(void* memory);
    ComponentBase* mObject;
    void* mPad;
    alignas(std::max_align_t) unsigned char mInstanceStorage[1];
  };
  // Allocates a block with room for objectSize bytes (freed by AP_Close, or
  // by a failed AP_Open).
  static AudioComponentPlugInInstance* NewPlugInInstance(size_t objectSize, AudioComponentMethod (*lookup)(SInt16),
                                                         ComponentBase* (*construct)(void*, AudioComponentInstance),
                                                         void (*destruct)(void*));
  static OSStatus AP_Open(void* self, AudioComponentInstance instance);
  static OSStatus AP_Close(void* self);

  // The process-wide lock held while a component-manager instance opens.
  static std::recursive_mutex& OpenLock();
  // Which route the instance being made belongs to (a mark the base sets).
  enum EInstanceType { kAudioComponentInstance, kComponentMgrInstance };
  static EInstanceType sNewInstanceType;

  // Maps what a dispatched call throws to a status code.
  static OSStatus StatusOf(std::exception_ptr e);

private:
  AudioComponentInstance mComponentInstance;
};

class AUBase : public ComponentBase {
public:
  AUBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32 numGroups = 0);
  ~AUBase() override;

  // Makes the elements (the counts set by the constructor or later).
  void PostConstructor() override { CreateElements(); }
  void PreDestructor() override;
  void CreateElements();
  void SetNumberOfElements(AudioUnitScope scope, UInt32 count);

  // --- Overridable operations
  virtual OSStatus Initialize() { return noErr; }
  virtual void Cleanup() {}
  virtual OSStatus Reset(AudioUnitScope, AudioUnitElement) { return noErr; }
  virtual OSStatus GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&) {
    return kAudioUnitErr_InvalidProperty;
  }
  virtual OSStatus GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return kAudioUnitErr_InvalidProperty;
  }
  virtual OSStatus SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32) {
    return kAudioUnitErr_InvalidProperty;
  }
  virtual OSStatus GetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, AudioUnitParameterValue&) {
    return kAudioUnitErr_InvalidParameter;
  }
  virtual OSStatus SetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, AudioUnitParameterValue,
                                UInt32) {
    return kAudioUnitErr_InvalidParameter;
  }
  virtual bool CanScheduleParameters() const { return false; }
  virtual OSStatus Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) { return noErr; }
  virtual OSStatus GetParameterList(AudioUnitScope, AudioUnitParameterID*, UInt32& count) {
    count = 0;
    return noErr;
  }
  virtual OSStatus GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
  }
  // The caller owns the property list.
  virtual OSStatus SaveState(CFTypeRef* out);
  virtual OSStatus RestoreState(CFTypeRef plist);
  virtual Float64 GetLatency() { return 0.0; }
  virtual Float64 GetTailTime() { return 0.0; }
  virtual bool SupportsTail() { return false; }
  virtual bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }
  // The number of pairs; out points at them when given.
  virtual UInt32 SupportedNumChannels(const AUChannelInfo** out) {
    if (out) *out = nullptr;
    return 0;
  }

  // --- Dispatch (the component calls land here)
  OSStatus DoInitialize();
  void DoCleanup();
  OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
  OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   UInt32& size, Boolean& writable);
  OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                               UInt32& size);
  OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               const void* data, UInt32 size);
  // Audio thread.
  OSStatus DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 bus, UInt32 frames,
                    AudioBufferList& data);
  OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
  // Calls the listeners of the property.
  void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

  // --- For the derived unit
  bool IsInitialized() const { return mInitialized; }
  AUScope& Inputs() { return mInputs; }
  AUScope& Outputs() { return mOutputs; }
  // Throw kAudioUnitErr_InvalidElement when missing.
  AUInputElement* GetInput(UInt32 i);
  AUOutputElement* GetOutput(UInt32 i);
  AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
  UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
  CFStringRef GetContextName() const { return mContextName; }
  const HostCallbackInfo& GetHostCallbackInfo() const { return mHostCallbacks; }
  AudioTimeStamp& CurrentRenderTime() { return mCurrentRenderTime; }
  // Each answers kAudioUnitErr_CannotDoInCurrentContext when the host gave
  // no such callback; null outputs are not asked for.
  OSStatus CallHostBeatAndTempo(Float64* beat, Float64* tempo);
  OSStatus CallHostMusicalTimeLocation(UInt32* deltaToNextBeat, Float32* numerator, UInt32* denominator,
                                       Float64* downBeat);
  OSStatus CallHostTransportState(Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                                  Float64* cycleStart, Float64* cycleEnd);

private:
  UInt32 mPendingInputs, mPendingOutputs;
  AUScope mInputs, mOutputs;
  AUElement mGlobal;
  bool mInitialized = false;
  UInt32 mMaxFramesPerSlice = 4096;
  CFStringRef mContextName = nullptr;
  HostCallbackInfo mHostCallbacks{};
  AudioTimeStamp mCurrentRenderTime{};
  struct Listener {
    AudioUnitPropertyID ID;
    AudioUnitPropertyListenerProc Proc;
    void* RefCon;
  };
  std::vector<Listener> mListeners;
};

// MIDI and notes of a music effect or device.
class AUMIDIBase {
public:
  virtual ~AUMIDIBase() = default;
  virtual OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
    (void)status, (void)data1, (void)data2, (void)offset;
    return noErr;
  }
  virtual OSStatus StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID* id, UInt32,
                             const MusicDeviceNoteParams&) {
    if (id) *id = 0;
    return noErr;
  }
  virtual OSStatus StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32) { return noErr; }
};

class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
  using AUBase::AUBase;
  // Serves one component call; open and close are the caller's.
  static OSStatus ComponentEntryDispatch(ComponentParameters* params, MusicDeviceBase* This);
  static OSStatus Dispatch(MusicDeviceBase* This, SInt16 what, const intptr_t* params);
};

// The selector table of the audio-component route.
struct AUMusicLookup {
  static AudioComponentMethod Lookup(SInt16 selector);
};
