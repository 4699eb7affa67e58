#pragma once
// Our stand-in for the VST 3 kit's interfaces: the names, types and values
// the VST 3 adapter and its hosts use, and nothing more. Interface
// identifiers are this kit's own; a module built on it talks only to hosts
// built on it (the offline host and the tests).
//
// Reference counting: every interface derives from FUnknown; queryInterface
// adds a reference to what it answers; the creator of an object holds its
// first reference.
#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using tresult = int32;
using TChar = char16_t;
using char8 = char;
using FIDString = const char8*;
using TUID = char[16];

// Result codes.
enum : tresult {
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6
};

// A 16-byte identifier kept as a value.
struct FUID {
  char Bytes[16];
  constexpr bool Equals(const char* other) const {
    for (int i = 0; i < 16; ++i)
      if (Bytes[i] != other[i]) return false;
    return true;
  }
};

// The identifier made of a 16-character text, byte for byte.
constexpr FUID MakeFUID(const char (&text)[17]) {
  FUID id{};
  for (int i = 0; i < 16; ++i) id.Bytes[i] = text[i];
  return id;
}

class FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:FUnknown....");
  virtual tresult queryInterface(const TUID iid, void** object) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;

protected:
  virtual ~FUnknown() = default;
};

// Answers object as interface I when iid names it (adding a reference).
template <class I, class T>
bool QueryAs(const TUID iid, void** object, T* self) {
  if (!I::iid.Equals(iid)) return false;
  I* answer = self;
  answer->addRef();
  *object = answer;
  return true;
}

class IPluginBase : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IPluginBase.");
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
};

// A stream of bytes the host owns.
class IBStream : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IBStream....");
  enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
};

struct PFactoryInfo {
  enum : int32 { kNoFlags = 0, kClassesDiscardable = 1, kLicenseCheck = 2, kComponentNonDiscardable = 8, kUnicode = 16 };
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

struct PClassInfo {
  enum : int32 { kManyInstances = 0x7FFFFFFF };
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IPlugFactory");
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult createInstance(FIDString cid, FIDString iid, void** object) = 0;
};

class IPluginFactory2 : public IPluginFactory {
public:
  static constexpr FUID iid = MakeFUID("zk3:IPlugFactor2");
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

struct ViewRect {
  int32 left = 0;
  int32 top = 0;
  int32 right = 0;
  int32 bottom = 0;
  int32 getWidth() const { return right - left; }
  int32 getHeight() const { return bottom - top; }
};

class IPlugView;

class IPlugFrame : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IPlugFrame..");
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugView : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IPlugView...");
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16_t key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16_t key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(bool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

constexpr FIDString kPlatformTypeNSView = "NSView";

namespace Vst {

using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using ProgramListID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using CtrlNumber = int16;
using String128 = TChar[128];

enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum RestartFlags : int32 {
  kReloadComponent = 1,
  kIoChanged = 2,
  kParamValuesChanged = 4,
  kLatencyChanged = 8,
  kParamTitlesChanged = 16
};
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;
constexpr CtrlNumber kAfterTouch = 128;
constexpr CtrlNumber kPitchBend = 129;
constexpr CtrlNumber kCountCtrlNumber = 130;

struct BusInfo {
  enum BusFlags : uint32 { kDefaultActive = 1 };
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

struct ParameterInfo {
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsWrapAround = 4,
    kIsList = 8,
    kIsHidden = 16,
    kIsProgramChange = 0x8000,
    kIsBypass = 0x10000
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels = 0;
  uint64 silenceFlags = 0;
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
  AudioBusBuffers() : channelBuffers32(nullptr) {}
};

struct ProcessContext {
  enum StatesAndFlags : uint32 {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kContTimeValid = 1 << 17
  };
  uint32 state = 0;
  double sampleRate = 0;
  TSamples projectTimeSamples = 0;
  int64 systemTime = 0;
  TSamples continousTimeSamples = 0;
  TQuarterNotes projectTimeMusic = 0;
  TQuarterNotes barPositionMusic = 0;
  TQuarterNotes cycleStartMusic = 0;
  TQuarterNotes cycleEndMusic = 0;
  double tempo = 0;
  int32 timeSigNumerator = 0;
  int32 timeSigDenominator = 0;
};

// Host events: 48 bytes each; the payload follows the common fields.
struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;
  int32 length;
  int32 noteId;
};
struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};
struct DataEvent {
  enum DataTypes : uint32 { kMidiSysEx = 0 };
  uint32 size;
  uint32 type;
  const uint8* bytes;
};
struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};
struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

struct Event {
  enum EventFlags : uint16 { kIsLive = 1 };
  enum EventTypes : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kLegacyMIDICCOutEvent = 65535
  };
  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    LegacyMIDICCOutEvent midiCCOut;
    // The payload area as bytes.
    uint8 payload[24];
  };
};
static_assert(sizeof(Event) == 48, "a host event is 48 bytes");

