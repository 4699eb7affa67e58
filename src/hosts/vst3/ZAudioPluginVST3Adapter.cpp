// The VST 3 adapter object: identity, set-up, buses, latency, channel
// context and the state stream.
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"

#include <cstring>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "graphics/ZColor.h"
#include "plugin/ZAudioPlugin.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// A bus name as the kit takes it (zero-terminated UTF-16, cut to 127).
void ZVST3BusName(const ZStringT<60>& name, String128 out) {
  ZBuffer wide = name.GetUTF16(1);
  CopyString16(out, reinterpret_cast<const TChar*>(wide.GetData()), 128);
}

// The adapters whose processing-state call or latency report runs on this
// thread, for the calls a host makes back from inside one. The format lets
// a host switch processing on its processing thread while the main thread
// reports a latency: each thread sees only its own. Never waits or
// allocates; nesting beyond the capacity counts as inside.
class ZVST3Nesting {
public:
  explicit ZVST3Nesting(const void* adapter) {
    if (sCount < Capacity) sAdapters[sCount] = adapter;
    ++sCount;
  }
  ~ZVST3Nesting() { --sCount; }
  ZVST3Nesting(const ZVST3Nesting&) = delete;
  ZVST3Nesting& operator=(const ZVST3Nesting&) = delete;
  static bool Inside(const void* adapter) {
    if (sCount > Capacity) return true;
    for (int i = 0; i < sCount; ++i)
      if (sAdapters[i] == adapter) return true;
    return false;
  }

private:
  static constexpr int Capacity = 8;
  static inline thread_local const void* sAdapters[Capacity] = {};
  static inline thread_local int sCount = 0;
};
}  // namespace

ZAudioPluginVST3Adapter::ZAudioPluginVST3Adapter(ZAudioPlugin& plugin)
    : mPendingOut(new Event[MIDIOutCapacity]()),
      mBlockOut(new Event[MIDIOutCapacity]()),
      mHandedOut(new Event[MIDIOutCapacity]()) {
  mHostSetValues.AllocateUp(16);
  SetPlugin(plugin, ZStringT<60>("VST3"));
}

ZAudioPluginVST3Adapter::~ZAudioPluginVST3Adapter() {
  if (mEditor) mEditor->Detach();
  mEditor = nullptr;
}

tresult ZAudioPluginVST3Adapter::queryInterface(const TUID iid, void** object) {
  if (!object) return kInvalidArgument;
  if (QueryAs<IComponent>(iid, object, this) || QueryAs<IAudioProcessor>(iid, object, this) ||
      QueryAs<IMidiMapping>(iid, object, this) || QueryAs<ChannelContext::IInfoListener>(iid, object, this))
    return kResultOk;
  if (IConnectionPoint::iid.Equals(iid)) {
    *object = nullptr;
    return kNoInterface;
  }
  return EditControllerEx1::queryInterface(iid, object);
}

bool ZAudioPluginVST3Adapter::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "ZAudioPluginVST3Adapter") == 0) return true;
  return askBaseClass && EditControllerEx1::isTypeOf(name, true);
}

// --- Set-up --------------------------------------------------------------------------

