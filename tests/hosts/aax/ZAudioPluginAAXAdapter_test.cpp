// The AAX adapter: the description, creation, parameters with their names,
// values and texts, automation to the host, notifications and chunks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hosts/aax/ZAAXTestHost.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"

namespace ZAudioPluginAAXAdapterTests {
namespace {

// The plug-in factory is global state. Tests that install one without a ZAAXTestHost, as Describe
// does, rely on this destructor to clear it, or the next test would start with their factory still
// in place.
class AAXAdapterTest : public AudioPluginFixture {
protected:
  ~AAXAdapterTest() override { ZSetPluginFactory(nullptr); }
};

// The description's plug-in: channel range, buses and MIDI from here.
struct Shape {
  int Minimum = 1, Maximum = 2, Inputs = 1, Outputs = 1;
  bool MIDI = true;
};
// MakeShaped is installed as a plain function whose one argument is the create parameters, so the
// wanted shape has to reach it through this global.
Shape gShape;

// The range and the bus counts are set before the plug-in is handed over, so the registration
// reads the shape and not the test effect's own values.
ZAudioPlugin* MakeShaped(const ZPluginCreateParams& params) {
  auto* plugin = new ZTestEffect(params);
  plugin->SetMinimumChannels(gShape.Minimum);
  plugin->SetMaximumChannels(gShape.Maximum);
  plugin->SetBusCounts(gShape.Inputs, gShape.Outputs);
  return plugin;
}

// gShape is filled before AAXRegisterPlugIn runs, because the registration makes a temporary
// plug-in through the factory and describes what it finds there. The factory stays installed after
// the return.
AAXHost::Collection Describe(const Shape& shape) {
  gShape = shape;
  ZSetPluginFactory(&MakeShaped);
  AAXHost::Collection collection;
  EXPECT_EQ(AAXRegisterPlugIn(&collection), AAX_SUCCESS);
  return collection;
}

TEST_F(AAXAdapterTest, TheDescriptionNamesOneEffect) {
  const AAXHost::Collection collection = Describe(Shape());
  ASSERT_EQ(collection.Effects.size(), 1u);
  EXPECT_EQ(collection.Effects[0].ID, "Vandrell");
  EXPECT_EQ(collection.Manufacturer, "Pellwick");
  EXPECT_EQ(collection.Packages, (std::vector<std::string>{"Vandrell"}));
  EXPECT_EQ(collection.PackageVersion, 0x10000u);
  const AAXHost::EffectDescriptor& effect = *collection.Effects[0].Descriptor;
  EXPECT_EQ(effect.Names, (std::vector<std::string>{"Vandrell"}));
  ASSERT_NE(effect.Procs[0], nullptr);
  ASSERT_NE(effect.Procs[1], nullptr);
}

TEST_F(AAXAdapterTest, ComponentsFollowTheChannelRange) {
  struct Case {
    int minimum, maximum;
    std::vector<std::pair<int, int>> layouts;  // output channels, code
  };
  // For n = 1 to 8 the code of the last row with n outputs is n(n+1)/2 - 1, so 3 gives 5 and 8
  // gives 35; stereo has an extra row with code 1. The three rows at the end of the 1..64 case
  // share code 36. A minimum above the maximum yields an effect without components.
  const Case cases[] = {
      {1, 2, {{1, 0}, {2, 1}, {2, 2}}},
      {1, 8, {{1, 0}, {2, 1}, {2, 2}, {3, 5}, {4, 9}, {5, 14}, {6, 20}, {7, 27}, {8, 35}}},
      {1, 64, {{1, 0}, {2, 1}, {2, 2}, {3, 5}, {4, 9}, {5, 14}, {6, 20}, {7, 27}, {8, 35}, {4, 36}, {9, 36}, {16, 36}}},
      {3, 4, {{3, 5}, {4, 9}}},
      {2, 1, {}},
  };
  for (const Case& c : cases) {
    Shape shape;
    shape.Minimum = c.minimum;
    shape.Maximum = c.maximum;
    const AAXHost::Collection collection = Describe(shape);
    const auto& components = collection.Effects[0].Descriptor->Components;
    // This has to stop the test on a mismatch, since the loop below indexes layouts by the
    // component's position.
    ASSERT_EQ(components.size(), c.layouts.size()) << c.minimum << ".." << c.maximum;
    for (size_t i = 0; i < components.size(); ++i) {
      const AAXHost::PropertyMap& p = *components[i]->Properties;
      const int code = c.layouts[i].second;
      // Only the 1..64 case has more than nine rows. Its rows 9 to 11 are the ambisonic ones,
      // which is how four channels at row 9 differ from plain four channels at row 4.
      const bool ambisonic = i >= 9;
      EXPECT_EQ(p.Get(AAX_eProperty_OutputStemFormat), int32_t(ZAAXStemFormat(c.layouts[i].first, ambisonic)));
      // Both plug-in IDs are a fixed base plus the layout's code, so renumbering a code changes
      // the native and the AudioSuite ID together.
      EXPECT_EQ(p.Get(AAX_eProperty_PlugInID_Native), int32_t(0x5077636B + code));
      EXPECT_EQ(p.Get(AAX_eProperty_PlugInID_AudioSuite), 792274954 + code);
      EXPECT_EQ(p.Get(AAX_eProperty_ManufacturerID), int32_t(AAX_FourCC("Pwck")));
      EXPECT_EQ(p.Get(AAX_eProperty_ProductID), int32_t(AAX_FourCC("Vndr")));
      EXPECT_EQ(p.Get(AAX_eProperty_CanBypass), 1);
      EXPECT_EQ(p.Get(304), 1);
      EXPECT_EQ(p.Get(308), 1);
      EXPECT_EQ(components[i]->Process, &ZAAXProcessCallback);
    }
  }
  // The table above takes its expected stems from ZAAXStemFormat itself and would follow a wrong
  // value there, so one ambisonic format is pinned as a literal. Plain counts of 9 and 0 have no
  // stem format.
  EXPECT_EQ(ZAAXStemFormat(4, true), 0x000E0004u);
  EXPECT_EQ(ZAAXStemFormat(9, false), uint32_t(AAX_eStemFormat_None));
  EXPECT_EQ(ZAAXStemFormat(0, false), uint32_t(AAX_eStemFormat_None));
}

TEST_F(AAXAdapterTest, FieldsStemsAndNodesFollowTheBuses) {
  Shape shape;
  shape.Inputs = 2;
  shape.Outputs = 3;
  AAXHost::Collection collection = Describe(shape);
  const AAXHost::Component& c = *collection.Effects[0].Descriptor->Components[0];
  // The side chain of the second input bus sits between the main input and the output. Later tests
  // address the packet port as 4 and the private data as 7 by plain number, so a change of this
  // order has to reach them too.
  EXPECT_EQ(c.FieldOf(AAXHost::Component::AudioIn), 0);
  EXPECT_EQ(c.FieldOf(AAXHost::Component::SideChainIn), 1);
  EXPECT_EQ(c.FieldOf(AAXHost::Component::AudioOut), 2);
  EXPECT_EQ(c.FieldOf(AAXHost::Component::BufferLength), 3);
  EXPECT_EQ(c.FieldOf(AAXHost::Component::DataInPort), 4);
  EXPECT_EQ(c.FieldOf(AAXHost::Component::MIDIIn), 5);
  EXPECT_EQ(c.FieldOf(AAXHost::Component::MIDIOut), 6);
  EXPECT_EQ(c.FieldOf(AAXHost::Component::PrivateData), 7);
  // Eight bytes hold one adapter address on a 64-bit build, which is what ResetFieldData writes
  // into this field.
  EXPECT_EQ(c.PrivateDataSize, 8);
  EXPECT_EQ(c.DataPortSize, 4u);
  EXPECT_EQ(c.MIDINodeNames, (std::vector<std::string>{"Vandrell", "Vandrell Out"}));
  EXPECT_EQ(c.MIDINodeMasks, (std::vector<uint32_t>{0xFFFF, 0xFFFF}));
  // Of the three output buses the first is the component's main output. The other two become
  // auxiliary stems, numbered from 2.
  ASSERT_EQ(c.AuxStems.size(), 2u);
  EXPECT_EQ(c.AuxStems[0].Name, "Output 2");
  EXPECT_EQ(c.AuxStems[1].Name, "Output 3");
  // Component 0 is the mono one, yet its extra output is stereo: the auxiliary stem does not take
  // the width of the main output.
  EXPECT_EQ(c.AuxStems[0].Format, int32_t(AAX_eStemFormat_Stereo));

  AAXHost::Collection plain = Describe(Shape());
  // With a single input bus there is no side chain field, and -1 marks it as absent.
  EXPECT_EQ(plain.Effects[0].Descriptor->Components[0]->FieldOf(AAXHost::Component::SideChainIn), -1);
  EXPECT_TRUE(plain.Effects[0].Descriptor->Components[0]->AuxStems.empty());
}

// The two factories fail at different stages. This one throws before any plug-in exists;
// MakeThrowingLater returns a complete object whose initialisation throws, so the registration
// then has a plug-in to free.
ZAudioPlugin* MakeFailing(const ZPluginCreateParams&) { throw ZException("", "No room."); }
ZAudioPlugin* MakeThrowingLater(const ZPluginCreateParams& params) {
  struct Late : ZTestEffect {
    using ZTestEffect::ZTestEffect;
    void InitializePlugin() override {
      ZTestEffect::InitializePlugin();
      // The base initialisation has already finished here, so the plug-in is torn down from a
      // fully set up state. The exception is a standard one, not the ZException of MakeFailing.
      throw std::runtime_error("broken");
    }
  };
  return new Late(params);
}

TEST_F(AAXAdapterTest, ARegistrationThatFailsAnswersNullObject) {
  ZMessageBoxRecorder boxes;
  AAXHost::Collection refusing;
  // The factory installed next is a working one, so the failure comes from the collection alone.
  refusing.RefuseDescriptors = true;
  ZSetPluginFactory(&ZCreateTestEffect);
  EXPECT_EQ(AAXRegisterPlugIn(&refusing), AAX_ERROR_NULL_OBJECT);
  EXPECT_TRUE(refusing.Effects.empty());
  for (auto factory : {&MakeFailing, &MakeThrowingLater}) {
    ZSetPluginFactory(factory);
    // A fresh collection for each factory, so that the empty effect list speaks for this run.
    AAXHost::Collection collection;
    // The temporary plug-in is gone on every path (the leak check sees it).
    EXPECT_EQ(AAXRegisterPlugIn(&collection), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(collection.Effects.empty());
  }
  ZSetPluginFactory(&MakeFailing);
  // The exception of the factory must not travel out to the host: the creation call turns it into
  // a null result.
  EXPECT_EQ(ZAAXDispatchCreateInstance("Vandrell", ""), nullptr);
}

TEST_F(AAXAdapterTest, ProcedureZeroMakesAnAdapterAtFortyFourPointOne) {
  ZSetPluginFactory(&ZCreateTestEffect);
  AAXHost::Collection collection;
  ASSERT_EQ(AAXRegisterPlugIn(&collection), AAX_SUCCESS);
  // The procedure hands over ownership, so the result is kept in a unique_ptr and deleted through
  // the kit's interface.
  std::unique_ptr<AAX_IEffectParameters> made(collection.Effects[0].Descriptor->CreateEffectParameters());
  auto* adapter = dynamic_cast<ZAudioPluginAAXAdapter*>(made.get());
  ASSERT_NE(adapter, nullptr);
  EXPECT_TRUE(adapter->IsInitialized());
  // This is the rate before any host controller is attached. Once ZAAXTestHost has initialised and
  // prepared its adapter, the next test sees 48000.
  EXPECT_EQ(adapter->GetPlugin()->GetSampleRate(), 44100.0);
  EXPECT_EQ(adapter->HostName.CompareCS(ZStringT<60>("ProTools")), 0);
  EXPECT_EQ(adapter->GetInterfaceName().CompareCS(ZStringT<60>("AAX")), 0);
  std::unique_ptr<AAX_IEffectGUI> view(collection.Effects[0].Descriptor->CreateGUI());
  EXPECT_NE(dynamic_cast<ZAAXGUI*>(view.get()), nullptr);
}

TEST_F(AAXAdapterTest, InitializeRegistersTheParametersAndPrepares) {
  ZAAXTestHost host;
  ZTestEffect& plugin = *host.Plugin;
  int32_t count = 0;
  host.Adapter->GetNumberOfParameters(&count);
  // The one extra parameter is the master bypass, which has its own text identifier and comes
  // first.
  EXPECT_EQ(count, plugin.GetParameterCount() + 1);
  AAX_CString id;
  host.Adapter->GetParameterIDFromIndex(0, &id);
  EXPECT_STREQ(id.Get(), "MasterBypassID");
  // The type starts at -1, a value none of the checks expects, so a call that leaves it unwritten
  // is noticed.
  int32_t steps = 0, type = -1;
  host.Adapter->GetParameterNumberOfSteps("MasterBypassID", &steps);
  host.Adapter->GetParameterType("MasterBypassID", &type);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(type, 0);
  // A plug-in parameter's identifier is its index in the plug-in written in decimal. The other
  // tests build their identifiers in the same way.
  const std::string mode = std::to_string(plugin.GetParameterIndex(plugin.ModeParameter));
  host.Adapter->GetParameterNumberOfSteps(mode.c_str(), &steps);
  host.Adapter->GetParameterType(mode.c_str(), &type);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(type, 0);
  const std::string gain = std::to_string(plugin.GetParameterIndex(plugin.Gain));
  host.Adapter->GetParameterType(gain.c_str(), &type);
  EXPECT_EQ(type, 1);
  AAX_CBoolean automatable = 0;
  host.Adapter->GetParameterIsAutomatable(gain.c_str(), &automatable);
  EXPECT_TRUE(automatable);
  EXPECT_EQ(plugin.GetSampleRate(), 48000.0);
  EXPECT_EQ(host.Adapter->GetInputChannelCount(), 2);
  EXPECT_EQ(host.Adapter->GetOutputChannelCount(), 2);
  // Initialisation has already reported a latency of 0 by itself, before ReportLatency is called
  // here.
  ASSERT_FALSE(host.Host.Latencies.empty());
  EXPECT_EQ(host.Host.Latencies.back(), 0);
  host.Adapter->ReportLatency(77);
  EXPECT_EQ(host.Host.Latencies.back(), 77);
}

TEST_F(AAXAdapterTest, BypassTexts) {
  ZAAXTestHost host;
  struct Case {
    int length;
    const char* name;
  };
  // The longest form that fits is chosen: 13 characters take the full name, 12 down to 8 the
  // eight-character form, 7 and 6 the six-character form, and 5 the four-character one.
  for (Case c : {Case{13, "Master Bypass"}, Case{12, "Mast Byp"}, Case{8, "Mast Byp"}, Case{7, "MstByp"},
                 Case{6, "MstByp"}, Case{5, "MByp"}}) {
    AAX_CString name;
    EXPECT_EQ(host.Adapter->GetParameterNameOfLength("MasterBypassID", &name, c.length), AAX_SUCCESS);
    EXPECT_STREQ(name.Get(), c.name) << c.length;
  }
  struct Value {
    double value;
    int length;
    const char* text;
  };
  // A value of exactly 0.5 already reads as on. "Bypassed" needs all 8 characters, so a limit of 4
  // falls back to "Byp".
  for (Value v : {Value{0.5, 8, "Bypassed"}, Value{0.5, 4, "Byp"}, Value{0.0, 8, "Off"}}) {
    AAX_CString text;
    host.Adapter->GetParameterStringFromValue("MasterBypassID", v.value, &text, v.length);
    EXPECT_STREQ(text.Get(), v.text);
  }
  AAX_CString name;
  host.Adapter->GetParameterName("MasterBypassID", &name);
  EXPECT_STREQ(name.Get(), "Master Bypass");
}

class Named : public ZTestEffect {
public:
  // The parameter is added in the constructor, before ZAAXTestHost initialises the adapter, so it
  // is registered along with the test effect's own.
  Named() : ZTestEffect(ZAAXTestParams()) { Cut.SetB(this, "Low cut frequency", "Cut", "", false); }
  ZParameterBool Cut;
};

TEST_F(AAXAdapterTest, NamesAreShortenedToTheHostsLength) {
  Named* plugin = new Named;
  ZAAXTestHost host(plugin);
  const std::string cut = std::to_string(plugin->GetParameterIndex(plugin->Cut));
  AAX_CString name;
  host.Adapter->GetParameterNameOfLength(cut.c_str(), &name, 12);
  // Shortening first drops the spaces and capitalises the words, giving the 15 characters of
  // "LowCutFrequency", and then cuts at 12.
  EXPECT_STREQ(name.Get(), "LowCutFreque");
  host.Adapter->GetParameterName(cut.c_str(), &name);
  EXPECT_STREQ(name.Get(), "Low cut frequency");
  // Identifiers that are not plain numbers address no parameter.
  for (const char* id : {"abc", "1x", "", "-1", "99999999999"}) {
    // On the first pass name still holds the full text from the call above, so an empty result
    // shows that the call clears it. "1x" must fail as a whole despite its leading digit, and the
    // last identifier does not fit a 32-bit integer.
    host.Adapter->GetParameterName(id, &name);
    EXPECT_STREQ(name.Get(), "") << id;
  }
  AAX_CString text;
  const std::string gain = std::to_string(plugin->GetParameterIndex(plugin->Gain));
  host.Adapter->GetParameterStringFromValue(gain.c_str(), 0.5, &text, 3);
  EXPECT_EQ(text.Length(), 3u);
}

TEST_F(AAXAdapterTest, HostValuesReachThePlugInClamped) {
  ZAAXTestHost host;
  ZTestEffect& plugin = *host.Plugin;
  const std::string gain = std::to_string(plugin.GetParameterIndex(plugin.Gain));
  EXPECT_EQ(host.Adapter->SetParameterNormalizedValue(gain.c_str(), 1.7), AAX_SUCCESS);
  // The delegate was asked for the kit parameter's own value, unchanged.
  ASSERT_FALSE(host.Delegate.Requests.empty());
  // Request 0 is the touch that precedes the value.
  EXPECT_EQ(host.Delegate.Requests[1].Kind, 'v');
  // The host's double passes through a float on its way, so the exact comparison needs
  // double(1.7f) and not 1.7. The clamping to 1.0 shows only in the plug-in's parameter.
  EXPECT_EQ(host.Delegate.Requests[1].Value, double(1.7f));
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 1.0);

  // Without a delegate the kit parameter takes it at once.
  ZAAXTestHost direct;
  // This detaches the delegate. The destructor of ZAAXTestHost calls Uninitialize once more, so a
  // second call has to be harmless.
  direct.Adapter->Uninitialize();
  direct.Adapter->SetParameterNormalizedValue(gain.c_str(), 1.7);
  double kit = 0.0;
  // The qualified call skips virtual dispatch and reads the kit's own parameter, which can differ
  // from the plug-in's value: here 1.7f against 1.0.
  direct.Adapter->AAX_CEffectParameters::GetParameterNormalizedValue(gain.c_str(), &kit);
  EXPECT_EQ(kit, double(1.7f));
  EXPECT_DOUBLE_EQ(direct.Plugin->Gain.GetParameterEdited(), 1.0);

  plugin.Gain.SetParameterEdited(0.9);
  // 0.9 + 0.3 would be 1.2. Unlike the absolute call above, the relative one clamps before it asks
  // the delegate, so the value request carries 1.0.
  host.Adapter->SetParameterNormalizedRelative(gain.c_str(), 0.3);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 1.0);
  EXPECT_EQ(host.Delegate.Requests.back().Kind, 'r');
  EXPECT_EQ(host.Delegate.Requests[host.Delegate.Requests.size() - 2].Value, 1.0);

