// The product: its module catalogue and chain, the factory grid, the host
// state of the product class, the definition's checks, the module object
// and the embedded images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ZGlobals.h"
#include "core/ZLock.h"
#include "core/ZModule.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlStore.h"
#include "editor/ZCustomEditor.h"
#include "graphics/images/ZBitmapRepository.h"
#include "gui/ZControl.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

namespace ZCustomPluginTests {
namespace {

using Slot = ZAudioPluginModular::ZModularSubPlugin;

// Builds the string from the buffer's own length rather than up to a terminating zero. With
// std::string on one side, comparisons with literals go by content and a failure prints readable
// text.
std::string Text(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}

class CustomPluginTest : public AudioPluginFixture {
protected:
  // A product instance as the adapters make one, initialised.
  std::unique_ptr<ZCustomPlugin> Make() {
    // Initialises the plugin directly, with no host and so no sample rate or channel count given
    // here. Tests that process audio or go through the host state use Open instead.
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    auto plugin = std::make_unique<ZCustomPlugin>(params);
    plugin->InitializePlugin();
    return plugin;
  }
  // The instance behind a facade at 48 kHz stereo.
  ZCustomPlugin& Open(ZRecordingHost& host, int channels = 2) {
    // The host takes ownership of the instance, so the returned reference is good only as long as
    // that host keeps it. Tests therefore declare the host first and keep it for their whole
    // length.
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    return host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, channels, channels);
  }
  // Calls the product's Store directly, past the host facade. The same Store method serves both
  // directions; the Saving flag here and the 0 in Load choose which one runs.
  static ZXmlItem Save(ZCustomPlugin& plugin) {
    ZXmlItem item(ZStringT<60>("State"));
    ZXmlStore store(item, ZXmlStore::Saving);
    plugin.Store(store);
    return item;
  }
  static void Load(ZCustomPlugin& plugin, ZXmlItem& item) {
    ZXmlStore store(item, 0);
    plugin.Store(store);
  }
  // The length is passed in bytes, so twelve doubles go in as 96. An array shorter than the slot,
  // or one holding a NaN, can be written this way to test the fallback rules.
  static void SetDoubles(ZXmlItem& item, const char* name, const std::vector<double>& values) {
    item.GetSubItem(ZStringT<60>(name)).SetValue(values.data(), (long long)(values.size() * 8), 1);
  }
  // A missing item gives an empty list, so a test of the size also tests presence. The buffer has
  // room for 64 doubles and is cut to what was read: 96 bytes become 12 values, and an incomplete
  // last double would be dropped by the division.
  static std::vector<double> GetDoubles(const ZXmlItem& item, const char* name) {
    ZXmlItem* sub = item.GetExistingSubItem(ZStringT<60>(name));
    if (!sub) return {};
    std::vector<double> values(64);
    const int bytes = sub->GetValue(values.data(), int(values.size() * 8), 1, 1);
    values.resize(size_t(bytes / 8));
    return values;
  }
};

TEST_F(CustomPluginTest, CatalogueHoldsTheElevenTypesInOrderWithTheirAliases) {
  auto plugin = Make();
  const char* const names[] = {"Limiter", "LimiterMB", "DelayMod", "SpDelay", "SpDelayEq", "Transform",
                               "TransfEx", "Ratio",    "RatioMB",  "Osc",     "VolPan"};
  // A wrong count ends the test before the checks below ask for fixed positions up to 10. The
  // order matters as well as the number, since those checks address descriptors by index.
  ASSERT_EQ(plugin->GetPluginDescriptorCount(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(plugin->GetPluginDescriptor(i).Name), names[i]) << i;
  EXPECT_EQ(Text(plugin->GetPluginDescriptor(3).DisplayName), "SpectralDelay");
  EXPECT_EQ(Text(plugin->GetPluginDescriptor(10).LongName), "Volume & Panorama");
  EXPECT_EQ(plugin->GetPluginDescriptor(2).InputCount, 2);

  // One descriptor answers to both its display name and its internal name, and case does not
  // matter: "spdelay" finds "SpDelay". The pointers are compared to show that it is one entry, not
  // two alike.
  ZPluginDescriptor* byDisplayName = plugin->GetPluginDescriptorByID(ZStringT<60>("SpectralDelay"));
  ZPluginDescriptor* byName = plugin->GetPluginDescriptorByID(ZStringT<60>("spdelay"));
  ASSERT_NE(byDisplayName, nullptr);
  EXPECT_EQ(byDisplayName, byName);
  EXPECT_EQ(Text(byName->Name), "SpDelay");
  // An unknown identifier gives null instead of some default descriptor. Legacy names are looked
  // up through a method of their own, so "Filter" is asked for there.
  EXPECT_EQ(plugin->GetPluginDescriptorByID(ZStringT<60>("AutoEq")), nullptr);
  ASSERT_NE(plugin->GetLegacyAlias(ZStringT<60>("Filter")), nullptr);

  // The modules the factories make: identifiers, Basic flag and side-chain
  // inputs of the catalogue.
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  // Create returns a reference to a new module that the caller owns, hence the address taken
  // straight into a unique_ptr.
  std::unique_ptr<ZAudioPlugin> delay(&plugin->GetPluginDescriptor(2).Create(params));
  EXPECT_EQ(Text(delay->GetPluginID()), "Tervask");
  EXPECT_TRUE(delay->HasOption(ZAudioPlugin::OptionBasic));
  EXPECT_EQ(delay->GetInputBusCount(), 2);
  std::unique_ptr<ZAudioPlugin> multiband(&plugin->GetPluginDescriptor(1).Create(params));
  EXPECT_EQ(Text(multiband->GetPluginID()), "FaldrenMB");
  EXPECT_FALSE(multiband->HasOption(ZAudioPlugin::OptionBasic));
}

TEST_F(CustomPluginTest, FreshInstanceHoldsTheFactoryGrid) {
  ZRecordingHost host;
  ZCustomPlugin& plugin = Open(host);
  struct Expected {
    int Lane, Stage;
    const char* FullName;
    const char* Type;
    bool Enabled;
  };
  // Each row is a lane and a stage, the coordinates GetCell takes. The nine rows together with the
  // count of nine below leave no room for an unexpected extra slot. The delay in lane 0, stage 3
  // is the one slot that starts disabled.
  const Expected cells[] = {{0, 0, "In", "VolPan", true},
                            {0, 1, "Transformer 1", "Transform", true},
                            {5, 1, "Dry", "VolPan", true},
                            {0, 3, "SpectralDelay 1", "SpDelay", false},
                            {1, 5, "Oscillator 1", "Osc", true},
                            {0, 9, "DelayMod 1", "DelayMod", true},
                            {0, 13, "Ratio 1", "Ratio", true},
                            {0, 14, "Out", "VolPan", true},
                            {0, 15, "Limiter 1", "Limiter", true}};
  EXPECT_EQ(plugin.GetSubPluginCount(), 9);
  for (const Expected& e : cells) {
    // An empty cell would give null, and the lines below dereference the slot, so this has to be
    // an ASSERT.
    Slot* slot = plugin.GetCell(e.Lane, e.Stage);
    ASSERT_NE(slot, nullptr) << e.FullName;
    EXPECT_EQ(Text(slot->GetFullName()), e.FullName);
    EXPECT_EQ(Text(slot->GetDescriptor().Name), e.Type) << e.FullName;
    EXPECT_EQ(slot->Enabled.IsOn(), e.Enabled) << e.FullName;
  }
  // "Delay Enable" switches two of them: both are planned, one faded out.
  EXPECT_EQ(plugin.GetProcessorCount(), 9);
  // Lanes count from 0 and "Dry" sits in lane 5, which makes six lanes, although lanes 2 to 4 hold
  // nothing in the factory grid.
  EXPECT_EQ(plugin.GetLaneCount(), 6);

  int publicCount = 0;
  for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters()) publicCount += multi->Public ? 1 : 0;
  EXPECT_EQ(plugin.GetMultiParameters().GetCount(), 12);
  EXPECT_EQ(publicCount, 12);
  EXPECT_EQ(plugin.GetMinimumChannels(), 1);
  EXPECT_EQ(plugin.GetMaximumChannels(), 2);
  ASSERT_EQ(plugin.InputNames.GetCount(), 1);
  EXPECT_EQ(Text(plugin.InputNames[0]), "Input");
  EXPECT_EQ(Text(plugin.GetPluginID()), "Vandrell");
  EXPECT_TRUE(plugin.IsEditorResizable());
  EXPECT_EQ(plugin.GetShared().SmartInterpolationLength, 256);
  // Max is an exponent, not a factor: 2 allows up to 2^2 = 4 times oversampling.
  EXPECT_EQ(plugin.GetCustomPluginData()->Oversampling.Max, 2);

  // A new volume-and-panorama slot is named after the long name.
  Slot& added = plugin.PutPlugin(ZVector2DT<int>(2, 0), *plugin.GetPluginDescriptorByID(ZStringT<60>("VolPan")), false);
  EXPECT_EQ(Text(added.GetFullName()), "Volume & Panorama 1");
}

TEST_F(CustomPluginTest, FreshSaveWritesTheSizeAndBothSlotsOnly) {
  auto plugin = Make();
  // Bypass, oversampling and the selected slot are left out while they hold their defaults, so
  // their absence has to mean the default on loading. The editor size and both value arrays are
  // written even for an untouched instance.
  ZXmlItem state = Save(*plugin);
  EXPECT_FALSE(state.HasAttribute(ZStringAndHashT<24>("Bypass")));
  EXPECT_FALSE(state.HasAttribute(ZStringAndHashT<24>("Oversampling")));
  EXPECT_FALSE(state.HasAttribute(ZStringAndHashT<24>("AB")));
  EXPECT_TRUE(state.HasAttribute(ZStringAndHashT<24>("EditorSize2")));
  EXPECT_EQ(GetDoubles(state, "a").size(), 12u);
  EXPECT_EQ(GetDoubles(state, "b").size(), 12u);
  EXPECT_EQ(plugin->GetCustomPluginData()->Copied, 1);

  // What differs from the defaults is written and loads back.
  plugin->SetBypass(true);
  // The stored number is the exponent, so 1 stands for a factor of 2, which the loaded instance
  // reports further down.
  plugin->GetCustomPluginData()->Oversampling.Storage.Set(1);
  // Sets the index directly instead of calling CustomPerformAB, so no values are exchanged between
  // the slots; just the written "AB" attribute is of interest here.
  plugin->GetCustomPluginData()->CurrentSlot = 1;
  ZXmlItem changed = Save(*plugin);
  EXPECT_EQ(changed.GetAttribute(ZStringAndHashT<24>("Bypass"), ZStringT<60>()).GetInt32(10), 1);
  EXPECT_EQ(changed.GetAttribute(ZStringAndHashT<24>("Oversampling"), ZStringT<60>()).GetInt32(10), 1);
  EXPECT_EQ(changed.GetAttribute(ZStringAndHashT<24>("AB"), ZStringT<60>()).GetInt32(10), 1);
  auto other = Make();
  Load(*other, changed);
  EXPECT_TRUE(other->GetBypassParameter()->IsOn());
  // The factor is asked for after this explicit update, which turns the loaded exponent 1 into 2^1
  // = 2.
  other->UpdateOversamplingFactor();
  EXPECT_EQ(other->GetOversamplingFactor(), 2);
  EXPECT_EQ(other->GetCustomPluginData()->SelectorB.GetValue(), 1);
}

TEST_F(CustomPluginTest, EditorSizeLoadsEitherSeparator) {
  struct Case {
    const char* Text;
    int Width, Height;
  };
  // Semicolon and comma both separate width from height. A text with one number is taken as the
  // width and leaves the height at 0.
  for (const Case& c : {Case{"800;600", 800, 600}, Case{"800", 800, 0}, Case{"1024,768", 1024, 768}}) {
    // A new instance for each case, so a size left by the case before cannot make a failed load
    // look right.
    auto plugin = Make();
    ZXmlItem state(ZStringT<60>("State"));
    state.SetAttribute(ZStringAndHashT<24>("EditorSize2"), ZVariant(ZStringT<60>(c.Text)));
    Load(*plugin, state);
    EXPECT_EQ(plugin->GetStoredEditorSize().x, c.Width) << c.Text;
    EXPECT_EQ(plugin->GetStoredEditorSize().y, c.Height) << c.Text;
  }
  // Saved as "width,height".
  auto plugin = Make();
  // Both separators are read but the comma is what gets written, so a size loaded as "800;600"
  // would be saved as "800,600".
  plugin->SetStoredEditorSize(ZVector2DT<int>(970, 691));
  EXPECT_EQ(Text(Save(*plugin).GetAttribute(ZStringAndHashT<24>("EditorSize2"), ZStringT<60>())), "970,691");
}

TEST_F(CustomPluginTest, LoadedPresetNamesShowAndAStateWithoutNamesShowsTheInitialSettings) {
  struct Case {
    const char* NameA;  // null: no attribute
    const char* NameB;
    const char* ShownA;
    const char* ShownB;
  };
  // A missing attribute and an empty one give the same result, "INIT". The two slots are resolved
  // separately: in the last case A falls back while B keeps "Wide".
  const Case cases[] = {
      {nullptr, nullptr, "INIT", "INIT"},
      {"Warm Room", nullptr, "Warm Room", "INIT"},
      {"", "Wide", "INIT", "Wide"},
  };
  for (const Case& c : cases) {
    auto plugin = Make();
    // A name from before does not outlive a state that gives none.
    plugin->GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("Before");
    ZXmlItem state(ZStringT<60>("State"));
    if (c.NameA) state.SetAttribute(ZStringAndHashT<24>("PresetNameA"), ZVariant(ZStringT<60>(c.NameA)));
    if (c.NameB) state.SetAttribute(ZStringAndHashT<24>("PresetNameB"), ZVariant(ZStringT<60>(c.NameB)));
    Load(*plugin, state);
    EXPECT_EQ(Text(plugin->GetCustomPresetName(ZStringT<60>())), c.ShownA) << (c.NameA ? c.NameA : "(none)");
    // Switching to B is how its name becomes visible, since the accessor reports the slot in use.
    // The second call below goes back to A before saving.
    plugin->CustomPerformAB();
    EXPECT_EQ(Text(plugin->GetCustomPresetName(ZStringT<60>())), c.ShownB) << (c.NameB ? c.NameB : "(none)");
    // Saved back, the shown name is what the state carries.
    plugin->CustomPerformAB();
    EXPECT_EQ(Text(Save(*plugin).GetAttribute(ZStringAndHashT<24>("PresetNameA"), ZStringT<60>())), c.ShownA);
  }
}

TEST_F(CustomPluginTest, SlotsFillMissingAndNonFiniteEntriesFromTheMacroControls) {
  auto plugin = Make();
  ZList<ZAudioPlugin::ZMultiParameter, 0>& multis = plugin->GetMultiParameters();
  // Gives each macro control a different value, so a fallback can be traced to its own control:
  // index 2 holds 0.1 and index 7 holds 0.35. With equal values a mix-up of indexes would go
  // unnoticed.
  for (int i = 0; i < 12; ++i) multis[i]->SetValueAndEdited(0.05 * i);

  ZXmlItem state(ZStringT<60>("State"));
  // Five entries for twelve controls, the third of them not a number. Entries 0, 1, 3 and 4 are
  // taken from the state; entry 2 and entries 5 to 11 come from the controls as they stand.
  SetDoubles(state, "a", {0.9, 0.8, std::nan(""), 0.6, 0.5});
  Load(*plugin, state);
  const ZStaticList<double, 0>& a = plugin->GetCustomPluginData()->Values[0];
  // The filled array has its full length again, which the indexes below rely on.
  ASSERT_EQ(a.GetCount(), 12);
  EXPECT_DOUBLE_EQ(a[0], 0.9);
  EXPECT_DOUBLE_EQ(a[2], 0.1);  // not a number: the current value
  for (int i = 5; i < 12; ++i) EXPECT_DOUBLE_EQ(a[i], 0.05 * i) << i;
  // Slot A is the one in use, so loading also drives the macro controls from it. A filled entry
  // writes back the value its control already had and so changes nothing.
  EXPECT_DOUBLE_EQ(multis[0]->GetEditedValue(), 0.9);
  EXPECT_DOUBLE_EQ(multis[2]->GetEditedValue(), 0.1);
  EXPECT_DOUBLE_EQ(multis[7]->GetEditedValue(), 0.35);
}

TEST_F(CustomPluginTest, LoadedSlotSelectsBOnlyForOneAndOversamplingIsClamped) {
  // Every entry of a slot has the same value, so any one control tells which slot was applied:
  // 0.25 for A, 0.75 for B.
  std::vector<double> a(12, 0.25), b(12, 0.75);
  struct Case {
    int AB;
    int Slot;
  };
  // B is chosen for exactly 1. Every other number tried here, 2 and -1 included, selects A and is
  // not rounded or clamped to the nearest slot.
  for (const Case& c : {Case{1, 1}, Case{2, 0}, Case{-1, 0}, Case{0, 0}}) {
    auto plugin = Make();
    ZXmlItem state(ZStringT<60>("State"));
    state.SetAttribute(ZStringAndHashT<24>("AB"), ZVariant(char(c.AB)));
    SetDoubles(state, "a", a);
    SetDoubles(state, "b", b);
    Load(*plugin, state);
    ZAudioPlugin::ZCustomPluginData& data = *plugin->GetCustomPluginData();
    EXPECT_EQ(data.CurrentSlot, c.Slot) << c.AB;
    // The two selectors exclude each other and have to follow the loaded slot; otherwise the
    // editor would show one slot while the controls hold the values of the other.
    EXPECT_EQ(data.SelectorA.GetValue(), c.Slot == 0 ? 1 : 0) << c.AB;
    EXPECT_EQ(data.SelectorB.GetValue(), c.Slot == 1 ? 1 : 0) << c.AB;
    EXPECT_DOUBLE_EQ(plugin->GetMultiParameters()[3]->GetEditedValue(), c.Slot == 1 ? 0.75 : 0.25) << c.AB;
  }
  struct Oversampling {
    int Stored;
    int Factor;
  };
  // The stored exponent is clamped to 0 to 2 before it is used: 1 gives 2^1 = 2, 40 becomes 2 and
  // gives 4, -3 becomes 0 and gives 1. Without the clamp, a damaged state could ask for a factor
  // of 2^40.
  for (const Oversampling& c : {Oversampling{1, 2}, Oversampling{40, 4}, Oversampling{-3, 1}}) {
    auto plugin = Make();
    ZXmlItem state(ZStringT<60>("State"));
    state.SetAttribute(ZStringAndHashT<24>("Oversampling"), ZVariant(int32(c.Stored)));
    Load(*plugin, state);
    plugin->UpdateOversamplingFactor();
    EXPECT_EQ(plugin->GetOversamplingFactor(), c.Factor) << c.Stored;
  }
}

TEST_F(CustomPluginTest, SwitchingSlotsKeepsEachSlotsValues) {
  auto plugin = Make();
  ZAudioPlugin::ZMultiParameter& mix = *plugin->GetMultiParameters()[0];
  // The sequence to follow: A gets 0.2, B takes it over on the first switch and is then changed to
  // 0.7. Each later switch has to store the slot being left before it applies the other one, or
  // one of the two values would be lost.
  mix.SetValueAndEdited(0.2);
  plugin->CustomPerformAB();  // B starts as a copy of A
  EXPECT_DOUBLE_EQ(mix.GetEditedValue(), 0.2);
  mix.SetValueAndEdited(0.7);
  plugin->CustomPerformAB();
  EXPECT_DOUBLE_EQ(mix.GetEditedValue(), 0.2);
  plugin->CustomPerformAB();
  EXPECT_DOUBLE_EQ(mix.GetEditedValue(), 0.7);
  // A macro control that is not storable keeps its value.
  mix.Storable = false;
  mix.SetValueAndEdited(0.4);
  plugin->CustomPerformAB();
  EXPECT_DOUBLE_EQ(mix.GetEditedValue(), 0.4);
}

TEST_F(CustomPluginTest, HostStateRoundTripsByteIdenticalThroughTheFacade) {
  // Copies the bytes out, since the stream and its memory end with the lambda.
  auto saveBytes = [](ZRecordingHost& host) {
    ZMemoryStream out;
    host.SaveSettings(out);
    return std::vector<uint8>(static_cast<const uint8*>(out.GetData()),
                              static_cast<const uint8*>(out.GetData()) + out.GetSize());
  };
  ZRecordingHost first;
  ZCustomPlugin& plugin = Open(first);
  // Leaves 0.3 in A and 0.6 in B, with B selected. The state then differs between the slots and
  // carries the "AB" attribute, so a loader that swapped or merged the slots would change the
  // bytes.
  plugin.GetMultiParameters()[1]->SetValueAndEdited(0.3);
  plugin.CustomPerformAB();
  plugin.GetMultiParameters()[1]->SetValueAndEdited(0.6);
  const std::vector<uint8> saved = saveBytes(first);
  ASSERT_FALSE(saved.empty());

  ZRecordingHost second;
  Open(second);
  ZBuffer buffer;
  // Attach wants a writable pointer, hence the const_cast on the saved bytes.
  buffer.Attach(const_cast<uint8*>(saved.data()), (long long)saved.size());
  ASSERT_TRUE(second.LoadSettings(buffer));
  // Saving again and comparing bytes covers everything that is written, without a list of fields
  // that would have to grow with the format.
  EXPECT_EQ(saveBytes(second), saved);
}

// A state cut inside its elements, or with a value that cannot be read,
// is refused whole: the instance keeps the state it had, byte for byte, and
// the reason is shown once. A short slot array is read as the product's
// rule says (the rest from the macro controls).
TEST_F(CustomPluginTest, CutOrUnreadableHostStatesAreRefusedAndTheStateKept) {
  auto saveBytes = [](ZRecordingHost& host) {
    ZMemoryStream out;
    host.SaveSettings(out);
    return std::vector<uint8>(static_cast<const uint8*>(out.GetData()),
                              static_cast<const uint8*>(out.GetData()) + out.GetSize());
  };
  // The twelve doubles of one slot as hexadecimal text, sixteen digits each, 192 in all. The cuts
  // below are counted in these digits.
  const std::string a = "000000000000F03F0000000000000000333333333333E33FCDCCCCCCCCCCDC3F1899805F2349C23F"
                        "000000000000F03F9A9999999999D93F000000000000F03F000000000000E03F000000000000E03F"
                        "000000000000F03F0000000000000000";
  const std::string whole = "<Vandrell Oversampling=\"1\">\n  <a>" + a + "</a>\n  <b>" + a + "</b>\n</Vandrell>\n";
  std::string unreadable = whole;
  // The 3 steps over "<a>" itself, so the bad character replaces digit 40, inside the third value.
  // The length stays the same, which leaves the character as the sole reason for refusal.
  unreadable[unreadable.find("<a>") + 3 + 40] = 'Q';
  const struct {
    const char* name;
    std::string document;
    const char* reason;
  } cases[] = {
      {"cut in a value", whole.substr(0, whole.find("<a>") + 3 + 60),
       "The document ends with 2 elements still open: it was cut short."},
      {"cut after a value", whole.substr(0, whole.find("<b>")), "The document ends with 1 element still open: it was cut short."},
      {"a character that is no digit", unreadable, "Invalid character to be converted to a number."},
  };
  for (const auto& c : cases) {
    ZRecordingHost host;
    ZCustomPlugin& plugin = Open(host);
    // Moves the instance away from its defaults, so that a refused load that reset it, or applied
    // part of the document, would show in the bytes and in this value.
    plugin.GetMultiParameters()[1]->SetValueAndEdited(0.3);
    const std::vector<uint8> before = saveBytes(host);
    // Made after the instance is open, so the count below holds just the boxes that the load
    // itself shows.
    ZMessageBoxRecorder boxes;
    ZBuffer buffer;
    buffer.Attach(const_cast<char*>(c.document.data()), (long long)c.document.size());
    EXPECT_FALSE(host.LoadSettings(buffer)) << c.name;
    EXPECT_EQ(Text(host.GetStateLoadError()), c.reason) << c.name;
    EXPECT_EQ(saveBytes(host), before) << c.name;
    EXPECT_DOUBLE_EQ(plugin.GetMultiParameters()[1]->GetEditedValue(), 0.3) << c.name;
    EXPECT_EQ(boxes.GetCount(), 1u) << c.name;
  }
  // The whole document loads; one with five doubles in "a" (and half of a
  // sixth) keeps the product's reading and says so once.
  const struct {
    std::string document;
    const char* warnings;
  } read[] = {
      {whole, ""},
      {"<Vandrell Oversampling=\"1\"><a>" + a.substr(0, 88) + "</a><b>" + a + "</b></Vandrell>",
       "Slot A holds 5 of its 12 macro control values; the others keep the values they had."},
  };
  for (const auto& r : read) {
    ZRecordingHost host;
    ZCustomPlugin& plugin = Open(host);
    // Index 7 lies beyond the five values the short slot gives, so the control has to come out of
    // that load with the value read here.
    const double kept = plugin.GetMultiParameters()[7]->GetEditedValue();
    ZMessageBoxRecorder boxes;
    ZBuffer buffer;
    buffer.Attach(const_cast<char*>(r.document.data()), (long long)r.document.size());
    EXPECT_TRUE(host.LoadSettings(buffer));
    EXPECT_TRUE(host.GetStateLoadError().IsEmpty());
    EXPECT_EQ(Text(host.GetStateLoadWarnings()), r.warnings);
    // The first character of the expected warning decides: an empty text means no box at all, any
    // other means exactly one, with the heading in front.
    EXPECT_EQ(boxes.GetTexts(), *r.warnings ? std::vector<std::string>{std::string("Plugin settings for Vandrell loaded with "
                                                                                   "warnings.\n\n") + r.warnings}
                                            : std::vector<std::string>{});
    // Control 0 is within the part that both documents give, so it is loaded even when the rest of
    // the slot is missing.
    EXPECT_DOUBLE_EQ(plugin.GetMultiParameters()[0]->GetEditedValue(), 1.0);
    if (*r.warnings) {
      EXPECT_DOUBLE_EQ(plugin.GetMultiParameters()[7]->GetEditedValue(), kept);
    }
  }
}

// The factory grid's own module values are not all what the macro controls
// give them (the limiter's switch, the oscillator's frequency from its
// banks), and a load drives the targets from the macro controls: a fresh
// instance must already sound as its macro controls say, or a project
// saved at defaults reopens with another sound.
TEST_F(CustomPluginTest, StateSavedAtDefaultsRendersAsTheFreshInstance) {
  // Two separate instances: one is never loaded, the other gets the state the first one saved.
  // Neither has processed audio yet when that state is taken.
  ZRecordingHost fresh, restored;
  ZCustomPlugin& plugin = Open(fresh);
  Open(restored);
  // Driving the targets at creation reports nothing to the host.
  EXPECT_EQ(fresh.Count(ZHostCall::Perform), 0);
  ZMemoryStream out;
  fresh.SaveSettings(out);
  ZBuffer buffer;
  buffer.Attach(out.GetData(), out.GetSize());
  ASSERT_TRUE(restored.LoadSettings(buffer));

  // The "Limit" macro control, on by default, runs the limiter from the start.
  ZAudioPlugin& limiter = plugin.GetCell(0, 15)->GetModule();
  ASSERT_NE(limiter.GetBypassParameter(), nullptr);
  EXPECT_GE(plugin.GetMultiParameters()[10]->GetEditedValue(), 0.5);
  EXPECT_FALSE(limiter.GetBypassParameter()->IsOn());

  ZHostBuffers in(1, 2, 512), a(1, 2, 512), b(1, 2, 512);
  double peak = 0.0;
  for (int block = 0; block < 48; ++block) {
    for (int i = 0; i < 512; ++i) {
      // Counts samples across blocks, so the sines run on without a jump at the block edges. 48
      // blocks of 512 make 24576 samples, a little over half a second at 48 kHz, which gives slow
      // differences time to appear.
      const int n = block * 512 + i;
      in.Channel(0, 0)[i] = float(0.5 * std::sin(n * 0.0571) + 0.25 * std::sin(n * 0.0013));
      in.Channel(0, 1)[i] = float(0.5 * std::cos(n * 0.0377));
    }
    // Both instances get the same input block but write to buffers of their own, so neither can
    // overwrite what the other produced.
    fresh.ProcessBlock(in.Get(), a.Get(), 512);
    restored.ProcessBlock(in.Get(), b.Get(), 512);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 512; ++i) {
        peak = std::max(peak, double(std::fabs(a.Channel(0, c)[i])));
        // Exact equality, with no tolerance: the two run the same code on the same input, so any
        // difference comes from their settings. The first mismatch ends the test, and the message
        // places it, for example block 3, index 10 as sample 1546.
        ASSERT_EQ(a.Channel(0, c)[i], b.Channel(0, c)[i]) << "sample " << block * 512 + i << ", channel " << c;
      }
  }
  // Two silent outputs would also be equal, so the comparison counts for something only if there
  // was a signal.
  EXPECT_GT(peak, 0.05);
}

