// The product through its LV2 face, driven as an LV2 host drives it (the
// module's own descriptors): the ports the macros make, the output against
// the VST 3 face's at the same values and blocks, bad port values, the
// state interface with damaged states, the host's time:Position and the
// latency port, and a block that neither allocates nor waits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hosts/lv2/ZAudioPluginLV2Adapter.h"
#include "hosts/lv2/ZLV2Entry.h"
#include "hosts/lv2/ZLV2Presets.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"
#include "product/ZAudioPluginModule.h"
#include "support/ZAudioThreadCount.h"
#include "support/ZLV2TestUridMap.h"
#include "support/ZScopedHome.h"
#include "vst3/vst3host.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

namespace ZProductLV2Tests {
namespace {

// Both faces and every buffer use this one length, which is also the longest block offered to the
// plug-in, so each run fills a buffer exactly.
constexpr int Block = 512;
constexpr double Rate = 44100.0;
// The demo state's latency at 44.1 kHz: 2x oversampling.
constexpr float DemoLatency = 2818.0f;

// A file that can't be opened gives an empty string rather than an error here. The tests then stop
// at their first Restore, because an empty state is refused.
std::string DemoState() {
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

using Map = ZLV2TestUridMap;

// The state a host keeps: one property.
struct Store {
  LV2_URID Key = 0, Type = 0;
  std::string Bytes;
  static LV2_State_Status Put(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                              uint32_t) {
    Store& s = *static_cast<Store*>(h);
    s.Key = key;
    s.Type = type;
    // Copies the bytes, because the pointer need only hold during the call. A second property
    // would replace the first, so this store fits a plug-in that saves a single one.
    s.Bytes.assign(static_cast<const char*>(value), size);
    return LV2_STATE_SUCCESS;
  }
  static const void* Get(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    Store& s = *static_cast<Store*>(h);
    // Null stands for a property the host doesn't have, and the output arguments stay untouched.
    if (key != s.Key) return nullptr;
    *size = s.Bytes.size();
    *type = s.Type;
    *flags = LV2_STATE_IS_POD;
    // Non-null even for an empty string, so an empty state arrives as a property of size 0 and not
    // as a missing one.
    return s.Bytes.data();
  }
};

// An LV2 host over the product: urid:map and the block lengths offered,
// stereo buffers, a control value per port and an atom sequence.
class LV2Product {
public:
  explicit LV2Product(int channels = 2) : Channels(channels) {
    ZInstallProduct();
    const int32_t block = Block;
    // The second entry, with key 0 and a null value, ends the option list, just as the null
    // pointer ends the feature list below.
    Options[0] = {LV2_OPTIONS_INSTANCE, 0, Urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                  Urid(LV2_ATOM__Int), &block};
    Options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    const LV2_Feature* features[] = {&MapFeature, &OptionsFeature, nullptr};
    // Index 0 is the stereo plug-in and index 1 the mono one. Any channel count other than 2 picks
    // mono.
    Descriptor = lv2_descriptor(channels == 2 ? 0 : 1);
    Handle = Descriptor->instantiate(Descriptor, Rate, "", features);
    // The cast holds only while the handle that instantiate returns is the adapter itself. The
    // tests look through this pointer at state that the LV2 interface doesn't expose.
    Adapter = static_cast<ZAudioPluginLV2Adapter*>(Handle);
    const ZLV2Layout& layout = Adapter->GetLayout();
    // Indexed by port number, up to the last macro. The vector gets its full size before any port
    // is connected, since the plug-in is handed the addresses of its elements. Growing it later
    // would leave the ports pointing at freed memory.
    Values.assign(size_t(layout.FirstMacro()) + Adapter->GetControls().size(), 0.0f);
    Values[size_t(layout.Enabled())] = 1.0f;
    // The ports start at the controls' defaults, which are a fresh instance's own values, so the
    // first block asks for no change.
    for (size_t i = 0; i < Adapter->GetControls().size(); ++i)
      Values[size_t(layout.FirstMacro()) + i] = float(Adapter->GetControls()[i].Default);
    // Both channels get a buffer even for mono, where the second is simply never connected.
    for (int c = 0; c < 2; ++c) {
      In[c].assign(Block, 0.0f);
      Out[c].assign(Block, 0.0f);
    }
    for (int c = 0; c < channels; ++c) {
      Descriptor->connect_port(Handle, uint32_t(layout.AudioIn(c)), In[c].data());
      Descriptor->connect_port(Handle, uint32_t(layout.AudioOut(c)), Out[c].data());
    }
    for (size_t p = size_t(layout.Latency()); p < Values.size(); ++p)
      Descriptor->connect_port(Handle, uint32_t(p), &Values[p]);
    Descriptor->connect_port(Handle, uint32_t(layout.Control()), Sequence);
    ClearSequence();
    Descriptor->activate(Handle);
  }
  ~LV2Product() {
    // LV2 wants deactivate before cleanup. The buffers and features are members, destroyed after
    // this body, so they outlive the instance that points at them.
    Descriptor->deactivate(Handle);
    Descriptor->cleanup(Handle);
  }
  // A copy would share the handle and clean it up twice, while the ports would still point into
  // the first object.
  LV2Product(const LV2Product&) = delete;
  LV2Product& operator=(const LV2Product&) = delete;

  LV2_URID Urid(const char* uri) { return UridMap(uri); }
  float& Port(const char* symbol) {
    const auto& controls = Adapter->GetControls();
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i].Symbol == symbol) return Values[size_t(Adapter->GetLayout().FirstMacro()) + i];
    // An unknown symbol fails the test but still returns a usable slot, so the test runs on to its
    // other checks. ADD_FAILURE serves here because the ASSERT macros can't be used in a function
    // that returns a value.
    ADD_FAILURE() << symbol;
    return Values[0];
  }
  const ZLV2Control& Control(const char* symbol) {
    for (const ZLV2Control& c : Adapter->GetControls())
      if (c.Symbol == symbol) return c;
    ADD_FAILURE() << symbol;
    return Adapter->GetControls()[0];
  }
  // Reads the parameter inside the plug-in as a ratio from 0 to 1, not the port. It therefore
  // shows what was really applied: 25 on a port that runs from 0 to 100 reads as 0.25.
  double Ratio(const char* symbol) {
    ZAudioPlugin& plugin = *Adapter->GetPlugin();
    return plugin.GetParameter(Control(symbol).HostIndex)->GetParameterEdited();
  }
  // Starts an empty sequence over the same buffer, which drops earlier events. The head is never
  // popped: the forge adds each later event's size to the frames still open, so the sequence is
  // well formed after every write.
  void ClearSequence() {
    lv2_atom_forge_init(&Forge, &UridMap.Feature);
    lv2_atom_forge_set_buffer(&Forge, reinterpret_cast<uint8_t*>(Sequence), sizeof(Sequence));
    lv2_atom_forge_sequence_head(&Forge, &Frame, 0);
  }
  // A time:Position event at frame 0 of the coming block.
  void Position(float bpm, int64_t bar, float barBeat, float speed, int64_t frame) {
    // Starting afresh means that a second call before a block replaces the first event instead of
    // adding to it. The frame argument is the song position in samples; the event's offset within
    // the block is the 0 given to lv2_atom_forge_frame_time.
    ClearSequence();
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&Forge, 0);
    lv2_atom_forge_object(&Forge, &object, 0, Urid(LV2_TIME__Position));
    lv2_atom_forge_key(&Forge, Urid(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&Forge, bpm);
    lv2_atom_forge_key(&Forge, Urid(LV2_TIME__bar));
    lv2_atom_forge_long(&Forge, bar);
    lv2_atom_forge_key(&Forge, Urid(LV2_TIME__barBeat));
    lv2_atom_forge_float(&Forge, barBeat);
    lv2_atom_forge_key(&Forge, Urid(LV2_TIME__beatUnit));
    lv2_atom_forge_int(&Forge, 4);
    lv2_atom_forge_key(&Forge, Urid(LV2_TIME__beatsPerBar));
    lv2_atom_forge_float(&Forge, 4.0f);
    lv2_atom_forge_key(&Forge, Urid(LV2_TIME__speed));
    lv2_atom_forge_float(&Forge, speed);
    lv2_atom_forge_key(&Forge, Urid(LV2_TIME__frame));
    lv2_atom_forge_long(&Forge, frame);
    // The object's frame is a local that the forge links to, so it has to be popped before this
    // function returns. The sequence's own frame stays open beneath it.
    lv2_atom_forge_pop(&Forge, &object);
  }
  void Run() {
    Descriptor->run(Handle, Block);
    // An event counts for one block only. The next run sees an empty sequence unless Position is
    // called again, which is how the tests get blocks without transport events.
    ClearSequence();
  }
  const LV2_State_Interface& State() {
    return *static_cast<const LV2_State_Interface*>(Descriptor->extension_data(LV2_STATE__interface));
  }
  std::string Save() {
    Store store;
    EXPECT_EQ(State().save(Handle, &Store::Put, &store, 0, nullptr), LV2_STATE_SUCCESS);
    EXPECT_EQ(store.Type, Urid(LV2_ATOM__Chunk));
    return store.Bytes;
  }
  LV2_State_Status Restore(const std::string& bytes, const char* type = LV2_ATOM__Chunk) {
    // The key is always the plug-in's own, so only the bytes and the type vary. A test that needs
    // a foreign key builds its own Store.
    Store store{Urid(ZLV2StateURI().c_str()), Urid(type), bytes};
    return State().restore(Handle, &Store::Get, &store, 0, nullptr);
  }

