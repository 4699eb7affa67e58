// VST 3 modules written on the kit alone for the cases the validator must
// judge by the format's rules, chosen by ZTEST_RAW_VST3_CASE when built:
//   1 a read-only meter whose texts parse to plain values (a host neither
//     sets it nor asks it texts, nor automates it: a point for it makes
//     the output NaN);
//   2 one mono input and one mono output bus, refusing any other
//     arrangement (its output is NaN when handed two channels);
//   3 a gain whose text read back rounds up by a shown step ("7.500001"
//     for "7.500000");
//   4 a "Noise" switch that adds noise seeded per instance: deterministic
//     at its defaults, not once it is on;
//   5 an editor that raises an X error (BadWindow) when attached to an X11
//     window;
//   6 an editor whose window inside the host's asks the embedder to map it
//     (XEmbed) and draws once it is shown and told it is embedded;
//   7 the same, reporting a size of 0 x 0 until it is attached;
//   8 a processor that outputs NaN when a block's process mode is not the
//     one of its set-up;
//   9 a factory that describes its class only in UTF-16
//     (getClassInfoUnicode);
//  10 a factory of two audio classes, the second of which outputs NaN;
//  11 a processor that never returns from process;
//  12 a pure delay of half a second that reports no latency (a delay is no
//     latency);
//  13 no state: an empty one saved, and an empty one refused;
//  14 a noise source: noise seeded per instance, scaled by its gain;
//  15 a parameter marked automatable and read-only at once;
//  16 a bypass that reaches the processor only in a process of 0 samples
//     (a flush) and is kept in the state;
//  17 an instrument: silent but for the notes it plays;
//  18 an editor that looks up the window manager's atoms only if they
//     exist (as JUCE does) when the module loads, and sets properties with
//     them when attached;
//  19 a gain whose text shows 12 decimals of a float computation (its
//     level in dB, finer than a float holds) and whose parse leaves values
//     out of range to the parameter, which clamps them;
//  20 an editor whose window inside the host's stays unmapped (its
//     _XEMBED_INFO does not ask to be mapped): it never appears;
//  21 the bypass of case 16, but a process of 0 samples is skipped whole;
//  22 a processor whose output is NaN below 16 kHz;
//  23 an editor that maps its window inside the host's and never draws;
//  24 a set-up that takes 130 ms (setupProcessing): a group that sets it
//     up at each rate takes longer than a short time limit in all, making
//     progress meanwhile;
//  25 a gain whose parse lets a text that is not a number through: the
//     clamp's comparisons keep NaN.
// One class is component, processor and controller; it passes its input
// through scaled by its gain.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZRawEmbedWindow.h"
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
constexpr int32 ZDelay = 24000;

// Case 18: the atoms as the module found them when it loaded (None where
// no client had made them).
Atom gWindowType = 0, gWindowTypeNormal = 0;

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

// The editor of cases 6, 7, 18, 20 and 23: the shared case window inside
// the host's, its events handled on a timer of the host's run loop.
class ZRawEmbedView final : public CPluginView, public Linux::ITimerHandler {
public:
  ZRawEmbedView() {
    if constexpr (ZCase != 7) mRect = {0, 0, ZRawEmbedWindow::Width, ZRawEmbedWindow::Height};
  }
  tresult queryInterface(const TUID iid, void** object) override {
    if (QueryAs<Linux::ITimerHandler>(iid, object, this)) return kResultOk;
    return CPluginView::queryInterface(iid, object);
  }
  uint32 addRef() override { return CPluginView::addRef(); }
  uint32 release() override { return CPluginView::release(); }
  tresult isPlatformTypeSupported(FIDString type) override {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
  }
  tresult attached(void* parent, FIDString type) override {
    if (isPlatformTypeSupported(type) != kResultOk || !parent || !mFrame) return kResultFalse;
    if (!mWindow.Open(reinterpret_cast<uintptr_t>(parent), gWindowType, gWindowTypeNormal)) return kResultFalse;
    mRect = {0, 0, ZRawEmbedWindow::Width, ZRawEmbedWindow::Height};
    Linux::IRunLoop* loop = nullptr;
    if (mFrame->queryInterface(Linux::IRunLoop::iid.Bytes, reinterpret_cast<void**>(&loop)) == kResultOk && loop) {
      mLoop = loop;
      mLoop->registerTimer(this, 20);
    }
    return CPluginView::attached(parent, type);
  }
  tresult removed() override {
    if (mLoop) {
      mLoop->unregisterTimer(this);
      mLoop->release();
      mLoop = nullptr;
    }
    mWindow.Close();
    return CPluginView::removed();
  }
  void onTimer() override { mWindow.Pump(); }

private:
  ~ZRawEmbedView() override { removed(); }
  static constexpr ZRawEmbedWindow::Show ZShow = ZCase == 18   ? ZRawEmbedWindow::Show::MapTyped
                                                 : ZCase == 20 ? ZRawEmbedWindow::Show::AskUnmapped
                                                 : ZCase == 23 ? ZRawEmbedWindow::Show::MapBlank
                                                               : ZRawEmbedWindow::Show::AskMapped;
  ZRawEmbedWindow mWindow{ZShow};
  Linux::IRunLoop* mLoop = nullptr;
};