// Test definitions: the product's definition with one change.
class CustomDefinitionTest : public CustomPluginTest {
protected:
  // The definition pointers are static and would outlast the test. The destructor body runs before
  // mXml is destroyed, so they are cleared while the text they point to still exists, and also
  // when an ASSERT ended the test early.
  ~CustomDefinitionTest() override {
    ZCustomPlugin::DefinitionForTesting = nullptr;
    ZCustomPlugin::DefinitionForTestingSize = 0;
  }
  // Keeps a copy in the fixture because the static pointer does not own its text, and callers pass
  // literals that turn into temporary strings. It has to be called before the instance is
  // initialised; a second call replaces the first definition.
  void UseDefinition(const std::string& xml) {
    mXml = xml;
    ZCustomPlugin::DefinitionForTesting = mXml.data();
    ZCustomPlugin::DefinitionForTestingSize = int(mXml.size());
  }
  // The message of the ZException that initialising an instance throws.
  std::string InitializeError() {
    // The constructor stands outside the try block: definition errors are expected from
    // InitializePlugin. An initialisation that succeeds returns an empty string, which matches
    // none of the expected messages.
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    ZCustomPlugin plugin(params);
    try {
      plugin.InitializePlugin();
    } catch (const ZException& e) {
      return Text(e.GetMessage());
    }
    return std::string();
  }

private:
  std::string mXml;
};