  Map UridMap;
  LV2_Feature MapFeature{LV2_URID__map, &UridMap.Feature};
  LV2_Options_Option Options[2];
  LV2_Feature OptionsFeature{LV2_OPTIONS__options, Options};
  int Channels;
  const LV2_Descriptor* Descriptor = nullptr;
  LV2_Handle Handle = nullptr;
  ZAudioPluginLV2Adapter* Adapter = nullptr;
  std::vector<float> Values;
  std::vector<float> In[2], Out[2];
  // Atoms must start on 8-byte boundaries, and a plain byte array doesn't promise that.
  alignas(8) uint8_t Sequence[4096] = {};
  LV2_Atom_Forge Forge;
  // A member and not a local of ClearSequence, because the forge keeps a pointer to it for as long
  // as the sequence is open.
  LV2_Atom_Forge_Frame Frame;
};

// The VST 3 face over the product, 44.1 kHz, blocks of 512.
class VST3Product {
public:
  VST3Product() {
    ZInstallProduct();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Adapter = new ZAudioPluginVST3Adapter(ZAudioPlugin::CreatePlugin(params));
    // The calls follow the VST 3 order: initialize, bus arrangement, processing setup, then active
    // and processing. The destructor undoes them in reverse, and its release gives up the
    // reference that new created.
    Adapter->initialize(&Application);
    // The left and right speaker bits, 1 and 2, together.
    Steinberg::Vst::SpeakerArrangement stereo = 3;
    Adapter->setBusArrangements(&stereo, 1, &stereo, 1);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, Block, Rate};
    Adapter->setupProcessing(setup);
    Adapter->setActive(true);
    Adapter->setProcessing(true);
    for (int c = 0; c < 2; ++c) {
      In[c].assign(Block, 0.0f);
      Out[c].assign(Block, 0.0f);
      // Taken once, so the vectors must keep their size from here on. Tests write into them in
      // place.
      InPointers[c] = In[c].data();
      OutPointers[c] = Out[c].data();
    }
  }
  ~VST3Product() {
    Adapter->setProcessing(false);
    Adapter->setActive(false);
    Adapter->terminate();
    Adapter->release();
  }
  void Process() {
    Steinberg::Vst::AudioBusBuffers in, out;
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = InPointers;
    out.channelBuffers32 = OutPointers;
    Steinberg::Vst::ProcessData data;
    data.numSamples = Block;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &Changes;
    Adapter->process(data);
    // Without this, the block's parameter points would be applied again in the next one.
    Changes.Clear();
  }
  Steinberg::Vst::HostApplication Application{"Test Host"};
  Steinberg::Vst::ParameterChanges Changes{16, 4};
  ZAudioPluginVST3Adapter* Adapter = nullptr;
  std::vector<float> In[2], Out[2];
  float* InPointers[2] = {};
  float* OutPointers[2] = {};
};