  double value = -1.0;
  host.Adapter->GetParameterNormalizedValue(gain.c_str(), &value);
  EXPECT_DOUBLE_EQ(value, 1.0);
  host.Adapter->GetParameterDefaultNormalizedValue(gain.c_str(), &value);
  EXPECT_DOUBLE_EQ(value, 1.0);  // the edited value, as registration gave it

  // A host number that is not finite counts as not given.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    host.Adapter->SetParameterNormalizedValue(gain.c_str(), bad);
    host.Adapter->UpdateParameterNormalizedValue(gain.c_str(), bad, 0);
    EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 1.0);
  }

  // The bypass switches at 0.5 inclusive: 0.5 turns it on and 0.49 turns it off.
  host.Adapter->SetParameterNormalizedValue("MasterBypassID", 0.5);
  EXPECT_TRUE(plugin.GetBypassParameter()->IsOn());
  host.Adapter->SetParameterNormalizedValue("MasterBypassID", 0.49);
  EXPECT_FALSE(plugin.GetBypassParameter()->IsOn());
}

// A busy plug-in keeps the host's value for the next block: never lost.
TEST_F(AAXAdapterTest, HostUpdatesTryTheStateLockAndKeepABusyValue) {
  ZAAXTestHost host;
  ZTestEffect& plugin = *host.Plugin;
  const std::string gain = std::to_string(plugin.GetParameterIndex(plugin.Gain));
  host.Adapter->UpdateParameterNormalizedValue(gain.c_str(), 0.25, 0);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.25);
  {
    // While the state lock is held elsewhere, the update must return without applying the value to
    // the plug-in.
    ZBusyLock busy(plugin.GetStateLock());
    host.Adapter->UpdateParameterNormalizedValue(gain.c_str(), 0.75, 0);
    double value = -1.0;
    host.Adapter->GetParameterNormalizedValue(gain.c_str(), &value);
    // A read takes no state lock, and answers the newest value the host
    // set, kept for the next block.
    EXPECT_EQ(value, 0.75);
  }
  // Releasing the lock does not apply the kept value. The kit parameter has it already, but the
  // plug-in stays at 0.25 until the next block is processed.
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.25);
  double kit = 0.0;
  host.Adapter->AAX_CEffectParameters::GetParameterNormalizedValue(gain.c_str(), &kit);
  EXPECT_EQ(kit, 0.75);
  host.Process(64);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.75);
  // So is one that comes while the plug-in reports to the host (a save).
  plugin.RaiseSendSuppression();
  // A raised suppression only concerns what the plug-in sends. The host's value is still taken,
  // and no block is needed for it to arrive.
  host.Adapter->UpdateParameterNormalizedValue(gain.c_str(), 0.5, 0);
  plugin.LowerSendSuppression();
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.5);
  // The bypass update posts its packet to field 4.
  host.Adapter->UpdateParameterNormalizedValue("MasterBypassID", 1.0, 0);
  EXPECT_TRUE(plugin.GetBypassParameter()->IsOn());
  ASSERT_FALSE(host.Host.Packets().empty());
  EXPECT_EQ(host.Host.Packets().back().Field, 4);
  EXPECT_EQ(host.Host.Packets().back().Value, 1.0f);
}