TEST_F(CustomDefinitionTest, DefinitionErrorsStopInitialisation) {
  struct Case {
    const char* Definition;
    const char* Message;
  };
  // Positions in the ignoremultiparameters list count from 1, so with twelve controls both 13 and
  // 0 are out of range. The counts at the end are accepted from 0 to 128 inclusive, and -1 and 129
  // are the nearest values outside.
  const Case cases[] = {
      {"<plugin multi=\"12\"><ignoremultiparameters>1,13</ignoremultiparameters></plugin>",
       "Incorrect ignore multiparameters settings."},
      {"<plugin multi=\"12\"><ignoremultiparameters>0</ignoremultiparameters></plugin>",
       "Incorrect ignore multiparameters settings."},
      {"<plugin CeilingParam=\"No such parameter\"/>", "Ceiling parameter has not been found."},
      {"<plugin><storemodule id=\"Reverb 1\"/></plugin>", "Module with id Reverb 1 has not been found."},
      {"<plugin multi=\"12\"><presetid name=\"Drums\" Modules=\"Out,Chorus 2\">1,2</presetid></plugin>",
       "Module with id Chorus 2 has not been found."},
      {"<plugin><presetid/></plugin>", "Could not find required attribute (name)."},
      // Counts are bounded before anything is sized by them.
      {"<plugin multi=\"100000\"/>", "The definition's \"multi\" is 100000: it must be 0 to 128."},
      {"<plugin multi=\"12\" publicmulti=\"2000000000\"/>",
       "The definition's \"publicmulti\" is 2000000000: it must be 0 to 128."},
      {"<plugin mod=\"-1\"/>", "The definition's \"mod\" is -1: it must be 0 to 128."},
      {"<plugin midi=\"129\"/>", "The definition's \"midi\" is 129: it must be 0 to 128."},
  };
  for (const Case& c : cases) {
    UseDefinition(c.Definition);
    // Each instance is made and dropped inside the helper, so a failed initialisation leaves
    // nothing behind for the next definition.
    EXPECT_EQ(InitializeError(), c.Message) << c.Definition;
  }
}

