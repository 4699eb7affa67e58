/*
 * Implements the shared machinery of an audio unit: elements holding stream formats and render
 * buffers, a component block that builds and destroys the unit object in place, the AUBase
 * property, initialize and render paths, and the selector table that routes host calls. A host
 * call reaches the ZAUMethod chosen by AUMusicLookup, which hands the selector and raw argument
 * array to MusicDeviceBase::Dispatch. Dispatch casts each argument and turns any thrown status
 * into a return value. Element counts stay pending until CreateElements, and buffers exist only
 * between DoInitialize and DoCleanup. DoRender keeps the last rendered sample time so repeated
 * pulls of one cycle render once.
 */
#include "audiounit/AUBase.h"

#include <cstring>
#include <new>

#include "audiotoolbox/AudioToolbox.h"

// --- Elements

AUElement::AUElement() : mFormat(ZCanonicalFormat(44100.0, 2)) {}

AUElement::~AUElement() {
  if (mName) CFRelease(mName);
}

// Retains the new name before releasing the old one, so setting the same name again keeps it
// alive.
void AUElement::SetName(CFStringRef name) {
  if (name) CFRetain(name);
  if (mName) CFRelease(mName);
  mName = name;
}

// Sizes the sample memory at frames times channels floats, with at least one channel. The list
// gets one buffer entry when interleaved, otherwise one per channel. For example, 512 frames with
// 2 planar channels gives 1024 floats and two entries. Pointers and sizes are filled later by
// PrepareBuffer.
void AUIOElement::AllocateBuffer(UInt32 frames) {
  const UInt32 channels = NumberChannels();
  const UInt32 buffers = IsInterleaved() ? 1 : channels;
  mMemory.assign(size_t(frames) * (channels ? channels : 1), 0.0f);
  mList.assign(ZAudioBufferListSize(buffers), 0);
  GetBufferList().mNumberBuffers = buffers;
  mFrames = frames;
}

// Swapping with empty vectors releases the capacity, not just the size. A frame capacity of 0 is
// what DoRender reads as an element without buffers.
void AUIOElement::DeallocateBuffer() {
  std::vector<float>().swap(mMemory);
  std::vector<unsigned char>().swap(mList);
  mFrames = 0;
}

// Throws TooManyFramesToProcess when nothing is allocated or the request exceeds capacity. Buffer
// b starts b*mFrames floats into the memory, so each planar channel owns a stretch as long as the
// full capacity. For example, with capacity 512 and a request of 256, buffer 1 starts at float 512
// and reports 1024 bytes.
AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames) {
  if (mList.empty() || frames > mFrames) throw OSStatus(kAudioUnitErr_TooManyFramesToProcess);
  AudioBufferList& list = GetBufferList();
  const bool interleaved = IsInterleaved();
  const UInt32 perBuffer = interleaved ? NumberChannels() : 1;
  for (UInt32 b = 0; b < list.mNumberBuffers; ++b) {
    list.mBuffers[b].mNumberChannels = perBuffer;
    list.mBuffers[b].mDataByteSize = frames * perBuffer * 4;
    list.mBuffers[b].mData = mMemory.data() + size_t(b) * mFrames;
  }
  return list;
}

// Returns NoConnection when no input is attached. Otherwise it prepares the buffers for this many
// frames and lets the callback fill them, returning the callback's status; PrepareBuffer may throw
// first.
OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time,
                                   AudioUnitElement element, UInt32 frames) {
  if (!HasInput()) return kAudioUnitErr_NoConnection;
  AudioBufferList& list = PrepareBuffer(frames);
  return mCallback.inputProc(mCallback.inputProcRefCon, &flags, &time, element, frames, &list);
}

// Trims from the end or appends new elements, and elements already present keep their formats.
// Input scope gets AUInputElement, the only kind that takes a render callback.
void AUScope::Resize(UInt32 count, bool input) {
  while (mElements.size() > count) mElements.pop_back();
  while (mElements.size() < count)
    mElements.emplace_back(input ? std::make_unique<AUInputElement>() : std::make_unique<AUIOElement>());
}

// --- Component protocol

ComponentBase::EInstanceType ComponentBase::sNewInstanceType = ComponentBase::kAudioComponentInstance;