TEST_F(AAXAdapterTest, BypassReportsAreNotEchoed) {
  ZAAXTestHost host;
  host.Delegate.Echo = host.Adapter;
  host.Plugin->SetBypass(true);
  // Counted after SetBypass, so that requests made by that call are not taken for those of
  // SendBypassAutomation.
  const size_t before = host.Delegate.Requests.size();
  host.Adapter->SendBypassAutomation(true);
  ASSERT_GT(host.Delegate.Requests.size(), before);
  double kit = 0.0;
  host.Adapter->AAX_CEffectParameters::GetParameterNormalizedValue("MasterBypassID", &kit);
  EXPECT_EQ(kit, 1.0);
  // The suppression is a count, and it has to be back at 0 after the report, or later changes in
  // the plug-in would stay unsent.
  EXPECT_EQ(host.Plugin->GetSendSuppression(), 0);

  // The plug-in's gestures become touch, value and release requests.
  host.Delegate.Requests.clear();
  host.Delegate.Echo = nullptr;
  host.Adapter->StartAutomation(2);
  host.Adapter->PerformAutomation(2, 0.5);
  host.Adapter->FinishAutomation(2);
  std::string kinds;
  for (const auto& r : host.Delegate.Requests) kinds += r.Kind;
  // Start gives a touch, the value brings its own touch, value and release, and finish gives the
  // last release: t + tvr + r.
  EXPECT_EQ(kinds, "ttvrr");
  EXPECT_EQ(host.Delegate.Requests[0].ID, "2");
}