tresult ZAudioPluginVST3Adapter::initialize(FUnknown* context) {
  const tresult base = EditController::initialize(context);
  if (base == kResultFalse) return kResultOk;
  if (base != kResultOk) return base;
  ZGuard("ZAudioPluginVST3Adapter::initialize", [&] {
    IHostApplication* application = nullptr;
    if (context &&
        context->queryInterface(IHostApplication::iid.Bytes, reinterpret_cast<void**>(&application)) == kResultOk &&
        application) {
      String128 name{};
      if (application->getName(name) == kResultOk) {
        name[127] = 0;
        HostName = ZStringT<60>(reinterpret_cast<const ZChar*>(name));
      }
      application->release();
    }
    mInResize = false;
    mInputArrangement = 3;
    mOutputArrangement = 3;
    SetChannels(2, 2);
    CreateChannels();
    ZAudioPlugin& plugin = *GetPlugin();
    if (plugin.HasOption(ZAudioPlugin::OptionMIDIInput)) addEventInput("Midi In", 16, kMain, BusInfo::kDefaultActive);
    if (plugin.HasOption(ZAudioPlugin::OptionMIDIOutput))
      addEventOutput("Midi Out", 16, kMain, BusInfo::kDefaultActive);
    InitializeEditController();
    Setup(false);
  });
  InterfaceInitialized();
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::terminate() {
  const tresult result = EditController::terminate();
  mComponentHandler = nullptr;
  return result;
}

void ZAudioPluginVST3Adapter::CreateChannels() {
  removeAudioBusses();
  ZAudioPlugin& plugin = *GetPlugin();
  String128 name;
  for (int i = 0; i < plugin.GetInputBusCount(); ++i) {
    ZVST3BusName(plugin.GetInputBusName(i), name);
    mAudioInputs.append(new AudioBus(name, i == 1 ? kAux : kMain, BusInfo::kDefaultActive, mInputArrangement));
  }
  for (int i = 0; i < plugin.GetOutputBusCount(); ++i) {
    ZVST3BusName(plugin.GetOutputBusName(i), name);
    mAudioOutputs.append(new AudioBus(name, kMain, BusInfo::kDefaultActive, mOutputArrangement));
  }
}

void ZAudioPluginVST3Adapter::removeAudioBusses() {
  mAudioInputs.clear();
  mAudioOutputs.clear();
}

void ZAudioPluginVST3Adapter::addEventInput(const char* name, int32 channels, BusType type, int32 flags) {
  String128 wide;
  ZVST3BusName(ZStringT<60>(name), wide);
  mEventInputs.append(new EventBus(wide, type, flags, channels));
}

void ZAudioPluginVST3Adapter::addEventOutput(const char* name, int32 channels, BusType type, int32 flags) {
  String128 wide;
  ZVST3BusName(ZStringT<60>(name), wide);
  mEventOutputs.append(new EventBus(wide, type, flags, channels));
}

// --- Buses ---------------------------------------------------------------------------

namespace {
BusList* ZVST3BusListOf(BusList& audioIn, BusList& audioOut, BusList& eventIn, BusList& eventOut, MediaType type,
                        BusDirection dir) {
  if (type == kAudio) return dir == kInput ? &audioIn : &audioOut;
  if (type == kEvent) return dir == kInput ? &eventIn : &eventOut;
  return nullptr;
}
}  // namespace

int32 ZAudioPluginVST3Adapter::getBusCount(MediaType type, BusDirection dir) {
  BusList* list = ZVST3BusListOf(mAudioInputs, mAudioOutputs, mEventInputs, mEventOutputs, type, dir);
  return list ? list->count() : 0;
}

tresult ZAudioPluginVST3Adapter::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  BusList* list = ZVST3BusListOf(mAudioInputs, mAudioOutputs, mEventInputs, mEventOutputs, type, dir);
  Bus* found = list ? list->at(index) : nullptr;
  if (!found) return kResultFalse;
  bus.mediaType = type;
  bus.direction = dir;
  return found->getInfo(bus) ? kResultOk : kResultFalse;
}

tresult ZAudioPluginVST3Adapter::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  BusList* list = ZVST3BusListOf(mAudioInputs, mAudioOutputs, mEventInputs, mEventOutputs, type, dir);
  Bus* found = list ? list->at(index) : nullptr;
  if (!found) return kResultFalse;
  found->setActive(state);
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts) {
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kResultFalse;
  ZAudioPlugin& plugin = *GetPlugin();
  const int32 limit = plugin.GetMaximumChannels();
  int32 largestIn = 0, smallestIn = 0x7FFFFFFF, largestOut = 0, smallestOut = 0x7FFFFFFF;
  for (int32 i = 0; i < numIns; ++i) {
    const int32 count = getChannelCount(inputs[i]);
    if (count > largestIn) largestIn = count;
    if (count < smallestIn) smallestIn = count;
  }
  for (int32 i = 0; i < numOuts; ++i) {
    const int32 count = getChannelCount(outputs[i]);
    if (count > largestOut) largestOut = count;
    if (count < smallestOut) smallestOut = count;
  }
  if (largestIn > limit || (plugin.GetInputBusCount() > 0 && smallestIn == 0) || largestOut > limit ||
      smallestOut == 0)
    return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::setBusArrangements", [&] {
    if (numIns > 0) mInputArrangement = inputs[0];
    if (numOuts > 0) mOutputArrangement = outputs[0];
    CreateChannels();
    SetChannels(largestIn, largestOut);
    for (int32 k = 0; k < numIns && k < mAudioInputs.count(); ++k)
      static_cast<AudioBus*>(mAudioInputs.at(k))->setArrangement(inputs[k]);
    for (int32 k = 0; k < numOuts && k < mAudioOutputs.count(); ++k)
      static_cast<AudioBus*>(mAudioOutputs.at(k))->setArrangement(outputs[k]);
    result = kResultOk;
  });
  return result;
}

tresult ZAudioPluginVST3Adapter::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arrangement) {
  BusList& list = dir == kInput ? mAudioInputs : mAudioOutputs;
  Bus* bus = list.at(index);
  if (!bus) return kResultFalse;
  arrangement = static_cast<AudioBus*>(bus)->getArrangement();
  return kResultOk;
}

// --- Processing states -----------------------------------------------------------------

