#pragma once
// The types, records and host interfaces of the AAX interface as our
// stand-in kit knows them: result codes, stem formats, property and
// notification numbers, the MIDI packet and chunk layouts, and the abstract
// objects a host hands to a plug-in (collection and descriptors during
// registration; controller, transport, MIDI nodes, automation delegate and
// view container per instance). The host half (aaxhost.h) implements them.
#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CParamID = const char*;
using AAX_CPropertyValue = int32_t;
using AAX_CBoolean = uint8_t;

enum AAX_EError : AAX_Result {
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
};

// Stem formats: layout index in the high 16 bits, channels in the low.
enum AAX_EStemFormat : uint32_t {
  AAX_eStemFormat_Mono = 0x00000001,
  AAX_eStemFormat_Stereo = 0x00010002,
  AAX_eStemFormat_None = 0xFF9C0000,
};
inline int32_t AAX_STEM_FORMAT_CHANNEL_COUNT(uint32_t format) { return int32_t(format & 0xFFFF); }

// Component properties the program sets by number.
enum AAX_EProperty : int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_SupportsSaveRestore = 304,
  AAX_eProperty_UsesClientGUI = 308,
};

// Notifications a host sends an instance.
enum AAX_ENotificationEvent : AAX_CTypeID {
  AAX_eNotificationEvent_TrackNameChanged = 0x4158746E,       // 'AXtn'
  AAX_eNotificationEvent_SideChainBeingConnected = 0x41587363,  // 'AXsc'
  AAX_eNotificationEvent_EnteringOfflineMode = 0x41586F66,    // 'AXof'
  AAX_eNotificationEvent_ExitingOfflineMode = 0x41586F78,     // 'AXox'
};

enum AAX_EParameterType : int32_t { AAX_eParameterType_Discrete = 0, AAX_eParameterType_Continuous = 1 };
enum AAX_EMIDINodeType : int32_t { AAX_eMIDINodeType_LocalInput = 0, AAX_eMIDINodeType_LocalOutput = 1 };
enum AAX_EViewContainer_Type : int32_t {
  AAX_eViewContainer_Type_NULL = 0,
  AAX_eViewContainer_Type_NSView = 1,
  AAX_eViewContainer_Type_HWND = 3,
};
enum AAX_EModifiers : uint32_t { AAX_eModifiers_SecondaryButton = 0x10 };

// The master bypass parameter's identifier.
constexpr const char* cDefaultMasterBypassID = "MasterBypassID";

// A four-character code read as a big-endian 32-bit value.
constexpr AAX_CTypeID AAX_FourCC(const char (&code)[5]) {
  return (AAX_CTypeID(uint8_t(code[0])) << 24) | (AAX_CTypeID(uint8_t(code[1])) << 16) |
         (AAX_CTypeID(uint8_t(code[2])) << 8) | AAX_CTypeID(uint8_t(code[3]));
}

struct AAX_Point {
  float vert;
  float horz;
};

// --- MIDI --------------------------------------------------------------------------

struct AAX_CMidiPacket {
  uint32_t mTimestamp;
  uint32_t mLength;
  unsigned char mData[4];
  AAX_CBoolean mIsImmediate;
  unsigned char mPadding[3];
};
static_assert(sizeof(AAX_CMidiPacket) == 16, "a MIDI packet is 16 bytes");

struct AAX_CMidiStream {
  uint32_t mBufferSize;
  AAX_CMidiPacket* mBuffer;
};

// --- Chunks --------------------------------------------------------------------------

struct AAX_SPlugInChunk {
  int32_t fSize;
  int32_t fVersion;
  AAX_CTypeID fManufacturerID;
  AAX_CTypeID fProductID;
  AAX_CTypeID fPlugInID;
  AAX_CTypeID fChunkID;
  unsigned char fName[32];
  // fSize bytes follow from here (the host allocates them).
  char fData[1];
};
static_assert(offsetof(AAX_SPlugInChunk, fData) == 56, "chunk data starts at byte 56");

