// The product with the demo state in each host format while a second host
// thread reads what hosts read (every parameter's value, name, text and
// unit, and the counts), flat out or every 30 ms as a generic-controls
// window does: the render is bit-identical to the same run without that
// thread, and every read answers what the parameter holds, as the same
// reads give at rest (no 0 for a value that is not 0, no empty text); and
// a state load of values from another thread keeps the old sound until the
// block that takes it.
#include <gtest/gtest.h>

#include "ZProductDemoState.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "aax/aaxhost.h"
#include "audiotoolbox/AudioToolbox.h"
#include "corefoundation/CFBase.h"
#include "corefoundation/CFString.h"
#include "data/ZMemoryStream.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "hosts/au/ZAUEntry.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameter.h"
#include "product/ZAudioPluginModule.h"
#include "support/ZSingleThreadedTest.h"
#include "vst2/vst2host.h"
#include "vst3/vst3host.h"

namespace ZProductFormatThreadsTests {
namespace {

constexpr int Block = 512;
// About 1.5 s of audio (0.75 s under ThreadSanitizer, which runs the
// product some 20 times slower): long enough for the reader to meet many
// blocks, short enough for the sanitizer passes.
#ifdef ZTEST_UNDER_TSAN
constexpr int Blocks = 64;
#else
constexpr int Blocks = 128;
#endif

std::vector<char> DemoState() { return ZProductDemoState(); }
ZAudioPlugin& NewProduct() { return ZNewProduct(); }

// A text as the formats hand it over: VST 2 as ASCII without diacritics
// in its 32-byte buffer, the others as UTF-8.
std::string Bytes(const ZBuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(std::max<long long>(bytes.GetSize(), 0)));
}
std::string ShownText(const ZStringT<60>& text, bool vst2) {
  if (vst2) return Bytes(text.GetASCII(0)).substr(0, Vst2::kVstMaxParamStrLen - 1);
  return Bytes(text.GetUTF8(0));
}

// One host parameter as a host reads it.
struct Read {
  double Value = 0;
  std::string Name, Text, Units;
  bool operator==(const Read&) const = default;
};

// A host of one format over the product: the state loaded with the format's
// own call, blocks of Block samples, and the format's reads. Process runs
// on the test's thread; the reads and Save on any thread.
class Format {
public:
  virtual ~Format() = default;
  virtual bool Load(std::vector<char> state) = 0;
  virtual void Process() = 0;
  virtual int Count() = 0;
  virtual Read ReadParameter(int index) = 0;
  virtual size_t Save() = 0;
  virtual ZAudioPlugin& Plugin() = 0;

private:
  // Made before the pointers to them.
  std::vector<float> mBuffers[4] = {std::vector<float>(Block), std::vector<float>(Block),
                                    std::vector<float>(Block), std::vector<float>(Block)};

public:
  // Stereo blocks of the host's own.
  float* In[2] = {mBuffers[0].data(), mBuffers[1].data()};
  float* Out[2] = {mBuffers[2].data(), mBuffers[3].data()};
};

// --- VST 2 ----------------------------------------------------------------------

class VST2Format : public Format {
public:
  VST2Format() {
    ZAudioPlugin& plugin = NewProduct();
    {
      Vst2::RecordingHost::CreationScope scope(Host);
      Adapter = new Vst2::ZAudioPluginVSTAdapter(&Vst2::RecordingHost::Callback, plugin, ZVST2UniqueID);
    }
    Host.Attach(Adapter->getAeffect());
    Host.Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Host.Dispatch(Vst2::effSetBlockSize, 0, Block);
    Host.Dispatch(Vst2::effMainsChanged, 0, 1);
  }
  ~VST2Format() override { Host.Close(); }
  bool Load(std::vector<char> state) override {
    return Host.Dispatch(Vst2::effSetChunk, 0, Vst2::VstIntPtr(state.size()), state.data()) == 1;
  }
  void Process() override { Host.Effect()->processReplacing(Host.Effect(), In, Out, Block); }
  // The count is the record's field.
  int Count() override { return Host.Effect()->numParams; }
  Read ReadParameter(int index) override {
    Read r;
    r.Value = Host.Effect()->getParameter(Host.Effect(), index);
    char text[Vst2::kVstMaxParamStrLen + 1] = {};
    Host.Dispatch(Vst2::effGetParamName, index, 0, text);
    r.Name = text;
    std::memset(text, 0, sizeof text);
    Host.Dispatch(Vst2::effGetParamDisplay, index, 0, text);
    r.Text = text;
    std::memset(text, 0, sizeof text);
    Host.Dispatch(Vst2::effGetParamLabel, index, 0, text);
    r.Units = text;
    return r;
  }
  size_t Save() override {
    void* data = nullptr;
    return size_t(Host.Dispatch(Vst2::effGetChunk, 0, 0, &data));
  }
  ZAudioPlugin& Plugin() override { return *Adapter->GetPlugin(); }