TEST_F(AAXAdapterTest, Notifications) {
  ZAAXTestHost host;
  host.Adapter->NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);
  EXPECT_TRUE(host.Plugin->IsOffline());
  host.Adapter->NotificationReceived(AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0);
  EXPECT_FALSE(host.Plugin->IsOffline());
  AAX_CString track(255, "Drums");
  // The size passed is 0, so the adapter has to read the name through the string object and not as
  // a run of bytes.
  host.Adapter->NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, &track, 0);
  // Setting a name that is already stored answers false, which shows that the notification had
  // stored it.
  EXPECT_FALSE(host.Adapter->SetHostInfo_TrackName(ZStringT<60>("Drums")));
}

TEST_F(AAXAdapterTest, TheAddressGoesOnlyIntoPrivateDataWithRoom) {
  ZAAXTestHost host;
  unsigned char block[16];
  // The fill makes both effects visible: bytes set to zero, and bytes that were left alone.
  std::memset(block, 0xAB, sizeof(block));
  EXPECT_EQ(host.Adapter->ResetFieldData(3, block, 8), AAX_SUCCESS);
  EXPECT_EQ(block[0], 0xAB);
  // Four bytes cannot hold the address, so they are zeroed and no part of a pointer is written.
  EXPECT_EQ(host.Adapter->ResetFieldData(7, block, 4), AAX_SUCCESS);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[4], 0xAB);  // nothing past the size
  EXPECT_EQ(host.Adapter->ResetFieldData(7, block, 16), AAX_SUCCESS);
  ZAudioPluginAAXAdapter* written = nullptr;
  // The block is a plain byte array, so the address is copied out and not read through a cast
  // pointer. The bytes after it, up to the given size, are zero.
  std::memcpy(&written, block, sizeof(written));
  EXPECT_EQ(written, host.Adapter);
  EXPECT_EQ(block[12], 0);
}