// The chunk's data bytes (fData declares only the first).
inline char* AAX_ChunkData(AAX_SPlugInChunk* chunk) {
  return reinterpret_cast<char*>(chunk) + offsetof(AAX_SPlugInChunk, fData);
}
inline const char* AAX_ChunkData(const AAX_SPlugInChunk* chunk) {
  return reinterpret_cast<const char*>(chunk) + offsetof(AAX_SPlugInChunk, fData);
}

// --- Strings -------------------------------------------------------------------------

class AAX_IString {
public:
  virtual ~AAX_IString() = default;
  virtual uint32_t Length() const = 0;
  virtual uint32_t MaxLength() const = 0;
  virtual const char* Get() const = 0;
  // Copies the text (cut at MaxLength).
  virtual void Set(const char* text) = 0;
};

// --- Processing and factories ----------------------------------------------------

// The native process procedure: an array of instance contexts and one past
// its end.
using AAX_CProcessProc = void (*)(void* const inInstancesBegin[], const void* inInstancesEnd);
class AAX_IEffectParameters;
class AAX_IEffectGUI;
using AAX_CCreateParametersProc = AAX_IEffectParameters* (*)();
using AAX_CCreateGUIProc = AAX_IEffectGUI* (*)();

enum AAX_EProcPtrID : AAX_CTypeID { kAAX_ProcPtrID_Create_EffectParameters = 0, kAAX_ProcPtrID_Create_EffectGUI = 1 };

// --- Registration (host objects the program describes itself into) -------------

class AAX_IPropertyMap {
public:
  virtual ~AAX_IPropertyMap() = default;
  virtual AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) = 0;
};

class AAX_IComponentDescriptor {
public:
  virtual ~AAX_IComponentDescriptor() = default;
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t format, const char* name) = 0;
  virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, int32_t type) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t type, const char* name, uint32_t channelMask) = 0;
  // Owned by the component.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                           void* initProc, void* backgroundProc, AAX_CTypeID* procID) = 0;
};

class AAX_IEffectDescriptor {
public:
  virtual ~AAX_IEffectDescriptor() = default;
  // Owned by the effect descriptor; null when none can be made.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddProcPtr(void* proc, AAX_CTypeID procID) = 0;
};

class AAX_ICollection {
public:
  virtual ~AAX_ICollection() = default;
  // Owned by the collection; null when none can be made.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

// --- Per instance ------------------------------------------------------------------

class AAX_ITransport {
public:
  virtual ~AAX_ITransport() = default;
  virtual AAX_Result GetCurrentTempo(double* tempo) const = 0;
  virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
  virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
  virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const = 0;
  virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const = 0;
};

class AAX_IController {
public:
  virtual ~AAX_IController() = default;
  virtual AAX_Result GetSampleRate(float* rate) const = 0;
  virtual AAX_Result GetInputStemFormat(uint32_t* format) const = 0;
  virtual AAX_Result GetOutputStemFormat(uint32_t* format) const = 0;
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
  // A data packet for a context field, posted by the packet dispatcher.
  virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
  // The transport of the host; may be null.
  virtual AAX_ITransport* GetTransport() = 0;
};

class AAX_IAutomationDelegate {
public:
  virtual ~AAX_IAutomationDelegate() = default;
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};

// A MIDI node field points at one of these.
class AAX_IMIDINode {
public:
  virtual ~AAX_IMIDINode() = default;
  virtual AAX_CMidiStream* GetNodeBuffer() = 0;
  virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
};

class AAX_IViewContainer {
public:
  virtual ~AAX_IViewContainer() = default;
  virtual int32_t GetType() = 0;
  virtual void* GetPtr() = 0;
  virtual AAX_Result GetModifiers(uint32_t* modifiers) = 0;
  virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
  virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) = 0;
};