// One recursive lock for the whole process, created on first use.
std::recursive_mutex& ComponentBase::OpenLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Turns a captured exception into a status: thrown OSStatus or SInt16 values pass through,
// allocation failure becomes memFullErr, and anything else becomes -1.
OSStatus ComponentBase::StatusOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (OSStatus s) {
    return s;
  } catch (SInt16 s) {
    return s;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  } catch (...) {
    return -1;
  }
}

// Allocates one block holding the plug-in header followed by objectSize bytes, where the unit
// object is later built in place. The object pointer stays null until AP_Open succeeds.
ComponentBase::AudioComponentPlugInInstance* ComponentBase::NewPlugInInstance(
    size_t objectSize, AudioComponentMethod (*lookup)(SInt16), ComponentBase* (*construct)(void*, AudioComponentInstance),
    void (*destruct)(void*)) {
  void* memory = ::operator new(offsetof(AudioComponentPlugInInstance, mInstanceStorage) + objectSize);
  auto* block = static_cast<AudioComponentPlugInInstance*>(memory);
  block->mPlugInInterface = {AP_Open, AP_Close, lookup, nullptr};
  block->mConstruct = construct;
  block->mDestruct = destruct;
  block->mObject = nullptr;
  block->mPad = nullptr;
  return block;
}

OSStatus ComponentBase::AP_Open(void* self, AudioComponentInstance instance) {
  auto* block = static_cast<AudioComponentPlugInInstance*>(self);
  OSStatus status = noErr;
  try {
    // The constructor builds the object in the block's storage, and a null result or a throw
    // counts as failure.
    ComponentBase* object = block->mConstruct ? block->mConstruct(block->mInstanceStorage, instance) : nullptr;
    if (object) block->mObject = object;
    else status = kAudioUnitErr_FailedInitialization;
  } catch (...) {
    status = StatusOf(std::current_exception());
  }
  // On failure the whole block is freed here, so the block must not be closed afterwards.
  if (status != noErr) ::operator delete(self);
  return status;
}

OSStatus ComponentBase::AP_Close(void* self) {
  auto* block = static_cast<AudioComponentPlugInInstance*>(self);
  // PreDestructor runs while the object is still whole, then the destructor runs in place. The
  // storage itself is freed only with the block.
  if (block->mObject) {
    block->mObject->PreDestructor();
    if (block->mDestruct) block->mDestruct(block->mInstanceStorage);
  }
  ::operator delete(self);
  return noErr;
}

// --- AUBase

AUBase::AUBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32)
    : ComponentBase(instance), mPendingInputs(numInputs), mPendingOutputs(numOutputs) {
  // A negative sample time marks that no cycle has rendered yet, so the first DoRender always
  // renders.
  mCurrentRenderTime.mSampleTime = -1.0;
}

AUBase::~AUBase() {
  if (mContextName) CFRelease(mContextName);
}

// Drops all listeners, then releases buffers through DoCleanup, before the object is destroyed.
void AUBase::PreDestructor() {
  mListeners.clear();
  DoCleanup();
}

void AUBase::CreateElements() {
  mInputs.Resize(mPendingInputs, true);
  mOutputs.Resize(mPendingOutputs, false);
}

// Only records the count, and the elements change when CreateElements runs. Global or any other
// scope throws InvalidScope.
void AUBase::SetNumberOfElements(AudioUnitScope scope, UInt32 count) {
  if (scope == kAudioUnitScope_Input) mPendingInputs = count;
  else if (scope == kAudioUnitScope_Output) mPendingOutputs = count;
  else throw OSStatus(kAudioUnitErr_InvalidScope);
}

// Throws InvalidElement for an index out of range or an element not built as an input.
AUInputElement* AUBase::GetInput(UInt32 i) {
  auto* e = dynamic_cast<AUInputElement*>(mInputs.GetElement(i));
  if (!e) throw OSStatus(kAudioUnitErr_InvalidElement);
  return e;
}

AUOutputElement* AUBase::GetOutput(UInt32 i) {
  AUOutputElement* e = mOutputs.GetIOElement(i);
  if (!e) throw OSStatus(kAudioUnitErr_InvalidElement);
  return e;
}

// Returns null rather than throwing for a bad scope or index. Global scope has the single element
// 0.
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) {
  switch (scope) {
    case kAudioUnitScope_Global:
      return element == 0 ? &mGlobal : nullptr;
    case kAudioUnitScope_Input:
      return mInputs.GetElement(element);
    case kAudioUnitScope_Output:
      return mOutputs.GetElement(element);
    default:
      return nullptr;
  }
}