// A test signal: a chord with a drum-like burst every 0.25 s.
float Signal(int channel, long long n) {
  // The caller counts n on across blocks, so the signal has no jumps at block borders. The channel
  // shifts the 220 Hz tone by one radian, which makes left and right differ and lets swapped
  // channels show up.
  const double t = double(n) / Rate;
  // Falls from 1 to about 0.00005 within each quarter second, then starts again. The 60 blocks of
  // the comparison test last about 0.7 s and so hold three bursts.
  const double burst = std::exp(-40.0 * std::fmod(t, 0.25));
  return float(0.2 * std::sin(2 * M_PI * 220.0 * t + channel) + 0.15 * std::sin(2 * M_PI * 331.0 * t) +
               0.3 * burst * std::sin(2 * M_PI * 90.0 * t * (1 + burst)));
}

TEST(ZProductLV2, TheMacrosArePortsWithTheirKindsRangesAndUnits) {
  LV2Product host;
  const auto& controls = host.Adapter->GetControls();
  ASSERT_EQ(controls.size(), 12u);
  std::vector<std::string> symbols;
  for (const ZLV2Control& c : controls) symbols.push_back(c.Symbol);
  // The order matters as well as the names: a control's port is FirstMacro() plus its place in
  // this list, so a reordering would shift the port numbers.
  EXPECT_EQ(symbols, (std::vector<std::string>{"mix", "freq", "hype", "time", "sync", "mode", "feedback",
                                               "delay_enable", "in", "out", "limit", "random"}));
  EXPECT_EQ(host.Control("delay_enable").Type, ZLV2Control::Toggle);
  EXPECT_EQ(host.Control("limit").Type, ZLV2Control::Toggle);
  EXPECT_EQ(host.Control("random").Type, ZLV2Control::Trigger);
  const ZLV2Control& mode = host.Control("mode");
  ASSERT_EQ(mode.Type, ZLV2Control::Enumeration);
  EXPECT_EQ(mode.ScalePoints, (std::vector<std::string>{"FREE", "SYNC"}));
  const ZLV2Control& sync = host.Control("sync");
  ASSERT_EQ(sync.ScalePoints.size(), 15u);
  EXPECT_EQ(sync.ScalePoints[2], "Straight 1/4");
  const ZLV2Control& mix = host.Control("mix");
  EXPECT_EQ(mix.Unit, "http://lv2plug.in/ns/extensions/units#pc");
  EXPECT_EQ(mix.Minimum, 0.0);
  EXPECT_EQ(mix.Maximum, 100.0);
  const ZLV2Control& in = host.Control("in");
  EXPECT_EQ(in.Unit, "http://lv2plug.in/ns/extensions/units#db");
  EXPECT_LT(in.Minimum, 0.0);
  EXPECT_EQ(in.Minimum, -in.Maximum);
  // Each default is a fresh instance's own value.
  for (const ZLV2Control& c : controls) {
    double ratio = 0.0;
    // The default passes through a float, as a port value does, hence the tolerance of 1e-7
    // instead of an exact match.
    ASSERT_TRUE(c.ToRatio(float(c.Default), ratio));
    EXPECT_NEAR(ratio, host.Ratio(c.Symbol.c_str()), 1e-7) << c.Symbol;
  }
}