TEST_F(CustomDefinitionTest, DefinitionSettingsReachTheInstance) {
  // Nearly every setting here differs from what the product's own definition gives, so a setting
  // that was skipped would show up as the usual value.
  UseDefinition(
      "<plugin multi=\"4\" publicmulti=\"2\" maxoversampling=\"16\" resizable=\"0\" ModularExMods=\"0\" "
      "resetonpreset=\"1\" latencyreporting=\"0\">"
      "<ignoremultiparameters>2,4x</ignoremultiparameters>"
      "<storemodule id=\"Limiter 1\" presets=\"0\"/>"
      "<presetid name=\"Drums\" Modules=\"Out\">1,3</presetid></plugin>");
  auto plugin = Make();
  ZAudioPlugin::ZCustomPluginData& data = *plugin->GetCustomPluginData();
  ASSERT_EQ(plugin->GetMultiParameters().GetCount(), 4);
  // The listed controls are the ones that stay in use. "2,4x" counts from 1 and gives indexes 1
  // and 3, whose Ignored is false, while index 0 is not listed and gets true. The letter after the
  // 4 does not stop the number from being read.
  EXPECT_TRUE(plugin->GetMultiParameters()[0]->Ignored);
  EXPECT_FALSE(plugin->GetMultiParameters()[1]->Ignored);
  EXPECT_FALSE(plugin->GetMultiParameters()[3]->Ignored);
  // The first two of the four controls are public, so index 1 is the last public one and index 2
  // the first that is not.
  EXPECT_TRUE(plugin->GetMultiParameters()[1]->Public);
  EXPECT_FALSE(plugin->GetMultiParameters()[2]->Public);
  EXPECT_EQ(data.Values[0].GetCount(), 2);
  // The definition gives a factor and the instance keeps its exponent: 16 = 2^4, so Max is 4.
  EXPECT_EQ(data.Oversampling.Max, 4);
  EXPECT_FALSE(plugin->IsEditorResizable());
  EXPECT_TRUE(plugin->HasFeatureBit(1, ZAudioPlugin::FeatureResetOnPreset));
  EXPECT_EQ(plugin->Settings.EnableLatencyReporting, 0);
  EXPECT_EQ(plugin->GetShared().ModularExMods, 0);
  // This definition does not mention the length, so 32 is the value used without a setting; the
  // product's own instance has 256.
  EXPECT_EQ(plugin->GetShared().SmartInterpolationLength, 32);
  ASSERT_EQ(data.ModulesToStore.GetCount(), 1);
  EXPECT_EQ(data.ModulesToStore[0]->StoreInPresets, 0);
  // One presetid element gives two IDs, since one already stands at index 0. "Drums" therefore has
  // index 1, and the lookup ignores case.
  ASSERT_EQ(data.PresetIDs.GetCount(), 2);
  EXPECT_EQ(data.GetPresetIDIndex(ZStringT<60>("drums")), 1);
  // The groups have no entry for the ID at index 0, so "Drums" is group 0 although its ID index is
  // 1. Its "1,3" counts from 1 and is kept from 0, which makes the second entry 2.
  EXPECT_EQ(data.PresetGroups[0]->GetCount(), 2);
  EXPECT_EQ((*data.PresetGroups[0])[1], 2);
  EXPECT_EQ(data.PresetModules[0]->GetCount(), 1);

  // Not resizable: no editor size; the stored module and the preset
  // selections of both IDs are in the state.
  ZXmlItem state = Save(*plugin);
  EXPECT_FALSE(state.HasAttribute(ZStringAndHashT<24>("EditorSize2")));
  EXPECT_NE(state.GetExistingSubItem(ZStringT<60>("Limiter 1")), nullptr);
  // The attribute name is put together from the slot and the preset ID: "PresetName", then "B",
  // then "Drums". A name that was never set is still written, as "INIT".
  EXPECT_EQ(Text(state.GetAttribute(ZStringAndHashT<24>("PresetNameBDrums"), ZStringT<60>())), "INIT");
  EXPECT_TRUE(state.HasAttribute(ZStringAndHashT<24>("PresetFolderA")) == false);
}

