#pragma once
// The host half of our AAX kit stand-in: a collection that records what a
// program describes, a settable controller and transport, MIDI nodes, an
// automation delegate and a view container that record what the plug-in
// asks, and context batches built from a described component for the
// process procedure. The offline host and the tests use it.
//
// Recording into reserved room allocates nothing: MIDI nodes keep up to
// ReservedPackets posted packets, the controller up to ReservedPackets
// posted data packets (later ones are counted, not kept).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mach/sync.h"
#include "aax/aaxplugin.h"

namespace AAXHost {

constexpr size_t ReservedPackets = 8192;

// --- Registration --------------------------------------------------------------------

class PropertyMap : public AAX_IPropertyMap {
public:
  AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) override;
  // The value of a property, or the fallback.
  AAX_CPropertyValue Get(int32_t property, AAX_CPropertyValue fallback = 0) const;
  std::vector<std::pair<int32_t, AAX_CPropertyValue>> Properties;
};

// What one component registered: the fields by kind, stems, MIDI nodes,
// properties and the process procedure.
class Component : public AAX_IComponentDescriptor {
public:
  enum FieldKind { None, AudioIn, AudioOut, BufferLength, SideChainIn, DataInPort, PrivateData, MIDIIn, MIDIOut };
  struct Stem {
    AAX_CFieldIndex Field;
    int32_t Format;
    std::string Name;
  };

  AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return Add(field, AudioIn); }
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return Add(field, AudioOut); }
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override { return Add(field, BufferLength); }
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override { return Add(field, SideChainIn); }
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t format, const char* name) override;
  AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, int32_t type) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t type, const char* name, uint32_t channelMask) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, void* initProc,
                                   void* backgroundProc, AAX_CTypeID* procID) override;

  // The field registered for a kind, or -1.
  AAX_CFieldIndex FieldOf(FieldKind kind) const;
  // The kinds in registration order, with their fields.
  std::vector<std::pair<FieldKind, AAX_CFieldIndex>> Fields;
  std::vector<Stem> AuxStems;
  std::vector<std::string> MIDINodeNames;
  std::vector<uint32_t> MIDINodeMasks;
  int32_t PrivateDataSize = 0;
  uint32_t DataPortSize = 0;
  AAX_CProcessProc Process = nullptr;
  const PropertyMap* Properties = nullptr;

private:
  AAX_Result Add(AAX_CFieldIndex field, FieldKind kind);
  std::vector<std::unique_ptr<PropertyMap>> mMaps;
};

class EffectDescriptor : public AAX_IEffectDescriptor {
public:
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddProcPtr(void* proc, AAX_CTypeID procID) override;

  // Effect parameters and view from the registered procedures, or null.
  AAX_IEffectParameters* CreateEffectParameters() const;
  AAX_IEffectGUI* CreateGUI() const;

  std::vector<std::string> Names;
  std::vector<const Component*> Components;
  void* Procs[2] = {nullptr, nullptr};
  // NewComponentDescriptor answers null while this is set.
  bool RefuseComponents = false;

private:
  std::vector<std::unique_ptr<Component>> mComponents;
};

class Collection : public AAX_ICollection {
public:
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  struct Effect {
    std::string ID;
    const EffectDescriptor* Descriptor;
  };
  std::vector<Effect> Effects;
  std::string Manufacturer;
  std::vector<std::string> Packages;
  uint32_t PackageVersion = 0;
  // NewDescriptor answers null while this is set.
  bool RefuseDescriptors = false;

private:
  std::vector<std::unique_ptr<EffectDescriptor>> mDescriptors;
};

// --- Instance objects ----------------------------------------------------------------

class Transport : public AAX_ITransport {
public:
  AAX_Result GetCurrentTempo(double* tempo) const override;
  AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override;
  AAX_Result IsTransportPlaying(bool* playing) const override;
  AAX_Result GetCurrentTickPosition(int64_t* ticks) const override;
  AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const override;
  AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const override;

  double Tempo = 120.0;
  int32_t Numerator = 4;
  int32_t Denominator = 4;
  bool Playing = false;
  int64_t Ticks = 0;
  bool Looping = false;
  int64_t LoopStart = 0;
  int64_t LoopEnd = 0;
  int64_t SampleLocation = 0;
  // The result the sample-location query answers (0 succeeds).
  AAX_Result SampleLocationResult = AAX_SUCCESS;
};

class Controller : public AAX_IController {
public:
  Controller() { mPackets.reserve(ReservedPackets); }
  AAX_Result GetSampleRate(float* rate) const override;
  AAX_Result GetInputStemFormat(uint32_t* format) const override;
  AAX_Result GetOutputStemFormat(uint32_t* format) const override;
  AAX_Result SetSignalLatency(int32_t samples) override;
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override;
  AAX_ITransport* GetTransport() override { return HasTransport ? &HostTransport : nullptr; }