// The same values at the same blocks give the VST 3 face's output bit for
// bit: port values apply at their block's first sample as points at offset
// 0 do.
TEST(ZProductLV2, PortValuesGiveTheVST3OutputBitForBit) {
  LV2Product lv2;
  VST3Product vst3;
  struct Setting {
    const char* Symbol;
    float Value;
  };
  // Values in the ports' own units. Here mode 1 is the SYNC scale point and sync 2 is "Straight
  // 1/4". From block 30 on mode 0 is FREE, so the change of mode is compared in mid-stream, with
  // audio already inside the plug-in.
  const Setting first[] = {{"mix", 100}, {"freq", 0}, {"hype", 60}, {"sync", 2}, {"mode", 1},
                           {"feedback", 40}, {"delay_enable", 1}, {"limit", 1}};
  const Setting later[] = {{"hype", 35.5f}, {"in", -6}, {"mode", 0}, {"time", 20}};
  long long n = 0;
  for (int b = 0; b < 60; ++b) {
    // Sets the port to the plain value and hands VST 3 the ratio that the same control computes
    // from it, so both faces start from one conversion. The ASSERT leaves only this lambda, not
    // the whole test.
    auto apply = [&](const Setting& s) {
      lv2.Port(s.Symbol) = s.Value;
      double ratio = 0.0;
      ASSERT_TRUE(lv2.Control(s.Symbol).ToRatio(s.Value, ratio));
      vst3.Changes.AddPoint(Steinberg::Vst::ParamID(lv2.Control(s.Symbol).HostIndex), 0, ratio);
    };
    if (b == 0)
      for (const Setting& s : first) apply(s);
    if (b == 30)
      for (const Setting& s : later) apply(s);
    for (int i = 0; i < Block; ++i, ++n)
      for (int c = 0; c < 2; ++c) lv2.In[size_t(c)][size_t(i)] = vst3.In[size_t(c)][size_t(i)] = Signal(c, n);
    lv2.Run();
    vst3.Process();
    // Compares bits, so even 0 and -0 would count as different. It stops at the first block that
    // differs, which is the one worth looking at.
    for (int c = 0; c < 2; ++c)
      ASSERT_EQ(std::memcmp(lv2.Out[size_t(c)].data(), vst3.Out[size_t(c)].data(), Block * sizeof(float)), 0)
          << "block " << b << " channel " << c;
  }
}