class IParamValueQueue : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IParamValueQ");
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

class IParameterChanges : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IParamChange");
  virtual int32 getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

class IEventList : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IEventList..");
  virtual int32 getEventCount() = 0;
  virtual tresult getEvent(int32 index, Event& e) = 0;
  virtual tresult addEvent(Event& e) = 0;
};

struct ProcessData {
  int32 processMode = kRealtime;
  int32 symbolicSampleSize = kSample32;
  int32 numSamples = 0;
  int32 numInputs = 0;
  int32 numOutputs = 0;
  AudioBusBuffers* inputs = nullptr;
  AudioBusBuffers* outputs = nullptr;
  IParameterChanges* inputParameterChanges = nullptr;
  IParameterChanges* outputParameterChanges = nullptr;
  IEventList* inputEvents = nullptr;
  IEventList* outputEvents = nullptr;
  ProcessContext* processContext = nullptr;
};

class IComponent : public IPluginBase {
public:
  static constexpr FUID iid = MakeFUID("zk3:IComponent..");
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(IoMode mode) = 0;
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, bool state) = 0;
  virtual tresult setActive(bool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
};

class IAudioProcessor : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IAudioProces");
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                     int32 numOuts) = 0;
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(bool state) = 0;
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
};

class IComponentHandler : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IComponentHa");
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
};

class IContextMenuTarget : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IContextMTgt");
  virtual tresult executeMenuItem(int32 tag) = 0;
};

struct IContextMenuItem {
  enum Flags : int32 { kIsSeparator = 1, kIsDisabled = 2, kIsChecked = 4 };
  String128 name;
  int32 tag;
  int32 flags;
};

class IContextMenu : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IContextMenu");
  using Item = IContextMenuItem;
  virtual int32 getItemCount() = 0;
  virtual tresult getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
  virtual tresult addItem(const Item& item, IContextMenuTarget* target) = 0;
  virtual tresult removeItem(const Item& item, IContextMenuTarget* target) = 0;
  virtual tresult popup(int32 x, int32 y) = 0;
};

class IComponentHandler3 : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IComponentH3");
  virtual IContextMenu* createContextMenu(IPlugView* view, const ParamID* paramID) = 0;
};

class IEditController : public IPluginBase {
public:
  static constexpr FUID iid = MakeFUID("zk3:IEditControl");
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
};

class IEditController2 : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IEditContrl2");
  virtual tresult setKnobMode(int32 mode) = 0;
  virtual tresult openHelp(bool onlyCheck) = 0;
  virtual tresult openAboutBox(bool onlyCheck) = 0;
};

class IUnitInfo : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IUnitInfo...");
  virtual int32 getUnitCount() = 0;
  virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, const char8* attributeId,
                                 String128 attributeValue) = 0;
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
  virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

class IMidiMapping : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IMidiMapping");
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                              ParamID& id) = 0;
};

class IConnectionPoint : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IConnectionP");
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
};

class IParameterFinder : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IParamFinder");
  virtual tresult findParameter(int32 xPos, int32 yPos, ParamID& resultTag) = 0;
};

class IHostApplication : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IHostApplic.");
  virtual tresult getName(String128 name) = 0;
};

// Named attributes handed over by the host.
class IAttributeList : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IAttributeLs");
  using AttrID = const char*;
  virtual tresult getInt(AttrID id, int64& value) = 0;
  virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
};

namespace ChannelContext {
class IInfoListener : public FUnknown {
public:
  static constexpr FUID iid = MakeFUID("zk3:IInfoListenr");
  virtual tresult setChannelContextInfos(IAttributeList* list) = 0;
};
constexpr const char* kChannelNameKey = "channel name";
constexpr const char* kChannelColorKey = "channel color";
constexpr const char* kChannelPluginLocationKey = "channel plugin location";
enum : int64 { kPreVolumeFader = 0, kPostVolumeFader = 1, kUsedAsPanner = 2 };
}  // namespace ChannelContext

}  // namespace Vst
}  // namespace Steinberg