  Vst2::RecordingHost Host;
  Vst2::ZAudioPluginVSTAdapter* Adapter = nullptr;
};

// --- VST 3 ----------------------------------------------------------------------

class VST3Format : public Format {
public:
  VST3Format() {
    using namespace Steinberg::Vst;
    Adapter = new ZAudioPluginVST3Adapter(NewProduct());
    Adapter->initialize(&Application);
    Adapter->setComponentHandler(&Handler);
    SpeakerArrangement stereo = 3;
    Adapter->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{kRealtime, kSample32, Block, 44100.0};
    Adapter->setupProcessing(setup);
    Adapter->setActive(true);
    Adapter->setProcessing(true);
  }
  ~VST3Format() override {
    Adapter->setProcessing(false);
    Adapter->setActive(false);
    Adapter->terminate();
    Adapter->release();
  }
  bool Load(std::vector<char> state) override {
    Steinberg::Vst::MemoryStream stream(std::vector<Steinberg::uint8>(state.begin(), state.end()));
    return Adapter->setState(&stream) == Steinberg::kResultOk;
  }
  void Process() override {
    using namespace Steinberg::Vst;
    AudioBusBuffers in, out;
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = In;
    out.channelBuffers32 = Out;
    Changes.Clear();
    ProcessData data;
    data.numSamples = Block;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &Changes;
    Adapter->process(data);
  }
  // Less the bypass and the MIDI controllers, which follow them.
  int Count() override {
    return int(Adapter->getParameterCount()) - 1 - ZAudioPluginVST3Adapter::MIDIControllerCount;
  }
  Read ReadParameter(int index) override {
    using namespace Steinberg::Vst;
    Read r;
    r.Value = Adapter->getParamNormalized(ParamID(index));
    ParameterInfo info{};
    if (Adapter->getParameterInfo(index, info) == Steinberg::kResultOk) {
      r.Name = Narrow(info.title);
      r.Units = Narrow(info.units);
    }
    String128 text{};
    if (Adapter->getParamStringByValue(ParamID(index), r.Value, text) == Steinberg::kResultOk) r.Text = Narrow(text);
    return r;
  }
  size_t Save() override {
    Steinberg::Vst::MemoryStream stream;
    Adapter->getState(&stream);
    return stream.Bytes().size();
  }
  ZAudioPlugin& Plugin() override { return *Adapter->GetPlugin(); }