TEST_F(AAXAdapterTest, Chunks) {
  ZMessageBoxRecorder boxes;
  ZAAXTestHost host;
  ZTestEffect& plugin = *host.Plugin;
  int32_t count = 0;
  host.Adapter->GetNumberOfChunks(&count);
  EXPECT_EQ(count, 2);
  AAX_CTypeID id = 0;
  EXPECT_EQ(host.Adapter->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, AAX_FourCC("elck"));
  EXPECT_EQ(host.Adapter->GetChunkIDFromIndex(1, &id), AAX_SUCCESS);
  EXPECT_EQ(id, 0x5176726Eu);
  EXPECT_EQ(host.Adapter->GetChunkIDFromIndex(2, &id), -20006);

  auto fetch = [&](AAX_CTypeID chunkID, int32_t room) {
    // The buffer holds the header plus the room, and a negative room counts as none, since its
    // conversion to size_t would ask for a huge allocation. On entry fSize tells GetChunk the
    // room; on success it holds the size of the data.
    std::vector<char> memory(sizeof(AAX_SPlugInChunk) + size_t(room > 0 ? room : 0));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    chunk->fSize = room;
    const AAX_Result r = host.Adapter->GetChunk(chunkID, chunk);
    return std::make_pair(r, memory);
  };
  plugin.Gain.SetParameterEdited(0.25);
  uint32_t size = 0;
  ASSERT_EQ(host.Adapter->GetChunkSize(ZAAXChunkID, &size), AAX_SUCCESS);
  ASSERT_GT(size, 0u);
  auto [result, saved] = fetch(ZAAXChunkID, int32_t(size));
  ASSERT_EQ(result, AAX_SUCCESS);
  EXPECT_EQ(reinterpret_cast<AAX_SPlugInChunk*>(saved.data())->fSize, int32_t(size));
  // Too little room: -20008 and nothing written.
  EXPECT_EQ(fetch(ZAAXChunkID, int32_t(size) - 1).first, AAX_ERROR_INCORRECT_CHUNK_SIZE);
  // A data request alone writes the document itself.
  EXPECT_EQ(fetch(ZAAXChunkID, int32_t(size) + 100).first, AAX_SUCCESS);

  // Moved away from the saved 0.25, so that the restore has something to change.
  plugin.Gain.SetParameterEdited(0.75);
  EXPECT_EQ(host.Adapter->SetChunk(ZAAXChunkID, reinterpret_cast<AAX_SPlugInChunk*>(saved.data())), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.25);

  plugin.Gain.SetParameterEdited(0.75);
  // A copy, so the damage does not touch the saved chunk. The size is halved first, which also
  // keeps the loop below within the first half; it leaves the first eight bytes as they were.
  std::vector<char> damaged(saved);
  auto* bad = reinterpret_cast<AAX_SPlugInChunk*>(damaged.data());
  bad->fSize /= 2;
  for (int32_t i = 8; i < bad->fSize; i += 5) AAX_ChunkData(bad)[i] ^= 0x5A;
  EXPECT_EQ(host.Adapter->SetChunk(ZAAXChunkID, bad), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  bad->fSize = 0;
  EXPECT_EQ(host.Adapter->SetChunk(ZAAXChunkID, bad), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  bad->fSize = -4;
  EXPECT_EQ(host.Adapter->SetChunk(ZAAXChunkID, bad), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  // A refused chunk must leave the plug-in's state alone: the gain still has the value set before
  // the three attempts.
  EXPECT_DOUBLE_EQ(plugin.Gain.GetParameterEdited(), 0.75);

  // The kit's own chunk round-trips the kit parameters.
  const std::string gain = std::to_string(plugin.GetParameterIndex(plugin.Gain));
  // The qualified call changes the kit's parameter without going through the adapter's override.
  // 0.125 and 0.5 are exact in binary, so the final comparison can be exact too.
  host.Adapter->AAX_CEffectParameters::UpdateParameterNormalizedValue(gain.c_str(), 0.125, 0);
  ASSERT_EQ(host.Adapter->GetChunkSize(AAX_FourCC("elck"), &size), AAX_SUCCESS);
  auto kit = fetch(AAX_FourCC("elck"), int32_t(size));
  ASSERT_EQ(kit.first, AAX_SUCCESS);
  host.Adapter->AAX_CEffectParameters::UpdateParameterNormalizedValue(gain.c_str(), 0.5, 0);
  EXPECT_EQ(host.Adapter->SetChunk(AAX_FourCC("elck"), reinterpret_cast<AAX_SPlugInChunk*>(kit.second.data())),
            AAX_SUCCESS);
  double value = 0.0;
  host.Adapter->AAX_CEffectParameters::GetParameterNormalizedValue(gain.c_str(), &value);
  EXPECT_EQ(value, 0.125);
}

}  // namespace
}  // namespace ZAudioPluginAAXAdapterTests