tresult ZAudioPluginVST3Adapter::setActive(TBool state) {
  if (ZVST3Nesting::Inside(this)) {
    mActive = state != 0;
    return kResultOk;
  }
  ZVST3Nesting nesting(this);
  ZGuard("ZAudioPluginVST3Adapter::setActive", [&] {
    if (state && !mActive) Setup(true);
  });
  mActive = state != 0;
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::setProcessing(TBool state) {
  if (ZVST3Nesting::Inside(this)) {
    mProcessing = state != 0;
    return kResultOk;
  }
  ZVST3Nesting nesting(this);
  ZGuard("ZAudioPluginVST3Adapter::setProcessing", [&] {
    if (state && !mProcessing) Setup(false);
  });
  mProcessing = state != 0;
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::setupProcessing(ProcessSetup& setup) {
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultOk) return kResultFalse;
  // A rate no host runs at (or not a number) is refused before anything
  // changes: past 2^31 Hz the set-up's conversions to int overflow.
  if (!(setup.sampleRate >= MinSampleRate && setup.sampleRate <= MaxSampleRate)) return kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::setupProcessing", [&] {
    SetOffline(setup.processMode == kOffline);
    SetMaximumBlockSize(setup.maxSamplesPerBlock);
    if (setup.sampleRate > 100.0) {
      SetSampleRate(setup.sampleRate);
      Setup(false);
    }
  });
  return kResultOk;
}

uint32 ZAudioPluginVST3Adapter::getLatencySamples() {
  int latency = 0;
  ZGuard("ZAudioPluginVST3Adapter::getLatencySamples", [&] { latency = GetPlugin()->GetLatencyToReportToDAW(); });
  if (latency < 0) latency = 0;
  mToldLatency.store(latency, std::memory_order_relaxed);
  return uint32(latency);
}

void ZAudioPluginVST3Adapter::TellLatencyChange() {
  if (!mComponentHandler || ZVST3Nesting::Inside(this) || IsLoadingState()) return;
  int latency = 0;
  ZGuard("ZAudioPluginVST3Adapter::TellLatencyChange", [&] { latency = GetPlugin()->GetLatencyToReportToDAW(); });
  if (latency < 0) latency = 0;
  if (mToldLatency.exchange(latency, std::memory_order_relaxed) == latency) return;
  ZVST3Nesting nesting(this);
  ZGuard("ZAudioPluginVST3Adapter::TellLatencyChange", [&] { mComponentHandler->restartComponent(kLatencyChanged); });
}

uint32 ZAudioPluginVST3Adapter::getTailSamples() {
  int tail = 0;
  ZGuard("ZAudioPluginVST3Adapter::getTailSamples", [&] { tail = GetPlugin()->GetFull_TailSamples(); });
  return tail < 0 ? 0xFFFFFFFFu : uint32(tail);
}

void ZAudioPluginVST3Adapter::ReportLatency(int samples) {
  ZAudioPluginInterface::ReportLatency(samples);
  TellLatencyChange();
}

tresult ZAudioPluginVST3Adapter::setChannelContextInfos(IAttributeList* list) {
  if (!list) return kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::setChannelContextInfos", [&] {
    bool changed = false;
    TChar name[128] = {};
    if (list->getString(ChannelContext::kChannelNameKey, name, sizeof(name)) == kResultOk) {
      name[127] = 0;
      changed |= SetHostInfo_TrackName(ZStringT<60>(reinterpret_cast<const ZChar*>(name)));
    }
    int64 color = 0;
    if (list->getInt(ChannelContext::kChannelColorKey, color) == kResultOk) {
      // The host's alpha-red-green-blue number becomes red, green, blue,
      // alpha in memory order.
      const uint32 argb = uint32(color);
      ZColor value;
      value.R = uint8(argb >> 16);
      value.G = uint8(argb >> 8);
      value.B = uint8(argb);
      value.A = uint8(argb >> 24);
      changed |= SetHostInfo_TrackColor(value);
    }
    int64 location = 0;
    if (list->getInt(ChannelContext::kChannelPluginLocationKey, location) == kResultOk)
      changed |= SetHostInfo_PostFader(location == ChannelContext::kPostVolumeFader);
    if (changed) GetPlugin()->HostInfoChanged();
  });
  return kResultOk;
}

// --- State -----------------------------------------------------------------------------

tresult ZAudioPluginVST3Adapter::getState(IBStream* state) {
  if (!state) return kInvalidArgument;
  tresult result = kInternalError;
  ZGuard("ZAudioPluginVST3Adapter::getState", [&] {
    ZMemoryStream stream;
    SaveSettings(stream);
    result = state->write(stream.GetData(), int32(stream.GetSize()), nullptr);
  });
  return result;
}

tresult ZAudioPluginVST3Adapter::setState(IBStream* state) {
  if (!state) return kInvalidArgument;
  tresult result = kInternalError;
  ZGuard("ZAudioPluginVST3Adapter::setState", [&] {
    ZMemoryStream stream;
    char chunk[4096];
    int64 total = 0;
    for (;;) {
      int32 read = 0;
      state->read(chunk, int32(sizeof(chunk)), &read);
      if (read <= 0) break;
      if (read > int32(sizeof(chunk))) read = int32(sizeof(chunk));
      total += read;
      if (total > mStateLimit) return;
      stream.Write(chunk, read);
    }
    stream.Seek(0, ZStream::Begin);
    ZBuffer bytes = stream.GetZBufferAndDetach();
    if (LoadSettings(bytes)) result = kResultOk;
  });
  if (result == kResultOk) {
    // Values the host set before the load are the old state's.
    ZLockerT<1> lock(mValueListLock, true, 1);
    mHostSetValues.Clear(0, 0);
  }
  return result;
}