// The base saves no state: out is cleared and the property is reported invalid.
OSStatus AUBase::SaveState(CFTypeRef* out) {
  if (out) *out = nullptr;
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::RestoreState(CFTypeRef) { return kAudioUnitErr_InvalidPropertyValue; }

// A second call returns noErr without work. The subclass Initialize runs first, and its failure
// leaves the unit uninitialised. Then every input and output element gets buffers of the current
// maximum slice size, which is why that size cannot change while initialised.
OSStatus AUBase::DoInitialize() {
  if (mInitialized) return noErr;
  const OSStatus status = Initialize();
  if (status != noErr) return status;
  for (UInt32 i = 0; i < mInputs.GetNumberOfElements(); ++i) mInputs.GetIOElement(i)->AllocateBuffer(mMaxFramesPerSlice);
  for (UInt32 i = 0; i < mOutputs.GetNumberOfElements(); ++i)
    mOutputs.GetIOElement(i)->AllocateBuffer(mMaxFramesPerSlice);
  mInitialized = true;
  return noErr;
}

// Mirrors DoInitialize and does nothing unless initialised.
void AUBase::DoCleanup() {
  if (!mInitialized) return;
  Cleanup();
  for (UInt32 i = 0; i < mInputs.GetNumberOfElements(); ++i) mInputs.GetIOElement(i)->DeallocateBuffer();
  for (UInt32 i = 0; i < mOutputs.GetNumberOfElements(); ++i) mOutputs.GetIOElement(i)->DeallocateBuffer();
  mInitialized = false;
}

OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element) { return Reset(scope, element); }

namespace {
// The size of each standard property the base answers; 0 when not one.
UInt32 ZAUStandardSize(AudioUnitPropertyID id) {
  switch (id) {
    case kAudioUnitProperty_ClassInfo:
      return sizeof(CFTypeRef);
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
      return sizeof(Float64);
    case kAudioUnitProperty_StreamFormat:
      return sizeof(AudioStreamBasicDescription);
    case kAudioUnitProperty_ElementCount:
    case kAudioUnitProperty_MaximumFramesPerSlice:
      return sizeof(UInt32);
    case kAudioUnitProperty_SetRenderCallback:
      return sizeof(AURenderCallbackStruct);
    case kAudioUnitProperty_HostCallbacks:
      return sizeof(HostCallbackInfo);
    case kAudioUnitProperty_ContextName:
    case kAudioUnitProperty_ElementName:
      return sizeof(CFStringRef);
    case kAudioUnitProperty_ParameterInfo:
      return sizeof(AudioUnitParameterInfo);
    default:
      return 0;
  }
}
}  // namespace