class ZRawVST3 final : public EditController, public IComponent, public IAudioProcessor {
public:
  explicit ZRawVST3(bool faulty = false) : mFaulty(faulty) {
    parameters.addParameter(u"Gain", u"", 0, 0.5, ParameterInfo::kCanAutomate, 0);
    if constexpr (ZCase == 1) parameters.addParameter(u"Meter", u"", 0, 0.0, ParameterInfo::kIsReadOnly, 1);
    if constexpr (ZCase == 4) parameters.addParameter(u"Noise", u"", 1, 0.0, ParameterInfo::kCanAutomate, 1);
    if constexpr (ZCase == 15)
      parameters.addParameter(u"Level", u"", 0, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsReadOnly, 1);
    if constexpr (ZCase == 16 || ZCase == 21)
      parameters.addParameter(u"Bypass", u"", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, 1);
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
    if constexpr (ZCase == 13) {
      // As a plug-in that keeps nothing and asserts it reads something.
      char byte = 0;
      int32 read = 0;
      return state && state->read(&byte, 1, &read) == kResultOk && read == 1 ? kResultOk : kResultFalse;
    }
    double values[2] = {};
    int32 read = 0;
    if (!state || state->read(values, sizeof values, &read) != kResultOk || read != int32(sizeof values))
      return kResultFalse;
    for (int32 i = 0; i < parameters.getParameterCount(); ++i)
      parameters.getParameterByIndex(i)->setNormalized(values[i]);
    return kResultOk;
  }
  tresult getState(IBStream* state) override {
    if constexpr (ZCase == 13) return state ? kResultOk : kResultFalse;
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
  tresult setupProcessing(ProcessSetup& setup) override {
    mMode = setup.processMode;
    mRate = setup.sampleRate;
    if constexpr (ZCase == 12) mLine.assign(size_t(ZDelay) * 2, 0.0f);
    // As tables built for the rate: a while on the main thread, where a
    // wait is no fault.
    if constexpr (ZCase == 24) std::this_thread::sleep_for(std::chrono::milliseconds(130));
    return kResultOk;
  }
  tresult setProcessing(TBool) override { return kResultOk; }
  uint32 getTailSamples() override { return 0; }
  tresult process(ProcessData& data) override {
    if constexpr (ZCase == 11) {
      // Hangs for good, spinning (a volatile count: a loop without side
      // effects would be undefined).
      volatile unsigned spin = 0;
      for (;;) spin = spin + 1;
    }
    // The fault of case 21: a block without samples is skipped whole.
    if (ZCase == 21 && data.numSamples == 0) return kResultOk;
    if (IParameterChanges* changes = data.inputParameterChanges)
      for (int32 i = 0; i < changes->getParameterCount(); ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        int32 offset = 0;
        ParamValue value = 0;
        if (queue && queue->getPointCount() > 0 &&
            queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
          if (Parameter* p = parameters.getParameter(queue->getParameterId())) {
            if (!(p->getInfo().flags & ParameterInfo::kIsReadOnly)) p->setNormalized(value);
            else if (ZCase == 1) mPointedReadOnly = true;
          }
      }
    if (data.numInputs < 1 || data.numOutputs < 1) return kResultOk;
    const AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    const bool handed = in.numChannels == ZChannels && out.numChannels == ZChannels && !mFaulty && !mPointedReadOnly &&
                        (ZCase != 8 || data.processMode == mMode) && (ZCase != 22 || mRate >= 16000.0);
    const float gain = float(parameters.getParameterByIndex(0)->getNormalized());
    const bool noise = ZCase == 4 && parameters.getParameterByIndex(1)->getNormalized() > 0.5;
    std::uniform_real_distribution<float> spread(-1e-3f, 1e-3f), source(-0.5f, 0.5f);
    if constexpr (ZCase == 17)
      if (IEventList* events = data.inputEvents)
        for (int32 i = 0; i < events->getEventCount(); ++i) {
          Event e{};
          if (events->getEvent(i, e) != kResultOk) continue;
          if (e.type == Event::kNoteOnEvent && e.noteOn.velocity > 0) mPitch = e.noteOn.pitch;
          if ((e.type == Event::kNoteOnEvent && e.noteOn.velocity == 0) ||
              (e.type == Event::kNoteOffEvent && e.noteOff.pitch == mPitch))
            mPitch = -1;
        }
    const double step = mPitch >= 0 ? 440.0 * std::pow(2.0, (mPitch - 69) / 12.0) / mRate : 0.0;
    for (int32 i = 0; i < data.numSamples; ++i) {
      const float note = mPitch >= 0 ? float(0.25 * std::sin(2.0 * M_PI * mPhase)) : 0.0f;
      mPhase = std::fmod(mPhase + step, 1.0);
      const float made = source(mNoise);
      for (int32 c = 0; c < out.numChannels; ++c) {
        float s = handed ? in.channelBuffers32[c][i] * gain : NAN;
        if (noise) s += spread(mNoise);
        if constexpr (ZCase == 12) {
          // The input comes out half a second later.
          float& slot = mLine[size_t(mLinePosition) * 2 + size_t(c)];
          const float delayed = slot;
          slot = s;
          s = delayed;
        }
        if constexpr (ZCase == 14) s = handed ? made * gain : NAN;
        if constexpr (ZCase == 17) s = handed ? note : NAN;
        out.channelBuffers32[c][i] = s;
      }
      if constexpr (ZCase == 12) mLinePosition = (mLinePosition + 1) % ZDelay;
    }
    return kResultOk;
  }

  // The controller.
  tresult getParamStringByValue(ParamID id, ParamValue value, String128 text) override {
    char shown[64];
    if (ZCase == 19 && id == 0)
      std::snprintf(shown, sizeof shown, "%.12f", double(20.0f * std::log10(float(value) + 0.01f)));
    else
      std::snprintf(shown, sizeof shown, "%.6f", value * (id == 0 ? 10.0 : 1.0));
    Write(text, shown);
    return kResultOk;
  }
  tresult getParamValueByString(ParamID id, TChar* text, ParamValue& value) override {
    char* end = nullptr;
    const std::string typed = Read(text);
    const double number = std::strtod(typed.c_str(), &end);
    if (typed.empty() || (ZCase != 25 && !std::isfinite(number))) return kResultFalse;
    // The meter answers its plain value; the gain of case 3 rounds up; the
    // gain of case 19 is left to the parameter's clamp.
    if (id == 1 && ZCase == 1) {
      value = number;
      return kResultOk;
    }
    if (id == 0 && ZCase == 19) {
      value = std::pow(10.0, number / 20.0) - 0.01;
      return kResultOk;
    }
    value = number / (id == 0 ? 10.0 : 1.0) * (ZCase == 3 && id == 0 ? 1.0000001 : 1.0);
    // Case 25's NaN fails both comparisons and comes back as it is.
    value = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    return kResultOk;
  }
  IPlugView* createView(FIDString) override {
    if constexpr (ZCase == 5) return new ZRawView;
    if constexpr (ZCase == 6 || ZCase == 7 || ZCase == 18 || ZCase == 20 || ZCase == 23) return new ZRawEmbedView;
    return nullptr;
  }

private:
  ~ZRawVST3() override = default;
  const bool mFaulty;
  bool mPointedReadOnly = false;
  std::minstd_rand mNoise;
  int32 mMode = kRealtime;
  double mRate = 48000.0;
  std::vector<float> mLine;
  int32 mLinePosition = 0;
  int16 mPitch = -1;
  double mPhase = 0.0;
};

// A context makes the faulty class of case 10.
FUnknown* Create(void* context) { return static_cast<IComponent*>(new ZRawVST3(context != nullptr)); }

// Case 9: only the UTF-16 description answers.
class ZRawUnicodeFactory final : public CPluginFactory {
public:
  using CPluginFactory::CPluginFactory;
  tresult getClassInfo(int32, PClassInfo*) override { return kResultFalse; }
  tresult getClassInfo2(int32, PClassInfo2*) override { return kResultFalse; }
};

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
  CPluginFactory* factory = ZCase == 9 ? new ZRawUnicodeFactory(info) : new CPluginFactory(info);
  gPluginFactory = factory;
  if constexpr (ZCase == 18) {
    // As JUCE does when the module loads: the window manager's atoms, only
    // if a client made them already.
    if (Display* display = XOpenDisplay(nullptr)) {
      gWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", True);
      gWindowTypeNormal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", True);
      XCloseDisplay(display);
    }
  }
  PClassInfo2 c{};
  std::memcpy(c.cid, ZRawClass.Bytes, sizeof c.cid);
  c.cardinality = PClassInfo::kManyInstances;
  std::strcpy(c.category, "Audio Module Class");
  std::snprintf(c.name, sizeof c.name, "Raw case %d", ZCase);
  std::strcpy(c.subCategories, ZCase == 17 ? "Instrument|Synth" : "Fx");
  std::strcpy(c.version, "1.0");
  std::strcpy(c.sdkVersion, "VST 3.7");
  factory->registerClass(c, &Create, nullptr);
  if constexpr (ZCase == 10) {
    // A second audio class, whose output is NaN.
    c.cid[15] = char(0x80);
    std::snprintf(c.name, sizeof c.name, "Raw case %d faulty", ZCase);
    static int faulty = 1;
    factory->registerClass(c, &Create, &faulty);
  }
  return factory;
}
