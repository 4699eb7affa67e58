// The AAX kit's host half.
#include "aax/aaxhost.h"

#include <algorithm>
#include <cstring>

namespace AAXHost {

// Appends without looking for an earlier entry, so a property added twice stays in the list twice.
AAX_Result PropertyMap::AddProperty(int32_t property, AAX_CPropertyValue value) {
  Properties.emplace_back(property, value);
  return AAX_SUCCESS;
}

// Searches in the order of adding, so the first value of a repeated property wins: after adding 51
// as 1 and then 51 as 2, Get(51) gives 1.
AAX_CPropertyValue PropertyMap::Get(int32_t property, AAX_CPropertyValue fallback) const {
  for (const auto& [p, v] : Properties)
    if (p == property) return v;
  return fallback;
}

// Keeps kind and field as one pair in call order. Neither duplicates nor negative indexes are
// rejected here; the Instance constructor skips the negative ones.
AAX_Result Component::Add(AAX_CFieldIndex field, FieldKind kind) {
  Fields.emplace_back(kind, field);
  return AAX_SUCCESS;
}

// Goes to AuxStems and not to Fields, so an aux stem gets no pointer in an Instance's context
// table.
AAX_Result Component::AddAuxOutputStem(AAX_CFieldIndex field, int32_t format, const char* name) {
  AuxStems.push_back(Stem{field, format, name ? name : ""});
  return AAX_SUCCESS;
}

AAX_Result Component::AddDataInPort(AAX_CFieldIndex field, uint32_t size, int32_t type) {
  (void)type;
  DataPortSize = size;
  return Add(field, DataInPort);
}

AAX_Result Component::AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options) {
  (void)options;
  PrivateDataSize = size;
  return Add(field, PrivateData);
}

// Adds to both the name and the mask list on each call, so the same index in the two describes one
// node. A type other than local output counts as input.
AAX_Result Component::AddMIDINode(AAX_CFieldIndex field, int32_t type, const char* name, uint32_t channelMask) {
  MIDINodeNames.push_back(name ? name : "");
  MIDINodeMasks.push_back(channelMask);
  return Add(field, type == AAX_eMIDINodeType_LocalOutput ? MIDIOut : MIDIIn);
}

AAX_IPropertyMap* Component::NewPropertyMap() {
  // Each map is a separate heap object, so pointers handed out earlier stay valid when the vector
  // grows. They end with the component.
  mMaps.push_back(std::make_unique<PropertyMap>());
  return mMaps.back().get();
}

AAX_Result Component::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, void*, void*,
                                            AAX_CTypeID*) {
  Process = proc;
  // The downcast holds only for maps of this kit, such as those from NewPropertyMap. A second
  // registration replaces both the procedure and the map.
  Properties = static_cast<const PropertyMap*>(properties);
  return AAX_SUCCESS;
}

AAX_CFieldIndex Component::FieldOf(FieldKind kind) const {
  for (const auto& [k, f] : Fields)
    if (k == kind) return f;
  return -1;
}

// Creating a component only gives it an owner; it shows up in Components once the program passes
// it to AddComponent.
AAX_IComponentDescriptor* EffectDescriptor::NewComponentDescriptor() {
  if (RefuseComponents) return nullptr;
  mComponents.push_back(std::make_unique<Component>());
  return mComponents.back().get();
}

AAX_Result EffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
  Components.push_back(static_cast<const Component*>(component));
  return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddName(const char* name) {
  Names.push_back(name ? name : "");
  return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddProcPtr(void* proc, AAX_CTypeID procID) {
  // The number indexes the two-element Procs array, so 0 and 1 are the only ones taken. The type
  // is unsigned, so this one test covers the whole range.
  if (procID > 1) return AAX_ERROR_NULL_OBJECT;
  Procs[procID] = proc;
  return AAX_SUCCESS;
}

AAX_IEffectParameters* EffectDescriptor::CreateEffectParameters() const {
  return Procs[0] ? reinterpret_cast<AAX_CCreateParametersProc>(Procs[0])() : nullptr;
}

AAX_IEffectGUI* EffectDescriptor::CreateGUI() const {
  return Procs[1] ? reinterpret_cast<AAX_CCreateGUIProc>(Procs[1])() : nullptr;
}

AAX_IEffectDescriptor* Collection::NewDescriptor() {
  if (RefuseDescriptors) return nullptr;
  mDescriptors.push_back(std::make_unique<EffectDescriptor>());
  return mDescriptors.back().get();
}

AAX_Result Collection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) {
  Effects.push_back(Effect{effectID ? effectID : "", static_cast<const EffectDescriptor*>(descriptor)});
  return AAX_SUCCESS;
}