// Reports size and writability. SupportedNumChannels and ParameterList are sized from the unit's
// own lists, standard ids get their fixed size after their checks, and everything else goes to the
// subclass's GetPropertyInfo. writable is cleared first, so an early error leaves it false.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& size, Boolean& writable) {
  writable = false;
  switch (id) {
    case kAudioUnitProperty_SupportedNumChannels: {
      const UInt32 n = SupportedNumChannels(nullptr);
      if (n == 0) return kAudioUnitErr_InvalidProperty;
      // For example, 3 channel pairs give a size of 3 * sizeof(AUChannelInfo).
      size = n * UInt32(sizeof(AUChannelInfo));
      return noErr;
    }
    case kAudioUnitProperty_ParameterList: {
      UInt32 count = 0;
      // A null list asks only for the count.
      const OSStatus s = GetParameterList(scope, nullptr, count);
      size = count * UInt32(sizeof(AudioUnitParameterID));
      return s;
    }
    case kAudioUnitProperty_TailTime:
      if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
      break;
    case kAudioUnitProperty_StreamFormat:
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_ElementName:
      if (!GetElement(scope, element)) return kAudioUnitErr_InvalidElement;
      // Element name is read-only. Format and rate are writable where the unit allows it for that
      // scope and element.
      writable = id != kAudioUnitProperty_ElementName && StreamFormatWritable(scope, element);
      break;
    case kAudioUnitProperty_ClassInfo:
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_SetRenderCallback:
    case kAudioUnitProperty_HostCallbacks:
    case kAudioUnitProperty_ContextName:
      writable = true;
      break;
    default:
      break;
  }
  // Standard ids return their fixed size here and skip the subclass. An id with size 0 falls
  // through to the subclass.
  if (const UInt32 standard = ZAUStandardSize(id)) {
    size = standard;
    return noErr;
  }
  return GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* data, UInt32& size) {
  UInt32 needed = 0;
  Boolean writable = false;
  // Info runs first, so a bad element or unsupported property fails before data is touched. The
  // caller's size must be at least the needed size and is then set to exactly it.
  const OSStatus info = DispatchGetPropertyInfo(id, scope, element, needed, writable);
  if (info != noErr) return info;
  if (size < needed) return kAudioUnitErr_InvalidPropertyValue;
  size = needed;
  switch (id) {
    case kAudioUnitProperty_ClassInfo:
      return SaveState(static_cast<CFTypeRef*>(data));
    case kAudioUnitProperty_SampleRate:
      *static_cast<Float64*>(data) = GetElement(scope, element)->GetStreamFormat().mSampleRate;
      return noErr;
    case kAudioUnitProperty_StreamFormat:
      std::memcpy(data, &GetElement(scope, element)->GetStreamFormat(), sizeof(AudioStreamBasicDescription));
      return noErr;
    case kAudioUnitProperty_ElementCount:
      *static_cast<UInt32*>(data) = scope == kAudioUnitScope_Input    ? mInputs.GetNumberOfElements()
                                    : scope == kAudioUnitScope_Output ? mOutputs.GetNumberOfElements()
                                                                      : 1;
      return noErr;
    case kAudioUnitProperty_Latency:
      *static_cast<Float64*>(data) = GetLatency();
      return noErr;
    case kAudioUnitProperty_TailTime:
      *static_cast<Float64*>(data) = GetTailTime();
      return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
      const AUChannelInfo* pairs = nullptr;
      const UInt32 n = SupportedNumChannels(&pairs);
      std::memcpy(data, pairs, n * sizeof(AUChannelInfo));
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
      *static_cast<UInt32*>(data) = mMaxFramesPerSlice;
      return noErr;
    case kAudioUnitProperty_HostCallbacks:
      std::memcpy(data, &mHostCallbacks, sizeof mHostCallbacks);
      return noErr;
    case kAudioUnitProperty_ContextName:
      *static_cast<CFStringRef*>(data) = static_cast<CFStringRef>(CFRetain(mContextName));
      return noErr;
    case kAudioUnitProperty_ElementName: {
      CFStringRef name = GetElement(scope, element)->GetName();
      *static_cast<CFStringRef*>(data) = static_cast<CFStringRef>(CFRetain(name));
      return noErr;
    }
    case kAudioUnitProperty_ParameterList: {
      // The count comes from the size checked above, so the list filled matches what info
      // reported.
      UInt32 count = needed / UInt32(sizeof(AudioUnitParameterID));
      return GetParameterList(scope, static_cast<AudioUnitParameterID*>(data), count);
    }
    case kAudioUnitProperty_ParameterInfo:
      return GetParameterInfo(scope, element, *static_cast<AudioUnitParameterInfo*>(data));
    case kAudioUnitProperty_SetRenderCallback:
      // The render callback can be set but not read back.
      return kAudioUnitErr_InvalidProperty;
    default:
      return GetProperty(id, scope, element, data);
  }
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* data, UInt32 size) {
  // Standard ids other than ContextName need non-null data of at least their fixed size.
  const UInt32 standard = ZAUStandardSize(id);
  if (standard && id != kAudioUnitProperty_ContextName && (!data || size < standard))
    return kAudioUnitErr_InvalidPropertyValue;
  switch (id) {
    case kAudioUnitProperty_ClassInfo:
      return RestoreState(*static_cast<const CFTypeRef*>(data));
    case kAudioUnitProperty_StreamFormat:
    case kAudioUnitProperty_SampleRate: {
      AUElement* e = GetElement(scope, element);
      if (!e) return kAudioUnitErr_InvalidElement;
      if (!StreamFormatWritable(scope, element)) return kAudioUnitErr_PropertyNotWritable;
      // Starting from the current format means a sample-rate set changes only the rate. The result
      // must keep at least one channel and a positive rate, and the negated test also rejects NaN.
      AudioStreamBasicDescription format = e->GetStreamFormat();
      if (id == kAudioUnitProperty_SampleRate) format.mSampleRate = *static_cast<const Float64*>(data);
      else std::memcpy(&format, data, sizeof format);
      if (format.mChannelsPerFrame == 0 || !(format.mSampleRate > 0.0)) return kAudioUnitErr_FormatNotSupported;
      e->SetStreamFormat(format);
      // Listeners for this id are called only after the element holds the new format.
      PropertyChanged(id, scope, element);
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
      const UInt32 frames = *static_cast<const UInt32*>(data);
      // The size cannot change while initialised because the buffers were sized from it. The
      // allowed range is 1 to 1048576 frames.
      if (IsInitialized()) return kAudioUnitErr_Initialized;
      if (frames == 0 || frames > (1u << 20)) return kAudioUnitErr_InvalidPropertyValue;
      mMaxFramesPerSlice = frames;
      return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback: {
      if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
      // Only input elements carry a render callback, so an output or missing element gives
      // InvalidElement.
      auto* input = dynamic_cast<AUInputElement*>(mInputs.GetElement(element));
      if (!input) return kAudioUnitErr_InvalidElement;
      input->SetRenderCallback(*static_cast<const AURenderCallbackStruct*>(data));
      return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
      std::memcpy(&mHostCallbacks, data, sizeof mHostCallbacks);
      return noErr;
    case kAudioUnitProperty_ContextName: {
      CFStringRef name = data && size >= sizeof(CFStringRef) ? *static_cast<const CFStringRef*>(data) : nullptr;
      CFRetain(name);
      if (mContextName) CFRelease(mContextName);
      mContextName = name;
      PropertyChanged(id, scope, element);
      return noErr;
    }
    case kAudioUnitProperty_ElementCount:
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
    case kAudioUnitProperty_SupportedNumChannels:
    case kAudioUnitProperty_ElementName:
    case kAudioUnitProperty_ParameterList:
    case kAudioUnitProperty_ParameterInfo:
      return kAudioUnitErr_PropertyNotWritable;
    default:
      return SetProperty(id, scope, element, data, size);
  }
}

// Renders at most once per sample time. A call with the same time as the last successful cycle
// only hands out the output element's buffers, so several buses can be pulled from one cycle.
OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 bus, UInt32 frames,
                          AudioBufferList& data) {
  if (frames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
  // The bus is checked before rendering only when initialised. Before that, the lookup below still
  // rejects a missing bus.
  if (IsInitialized() && !mOutputs.GetElement(bus)) return kAudioUnitErr_InvalidElement;
  if (time.mSampleTime != mCurrentRenderTime.mSampleTime || mCurrentRenderTime.mSampleTime < 0.0) {
    // A failed cycle is not kept: the next call renders again.
    mCurrentRenderTime = time;
    const OSStatus status = Render(flags, time, frames);
    if (status != noErr) {
      mCurrentRenderTime.mSampleTime = -1.0;
      return status;
    }
  }
  // The output element holds the cycle's result: copy it out, or lend the
  // host its buffers when the host gives none.
  AUIOElement* out = mOutputs.GetIOElement(bus);
  if (!out) return kAudioUnitErr_InvalidElement;
  // An element without buffers (never initialised) gives silence.
  if (out->GetFrameCapacity() == 0) {
    for (UInt32 b = 0; b < data.mNumberBuffers; ++b)
      if (data.mBuffers[b].mData) std::memset(data.mBuffers[b].mData, 0, data.mBuffers[b].mDataByteSize);
    return noErr;
  }
  AudioBufferList& own = out->GetBufferList();
  // A request larger than the element's buffer capacity is refused.
  if (out->GetFrameCapacity() < frames) return kAudioUnitErr_TooManyFramesToProcess;
  // Only buffers present in both lists are handled, and extra host buffers are left untouched. For
  // example, an element with 2 buffers and a host list with 1 fills just one.
  const UInt32 n = own.mNumberBuffers < data.mNumberBuffers ? own.mNumberBuffers : data.mNumberBuffers;
  for (UInt32 b = 0; b < n; ++b) {
    // A cycle that prepared no output gives silence.
    if (!own.mBuffers[b].mData) {
      if (data.mBuffers[b].mData) std::memset(data.mBuffers[b].mData, 0, data.mBuffers[b].mDataByteSize);
      continue;
    }
    const UInt32 bytes = own.mBuffers[b].mDataByteSize;
    if (!data.mBuffers[b].mData) data.mBuffers[b].mData = own.mBuffers[b].mData;
    else if (data.mBuffers[b].mData != own.mBuffers[b].mData) {
      const UInt32 room = data.mBuffers[b].mDataByteSize;
      // The copy is capped at the host's room. A host buffer that already points at the element's
      // memory needs no copy.
      std::memcpy(data.mBuffers[b].mData, own.mBuffers[b].mData, room < bytes ? room : bytes);
    }
    data.mBuffers[b].mDataByteSize = bytes;
  }
  return noErr;
}

// A null proc is rejected. Duplicates are kept, and each one is called on a change.
OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon) {
  if (!proc) return kAudio_ParamError;
  mListeners.push_back({id, proc, refCon});
  return noErr;
}

// Calls every listener registered for this id, in the order they were added.
void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
  for (const Listener& l : mListeners)
    if (l.ID == id) l.Proc(l.RefCon, GetComponentInstance(), id, scope, element);
}