TEST_F(CustomPluginTest, ModuleIsSharedAndFailuresAreShownOnce) {
  ZInstallProduct();
  // The count is static and may already have been raised by other tests, so just the increase is
  // checked: two requests, one initialisation.
  const int before = ZAudioPluginModule::InitializeCount;
  ZModule* first = ZCreateModule(ZStringT<60>("Vandrell"));
  ZModule* second = ZCreateModule(ZStringT<60>("Vandrell"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(ZAudioPluginModule::InitializeCount, before + 1);
  auto* module = dynamic_cast<ZAudioPluginModule*>(first);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Text(module->GetSoftwareName()), "VerAduveri");
  EXPECT_FALSE(module->PerModuleSettings);
  EXPECT_FALSE(module->SaveAfterFailedLoad);
  EXPECT_TRUE(ZControl::CloseModalWindowsOnDeactivation);

  {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    // The parameters find the shared module by themselves; the test does not pass it in.
    EXPECT_EQ(params.Module, first);
    // Two calls give two instances on one module. The inner block destroys both before the damaged
    // definition is put in place.
    std::unique_ptr<ZAudioPlugin> a(&ZAudioPlugin::CreatePlugin(params));
    std::unique_ptr<ZAudioPlugin> b(&ZAudioPlugin::CreatePlugin(params));
    EXPECT_NE(dynamic_cast<ZCustomPlugin*>(a.get()), nullptr);
    EXPECT_NE(a.get(), b.get());
  }

  // A damaged definition: the construction fails, is shown once and
  // reaches the caller.
  const std::string damaged = "<plugin name=";
  ZCustomPlugin::DefinitionForTesting = damaged.data();
  ZCustomPlugin::DefinitionForTestingSize = int(damaged.size());
  ZMessageBoxRecorder boxes;
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  bool thrown = false;
  try {
    ZAudioPlugin::CreatePlugin(params);
  } catch (const ZException&) {
    thrown = true;
  }
  // Cleared before the ASSERT below, which could leave the function with the static pointer still
  // aimed at the local string.
  ZCustomPlugin::DefinitionForTesting = nullptr;
  ZCustomPlugin::DefinitionForTestingSize = 0;
  EXPECT_TRUE(thrown);
  ASSERT_EQ(boxes.GetCount(), 1u);
  // rfind with position 0 tests whether the text starts with this heading. The line after it
  // demands more characters, so the reason itself has to be in the box too.
  EXPECT_EQ(boxes.GetTexts()[0].rfind("Could not create plugin Vandrell.\n\nError: ", 0), 0u);
  EXPECT_GT(boxes.GetTexts()[0].size(), std::strlen("Could not create plugin Vandrell.\n\nError: "));

  // The test's own reference, released: the module goes with it.
  ZModuleAddRef(*first);
  ZModuleDecRef(*first);
  // The factories are global. Without this, later tests in the same process would still run with
  // the product installed.
  ZSetModuleFactory(nullptr);
  ZSetPluginFactory(nullptr);
}

TEST_F(CustomPluginTest, EditorRegistersTheImagesOnce) {
  int count = 0;
  const ZCustomPluginImage* images = GetCustomPluginImages(count);
  // The table of sizes below has sixteen rows and is indexed by the same counter, so another count
  // must not reach the loop.
  ASSERT_EQ(count, 16);
  struct Size {
    const char* Name;
    int Width, Height;
  };
  // Sizes in pixels, in the order of the embedded table. The background "plugin" at 1188 by 1292
  // is exactly twice the editor's default size of 594 by 646.
  const Size sizes[] = {{"A", 44, 72},       {"B", 44, 72},        {"Copy", 92, 72},    {"Delay", 188, 196},
                        {"Dice", 42, 86},    {"Feedback", 240, 86}, {"Mode", 240, 86},  {"Next", 32, 72},
                        {"Node", 64, 64},    {"plugin", 1188, 1292}, {"Power", 84, 168}, {"Prev", 32, 72},
                        {"Redo", 92, 72},    {"Slider", 436, 32},  {"Time", 240, 86},   {"Undo", 92, 72}};
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(images[i].Name, sizes[i].Name);
    // Decodes each image on its own, without the repository, so a damaged picture is told apart
    // from a failure to register it.
    ZBitmapOnDemand image;
    image.Preload(images[i].Data, images[i].Size, ZColorizationSettings());
    ZBitmap& bitmap = image.GetBitmap();
    EXPECT_EQ(bitmap.GetWidth(), sizes[i].Width) << images[i].Name;
    EXPECT_EQ(bitmap.GetHeight(), sizes[i].Height) << images[i].Name;
    // Only the background is a JPEG container.
    EXPECT_EQ(images[i].Data[16], i == 9 ? 1 : 0) << images[i].Name;
  }

  auto plugin = Make();
  // Creating the editor window is what puts the images into the shared repository, so the checks
  // on the repository come after it.
  std::unique_ptr<ZAudioPlugin::ZPluginWindow> editor(plugin->CreatePluginWindowObject(plugin->GetEditorParentControl(), ZStringT<60>("E")));
  auto* custom = dynamic_cast<ZAudioPlugin::ZCustomEditor*>(editor.get());
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->PlacedControls.size(), 25u);
  EXPECT_TRUE(AreCustomPluginBitmapsLoaded());
  ZBitmapRepository& repository = ZGlobalsInstance.BitmapRepository;
  ZBitmapOnDemand* node = repository.Get(ZStringT<60>("Node"));
  ASSERT_NE(node, nullptr);
  std::unique_ptr<ZAudioPlugin::ZPluginWindow> again(plugin->CreatePluginWindowObject(plugin->GetEditorParentControl(), ZStringT<60>("E")));
  // The same pointer after a second editor means that the images were not registered again;
  // replacing them could leave the first editor, still open here, with pointers to bitmaps that
  // are gone.
  EXPECT_EQ(repository.Get(ZStringT<60>("Node")), node);
  EXPECT_EQ(repository.Get(ZStringT<60>("plugin"))->GetBitmap().GetWidth(), 1188);
}