TEST(ZProductLV2, BadPortValuesAreIgnoredOrClampedAndUnchangedPortsNeverOverride) {
  LV2Product host;
  host.Run();
  struct Case {
    const char* Symbol;
    float Value;
    double Ratio;
  };
  // Out of range goes to the nearest end: mix 250 becomes 100, ratio 1, and sync 99 becomes the
  // last of its 15 points. Between whole values the kinds differ: 0.4 on mode rounds down to 0,
  // while 0.25 already switches delay_enable on.
  const Case cases[] = {{"mix", 250.0f, 1.0}, {"mix", -3.0f, 0.0}, {"sync", 99.0f, 1.0}, {"sync", -1.0f, 0.0},
                        {"mode", 0.4f, 0.0}, {"delay_enable", 0.25f, 1.0}, {"in", 1e30f, 1.0}};
  for (const Case& c : cases) {
    host.Port(c.Symbol) = c.Value;
    host.Run();
    EXPECT_NEAR(host.Ratio(c.Symbol), c.Ratio, 1e-9) << c.Symbol << " " << c.Value;
  }
  // Not a number: ignored, the value stays.
  host.Port("hype") = 25.0f;
  host.Run();
  host.Port("hype") = std::nanf("");
  host.Run();
  // Still the 25 of the block before. NaN is unequal even to itself, so a plain comparison with
  // the last value would see a change in every block.
  EXPECT_NEAR(host.Ratio("hype"), 0.25, 1e-9);
  host.Port("hype") = -std::numeric_limits<float>::infinity();
  host.Run();
  EXPECT_NEAR(host.Ratio("hype"), 0.0, 1e-9);
  // A state restored under unchanged ports keeps its values.
  ASSERT_EQ(host.Restore(DemoState()), LV2_STATE_SUCCESS);
  // The hype port still holds minus infinity and feedback its default, neither matching the state.
  // Several blocks pass to show that a port counts when it changes, not whenever it differs from
  // the parameter.
  for (int i = 0; i < 3; ++i) host.Run();
  EXPECT_NEAR(host.Ratio("hype"), 0.6, 1e-9);
  EXPECT_NEAR(host.Ratio("feedback"), 0.4, 1e-9);
  // A port the host changes afterwards applies.
  host.Port("feedback") = 10.0f;
  host.Run();
  EXPECT_NEAR(host.Ratio("feedback"), 0.1, 1e-7);
}