// Each host-callback wrapper returns CannotDoInCurrentContext when the host has not supplied that
// callback.
OSStatus AUBase::CallHostBeatAndTempo(Float64* beat, Float64* tempo) {
  if (!mHostCallbacks.beatAndTempoProc) return kAudioUnitErr_CannotDoInCurrentContext;
  return mHostCallbacks.beatAndTempoProc(mHostCallbacks.hostUserData, beat, tempo);
}

OSStatus AUBase::CallHostMusicalTimeLocation(UInt32* deltaToNextBeat, Float32* numerator, UInt32* denominator,
                                             Float64* downBeat) {
  if (!mHostCallbacks.musicalTimeLocationProc) return kAudioUnitErr_CannotDoInCurrentContext;
  return mHostCallbacks.musicalTimeLocationProc(mHostCallbacks.hostUserData, deltaToNextBeat, numerator, denominator,
                                                downBeat);
}

OSStatus AUBase::CallHostTransportState(Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                                        Float64* cycleStart, Float64* cycleEnd) {
  if (!mHostCallbacks.transportStateProc) return kAudioUnitErr_CannotDoInCurrentContext;
  return mHostCallbacks.transportStateProc(mHostCallbacks.hostUserData, playing, changed, sample, cycling, cycleStart,
                                           cycleEnd);
}