TEST_F(CustomPluginTest, UserInterfaceStartsWithTheDefinitionsColours) {
  ZInstallProduct();
  ZModule* module = ZCreateModule(ZStringT<60>("Vandrell"));
  {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    std::unique_ptr<ZAudioPlugin> plugin(&ZAudioPlugin::CreatePlugin(params));
    // Initialising the windows side through a plugin instance sets up the style. The style belongs
    // to the module's side and is read below, after the plugin has been destroyed.
    EXPECT_TRUE(plugin->InitializeZWindows());
  }
  // The definition's colours lie over the embedded style document; the
  // style writes colours in lower case.
  auto& windows = dynamic_cast<ZWindowsModule&>(*module);
  // Checked before use, because SaveStyleSettings is asked to write out the style that was set up.
  ASSERT_NE(windows.DefaultStyle, nullptr);
  ZXmlItem saved(ZStringT<60>("S"));
  windows.SaveStyleSettings(saved);
  // The editor's palette: a warm brown body, light outlines and text, the
  // orange accent.
  const char* const expected[] = {"a0643cff", "9c8266ff", "e2ddd6ff", "f4944aff"};
  for (int i = 0; i < 4; ++i) {
    // Makes the attribute names "MainColor0" to "MainColor3", one for each expected colour.
    ZStringT<60> key("MainColor");
    key << ZStringFormatter("{0}").arg(i).GetString();
    EXPECT_EQ(Text(saved.GetAttribute(ZStringAndHashT<24>(key), ZStringT<60>())), expected[i]) << i;
  }
  // Raising the count and dropping it again releases the module, so neither module nor windows may
  // be used after the next line.
  ZModuleAddRef(*module);
  ZModuleDecRef(*module);
  ZSetModuleFactory(nullptr);
  ZSetPluginFactory(nullptr);
}