  struct Packet {
    AAX_CFieldIndex Field;
    float Value;
  };
  std::vector<Packet> Packets();

  float SampleRate = 48000.0f;
  uint32_t InputStem = AAX_eStemFormat_Stereo;
  uint32_t OutputStem = AAX_eStemFormat_Stereo;
  bool HasTransport = true;
  Transport HostTransport;
  std::vector<int32_t> Latencies;

private:
  OSSpinMutex mMutex;
  std::vector<Packet> mPackets;
};

// Records the plug-in's requests; with an effect set, answers each value
// request as a host does, by updating the effect's parameter. Requests may
// come from two threads at once (the host's automation and the plug-in's
// own); Requests is read once they are done.
class AutomationDelegate : public AAX_IAutomationDelegate {
public:
  AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) override;
  AAX_Result PostTouchRequest(AAX_CParamID id) override;
  AAX_Result PostReleaseRequest(AAX_CParamID id) override;

  struct Request {
    char Kind;  // 't' touch, 'v' value, 'r' release
    std::string ID;
    double Value;
  };
  std::vector<Request> Requests;
  AAX_IEffectParameters* Echo = nullptr;

private:
  void Record(char kind, AAX_CParamID id, double value);
  std::mutex mMutex;
};

class MIDINode : public AAX_IMIDINode {
public:
  MIDINode();
  AAX_CMidiStream* GetNodeBuffer() override {
    ++mReads;
    return &mStream;
  }
  AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override;

  // The packets the node hands over in the coming block, copied into room
  // made beforehand (no allocation below 1024 packets).
  void SetIncoming(const std::vector<AAX_CMidiPacket>& packets);
  std::vector<AAX_CMidiPacket> Posted();
  size_t PostedCount();
  void ClearPosted();
  // How often the plug-in read the buffer.
  int BufferReads() const { return mReads.load(); }

private:
  std::vector<AAX_CMidiPacket> mIncoming;
  AAX_CMidiStream mStream{0, nullptr};
  OSSpinMutex mMutex;
  std::vector<AAX_CMidiPacket> mPosted;
  std::atomic<int> mReads{0};
};

class ViewContainer : public AAX_IViewContainer {
public:
  int32_t GetType() override { return Type; }
  void* GetPtr() override { return Pointer; }
  AAX_Result GetModifiers(uint32_t* modifiers) override;
  AAX_Result SetViewSize(AAX_Point& size) override;
  AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) override;
  AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) override;

  int32_t Type = AAX_eViewContainer_Type_NSView;
  void* Pointer = nullptr;
  uint32_t Modifiers = 0;
  struct Call {
    char Kind;  // 'd' down, 'u' up
    std::string ID;
    uint32_t Modifiers;
  };
  std::vector<Call> Calls;
  std::vector<AAX_Point> Sizes;
  // Called inside SetViewSize (a host resizing the plug-in's window).
  std::function<void(const AAX_Point&)> OnSetViewSize;
};

// --- Processing ------------------------------------------------------------------------

// One instance's context memory laid out by a described component: every
// registered field points at storage of this object.
class Instance {
public:
  Instance(const Component& component, int channels, int block);
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Lets the effect fill its private data (ResetFieldData), as a host
  // does before processing starts.
  AAX_Result Prepare(const AAX_IEffectParameters& effect);
  void SetLength(int32_t samples) { mLength = samples; }
  void* Context() { return mFields.data(); }
  void SetSideChainIndex(int32_t index) { mSideChain = index; }
  // The field's pointer (tests take fields away).
  void*& Field(AAX_CFieldIndex field) { return mFields[size_t(field)]; }

  std::vector<std::vector<float>> In, Out;
  MIDINode MIDIIn, MIDIOut;
  std::vector<float*> InPointers, OutPointers;

private:
  std::vector<void*> mFields;
  int32_t mLength;
  int32_t mSideChain = 0;
  float mBypass = 0.0f;
  std::vector<unsigned char> mPrivate;
  AAX_CFieldIndex mPrivateField = -1;
};

// Calls a process procedure with the instances' contexts in order (at
// most 64; allocates nothing).
void ProcessBatch(AAX_CProcessProc proc, Instance* const* instances, size_t count);
inline void ProcessBatch(AAX_CProcessProc proc, const std::vector<Instance*>& instances) {
  ProcessBatch(proc, instances.data(), instances.size());
}

}  // namespace AAXHost
