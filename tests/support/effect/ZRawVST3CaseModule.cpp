// VST 3 modules written on the kit alone for the cases the validator must
// judge by the format's rules, chosen by ZTEST_RAW_VST3_CASE when built:
//   1 a read-only meter whose texts parse to plain values (a host neither
//     sets it nor asks it texts);
//   2 one mono input and one mono output bus, refusing any other
//     arrangement (its output is NaN when handed two channels);
//   3 a gain whose text read back rounds up by a shown step ("7.500001"
//     for "7.500000");
//   4 a "Noise" switch that adds noise seeded per instance: deterministic
//     at its defaults, not once it is on;
//   5 an editor that raises an X error (BadWindow) when attached to an X11
//     window.
// One class is component, processor and controller; it passes its input
// through scaled by its gain.
#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "vst3/vst3plugin.h"

#ifndef ZTEST_RAW_VST3_CASE
#error "ZTEST_RAW_VST3_CASE selects the case"
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int ZCase = ZTEST_RAW_VST3_CASE;
constexpr FUID ZRawClass = MakeFUID(0x5A526177, 0x56535433, 0x43617365, 0x00000000 + ZTEST_RAW_VST3_CASE);
constexpr SpeakerArrangement ZMono = SpeakerArrangement(1) << 19, ZStereo = 3;
constexpr SpeakerArrangement ZArrangement = ZCase == 2 ? ZMono : ZStereo;
constexpr int32 ZChannels = ZCase == 2 ? 1 : 2;

void Write(String128 into, const std::string& text) {
  size_t i = 0;
  for (; i < text.size() && i + 1 < 128; ++i) into[i] = TChar(text[i]);
  into[i] = 0;
}

std::string Read(const TChar* text) {
  std::string out;
  for (size_t i = 0; i < 128 && text[i]; ++i) out += char(text[i] & 0x7F);
  return out;
}

// The editor of case 5: it maps a window that does not exist.
class ZRawView final : public CPluginView {
public:
  tresult isPlatformTypeSupported(FIDString type) override {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
  }
  tresult attached(void* parent, FIDString type) override {
    if (isPlatformTypeSupported(type) != kResultOk || !parent) return kResultFalse;
    if (Display* display = XOpenDisplay(nullptr)) {
      XMapWindow(display, 0x7FFFFFF0);
      XSync(display, False);
      XCloseDisplay(display);
    }
    return CPluginView::attached(parent, type);
  }
};

class ZRawVST3 final : public EditController, public IComponent, public IAudioProcessor {
public:
  ZRawVST3() {
    parameters.addParameter(u"Gain", u"", 0, 0.5, ParameterInfo::kCanAutomate, 0);
    if constexpr (ZCase == 1) parameters.addParameter(u"Meter", u"", 0, 0.0, ParameterInfo::kIsReadOnly, 1);
    if constexpr (ZCase == 4) parameters.addParameter(u"Noise", u"", 1, 0.0, ParameterInfo::kCanAutomate, 1);
    std::random_device seed;
    mNoise.seed(seed());
  }

  tresult queryInterface(const TUID iid, void** object) override {
    if (!object) return kInvalidArgument;
    if (QueryAs<IComponent>(iid, object, this) || QueryAs<IAudioProcessor>(iid, object, this)) return kResultOk;
    return EditController::queryInterface(iid, object);
  }
  uint32 addRef() override { return EditController::addRef(); }
  uint32 release() override { return EditController::release(); }

  tresult initialize(FUnknown* context) override { return EditController::initialize(context); }
  tresult terminate() override { return EditController::terminate(); }

  // The component.
  tresult getControllerClassId(TUID) override { return kNotImplemented; }
  tresult setIoMode(IoMode) override { return kResultOk; }
  int32 getBusCount(MediaType type, BusDirection) override { return type == kAudio ? 1 : 0; }
  tresult getBusInfo(MediaType type, BusDirection direction, int32 index, BusInfo& bus) override {
    if (type != kAudio || index != 0) return kInvalidArgument;
    bus = BusInfo{};
    bus.mediaType = kAudio;
    bus.direction = direction;
    bus.channelCount = ZChannels;
    Write(bus.name, direction == kInput ? "In" : "Out");
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
  }
  tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
  tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
  tresult setActive(TBool) override { return kResultOk; }
  tresult setState(IBStream* state) override {
    double values[2] = {};
    int32 read = 0;
    if (!state || state->read(values, sizeof values, &read) != kResultOk || read != int32(sizeof values))
      return kResultFalse;
    for (int32 i = 0; i < parameters.getParameterCount(); ++i)
      parameters.getParameterByIndex(i)->setNormalized(values[i]);
    return kResultOk;
  }
  tresult getState(IBStream* state) override {
    double values[2] = {};
    for (int32 i = 0; i < parameters.getParameterCount(); ++i)
      values[i] = parameters.getParameterByIndex(i)->getNormalized();
    int32 written = 0;
    return state && state->write(values, sizeof values, &written) == kResultOk ? kResultOk : kResultFalse;
  }
  tresult setComponentState(IBStream*) override { return kResultOk; }