AAX_Result Collection::SetManufacturerName(const char* name) {
  Manufacturer = name ? name : "";
  return AAX_SUCCESS;
}

AAX_Result Collection::AddPackageName(const char* name) {
  Packages.push_back(name ? name : "");
  return AAX_SUCCESS;
}

AAX_Result Collection::SetPackageVersion(uint32_t version) {
  PackageVersion = version;
  return AAX_SUCCESS;
}

// --- Instance objects ----------------------------------------------------------------

AAX_Result Transport::GetCurrentTempo(double* tempo) const {
  if (tempo) *tempo = Tempo;
  return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentMeter(int32_t* numerator, int32_t* denominator) const {
  if (numerator) *numerator = Numerator;
  if (denominator) *denominator = Denominator;
  return AAX_SUCCESS;
}

AAX_Result Transport::IsTransportPlaying(bool* playing) const {
  if (playing) *playing = Playing;
  return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentTickPosition(int64_t* ticks) const {
  if (ticks) *ticks = Ticks;
  return AAX_SUCCESS;
}

// Null pointers are skipped one by one, so a caller may ask for just the loop flag or just the
// bounds.
AAX_Result Transport::GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const {
  if (looping) *looping = Looping;
  if (startTick) *startTick = LoopStart;
  if (endTick) *endTick = LoopEnd;
  return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentNativeSampleLocation(int64_t* location) const {
  // A configured failure returns before the write, leaving the caller's variable as it was.
  if (SampleLocationResult != AAX_SUCCESS) return SampleLocationResult;
  if (location) *location = SampleLocation;
  return AAX_SUCCESS;
}

AAX_Result Controller::GetSampleRate(float* rate) const {
  if (rate) *rate = SampleRate;
  return AAX_SUCCESS;
}

AAX_Result Controller::GetInputStemFormat(uint32_t* format) const {
  if (format) *format = InputStem;
  return AAX_SUCCESS;
}

AAX_Result Controller::GetOutputStemFormat(uint32_t* format) const {
  if (format) *format = OutputStem;
  return AAX_SUCCESS;
}

AAX_Result Controller::SetSignalLatency(int32_t samples) {
  Latencies.push_back(samples);
  return AAX_SUCCESS;
}

AAX_Result Controller::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) {
  Packet p{field, 0.0f};
  // The value stays 0 when the data is null or shorter than a float. Copying bytes puts no
  // alignment demand on the caller's pointer.
  if (data && size >= sizeof(float)) std::memcpy(&p.Value, data, sizeof(float));
  std::lock_guard<OSSpinMutex> lock(mMutex);
  // Staying below the reserved size means push_back never reallocates under the spin lock. With
  // 8192 packets held, a further one is dropped and the call still succeeds.
  if (mPackets.size() < ReservedPackets) mPackets.push_back(p);
  return AAX_SUCCESS;
}

std::vector<Controller::Packet> Controller::Packets() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  return mPackets;
}

void AutomationDelegate::Record(char kind, AAX_CParamID id, double value) {
  std::lock_guard<std::mutex> lock(mMutex);
  Requests.push_back(Request{kind, id ? id : "", value});
}

AAX_Result AutomationDelegate::PostSetValueRequest(AAX_CParamID id, double normalizedValue) {
  Record('v', id, normalizedValue);
  // Record has released its mutex by now, so the effect may post further requests from inside this
  // update. Holding the lock here would deadlock, as std::mutex is not recursive.
  if (Echo && id) Echo->UpdateParameterNormalizedValue(id, normalizedValue, 0);
  return AAX_SUCCESS;
}

AAX_Result AutomationDelegate::PostTouchRequest(AAX_CParamID id) {
  Record('t', id, 0.0);
  return AAX_SUCCESS;
}

AAX_Result AutomationDelegate::PostReleaseRequest(AAX_CParamID id) {
  Record('r', id, 0.0);
  return AAX_SUCCESS;
}

MIDINode::MIDINode() {
  mPosted.reserve(ReservedPackets);
  mIncoming.reserve(ReservedPackets);
}

AAX_Result MIDINode::PostMIDIPacket(AAX_CMidiPacket* packet) {
  if (!packet) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard<OSSpinMutex> lock(mMutex);
  if (mPosted.size() < ReservedPackets) mPosted.push_back(*packet);
  return AAX_SUCCESS;
}

// Takes no lock, so call it between blocks, while nothing reads the stream. The buffer pointer is
// set anew each time because assign may move the storage when it outgrows its capacity.
void MIDINode::SetIncoming(const std::vector<AAX_CMidiPacket>& packets) {
  mIncoming.assign(packets.begin(), packets.end());
  mStream.mBufferSize = uint32_t(mIncoming.size());
  mStream.mBuffer = mIncoming.empty() ? nullptr : mIncoming.data();
}

std::vector<AAX_CMidiPacket> MIDINode::Posted() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  return mPosted;
}