// --- MusicDeviceBase and the selector table

OSStatus MusicDeviceBase::ComponentEntryDispatch(ComponentParameters* params, MusicDeviceBase* This) {
  // Unpacks the component parameter block and forwards its selector and argument array.
  if (!params) return kAudio_ParamError;
  return Dispatch(This, params->what, params->params);
}

// Casts each raw intptr_t argument, by position, to the type the selector uses. Any exception
// thrown below becomes a status via StatusOf, and unknown selectors give badComponentSelector. A
// null object gives Uninitialized.
OSStatus MusicDeviceBase::Dispatch(MusicDeviceBase* This, SInt16 what, const intptr_t* p) {
  if (!This) return kAudioUnitErr_Uninitialized;
  try {
    switch (what) {
      case kComponentVersionSelect:
        return This->Version();
      case kAudioUnitInitializeSelect:
        return This->DoInitialize();
      case kAudioUnitUninitializeSelect:
        This->DoCleanup();
        return noErr;
      case kAudioUnitResetSelect:
        return This->DoReset(AudioUnitScope(p[0]), AudioUnitElement(p[1]));
      case kAudioUnitGetPropertyInfoSelect: {
        UInt32 size = 0;
        Boolean writable = false;
        const OSStatus s = This->DispatchGetPropertyInfo(AudioUnitPropertyID(p[0]), AudioUnitScope(p[1]),
                                                         AudioUnitElement(p[2]), size, writable);
        // The size and writable outputs are optional, and each is written only when its pointer is
        // given.
        if (auto* out = reinterpret_cast<UInt32*>(p[3])) *out = size;
        if (auto* out = reinterpret_cast<Boolean*>(p[4])) *out = writable;
        return s;
      }
      case kAudioUnitGetPropertySelect:
        return This->DispatchGetProperty(AudioUnitPropertyID(p[0]), AudioUnitScope(p[1]), AudioUnitElement(p[2]),
                                         reinterpret_cast<void*>(p[3]), *reinterpret_cast<UInt32*>(p[4]));
      case kAudioUnitSetPropertySelect:
        return This->DispatchSetProperty(AudioUnitPropertyID(p[0]), AudioUnitScope(p[1]), AudioUnitElement(p[2]),
                                         reinterpret_cast<const void*>(p[3]), UInt32(p[4]));
      case kAudioUnitAddPropertyListenerSelect:
        return This->AddPropertyListener(AudioUnitPropertyID(p[0]),
                                         reinterpret_cast<AudioUnitPropertyListenerProc>(p[1]),
                                         reinterpret_cast<void*>(p[2]));
      case kAudioUnitGetParameterSelect:
        return This->GetParameter(AudioUnitParameterID(p[0]), AudioUnitScope(p[1]), AudioUnitElement(p[2]),
                                  *reinterpret_cast<AudioUnitParameterValue*>(p[3]));
      case kAudioUnitSetParameterSelect:
        return This->SetParameter(AudioUnitParameterID(p[0]), AudioUnitScope(p[1]), AudioUnitElement(p[2]),
                                  *reinterpret_cast<const AudioUnitParameterValue*>(p[3]), UInt32(p[4]));
      case kAudioUnitRenderSelect:
        return This->DoRender(*reinterpret_cast<AudioUnitRenderActionFlags*>(p[0]),
                              *reinterpret_cast<const AudioTimeStamp*>(p[1]), UInt32(p[2]), UInt32(p[3]),
                              *reinterpret_cast<AudioBufferList*>(p[4]));
      case kMusicDeviceMIDIEventSelect:
        return This->MIDIEvent(UInt32(p[0]), UInt32(p[1]), UInt32(p[2]), UInt32(p[3]));
      case kMusicDeviceStartNoteSelect:
        return This->StartNote(MusicDeviceInstrumentID(p[0]), MusicDeviceGroupID(p[1]),
                               reinterpret_cast<NoteInstanceID*>(p[2]), UInt32(p[3]),
                               *reinterpret_cast<const MusicDeviceNoteParams*>(p[4]));
      case kMusicDeviceStopNoteSelect:
        return This->StopNote(MusicDeviceGroupID(p[0]), NoteInstanceID(p[1]), UInt32(p[2]));
      default:
        return badComponentSelector;
    }
  } catch (...) {
    return StatusOf(std::current_exception());
  }
}