// Memory allocation and waiting for a lock can both take unbounded time, which would cause
// dropouts on an audio thread, so rendering has to do neither.
TEST_F(CustomPluginTest, RenderingAllocatesNothingOnTheAudioThread) {
  ZRecordingHost host;
  ZCustomPlugin& plugin = Open(host);
  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  for (int i = 0; i < 512; ++i) {
    in.Channel(0, 0)[i] = float(std::sin(i * 0.05));
    in.Channel(0, 1)[i] = float(std::cos(i * 0.05));
  }
  host.ProcessBlock(in.Get(), out.Get(), 512);  // the first block may size scratch
  // Both counters are read after the first block and before the next eight, so one-time setup is
  // left out and any allocation or lock wait in the steady state shows as a difference. The blocks
  // run on this same thread, the one whose allocations are counted.
  const long long before = ZTestThreadAllocations();
  const int64 waits = ZLockWaitCount();
  for (int block = 0; block < 8; ++block) host.ProcessBlock(in.Get(), out.Get(), 512);
  EXPECT_EQ(ZTestThreadAllocations(), before);
  EXPECT_EQ(ZLockWaitCount(), waits);
  // The stand-ins pass the input on: something arrives at the output.
  float peak = 0.0f;
  // Guards against passing by doing nothing: a host that skipped the processing would allocate
  // nothing either. The buffer holds the last of the blocks, and its first channel is enough for
  // this.
  for (int i = 0; i < 512; ++i) peak = std::max(peak, std::fabs(out.Channel(0, 0)[i]));
  EXPECT_GT(peak, 0.0f);
  (void)plugin;
}

}  // namespace
}  // namespace ZCustomPluginTests