  // The processor.
  tresult setBusArrangements(SpeakerArrangement* inputs, int32 ins, SpeakerArrangement* outputs,
                             int32 outs) override {
    const bool taken = ins == 1 && outs == 1 && inputs[0] == ZArrangement && outputs[0] == ZArrangement;
    return taken ? kResultOk : kResultFalse;
  }
  tresult getBusArrangement(BusDirection, int32 index, SpeakerArrangement& arrangement) override {
    if (index != 0) return kInvalidArgument;
    arrangement = ZArrangement;
    return kResultOk;
  }
  tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
  uint32 getLatencySamples() override { return 0; }
  tresult setupProcessing(ProcessSetup&) override { return kResultOk; }
  tresult setProcessing(TBool) override { return kResultOk; }
  uint32 getTailSamples() override { return 0; }
  tresult process(ProcessData& data) override {
    if (IParameterChanges* changes = data.inputParameterChanges)
      for (int32 i = 0; i < changes->getParameterCount(); ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        int32 offset = 0;
        ParamValue value = 0;
        if (queue && queue->getPointCount() > 0 &&
            queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
          if (Parameter* p = parameters.getParameter(queue->getParameterId()))
            if (!(p->getInfo().flags & ParameterInfo::kIsReadOnly)) p->setNormalized(value);
      }
    if (data.numInputs < 1 || data.numOutputs < 1) return kResultOk;
    const AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    const bool handed = in.numChannels == ZChannels && out.numChannels == ZChannels;
    const float gain = float(parameters.getParameterByIndex(0)->getNormalized());
    const bool noise = ZCase == 4 && parameters.getParameterByIndex(1)->getNormalized() > 0.5;
    std::uniform_real_distribution<float> spread(-1e-3f, 1e-3f);
    for (int32 c = 0; c < out.numChannels; ++c)
      for (int32 i = 0; i < data.numSamples; ++i) {
        float s = handed ? in.channelBuffers32[c][i] * gain : NAN;
        if (noise) s += spread(mNoise);
        out.channelBuffers32[c][i] = s;
      }
    return kResultOk;
  }

  // The controller.
  tresult getParamStringByValue(ParamID id, ParamValue value, String128 text) override {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.6f", value * (id == 0 ? 10.0 : 1.0));
    Write(text, shown);
    return kResultOk;
  }
  tresult getParamValueByString(ParamID id, TChar* text, ParamValue& value) override {
    char* end = nullptr;
    const std::string typed = Read(text);
    const double number = std::strtod(typed.c_str(), &end);
    if (typed.empty() || !std::isfinite(number)) return kResultFalse;
    // The meter answers its plain value; the gain of case 3 rounds up.
    if (id == 1 && ZCase == 1) {
      value = number;
      return kResultOk;
    }
    value = number / (id == 0 ? 10.0 : 1.0) * (ZCase == 3 && id == 0 ? 1.0000001 : 1.0);
    value = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    return kResultOk;
  }
  IPlugView* createView(FIDString) override { return ZCase == 5 ? new ZRawView : nullptr; }

private:
  ~ZRawVST3() override = default;
  std::minstd_rand mNoise;
};

FUnknown* Create(void*) { return static_cast<IComponent*>(new ZRawVST3); }

}  // namespace

#define ZRAW_EXPORT extern "C" __attribute__((visibility("default")))

ZRAW_EXPORT bool ModuleEntry(void*) { return true; }
ZRAW_EXPORT bool ModuleExit() { return true; }

ZRAW_EXPORT IPluginFactory* GetPluginFactory() {
  if (gPluginFactory) {
    gPluginFactory->addRef();
    return gPluginFactory;
  }
  PFactoryInfo info{};
  std::strcpy(info.vendor, "Vandrell tests");
  auto* factory = new CPluginFactory(info);
  gPluginFactory = factory;
  PClassInfo2 c{};
  std::memcpy(c.cid, ZRawClass.Bytes, sizeof c.cid);
  c.cardinality = PClassInfo::kManyInstances;
  std::strcpy(c.category, "Audio Module Class");
  std::snprintf(c.name, sizeof c.name, "Raw case %d", ZCase);
  std::strcpy(c.subCategories, "Fx");
  std::strcpy(c.version, "1.0");
  std::strcpy(c.sdkVersion, "VST 3.7");
  factory->registerClass(c, &Create, nullptr);
  return factory;
}