size_t MIDINode::PostedCount() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  return mPosted.size();
}

void MIDINode::ClearPosted() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  // Clearing keeps the vector's capacity, so later posts still need no allocation.
  mPosted.clear();
}

AAX_Result ViewContainer::GetModifiers(uint32_t* modifiers) {
  if (modifiers) *modifiers = Modifiers;
  return AAX_SUCCESS;
}

AAX_Result ViewContainer::SetViewSize(AAX_Point& size) {
  Sizes.push_back(size);
  // The size is recorded first, so the callback already finds it at the end of Sizes.
  if (OnSetViewSize) OnSetViewSize(size);
  return AAX_SUCCESS;
}

AAX_Result ViewContainer::HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) {
  Calls.push_back(Call{'d', id ? id : "", modifiers});
  return AAX_SUCCESS;
}

AAX_Result ViewContainer::HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) {
  Calls.push_back(Call{'u', id ? id : "", modifiers});
  return AAX_SUCCESS;
}

// --- Processing ------------------------------------------------------------------------

Instance::Instance(const Component& component, int channels, int block) : mLength(block) {
  In.assign(size_t(channels), std::vector<float>(size_t(block), 0.0f));
  Out.assign(size_t(channels), std::vector<float>(size_t(block), 0.0f));
  // Taken once the channel buffers have their final size. Resizing a channel later would leave its
  // pointer here stale.
  for (auto& c : In) InPointers.push_back(c.data());
  for (auto& c : Out) OutPointers.push_back(c.data());
  mPrivate.assign(size_t(std::max(component.PrivateDataSize, 0)), 0);
  // The table has at least 8 slots, and more if a field index needs it: a highest field of 3 gives
  // 8 slots, one of 10 gives 11. Slots nobody registered stay null.
  AAX_CFieldIndex last = 7;
  for (const auto& [kind, field] : component.Fields) last = std::max(last, field);
  mFields.assign(size_t(last) + 1, nullptr);
  for (const auto& [kind, field] : component.Fields) {
    if (field < 0) continue;
    void*& f = mFields[size_t(field)];
    switch (kind) {
      case Component::AudioIn: f = InPointers.data(); break;
      case Component::AudioOut: f = OutPointers.data(); break;
      // This and the slots below hold addresses of the object's own members, so SetLength takes
      // effect without rebuilding the table. A copied table would still point into the source
      // object, hence the deleted copy operations.
      case Component::BufferLength: f = &mLength; break;
      case Component::SideChainIn: f = &mSideChain; break;
      case Component::DataInPort: f = &mBypass; break;
      case Component::PrivateData: f = mPrivate.empty() ? nullptr : mPrivate.data(); break;
      // The cast to the interface comes before the conversion to void*, since a reader of the slot
      // gets an untyped pointer and must find the AAX_IMIDINode there. All MIDI input fields share
      // this one node.
      case Component::MIDIIn: f = static_cast<AAX_IMIDINode*>(&MIDIIn); break;
      case Component::MIDIOut: f = static_cast<AAX_IMIDINode*>(&MIDIOut); break;
      default: break;
    }
  }
  mPrivateField = component.FieldOf(Component::PrivateData);
}

AAX_Result Instance::Prepare(const AAX_IEffectParameters& effect) {
  // Without a private data field the effect is not called and the result is success. A field of
  // size 0 still makes the call, with null and length 0.
  if (mPrivateField < 0) return AAX_SUCCESS;
  return effect.ResetFieldData(mPrivateField, mPrivate.empty() ? nullptr : mPrivate.data(),
                               uint32_t(mPrivate.size()));
}

void ProcessBatch(AAX_CProcessProc proc, Instance* const* instances, size_t count) {
  if (!proc) return;
  void* contexts[64];
  // Instances beyond the 64th are left out of the call: with 70, the procedure sees the first 64.
  // A count of 0 still calls it, with begin equal to end.
  const size_t n = std::min(count, sizeof(contexts) / sizeof(contexts[0]));
  for (size_t i = 0; i < n; ++i) contexts[i] = instances[i]->Context();
  proc(contexts, contexts + n);
}

}  // namespace AAXHost