  Steinberg::Vst::HostApplication Application{"Test Host"};
  Steinberg::Vst::RecordingHandler Handler;
  Steinberg::Vst::ParameterChanges Changes{16, 4};
  ZAudioPluginVST3Adapter* Adapter = nullptr;
};

// --- Audio Unit ---------------------------------------------------------------------

class AUFormat : public Format {
public:
  AUFormat() {
    ZInstallProduct();
    static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUSubtype, ZAUManufacturerCode, 0, 0};
    static AudioComponent component = AudioComponentRegister(&desc, nullptr, 0x10000, ZAudioPluginAUAdapterFactory);
    AudioComponentInstanceNew(component, &Unit);
    if (!Unit) return;
    UInt32 size = sizeof Adapter;
    AudioUnitGetProperty(Unit, ZAudioPluginAUAdapter::AdapterProperty, kAudioUnitScope_Global, 0, &Adapter, &size);
    const AudioStreamBasicDescription format = ZCanonicalFormat(44100.0, 2);
    AudioUnitSetProperty(Unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof format);
    AudioUnitSetProperty(Unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, sizeof format);
    const UInt32 frames = Block;
    AudioUnitSetProperty(Unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                         sizeof frames);
    AURenderCallbackStruct feed{&Feed, this};
    AudioUnitSetProperty(Unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &feed, sizeof feed);
    AudioUnitInitialize(Unit);
    ListBytes.assign(ZAudioBufferListSize(2), 0);
  }
  ~AUFormat() override {
    if (Unit) AudioComponentInstanceDispose(Unit);
  }
  bool Load(std::vector<char> state) override {
    ZBuffer buffer;
    buffer.Attach(state.data(), (long long)state.size());
    return Adapter && Adapter->LoadSettings(buffer);
  }
  void Process() override {
    auto* list = reinterpret_cast<AudioBufferList*>(ListBytes.data());
    list->mNumberBuffers = 2;
    for (UInt32 c = 0; c < 2; ++c) list->mBuffers[c] = {1, Block * 4, Out[c]};
    AudioTimeStamp time{};
    time.mSampleTime = SampleTime;
    time.mFlags = kAudioTimeStampSampleTimeValid;
    SampleTime += Block;
    AudioUnitRenderActionFlags flags = 0;
    AudioUnitRender(Unit, &flags, &time, 0, Block, list);
  }
  int Count() override {
    UInt32 size = 0;
    Boolean writable = false;
    AudioUnitGetPropertyInfo(Unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, &writable);
    return int(size / sizeof(AudioUnitParameterID));
  }
  static std::string Take(CFStringRef string) {
    if (!string) return "<null>";
    char text[256] = {};
    CFStringGetCString(string, text, sizeof text, kCFStringEncodingUTF8);
    CFRelease(string);
    return text;
  }
  Read ReadParameter(int index) override {
    Read r;
    AudioUnitParameterValue value = 0;
    AudioUnitGetParameter(Unit, AudioUnitParameterID(index), kAudioUnitScope_Global, 0, &value);
    r.Value = value;
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(Unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                             AudioUnitElement(index), &info, &size) == noErr) {
      r.Name = Take(info.cfNameString);
      r.Units = Take(info.unitName);
    }
    AudioUnitParameterStringFromValue record{AudioUnitParameterID(index), nullptr, nullptr};
    size = sizeof record;
    if (AudioUnitGetProperty(Unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &record,
                             &size) == noErr)
      r.Text = Take(record.outString);
    return r;
  }
  size_t Save() override {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    if (AudioUnitGetProperty(Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size) != noErr ||
        !state)
      return 0;
    CFRelease(state);
    return 1;
  }
  ZAudioPlugin& Plugin() override { return *Adapter->GetPlugin(); }

  AudioComponentInstance Unit = nullptr;
  ZAudioPluginAUAdapter* Adapter = nullptr;
  std::vector<unsigned char> ListBytes;
  double SampleTime = 0;

private:
  static OSStatus Feed(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                       AudioBufferList* data) {
    auto* host = static_cast<AUFormat*>(self);
    for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b) std::memcpy(data->mBuffers[b].mData, host->In[b], frames * 4);
    return noErr;
  }
};

// --- AAX ----------------------------------------------------------------------------

