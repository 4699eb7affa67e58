#pragma once
// Small hosts of the product in each format for the automation tests, from
// the formats' published interfaces: 44.1 kHz stereo, the demo state
// loaded, host points sent through the format's own call (with the sample
// offset where the format carries one), the state saved and loaded back
// through the format's own calls, blocks of any length up to the largest
// the host was opened for. Header only; test threads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "aax/aaxhost.h"
#include "audiotoolbox/AudioToolbox.h"
#include "corefoundation/CFBase.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "hosts/au/ZAUEntry.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"
#include "product/ZAudioPluginModule.h"
#include "vst2/vst2host.h"
#include "vst3/vst3host.h"

namespace ZProductAutomationHosts {

enum class Format { VST2, VST3, AU, AAX };
inline const char* FormatName(Format f) {
  switch (f) {
    case Format::VST2: return "VST 2";
    case Format::VST3: return "VST 3";
    case Format::AU: return "AU";
    case Format::AAX: return "AAX";
  }
  return "?";
}
constexpr Format Formats[] = {Format::VST2, Format::VST3, Format::AU, Format::AAX};

// The automated switch and fader (both the product's macro controls).
constexpr const char* Switch = "Delay Enable (Delay)";
constexpr const char* Fader = "Feedback (Delay)";

// A host point: the parameter's value from this sample of the render on.
struct Point {
  long Sample;
  const char* Name;
  double Value;
};

inline std::vector<char> DemoState() {
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline ZAudioPlugin& NewProduct() {
  ZInstallProduct();
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  return ZAudioPlugin::CreatePlugin(params);
}

inline int HostIndex(ZAudioPlugin& plugin, const char* name) {
  for (int i = 0; i < plugin.GetParameterCount(); ++i)
    if (plugin.GetParameterIDForHost(i, false).CompareCS(ZStringT<60>(name)) == 0) return i;
  return -1;
}

// The signal a render plays: two tones and a slow beat, apart per channel.
inline float InputSample(int channel, long sample) {
  const double t = double(sample);
  const double beat = 0.5 + 0.5 * std::sin(0.0007 * t + channel);
  return float(0.35 * beat * std::sin((channel ? 0.047 : 0.031) * t) + 0.1 * std::sin(0.0113 * t));
}

class Host {
public:
  explicit Host(int maxBlock) {
    for (int c = 0; c < 2; ++c) {
      In[c].assign(size_t(maxBlock), 0.0f);
      Out[c].assign(size_t(maxBlock), 0.0f);
    }
  }
  virtual ~Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  virtual ZAudioPlugin& Plugin() = 0;
  // The host's point at offset of the coming block (a format without
  // offsets takes it at the block's start). The thread that processes.
  virtual void Automate(int index, int offset, double value) = 0;
  // One block of In into Out.
  virtual void Run(int samples) = 0;
  // The state through the format's own calls: kept by the host, and loaded
  // back. The host's main thread.
  virtual void Save() = 0;
  virtual bool Load() = 0;

  // The edited value as the plug-in holds it (under its state lock).
  double Value(int index) {
    ZAudioPlugin& plugin = Plugin();
    ZLockerT<1> lock(plugin.GetStateLock(), true, 1);
    ZParameter* p = plugin.GetParameter(index);
    return p ? p->GetParameterEdited() : -1.0;
  }

  std::vector<float> In[2], Out[2];
};

class VST2Host : public Host {
public:
  explicit VST2Host(int maxBlock) : Host(maxBlock) {
    ZAudioPlugin& plugin = NewProduct();
    {
      Vst2::RecordingHost::CreationScope scope(Recorder);
      mAdapter = new Vst2::ZAudioPluginVSTAdapter(&Vst2::RecordingHost::Callback, plugin, ZVST2UniqueID);
    }
    Recorder.Attach(mAdapter->getAeffect());
    Recorder.Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Recorder.Dispatch(Vst2::effSetBlockSize, 0, maxBlock);
    Recorder.Dispatch(Vst2::effMainsChanged, 0, 1);
    mSaved = DemoState();
    Load();
  }
  ~VST2Host() override { Recorder.Close(); }
  ZAudioPlugin& Plugin() override { return *mAdapter->GetPlugin(); }
  void Automate(int index, int, double value) override {
    Vst2::AEffect* e = Recorder.Effect();
    e->setParameter(e, index, float(value));
  }
  void Run(int samples) override {
    float* in[2] = {In[0].data(), In[1].data()};
    float* out[2] = {Out[0].data(), Out[1].data()};
    Vst2::AEffect* e = Recorder.Effect();
    e->processReplacing(e, in, out, samples);
  }
  void Save() override {
    void* data = nullptr;
    const Vst2::VstIntPtr size = Recorder.Dispatch(Vst2::effGetChunk, 0, 0, &data);
    if (size > 0 && data) mSaved.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
  }
  bool Load() override {
    std::vector<char> bytes = mSaved;
    return Recorder.Dispatch(Vst2::effSetChunk, 0, Vst2::VstIntPtr(bytes.size()), bytes.data()) == 1;
  }

  Vst2::RecordingHost Recorder;

private:
  Vst2::ZAudioPluginVSTAdapter* mAdapter = nullptr;
  std::vector<char> mSaved;
};

class VST3Host : public Host {
public:
  explicit VST3Host(int maxBlock) : Host(maxBlock) {
    using namespace Steinberg::Vst;
    Adapter = new ZAudioPluginVST3Adapter(NewProduct());
    Adapter->initialize(&mApplication);
    Adapter->setComponentHandler(&mHandler);
    SpeakerArrangement stereo = 3;
    Adapter->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, 44100.0};
    Adapter->setupProcessing(setup);
    Adapter->setActive(true);
    Adapter->setProcessing(true);
    const std::vector<char> demo = DemoState();
    mSaved.assign(demo.begin(), demo.end());
    Load();
  }
  ~VST3Host() override {
    Adapter->setProcessing(false);
    Adapter->setActive(false);
    Adapter->terminate();
    Adapter->release();
  }
  ZAudioPlugin& Plugin() override { return *Adapter->GetPlugin(); }
  // The host's points are a line through them: a step to a new value is
  // the old value on the sample before and the new one on its own.
  void Automate(int index, int offset, double value) override {
    if (mLast.size() <= size_t(index)) mLast.resize(size_t(index) + 1, NAN);
    const double last = mLast[size_t(index)];
    if (offset >= 1 && !std::isnan(last)) Changes.AddPoint(Steinberg::Vst::ParamID(index), offset - 1, last);
    Changes.AddPoint(Steinberg::Vst::ParamID(index), offset, value);
    mLast[size_t(index)] = value;
  }
  void Run(int samples) override {
    using namespace Steinberg::Vst;
    float* in[2] = {In[0].data(), In[1].data()};
    float* out[2] = {Out[0].data(), Out[1].data()};
    AudioBusBuffers inBus, outBus;
    inBus.numChannels = outBus.numChannels = 2;
    inBus.channelBuffers32 = in;
    outBus.channelBuffers32 = out;
    ProcessData data;
    data.numSamples = samples;
    data.numInputs = data.numOutputs = samples > 0 ? 1 : 0;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &Changes;
    Adapter->process(data);
    Changes.Clear();
  }
  void Save() override {
    Steinberg::Vst::MemoryStream stream;
    if (Adapter->getState(&stream) == Steinberg::kResultOk) mSaved = stream.Bytes();
  }
  bool Load() override {
    Steinberg::Vst::MemoryStream stream(mSaved);
    return Adapter->setState(&stream) == Steinberg::kResultOk;
  }

  Steinberg::Vst::ParameterChanges Changes{16, 8};
  ZAudioPluginVST3Adapter* Adapter = nullptr;

private:
  Steinberg::Vst::HostApplication mApplication{"Test Host"};
  Steinberg::Vst::RecordingHandler mHandler;
  std::vector<Steinberg::uint8> mSaved;
  std::vector<double> mLast;
};

class AUHost : public Host {
public:
  explicit AUHost(int maxBlock) : Host(maxBlock) {
    ZInstallProduct();
    static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUSubtype, ZAUManufacturerCode, 0, 0};
    static AudioComponent component = AudioComponentRegister(&desc, nullptr, 0x10000, ZAudioPluginAUAdapterFactory);
    AudioComponentInstanceNew(component, &mUnit);
    const AudioStreamBasicDescription format = ZCanonicalFormat(44100.0, 2);
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof format);
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, sizeof format);
    const UInt32 frames = UInt32(maxBlock);
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                         sizeof frames);
    AURenderCallbackStruct feed{&Feed, this};
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &feed, sizeof feed);
    AudioUnitInitialize(mUnit);
    UInt32 size = sizeof mAdapter;
    AudioUnitGetProperty(mUnit, ZAudioPluginAUAdapter::AdapterProperty, kAudioUnitScope_Global, 0, &mAdapter, &size);
    mList.assign(ZAudioBufferListSize(2), 0);
    std::vector<char> demo = DemoState();
    ZBuffer buffer;
    buffer.Attach(demo.data(), (long long)demo.size());
    mAdapter->LoadSettings(buffer);
  }
  ~AUHost() override {
    if (mSaved) CFRelease(mSaved);
    AudioComponentInstanceDispose(mUnit);
  }
  ZAudioPlugin& Plugin() override { return *mAdapter->GetPlugin(); }
  // An immediate parameter event at its buffer offset.
  void Automate(int index, int offset, double value) override {
    AudioUnitSetParameter(mUnit, AudioUnitParameterID(index), kAudioUnitScope_Global, 0,
                          AudioUnitParameterValue(value), UInt32(offset));
  }
  void Run(int samples) override {
    auto* list = reinterpret_cast<AudioBufferList*>(mList.data());
    list->mNumberBuffers = 2;
    for (UInt32 c = 0; c < 2; ++c) list->mBuffers[c] = {1, UInt32(samples) * 4, Out[c].data()};
    AudioTimeStamp time{};
    time.mSampleTime = mSampleTime;
    time.mFlags = kAudioTimeStampSampleTimeValid;
    mSampleTime += samples;
    AudioUnitRenderActionFlags flags = 0;
    AudioUnitRender(mUnit, &flags, &time, 0, UInt32(samples), list);
  }
  void Save() override {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size) != noErr)
      return;
    if (mSaved) CFRelease(mSaved);
    mSaved = state;
  }
  bool Load() override {
    return mSaved && AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &mSaved,
                                          sizeof mSaved) == noErr;
  }