TEST(ZProductLV2, DamagedStatesAreRefusedWithNothingLost) {
  LV2Product host;
  ASSERT_EQ(host.Restore(DemoState()), LV2_STATE_SUCCESS);
  host.Run();
  // Taken after a block has run, as in the loop below, so that the saves compare like with like.
  const std::string saved = host.Save();
  ASSERT_FALSE(saved.empty());
  const std::string demo = DemoState();
  // Text that isn't a document, two truncated documents, nothing at all, and a good document under
  // the wrong type. The last shows that the type alone is enough for a refusal.
  const struct {
    std::string Bytes;
    const char* Type;
    LV2_State_Status Expected;
  } cases[] = {{"not a document", LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
               {demo.substr(0, demo.size() / 2), LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
               {saved.substr(0, saved.size() - 7), LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
               {std::string(), LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
               {demo, LV2_ATOM__String, LV2_STATE_ERR_BAD_TYPE}};
  for (const auto& c : cases) {
    EXPECT_EQ(host.Restore(c.Bytes, c.Type), c.Expected) << c.Bytes.size();
    host.Run();
    // One host goes through all the cases, so a refused state that changed even a single value
    // would show here and in every case after it.
    EXPECT_EQ(host.Save(), saved);
  }
  // A property of another key: none of ours.
  Store other{host.Urid("urn:other"), host.Urid(LV2_ATOM__Chunk), demo};
  EXPECT_EQ(host.State().restore(host.Handle, &Store::Get, &other, 0, nullptr), LV2_STATE_ERR_NO_PROPERTY);
  // What it saves loads back to the same bytes.
  LV2Product second;
  ASSERT_EQ(second.Restore(saved), LV2_STATE_SUCCESS);
  second.Run();
  // Equal bytes from another instance mean that the saved state depends on the values alone and
  // not on the instance's past.
  EXPECT_EQ(second.Save(), saved);
}

// What the editor's idle hands the host (the UI's write function and
// ui:touch), taken afresh each time.
struct Outgoing {
  std::vector<std::pair<uint32_t, float>> Written;
  std::vector<std::pair<uint32_t, bool>> Touched;
  void Take(ZAudioPluginLV2Adapter& adapter) {
    // Clearing keeps the vectors themselves, so references that a test holds to them stay good
    // from one call to the next.
    Written.clear();
    Touched.clear();
    adapter.TakeOutgoing([&](uint32_t port, float value) { Written.emplace_back(port, value); },
                         [&](uint32_t port, bool grabbed) { Touched.emplace_back(port, grabbed); });
  }
};

// What the plug-in changes reaches the host's ports through the editor's
// idle (the UI's write function) inside its gesture (ui:touch), and the
// host bringing those values back applies nothing again; a state load sends
// every control's value.
TEST(ZProductLV2, ThePluginsChangesGoToTheHostAndTheirEchoIsNotApplied) {
  LV2Product host;
  host.Run();
  Outgoing out;
  const auto& written = out.Written;
  const auto& touched = out.Touched;
  auto take = [&] { out.Take(*host.Adapter); };
  take();
  EXPECT_TRUE(written.empty());
  const ZLV2Control& hype = host.Control("hype");
  ZParameter& parameter = *host.Adapter->GetPlugin()->GetParameter(hype.HostIndex);
  // Plays the editor's part by hand: the parameter moves first, then the adapter is told of the
  // gesture's start, value and end.
  parameter.SetParameterEdited(0.8);
  host.Adapter->StartAutomation(hype.HostIndex);
  host.Adapter->PerformAutomation(hype.HostIndex, 0.8);
  host.Adapter->FinishAutomation(hype.HostIndex);
  take();
  ASSERT_EQ(written.size(), 1u);
  // The gesture around the value, for the host's touch recording.
  const uint32_t hypePort = uint32_t(host.Adapter->PortOfParameter(hype.HostIndex));
  EXPECT_EQ(touched, (std::vector<std::pair<uint32_t, bool>>{{hypePort, true}, {hypePort, false}}));
  const uint32_t port = written[0].first;
  EXPECT_EQ(port, uint32_t(host.Adapter->PortOfParameter(hype.HostIndex)));
  // The host gets the port's unit, not the ratio: 0.8 of 0 to 100 is 80.
  EXPECT_FLOAT_EQ(written[0].second, 80.0f);
  // The host's echo arrives after the editor moved on: the newer value stays.
  parameter.SetParameterEdited(0.9);
  // The port now changes to 80 while the parameter is at 0.9. Taken for a host's change it would
  // pull the parameter back to 0.8, so the adapter has to know the value as one it sent.
  host.Values[port] = written[0].second;
  host.Run();
  EXPECT_NEAR(host.Ratio("hype"), 0.9, 1e-9);
  ASSERT_EQ(host.Restore(DemoState()), LV2_STATE_SUCCESS);
  take();
  EXPECT_EQ(written.size(), host.Adapter->GetControls().size());
}

// The plug-in reports the host's own port values back as changes (its
// notifications do not tell them apart): what the port holds is not
// written back, nor is the gesture opened for it told; a value of the
// plug-in's own still goes out, also one pending when the host's arrives
// and one that follows within a withheld gesture.
TEST(ZProductLV2, TheHostsOwnValuesAreNotSentBack) {
  LV2Product host;
  const ZLV2Control& mix = host.Control("mix");
  const uint32_t port = uint32_t(host.Adapter->PortOfParameter(mix.HostIndex));
  Outgoing out;
  host.Port("mix") = 30.0f;
  host.Run();
  // Empties what the first block may have left, so that the first step sees its own reports only.
  out.Take(*host.Adapter);
  // Each step: one gesture's reports (ratios), then the values written and
  // whether the gesture was told around them.
  struct Step {
    const char* What;
    std::vector<double> Reports;
    std::vector<float> Written;
    bool Told;
  };
  // The steps build on each other, so their order matters. The port holds 30 throughout, as the
  // test never brings the written values back. After step two has sent 60, a report of 0.3 is news
  // to the host and goes out as 30. In step four 0.8 is still waiting when 0.3 arrives, so one
  // value is written, the last.
  const Step steps[] = {
      {"the host's 30 % reported back: nothing to tell", {0.3}, {}, false},
      {"within a withheld gesture the plug-in's own value goes out", {0.3, 0.6}, {60.0f}, true},
      {"sent and not yet in the port: the port's old value is the plug-in's own", {0.3}, {30.0f}, true},
      {"pending when the host's own is reported: the last one goes out", {0.8, 0.3}, {30.0f}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    host.Adapter->StartAutomation(mix.HostIndex);
    for (double ratio : step.Reports) host.Adapter->PerformAutomation(mix.HostIndex, ratio);
    host.Adapter->FinishAutomation(mix.HostIndex);
    out.Take(*host.Adapter);
    std::vector<float> values;
    for (const auto& [p, value] : out.Written) {
      EXPECT_EQ(p, port);
      values.push_back(value);
    }
    EXPECT_EQ(values, step.Written);
    using Touches = std::vector<std::pair<uint32_t, bool>>;
    // A told gesture is exactly one grab and one release on the port. A withheld one leaves no
    // trace, not even a lone release.
    const Touches told = step.Told ? Touches{{port, true}, {port, false}} : Touches{};
    EXPECT_EQ(out.Touched, told);
  }
}

// The factory presets are the preset window's files: each one's state
// and port values, in the window's order (sub-folders by path); a file that
// does not load is left out; the state loads into another instance.
TEST(ZProductLV2, TheFactoryPresetsAreThePresetFolderFiles) {
  // Has to come before the host, so that the module already finds the test's folders when it is
  // installed.
  ZScopedHome home;
  const std::string folder = home.Path + "/Documents/Pellwick/Vandrell";
  std::filesystem::create_directories(folder + "/Rough");
  // A factory folder that is there (empty) keeps the module from writing its own.
  std::filesystem::create_directories(folder + "/Factory");
  auto write = [&](const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(folder + "/" + name) << text;
  };
  // The attributes count from 1 and hold ratios, so 3="0.7" becomes Values[2], 70 in the port's
  // unit. The second file leaves out attribute 2, and it still has to load.
  write("Rough/Tin Can.preset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preset 1=\"0.3\" 2=\"0.1\" 3=\"0.7\"/>\n");
  write("Soft.preset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preset 1=\"0.9\" 3=\"0.25\"/>\n");
  write("Broken.preset", "<preset 1=");
  write("notes.txt", "not a preset");
  LV2Product host;
  const std::vector<ZLV2Preset> presets = ZLV2ReadFactoryPresets(*host.Adapter);
  // Two of the four files: the cut-off document doesn't load, and notes.txt isn't a preset file.
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].Name, "Tin Can");
  // Built from the path, folder included, in lower case with hyphens, so presets of the same name
  // in different folders get different slugs.
  EXPECT_EQ(presets[0].Slug, "rough-tin-can");
  EXPECT_EQ(presets[1].Name, "Soft");
  ASSERT_EQ(presets[0].Values.size(), 12u);
  EXPECT_FLOAT_EQ(float(presets[0].Values[0]), 30.0f);
  EXPECT_FLOAT_EQ(float(presets[0].Values[2]), 70.0f);
  EXPECT_FLOAT_EQ(float(presets[1].Values[2]), 25.0f);
  const std::string turtle = presets[1].Turtle(1, host.Adapter->GetControls());
  EXPECT_NE(turtle.find("<" + ZLV2PluginURI(1) + ">"), std::string::npos);
  EXPECT_NE(turtle.find("\"" + ZLV2Base64(presets[1].State) + "\"^^xsd:base64Binary"), std::string::npos);
  EXPECT_EQ(ZLV2Base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(ZLV2Base64("fooba"), "Zm9vYmE=");
  // The length is given because the text holds a zero byte that would otherwise end it. The bits
  // of FF 00 split into 63, 48 and 0, which are "/", "w" and "A", and one "=" pads the group. The
  // FF also catches a char treated as signed.
  EXPECT_EQ(ZLV2Base64(std::string("\xff\0", 2)), "/wA=");
  LV2Product other;
  ASSERT_EQ(other.Restore(presets[0].State), LV2_STATE_SUCCESS);
  EXPECT_NEAR(other.Ratio("hype"), 0.7, 1e-9);
  EXPECT_NEAR(other.Ratio("mix"), 0.3, 1e-9);
}

TEST(ZProductLV2, TheLatencyPortFollowsTheState) {
  LV2Product host;
  host.Run();
  const float plain = host.Values[size_t(host.Adapter->GetLayout().Latency())];
  EXPECT_GT(plain, 0.0f);
  // The two latencies must differ, or the check after the restore would pass without the port
  // having moved.
  EXPECT_NE(plain, DemoLatency);
  ASSERT_EQ(host.Restore(DemoState()), LV2_STATE_SUCCESS);
  host.Run();
  EXPECT_EQ(host.Values[size_t(host.Adapter->GetLayout().Latency())], DemoLatency);
  EXPECT_EQ(float(host.Adapter->GetPlugin()->GetLatencyToReportToDAW()), DemoLatency);
}

TEST(ZProductLV2, TheTransportFollowsTimePositionAndAdvancesBetweenEvents) {
  LV2Product host;
  host.Run();
  EXPECT_LT(host.Adapter->GetTransport().Tempo, 0.0);
  host.Position(90.0f, 2, 1.5f, 1.0f, 44100);
  host.Run();
  const ZMIDIState& t = host.Adapter->GetTransport();
  EXPECT_EQ(t.Tempo, 90.0);
  // Two bars of 4 beats plus 1.5 beats give 9.5, and the bar starts at 8. The position is that of
  // the block's start, not yet moved on by the block itself.
  EXPECT_DOUBLE_EQ(t.SongPosition, 9.5);
  EXPECT_EQ(t.BarStart, 8.0);
  EXPECT_EQ(t.SamplePosition, 44100);
  EXPECT_TRUE(t.Flags & ZMIDIState::Playing);
  host.Run();
  // This block had no event, so the position runs on by itself: 512 samples at 90 beats a minute
  // are 768/44100, about 0.0174 of a beat.
  EXPECT_DOUBLE_EQ(host.Adapter->GetTransport().SongPosition, 9.5 + Block * 90.0 / 60.0 / Rate);
  EXPECT_EQ(host.Adapter->GetTransport().SamplePosition, 44100 + Block);
  // Stopped: the position stays.
  host.Position(120.0f, 0, 0.0f, 0.0f, 0);
  // The first block takes the event with speed 0, and the second, without one, would move the
  // position if the transport still ran.
  host.Run();
  host.Run();
  EXPECT_EQ(host.Adapter->GetTransport().SongPosition, 0.0);
  EXPECT_EQ(host.Adapter->GetTransport().Tempo, 120.0);
  EXPECT_FALSE(host.Adapter->GetTransport().Flags & ZMIDIState::Playing);
}

TEST(ZProductLV2, TheMonoPluginHasOneChannelEachWayAndSounds) {
  LV2Product host(1);
  // One audio input, one output and the event port come first, as ports 0 to 2.
  EXPECT_EQ(host.Adapter->GetLayout().Latency(), 3);
  for (int i = 0; i < Block; ++i) host.In[0][size_t(i)] = Signal(0, i);
  // The input isn't refilled, so the same 512 samples repeat, and the energy below is that of the
  // last block only.
  for (int b = 0; b < 8; ++b) host.Run();
  double energy = 0.0;
  for (float v : host.Out[0]) energy += double(v) * v;
  EXPECT_GT(energy, 0.0);
}

TEST(ZProductLV2, TheBlockNeitherAllocatesNorWaits) {
  LV2Product host;
  // Lets the plug-in settle first, so that work done once in the first blocks isn't counted.
  for (int i = 0; i < 4; ++i) host.Run();
  int step = 0;
  const ZAudioThreadCount count = ZCountOnAudioThread(
      8,
      [&] {
        // Changes values and transport before every block, so that the counted blocks have
        // parameter changes and events to handle and aren't idle ones.
        host.Port("hype") = float(10 * (step % 7));
        host.Port("sync") = float(step % 15);
        host.Position(100.0f + float(step), step, 0.5f, 1.0f, step * Block);
        ++step;
      },
      [&] { host.Descriptor->run(host.Handle, Block); });
  EXPECT_EQ(count.Allocations, 0);
  EXPECT_EQ(count.Waits, 0);
}

}  // namespace
}  // namespace ZProductLV2Tests