class AAXFormat : public Format {
public:
  AAXFormat() {
    ZInstallProduct();
    Host.SampleRate = 44100.0f;
    AAXRegisterPlugIn(&Collection);
    Adapter = new ZAudioPluginAAXAdapter(NewProduct());
    Adapter->Initialize(&Host, &Delegate);
    for (const AAXHost::Component* c : Collection.Effects.at(0).Descriptor->Components)
      if (!Stereo && c->Properties &&
          c->Properties->Get(AAX_eProperty_InputStemFormat) == int32_t(ZAAXStemFormat(2, false)) &&
          c->Properties->Get(AAX_eProperty_OutputStemFormat) == int32_t(ZAAXStemFormat(2, false)))
        Stereo = c;
    Instance = std::make_unique<AAXHost::Instance>(*Stereo, 3, Block);
    Instance->Prepare(*Adapter);
  }
  ~AAXFormat() override {
    Instance.reset();
    Adapter->Uninitialize();
    delete Adapter;
  }
  bool Load(std::vector<char> state) override {
    std::vector<unsigned char> bytes(offsetof(AAX_SPlugInChunk, fData) + state.size());
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
    chunk->fSize = int32_t(state.size());
    std::memcpy(chunk->fData, state.data(), state.size());
    return Adapter->SetChunk(ZAAXChunkID, chunk) == AAX_SUCCESS;
  }
  void Process() override {
    for (int c = 0; c < 2; ++c) std::memcpy(Instance->In[size_t(c)].data(), In[c], Block * 4);
    Instance->SetLength(Block);
    AAXHost::Instance* one = Instance.get();
    AAXHost::ProcessBatch(Stereo->Process, &one, 1);
    for (int c = 0; c < 2; ++c) std::memcpy(Out[c], Instance->Out[size_t(c)].data(), Block * 4);
  }
  int Count() override {
    int32_t count = 0;
    Adapter->GetNumberOfParameters(&count);
    // Less the master bypass, which stands first.
    return int(count) - 1;
  }
  Read ReadParameter(int index) override {
    Read r;
    const std::string id = std::to_string(index);
    Adapter->GetParameterNormalizedValue(id.c_str(), &r.Value);
    AAX_CString text;
    if (Adapter->GetParameterName(id.c_str(), &text) == AAX_SUCCESS) r.Name = text.Get();
    AAX_CString shown;
    if (Adapter->GetParameterStringFromValue(id.c_str(), r.Value, &shown, 32) == AAX_SUCCESS) r.Text = shown.Get();
    return r;
  }
  size_t Save() override {
    uint32_t size = 0;
    if (Adapter->GetChunkSize(ZAAXChunkID, &size) != AAX_SUCCESS) return 0;
    std::vector<unsigned char> bytes(offsetof(AAX_SPlugInChunk, fData) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
    chunk->fSize = int32_t(size);
    return Adapter->GetChunk(ZAAXChunkID, chunk) == AAX_SUCCESS ? size : 0;
  }
  ZAudioPlugin& Plugin() override { return *Adapter->GetPlugin(); }

  AAXHost::Collection Collection;
  const AAXHost::Component* Stereo = nullptr;
  AAXHost::Controller Host;
  AAXHost::AutomationDelegate Delegate;
  ZAudioPluginAAXAdapter* Adapter = nullptr;
  std::unique_ptr<AAXHost::Instance> Instance;
};

// --- The runs -----------------------------------------------------------------------

enum class Kind { VST2, VST3, AU, AAX };

std::unique_ptr<Format> Open(Kind kind) {
  switch (kind) {
    case Kind::VST2:
      return std::make_unique<VST2Format>();
    case Kind::VST3:
      return std::make_unique<VST3Format>();
    case Kind::AU:
      return std::make_unique<AUFormat>();
    case Kind::AAX:
      return std::make_unique<AAXFormat>();
  }
  return nullptr;
}

const char* KindName(Kind kind) {
  static const char* const Names[] = {"VST2", "VST3", "AU", "AAX"};
  return Names[int(kind)];
}

// What the second thread does: nothing, reads, or reads and saves; flat out
// or every 30 ms.
struct Reader {
  bool Reads = false;
  bool Saves = false;
  int PaceMs = 0;
};

struct Played {
  std::vector<float> Output;
  // The reads at rest, after the last block.
  std::vector<Read> AtRest;
  // Every read the second thread made, by parameter.
  std::vector<std::vector<Read>> Reads;
  std::vector<int> Counts;
  // Whether each parameter follows the audio (a meter).
  std::vector<bool> Follows;
  int Rounds = 0;
  int Saves = 0;
};

// Two channels of a chord with a little noise, the same in every run.
void Fill(float* left, float* right, int block) {
  unsigned noise = 7u + unsigned(block) * 2654435761u;
  for (int i = 0; i < Block; ++i) {
    const double t = double(block * Block + i) / 44100.0;
    noise = noise * 1664525u + 1013904223u;
    const double n = 0.02 * (double(noise >> 8) / 16777216.0 - 0.5);
    left[i] = float(0.3 * std::sin(6.283185307179586 * 220.0 * t) + n);
    right[i] = float(0.25 * std::sin(6.283185307179586 * 331.0 * t) - n);
  }
}

Played Play(Kind kind, const Reader& reader) {
  Played run;
  std::unique_ptr<Format> host = Open(kind);
  EXPECT_TRUE(host->Load(DemoState()));
  const int count = host->Count();
  EXPECT_GT(count, 0);
  run.Reads.resize(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    ZParameter* p = host->Plugin().GetParameter(i);
    run.Follows.push_back(p && p->GetSetting(ZParameter::FollowsAudio));
  }
  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
  std::thread second;
  if (reader.Reads || reader.Saves)
    second = std::thread([&] {
      while (!done.load(std::memory_order_acquire)) {
        if (reader.Saves && host->Save() > 0) ++run.Saves;
        if (reader.Reads) {
          run.Counts.push_back(host->Count());
          for (int i = 0; i < count; ++i) run.Reads[size_t(i)].push_back(host->ReadParameter(i));
        }
        rounds.fetch_add(1, std::memory_order_release);
        if (reader.PaceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reader.PaceMs));
      }
    });
  run.Output.reserve(size_t(2 * Blocks * Block));
  for (int b = 0; b < Blocks; ++b) {
    Fill(host->In[0], host->In[1], b);
    host->Process();
    for (int c = 0; c < 2; ++c) run.Output.insert(run.Output.end(), host->Out[c], host->Out[c] + Block);
    // The paced reader should meet blocks too, not only the end.
    if (reader.PaceMs > 0 && b == Blocks / 2)
      while (rounds.load(std::memory_order_acquire) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done.store(true, std::memory_order_release);
  if (second.joinable()) second.join();
  run.Rounds = rounds.load();
  for (int i = 0; i < count; ++i) run.AtRest.push_back(host->ReadParameter(i));
  return run;
}

// The run without a second thread, made once per format (the tests compare
// against the same one).
const Played& Quiet(Kind kind) {
  static std::unique_ptr<Played> runs[4];
  std::unique_ptr<Played>& run = runs[int(kind)];
  if (!run) run = std::make_unique<Played>(Play(kind, Reader{}));
  return *run;
}

// The first sample where two renders differ, or -1.
long long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return (long long)i;
  return -1;
}

class ZProductFormatThreads : public ::testing::TestWithParam<Kind> {};

// At rest every read answers what the parameter holds: its own edited value
// and the text of it, the host name and the units.
TEST_P(ZProductFormatThreads, ReadsAtRestAreTheParametersOwn) {
  std::unique_ptr<Format> host = Open(GetParam());
  ASSERT_TRUE(host->Load(DemoState()));
  for (int b = 0; b < 16; ++b) {
    Fill(host->In[0], host->In[1], b);
    host->Process();
  }
  ZAudioPlugin& plugin = host->Plugin();
  const int count = host->Count();
  ASSERT_EQ(count, plugin.GetParameterCount());
  int nonZero = 0;
  for (int i = 0; i < count; ++i) {
    ZParameter* p = plugin.GetParameter(i);
    ASSERT_TRUE(p);
    const Read r = host->ReadParameter(i);
    const double own = p->GetParameterEdited();
    SCOPED_TRACE(::testing::Message() << i << " " << r.Name);
    // Hosts that take a float get the value as a float.
    const bool asFloat = GetParam() == Kind::VST2 || GetParam() == Kind::AU;
    EXPECT_EQ(r.Value, asFloat ? double(float(own)) : own);
    if (own != 0) ++nonZero;
    EXPECT_FALSE(r.Name.empty());
    // AAX texts are cut to the length asked for.
    const bool vst2 = GetParam() == Kind::VST2;
    if (GetParam() != Kind::AAX) {
      EXPECT_EQ(r.Text, ShownText(p->GetParameterValueText(), vst2));
    }
    if (vst2 || GetParam() == Kind::AU) {
      EXPECT_EQ(r.Units, ShownText(p->GetParameterUnitsName(), vst2));
    }
  }
  EXPECT_GT(nonZero, count / 4);
}

// The render with a reader beside it equals the one without, bit for bit,
// and each read equals the read at rest, but for the meters, which follow
// the audio: their names and units equal, their texts are never empty.
void CheckReads(const Played& quiet, const Played& busy, Kind kind) {
  EXPECT_EQ(FirstDifference(quiet.Output, busy.Output), -1) << KindName(kind);
  ASSERT_GT(busy.Rounds, 0);
  ASSERT_EQ(quiet.AtRest.size(), busy.Reads.size());
  for (int c : busy.Counts) EXPECT_EQ(c, int(quiet.AtRest.size()));
  int held = 0;
  for (size_t i = 0; i < busy.Reads.size(); ++i) {
    const Read& rest = quiet.AtRest[i];
    const std::vector<Read>& reads = busy.Reads[i];
    ASSERT_EQ(int(reads.size()), busy.Rounds);
    const bool holds = !busy.Follows[i];
    if (holds) {
      EXPECT_EQ(busy.AtRest[i], rest) << KindName(kind) << " parameter " << i << " (" << rest.Name << ")";
      ++held;
    }
    int failures = 0;
    for (const Read& r : reads) {
      const bool ok = r.Name == rest.Name && r.Units == rest.Units && !r.Name.empty() &&
                      (holds ? r == rest : (!r.Text.empty() || rest.Text.empty()));
      if (!ok && failures++ < 2)
        ADD_FAILURE() << KindName(kind) << " parameter " << i << " (" << rest.Name << "): read " << r.Value << " \""
                      << r.Text << "\" \"" << r.Name << "\", at rest " << rest.Value << " \"" << rest.Text << "\"";
    }
  }
  EXPECT_GT(held, int(busy.Reads.size()) / 4) << KindName(kind);
}

TEST_P(ZProductFormatThreads, ReadsFlatOutNeitherChangeTheSoundNorAnswerDefaults) {
  const Played& quiet = Quiet(GetParam());
  const Played busy = Play(GetParam(), Reader{true, false, 0});
  CheckReads(quiet, busy, GetParam());
}

TEST_P(ZProductFormatThreads, ReadsEvery30MsNeitherChangeTheSoundNorAnswerDefaults) {
  const Played& quiet = Quiet(GetParam());
  const Played busy = Play(GetParam(), Reader{true, false, 30});
  CheckReads(quiet, busy, GetParam());
}

// Saves beside the reads: the same render, the same reads.
TEST_P(ZProductFormatThreads, SavesAndReadsFlatOutNeitherChangeTheSoundNorAnswerDefaults) {
  const Played& quiet = Quiet(GetParam());
  const Played busy = Play(GetParam(), Reader{true, true, 0});
  EXPECT_GT(busy.Saves, 0);
  CheckReads(quiet, busy, GetParam());
}

TEST_P(ZProductFormatThreads, SavesAndReadsEvery30MsNeitherChangeTheSoundNorAnswerDefaults) {
  const Played& quiet = Quiet(GetParam());
  const Played busy = Play(GetParam(), Reader{true, true, 30});
  EXPECT_GT(busy.Saves, 0);
  CheckReads(quiet, busy, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, ZProductFormatThreads, ::testing::Values(Kind::VST2, Kind::VST3, Kind::AU, Kind::AAX),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(KindName(info.param)); });

// --- Value loads during playback ---------------------------------------------------

// The block from which the second thread loads.
constexpr int LoadFrom = 16;

// The demo with slot B current, as the plug-in saves it (the same document
// in every format; made once).
const std::vector<char>& SlotBState() {
  static const std::vector<char> state = [] {
    std::unique_ptr<Format> host = Open(Kind::VST2);
    EXPECT_TRUE(host->Load(DemoState()));
    host->Plugin().CustomPerformAB();
    ZMemoryStream out;
    host->Plugin().GetPluginInterface()->SaveSettings(out);
    const char* data = reinterpret_cast<const char*>(out.GetData());
    return std::vector<char>(data, data + out.GetSize());
  }();
  return state;
}

// The demo's blocks with state loaded through the format: before block at
// on the rolling thread, or (at < 0) from a second thread once block
// LoadFrom has begun. taken: the block that took the load.
std::vector<float> PlayLoad(Kind kind, const std::vector<char>& state, int at, int& taken) {
  std::unique_ptr<Format> host = Open(kind);
  EXPECT_TRUE(host->Load(DemoState()));
  ZAudioPlugin& plugin = host->Plugin();
  taken = -1;
  std::atomic<int> block{0};
  std::thread loader;
  if (at < 0)
    loader = std::thread([&] {
      while (block.load() < LoadFrom) std::this_thread::yield();
      EXPECT_TRUE(host->Load(state));
    });
  std::vector<float> output;
  output.reserve(size_t(2 * Blocks * Block));
  for (int b = 0; b < Blocks; ++b) {
    block.store(b);
    if (b == at) {
      EXPECT_TRUE(host->Load(state));
    }
    // A host's blocks come at intervals: the load meets some of them.
    if (at < 0 && b >= LoadFrom && taken < 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    Fill(host->In[0], host->In[1], b);
    host->Process();
    for (int c = 0; c < 2; ++c) output.insert(output.end(), host->Out[c], host->Out[c] + Block);
    if (taken < 0 && plugin.GetValueLoadsTaken() > 0) taken = b;
  }
  if (loader.joinable()) loader.join();
  EXPECT_EQ(plugin.GetValueLoadsTaken(), 1u);
  return output;
}

class ZProductFormatValueLoads : public ::testing::TestWithParam<Kind> {};

// A state of macro-control values alone, loaded from another thread while
// the blocks roll: the render equals, bit for bit, the one where the load
// came on the rolling thread before the block that took it, so no block
// passed dry, and the sound is the undisturbed one up to that block.
TEST_P(ZProductFormatValueLoads, ALoadFromAnotherThreadKeepsTheOldSoundUntilItsBlock) {
  const std::vector<char>& state = SlotBState();
  int taken = -1, again = -1;
  const std::vector<float> busy = PlayLoad(GetParam(), state, -1, taken);
  ASSERT_GE(taken, LoadFrom) << "the load was not taken within the roll";
  const std::vector<float> expected = PlayLoad(GetParam(), state, taken, again);
  EXPECT_EQ(again, taken);
  EXPECT_EQ(FirstDifference(busy, expected), -1) << KindName(GetParam()) << ", taken at block " << taken;
  const long long changed = FirstDifference(Quiet(GetParam()).Output, expected);
  EXPECT_GE(changed, 2LL * taken * Block);
  EXPECT_NE(changed, -1);
}

INSTANTIATE_TEST_SUITE_P(Formats, ZProductFormatValueLoads,
                         ::testing::Values(Kind::VST2, Kind::VST3, Kind::AU, Kind::AAX),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(KindName(info.param)); });

}  // namespace
}  // namespace ZProductFormatThreadsTests