private:
  static OSStatus Feed(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                       AudioBufferList* data) {
    auto* host = static_cast<AUHost*>(self);
    for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b)
      std::memcpy(data->mBuffers[b].mData, host->In[b].data(), frames * 4);
    return noErr;
  }

  AudioComponentInstance mUnit = nullptr;
  ZAudioPluginAUAdapter* mAdapter = nullptr;
  std::vector<unsigned char> mList;
  CFPropertyListRef mSaved = nullptr;
  double mSampleTime = 0;
};

class AAXHost_ : public Host {
public:
  explicit AAXHost_(int maxBlock) : Host(maxBlock) {
    ZInstallProduct();
    mController.SampleRate = 44100.0f;
    AAXRegisterPlugIn(&mCollection);
    mAdapter = new ZAudioPluginAAXAdapter(NewProduct());
    mAdapter->Initialize(&mController, &mDelegate);
    for (const AAXHost::Component* c : mCollection.Effects.at(0).Descriptor->Components)
      if (!mStereo && c->Properties &&
          c->Properties->Get(AAX_eProperty_InputStemFormat) == int32_t(ZAAXStemFormat(2, false)) &&
          c->Properties->Get(AAX_eProperty_OutputStemFormat) == int32_t(ZAAXStemFormat(2, false)))
        mStereo = c;
    mInstance = std::make_unique<AAXHost::Instance>(*mStereo, 3, maxBlock);
    mInstance->Prepare(*mAdapter);
    std::vector<char> demo = DemoState();
    ZBuffer buffer;
    buffer.Attach(demo.data(), (long long)demo.size());
    mAdapter->LoadSettings(buffer);
  }
  ~AAXHost_() override {
    mInstance.reset();
    mAdapter->Uninitialize();
    delete mAdapter;
  }
  ZAudioPlugin& Plugin() override { return *mAdapter->GetPlugin(); }
  // The host's update of the value: no offset in this interface.
  void Automate(int index, int, double value) override {
    mAdapter->UpdateParameterNormalizedValue(std::to_string(index).c_str(), value, 0);
  }
  void Run(int samples) override {
    for (int c = 0; c < 2; ++c) std::memcpy(mInstance->In[size_t(c)].data(), In[c].data(), size_t(samples) * 4);
    mInstance->SetLength(samples);
    AAXHost::Instance* one = mInstance.get();
    AAXHost::ProcessBatch(mStereo->Process, &one, 1);
    for (int c = 0; c < 2; ++c) std::memcpy(Out[c].data(), mInstance->Out[size_t(c)].data(), size_t(samples) * 4);
  }
  void Save() override {
    uint32_t size = 0;
    if (mAdapter->GetChunkSize(ZAAXChunkID, &size) != AAX_SUCCESS) return;
    std::vector<unsigned char> bytes(offsetof(AAX_SPlugInChunk, fData) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
    chunk->fSize = int32_t(size);
    if (mAdapter->GetChunk(ZAAXChunkID, chunk) == AAX_SUCCESS) mSaved = std::move(bytes);
  }
  bool Load() override {
    if (mSaved.empty()) return false;
    std::vector<unsigned char> bytes = mSaved;
    return mAdapter->SetChunk(ZAAXChunkID, reinterpret_cast<AAX_SPlugInChunk*>(bytes.data())) == AAX_SUCCESS;
  }

private:
  AAXHost::Collection mCollection;
  AAXHost::Controller mController;
  AAXHost::AutomationDelegate mDelegate;
  const AAXHost::Component* mStereo = nullptr;
  ZAudioPluginAAXAdapter* mAdapter = nullptr;
  std::unique_ptr<AAXHost::Instance> mInstance;
  std::vector<unsigned char> mSaved;
};

inline std::unique_ptr<Host> Open(Format format, int maxBlock) {
  switch (format) {
    case Format::VST2: return std::make_unique<VST2Host>(maxBlock);
    case Format::VST3: return std::make_unique<VST3Host>(maxBlock);
    case Format::AU: return std::make_unique<AUHost>(maxBlock);
    case Format::AAX: return std::make_unique<AAXHost_>(maxBlock);
  }
  return nullptr;
}

// Both channels of a render of length samples in blocks of the pattern's
// lengths, repeated (one length: blocks of that size), the points sent as
// each block begins; interleaved.
inline std::vector<float> Render(Format format, const std::vector<int>& pattern, const std::vector<Point>& points,
                                 long length) {
  std::unique_ptr<Host> host = Open(format, *std::max_element(pattern.begin(), pattern.end()));
  ZAudioPlugin& plugin = host->Plugin();
  std::vector<int> indices;
  for (const Point& p : points) indices.push_back(HostIndex(plugin, p.Name));
  std::vector<float> out;
  out.reserve(size_t(length) * 2);
  for (long start = 0, b = 0; start < length; start += pattern[size_t(b)], b = (b + 1) % long(pattern.size())) {
    const int n = int(std::min<long>(pattern[size_t(b)], length - start));
    for (size_t i = 0; i < points.size(); ++i)
      if (points[i].Sample >= start && points[i].Sample < start + n && indices[i] >= 0)
        host->Automate(indices[i], int(points[i].Sample - start), points[i].Value);
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < n; ++k) host->In[c][size_t(k)] = InputSample(c, start + k);
    host->Run(n);
    for (int k = 0; k < n; ++k) {
      out.push_back(host->Out[0][size_t(k)]);
      out.push_back(host->Out[1][size_t(k)]);
    }
  }
  return out;
}

inline std::vector<float> Render(Format format, int block, const std::vector<Point>& points, long length) {
  return Render(format, std::vector<int>{block}, points, length);
}

}  // namespace ZProductAutomationHosts