namespace {
// Each selector gets its own instantiation, so the lookup returns a plain function pointer with
// the selector built in. The cast gives null when there is no object or it is not a
// MusicDeviceBase, and Dispatch reports that as Uninitialized.
template <SInt16 Selector>
OSStatus ZAUMethod(void* self, const intptr_t* params) {
  auto* block = static_cast<ComponentBase::AudioComponentPlugInInstance*>(self);
  return MusicDeviceBase::Dispatch(dynamic_cast<MusicDeviceBase*>(block->mObject), Selector, params);
}
}  // namespace

// Maps each supported selector to its ZAUMethod, and any other selector gives null.
AudioComponentMethod AUMusicLookup::Lookup(SInt16 selector) {
  switch (selector) {
#define ZAU_LOOKUP_CASE(s) \
  case s:                  \
    return &ZAUMethod<s>;
    ZAU_LOOKUP_CASE(kComponentVersionSelect)
    ZAU_LOOKUP_CASE(kAudioUnitInitializeSelect)
    ZAU_LOOKUP_CASE(kAudioUnitUninitializeSelect)
    ZAU_LOOKUP_CASE(kAudioUnitResetSelect)
    ZAU_LOOKUP_CASE(kAudioUnitGetPropertyInfoSelect)
    ZAU_LOOKUP_CASE(kAudioUnitGetPropertySelect)
    ZAU_LOOKUP_CASE(kAudioUnitSetPropertySelect)
    ZAU_LOOKUP_CASE(kAudioUnitAddPropertyListenerSelect)
    ZAU_LOOKUP_CASE(kAudioUnitGetParameterSelect)
    ZAU_LOOKUP_CASE(kAudioUnitSetParameterSelect)
    ZAU_LOOKUP_CASE(kAudioUnitRenderSelect)
    ZAU_LOOKUP_CASE(kMusicDeviceMIDIEventSelect)
    ZAU_LOOKUP_CASE(kMusicDeviceStartNoteSelect)
    ZAU_LOOKUP_CASE(kMusicDeviceStopNoteSelect)
#undef ZAU_LOOKUP_CASE
    default:
      return nullptr;
  }
}
