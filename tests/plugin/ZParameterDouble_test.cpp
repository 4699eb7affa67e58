// The continuous parameter: positions and the three copies of the value,
// storage with the modulation sub-item, and the per-voice values.
#include "plugin/ZParameterDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plugin/ZPlugin.h"
#include "plugin/modulation/ZModulationProcessorData.h"
#include "support/ZParameterEventLog.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZParameterDoubleTests {

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using PercentF = ZParameterDoubleT<ZValuePercentsF, float>;
using LogFrequency = ZParameterDoubleT<ZPrivate::ZValueFrequencyMinOffLog, double>;

class TestPlugin : public ZPlugin {
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
};

// A voice without modulation state: the processor reads only its generator.
const ZVoiceInfo& AnyVoice() {
  static const ZVoiceInfo voice;
  return voice;
}

// A source with one value for every block.
class FixedSource : public ZModulationSource {
public:
  bool IsConstantInBlock(const ZVoiceInfo&, void*, int) override { return true; }
  bool IsStreamOutdated(const ZVoiceInfo&, void*) override { return false; }
  double GetValue(const ZVoiceInfo&, void*, ZParameter*, int, int) override { return Value; }
  void GenerateStream(const ZVoiceInfo&, void*, ZParameter*, float* out, int count) override {
    for (int i = 0; i < count; ++i) out[i] = float(Value);
  }
  double Value = 0;
};

// A processor with chosen answers to the per-block questions; its
// modulation is the manager's fixed source at full depth.
class FixedModulation : public ZModulationProcessor {
public:
  using ZModulationProcessor::ZModulationProcessor;
  bool IsAnalogDriftEnabled() const override { return Drift; }
  bool IsConstantAlways() const override { return Constant; }
  void SetModulation(double value);

  bool Drift = false;
  bool Constant = true;
};

class FixedManager : public ZModulationManager {
public:
  FixedManager() {
    Source.Name = "Fixed";
    AddSource(Source);
  }
  std::unique_ptr<ZModulationProcessor> CreateProcessor(ZParameterWithGUI& parameter, ZAudioPlugin* plugin) override {
    return std::make_unique<FixedModulation>(*this, parameter, plugin);
  }
  FixedSource Source;
};

void FixedModulation::SetModulation(double value) { static_cast<FixedManager*>(GetManager())->Source.Value = value; }

FixedModulation& Modulate(ZParameterDoubleBase& p, FixedManager& manager) {
  p.EnableModulation(manager);
  return static_cast<FixedModulation&>(*p.GetModulationProcessor());
}

// Enabled, with one slot reading the fixed source at amount and depth 1.
FixedModulation& ModulateBy(ZParameterDoubleBase& p, FixedManager& manager, double modulation) {
  FixedModulation& m = Modulate(p, manager);
  m.SetEnabled(true);
  m.SetSlotCount(1);
  m.SetItemCount(0, 1);
  m.GetItem(0, 0).Source = 0;
  m.GetData().Depth.SetEditedAndProcessing(1.0);
  m.SetModulation(modulation);
  return m;
}

// A percentage over 0..1 with the default 0.25, set up with the plug-in.
void Configure(Percent& p, ZPlugin* plugin, const char* id = "Mix") {
  p.Value.Default = 0.25;
  p.SetD(plugin, ZStringT<4>(id), ZStringT<4>(), ZStringT<4>("help"));
}

ZXmlItem& Child(ZXmlItem& parent, const char* name) {
  ZXmlItem* child = parent.GetExistingSubItem(ZStringT<60>(name));
  EXPECT_NE(child, nullptr) << name;
  return *child;
}

class DoubleParameterTest : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
};

}  // namespace

// --- Positions and the three copies ----------------------------------------------------

TEST_F(DoubleParameterTest, SetDRegistersAndPutsProcessingAndPreviousOnTheDefault) {
  TestPlugin plugin;
  Percent p;
  p.Value.SetRatio(0.75);
  p.SetSetting(ZParameter::Stepped, true);
  Configure(p, &plugin);
  EXPECT_EQ(plugin.GetParameterList().GetCount(), 1);
  EXPECT_EQ(U16(p.GetIdentifier()), u"Mix");
  EXPECT_EQ(U16(p.GetHelpMessage()), u"help");
  EXPECT_FALSE(p.GetSetting(ZParameter::Stepped));
  EXPECT_EQ(p.GetProcessingValue(), 0.25);
  EXPECT_EQ(p.GetPreviousValue(), 0.25);
  EXPECT_EQ(p.GetEditedValue(), 0.75);  // left as the value holds it
  EXPECT_TRUE(p.IsProcessingChanged());
  EXPECT_EQ(p.GetParameterType(), 1);
  EXPECT_EQ(p.GetValue(), &p.Value);
  EXPECT_EQ(p.GetValueVisualised(), 1.7e308);
}

TEST_F(DoubleParameterTest, ProcessingPositionsAreNotClampedAndNotifyAtOnce) {
  TestPlugin plugin;
  Percent p;
  Configure(p, &plugin);
  p.ClearProcessingChanged();
  plugin.ClearChangePending();
  ZParameterEventLog log;
  log.Attach(p);
  p.SetParameterProcessing(1.5);
  EXPECT_EQ(p.GetProcessingValue(), 1.5);
  EXPECT_TRUE(p.IsProcessingChanged());
  EXPECT_TRUE(plugin.IsChangePending());
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"Processing"}));
  EXPECT_EQ(p.GetParameterProcessing(), 1.0);  // the position is clamped on the way back
  EXPECT_EQ(p.GetEditedValue(), 0.0);          // the edited value is not touched
}

TEST_F(DoubleParameterTest, EditedPositionsReportChangesAndAlwaysQueueTheInterface) {
  Percent p;
  Configure(p, nullptr);
  ZParameterEventLog log;
  log.Attach(p);
  EXPECT_TRUE(p.SetParameterEdited(0.4));
  EXPECT_FALSE(p.SetParameterEdited(0.4));  // same value: false, still queued
  EXPECT_EQ(p.GetEditedValue(), 0.4);
  EXPECT_EQ(p.GetProcessingValue(), 0.25);
  EXPECT_TRUE(log.Names().empty());
  ZTestDrainUi();
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"GUI"}));
  // Out of range positions are clamped by the value afterwards.
  EXPECT_TRUE(p.SetParameterEdited(3));
  EXPECT_EQ(p.GetEditedValue(), 1.0);
}

TEST_F(DoubleParameterTest, InitializeByEditedAndCopyValueToPrevious) {
  Percent p;
  Configure(p, nullptr);
  p.SetParameterEdited(0.6);
  p.CopyValueToPrevious();
  EXPECT_EQ(p.GetPreviousValue(), 0.6);
  EXPECT_EQ(p.GetProcessingValue(), 0.25);
  p.SetParameterEdited(0.8);
  p.ClearProcessingChanged();
  p.InitializeByEdited();
  EXPECT_EQ(p.GetProcessingValue(), 0.8);
  EXPECT_EQ(p.GetPreviousValue(), 0.8);
  EXPECT_TRUE(p.IsProcessingChanged());
}

TEST_F(DoubleParameterTest, PositionsGoThroughTheValueScale) {
  LogFrequency f(20.0, 20000.0);
  f.SetParameterProcessing(0.5);
  EXPECT_NEAR(f.GetProcessingValue(), std::sqrt(20.0 * 20000.0), 1e-9);
  EXPECT_NEAR(f.GetParameterProcessing(), 0.5, 1e-12);
  f.SetParameterEdited(1.0 / 3);
  EXPECT_NEAR(f.GetEditedValue(), 200.0, 1e-9);
  EXPECT_NEAR(f.GetParameterEdited(), 1.0 / 3, 1e-12);
  f.Value.Default = 2000;
  EXPECT_NEAR(f.GetParameterDefaultValue(), 2.0 / 3, 1e-12);
}

TEST_F(DoubleParameterTest, EditedPositionIsZeroForARangeWithoutWidth) {
  Percent p;
  p.Value.Min = p.Value.Max = 0.5;
  p.Value.OnRangeChanged();
  EXPECT_EQ(p.GetParameterEdited(), 0.0);
}

TEST_F(DoubleParameterTest, TextsComeFromTheValue) {
  Percent p;
  Configure(p, nullptr);
  p.SetParameterEdited(0.5);
  EXPECT_EQ(U16(p.GetParameterValueText()), u"50.0%");
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.25)), u"25.0%");
  EXPECT_EQ(p.ParseParameterValueText(ZStringT<60>("75")), 0.75);
  EXPECT_EQ(p.GetEditedValue(), 0.5);
  p.Value.Storage.Write(7);
  p.EnsureRange();
  EXPECT_EQ(p.GetEditedValue(), 1.0);
}

TEST_F(DoubleParameterTest, FloatValuesKeepFloatCopies) {
  PercentF p(0.0f, 2.0f);
  p.Value.Default = 0.1f;
  p.SetD(nullptr, ZStringT<4>("Level"), ZStringT<4>(), ZStringT<4>());
  EXPECT_EQ(p.GetProcessingValue(), 0.1f);
  p.SetParameterProcessing(0.3);
  EXPECT_EQ(p.GetProcessingValue(), float(0.6));
  p.SetParameterEdited(0.3);
  EXPECT_EQ(p.GetEditedValue(), float(0.6));
}

// Each writer of the edited value publishes it for host reads on other
// threads: the edit, the set of both values (meters, macro controls).
TEST_F(DoubleParameterTest, EveryEditedWritePublishesTheValue) {
  Percent p;
  p.SetD(nullptr, ZStringT<4>("Level"), ZStringT<4>(), ZStringT<4>());
  double published = -1;
  p.SetParameterEdited(0.3);
  ASSERT_TRUE(p.ReadPublishedEdited(published));
  EXPECT_EQ(published, p.GetParameterEdited());
  p.SetEditedAndProcessing(80.0);
  ASSERT_TRUE(p.ReadPublishedEdited(published));
  EXPECT_EQ(published, p.GetParameterEdited());
  EXPECT_NE(published, 0.3);
}

// --- Storage -------------------------------------------------------------------------------

TEST_F(DoubleParameterTest, SavingSkipsValuesWithin1e10OfTheDefaultUnlessGeneric) {
  struct Case {
    double Value;
    bool Generic;
    bool Written;
  };
  const Case cases[] = {{0.25, false, false}, {0.25 + 1e-11, false, false}, {0.25, true, true}, {0.5, false, true}};
  for (const Case& c : cases) {
    Percent p;
    Configure(p, nullptr);
    p.Value.Storage.Write(c.Value);
    ZXmlItem item("State");
    ZXmlStore save(item, ZXmlStore::Saving);
    p.Store(save, c.Generic);
    EXPECT_EQ(item.HasAttribute("#Mix"), c.Written) << c.Value << " generic " << c.Generic;
    if (c.Written) {
      EXPECT_EQ(item.GetAttribute().GetKind(), ZVariant::KindDouble);
    }
  }
  // The threshold itself is written: 0 and 1e-10 are 1e-10 apart exactly.
  Percent q;
  q.SetD(nullptr, ZStringT<4>("Q"), ZStringT<4>(), ZStringT<4>());
  q.Value.Storage.Write(1e-10);
  ZXmlItem item("State");
  ZXmlStore save(item, ZXmlStore::Saving);
  q.Store(save, false);
  EXPECT_TRUE(item.HasAttribute("#Q"));
}

TEST_F(DoubleParameterTest, LoadingFollowsTheSchemeMarker) {
  // The attribute of the other scheme is ignored.
  for (bool marked : {false, true}) {
    Percent p;
    Configure(p, nullptr);
    ZXmlItem item("State");
    item.SetAttribute("#Mix", ZVariant(marked ? 0.5 : 0.9));
    item.SetAttribute("parameterMix", ZVariant(marked ? 0.9 : 0.5));
    ZXmlStore load(item, marked ? ZXmlStore::NewParameterIDs : 0);
    p.Store(load, false);
    EXPECT_EQ(p.GetEditedValue(), 0.5) << "marked " << marked;
    EXPECT_EQ(p.GetProcessingValue(), 0.5);
  }
}

TEST_F(DoubleParameterTest, LoadingLimitsToTheRangeAndTakesTheDefaultForNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    ZVariant Stored;
    double Expected;
  };
  const Case cases[] = {{ZVariant(1e9), 1.0},
                        {ZVariant(inf), 1.0},
                        {ZVariant(-inf), 0.0},
                        {ZVariant(-3.0), 0.0},
                        {ZVariant(nan), 0.25},
                        {ZVariant(ZStringT<60>("nan")), 0.0},  // text that does not convert reads as 0
                        {ZVariant(ZStringT<60>("0.625")), 0.625},
                        {ZVariant(ZStringT<60>("words")), 0.0},
                        {ZVariant(int(1)), 1.0}};
  for (const Case& c : cases) {
    Percent p;
    Configure(p, nullptr);
    p.CopyValueToPrevious();
    p.Value.Storage.ClearChanged();
    ZXmlItem item("State");
    item.SetAttribute("#Mix", c.Stored);
    ZXmlStore load(item, ZXmlStore::NewParameterIDs);
    p.ClearProcessingChanged();
    p.Store(load, false);
    const std::string text = "stored " + Narrow(c.Stored.GetString());
    EXPECT_EQ(p.GetEditedValue(), c.Expected) << text;
    EXPECT_EQ(p.GetProcessingValue(), c.Expected) << text;
    EXPECT_TRUE(p.IsProcessingChanged()) << text;
    EXPECT_TRUE(p.Value.Storage.IsChanged()) << text;
    EXPECT_EQ(p.GetPreviousValue(), 0.0) << text;  // loading leaves it
  }
}

TEST_F(DoubleParameterTest, AnAbsentValueLoadsTheDefaultLimitedToTheRange) {
  Percent p;
  p.Value.Default = 2;  // outside 0..1
  p.SetD(nullptr, ZStringT<4>("Mix"), ZStringT<4>(), ZStringT<4>());
  p.SetParameterEdited(0.5);
  ZXmlItem item("State");
  ZXmlStore load(item, ZXmlStore::NewParameterIDs);
  p.Store(load, false);
  EXPECT_EQ(p.GetEditedValue(), 1.0);
  EXPECT_EQ(p.GetProcessingValue(), 1.0);
  EXPECT_EQ(p.GetPreviousValue(), 2.0);  // SetD put it on the default; loading leaves it
}

TEST_F(DoubleParameterTest, RoundTripsThroughBothSchemesAndTextDocuments) {
  Percent source;
  Configure(source, nullptr, "Band 2");
  source.SetParameterEdited(0.8125);
  for (bool generic : {false, true}) {
    ZXmlItem item("State");
    ZXmlStore save(item, ZXmlStore::Saving);
    save.StoreNewParameterIDs();
    source.Store(save, generic);
    // Rewritten for an old reader: no marker, "parameter" names.
    ZXmlItem old("State");
    old.SetAttribute(ZStringT<60>(generic ? "parameterBand" : "parameterBand 2"), ZVariant(ZStringT<60>("0.8125")));
    for (ZXmlItem* document : {&item, &old}) {
      Percent target;
      Configure(target, nullptr, generic ? "Band 7" : "Band 2");
      ZXmlStore load(*document, 0);
      load.StoreNewParameterIDs();
      target.Store(load, generic);
      EXPECT_EQ(target.GetEditedValue(), 0.8125) << "generic " << generic;
    }
  }
}

TEST_F(DoubleParameterTest, ParametersOutsideThePassAreNeitherSavedNorLoaded) {
  Percent hidden, local;
  hidden.SetD(nullptr, ZStringT<4>("Hidden"), ZStringT<4>("~"), ZStringT<4>());
  Configure(local, nullptr, "Local");
  local.SetSetting(ZParameter::InPresets, false);
  hidden.SetParameterEdited(0.9);
  local.SetParameterEdited(0.9);
  ZXmlItem preset("Preset");
  preset.SetFlags(1);
  ZXmlStore save(preset, ZXmlStore::Saving);
  hidden.Store(save, false);
  local.Store(save, false);
  EXPECT_TRUE(preset.GetAttributes().IsEmpty());
  preset.SetAttribute("#Local", ZVariant(0.1));
  ZXmlStore load(preset, ZXmlStore::NewParameterIDs);
  local.Store(load, false);
  EXPECT_EQ(local.GetEditedValue(), 0.9);
}

TEST_F(DoubleParameterTest, StoreValueUsesTheGivenNameAndDefault) {
  Percent p;
  Configure(p, nullptr);
  p.SetSetting(ZParameter::Stored, false);  // StoreValue ignores the store conditions
  p.SetParameterEdited(0.5);
  ZXmlItem item("Set");
  ZXmlStore save(item, ZXmlStore::Saving);
  p.StoreValue(save, ZStringT<60>("Depth"), 0.5);
  EXPECT_FALSE(item.HasAttribute("Depth"));
  p.StoreValue(save, ZStringT<60>("Depth"), 0.4);
  p.StoreValue(save);  // the identifier and the value's default
  EXPECT_TRUE(item.HasAttribute("Depth"));
  EXPECT_TRUE(item.HasAttribute("Mix"));
  EXPECT_EQ(item.GetAttribute().GetDouble(), 0.5);

  ZXmlItem empty("Set");
  ZXmlStore load(empty, 0);
  p.StoreValue(load, ZStringT<60>("Depth"), 0.7);
  EXPECT_EQ(p.GetEditedValue(), 0.7);
  p.StoreValue(load);
  EXPECT_EQ(p.GetProcessingValue(), 0.25);
  p.StoreValue(load, ZStringT<60>("Depth"), 5);
  EXPECT_EQ(p.GetEditedValue(), 1.0);
}

// --- The modulation sub-item --------------------------------------------------------------------

TEST_F(DoubleParameterTest, ModulationSettingsLiveInTheModSubItem) {
  FixedManager manager;
  Percent p;
  Configure(p, nullptr);
  p.Value.SetDefault();
  FixedModulation& modulation = Modulate(p, manager);

  // At their defaults: no item.
  ZXmlItem plain("State");
  ZXmlStore savePlain(plain, ZXmlStore::Saving);
  p.Store(savePlain, false);
  EXPECT_TRUE(plain.GetChildren().IsEmpty());

  // With settings: written even though the value is at its default.
  modulation.SetEnabled(false);
  modulation.SetCircular(true);
  modulation.SetDomain(ZModulationProcessorDomain::LinearFrequency);
  modulation.SetSlotCount(2);
  ZXmlItem item("State");
  ZXmlStore save(item, ZXmlStore::Saving);
  p.Store(save, false);
  EXPECT_FALSE(item.HasAttribute("#Mix"));
  ZXmlItem& mod = Child(item, "MOD#Mix");
  EXPECT_EQ(mod.GetExistingAttribute("Enabled").GetInt32(), 0);
  EXPECT_EQ(mod.GetExistingAttribute("Circular").GetInt32(), 1);
  EXPECT_EQ(U16(mod.GetExistingAttribute("Domain").GetString()), u"Linear frequency");
  EXPECT_EQ(mod.GetExistingAttribute("Count").GetInt32(), 2);

  // An old-scheme document still finds "MOD#Mix".
  Percent q;
  Configure(q, nullptr);
  FixedModulation& loaded = Modulate(q, manager);
  ZXmlStore load(item, 0);
  q.Store(load, false);
  EXPECT_FALSE(loaded.IsEnabled());
  EXPECT_TRUE(loaded.IsCircular());
  EXPECT_EQ(loaded.GetDomain(), ZModulationProcessorDomain::LinearFrequency);
  EXPECT_EQ(loaded.GetSlotCount(), 2);

  // A document without the item resets the settings and leaves no item.
  ZXmlStore loadPlain(plain, ZXmlStore::NewParameterIDs);
  q.Store(loadPlain, false);
  EXPECT_TRUE(loaded.IsEnabled());
  EXPECT_EQ(loaded.GetDomain(), ZModulationProcessorDomain::Off);
  EXPECT_EQ(loaded.GetSlotCount(), 0);
  EXPECT_TRUE(plain.GetChildren().IsEmpty());
}

TEST_F(DoubleParameterTest, GenericModulationItemsShareTheStrippedName) {
  FixedManager manager;
  Percent p;
  Configure(p, nullptr, "Band 3");
  Modulate(p, manager).SetEnabled(false);
  ZXmlItem item("Block");
  ZXmlStore save(item, ZXmlStore::Saving);
  p.Store(save, true);
  EXPECT_TRUE(item.HasAttribute("#Band"));
  EXPECT_NE(item.GetExistingSubItem(ZStringT<60>("MOD#Band")), nullptr);
}

TEST_F(DoubleParameterTest, DamagedModulationSettingsLoadAsDefaults) {
  FixedManager manager;
  Percent p;
  Configure(p, nullptr);
  FixedModulation& modulation = Modulate(p, manager);
  ZXmlItem item("State");
  ZXmlItem& mod = item.GetSubItem(ZStringT<60>("MOD#Mix"));
  mod.SetAttribute("Domain", ZVariant(ZStringT<60>("Sideways")));
  mod.SetAttribute("Count", ZVariant(int(-4)));
  mod.SetAttribute("Enabled", ZVariant(ZStringT<60>("7")));
  ZXmlStore load(item, ZXmlStore::NewParameterIDs);
  p.Store(load, false);
  EXPECT_EQ(modulation.GetDomain(), ZModulationProcessorDomain::Off);
  EXPECT_EQ(modulation.GetSlotCount(), 0);
  EXPECT_TRUE(modulation.IsEnabled());
}

// --- Per-voice values --------------------------------------------------------------------------------

TEST_F(DoubleParameterTest, BlockPreparationFlags) {
  struct Case {
    const char* Name;
    bool Processor, Enabled;
    int Items;
    bool Drift, Constant, Moved;
    uint8 Voice, ConstantModulation, ConstantBlock;
  };
  const Case cases[] = {
      {"no processor", false, false, 0, false, false, false, 0, 1, 1},
      {"no processor, moved", false, false, 0, false, false, true, 0, 1, 0},
      {"disabled", true, false, 3, true, false, false, 0, 1, 1},
      {"items, constant", true, true, 1, false, true, false, 1, 1, 1},
      {"items, varying", true, true, 1, false, false, false, 1, 0, 0},
      {"items, constant, moved", true, true, 2, false, true, true, 1, 1, 0},
      {"no items, no drift", true, true, 0, false, false, false, 0, 1, 1},
      {"no items, drift", true, true, 0, true, false, false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    FixedManager manager;
    Percent p;
    Configure(p, nullptr);
    if (c.Processor) {
      FixedModulation& m = Modulate(p, manager);
      m.SetEnabled(c.Enabled);
      m.SetSlotCount(c.Items);
      m.Drift = c.Drift;
      m.Constant = c.Constant;
    }
    p.SetParameterProcessing(c.Moved ? 0.75 : 0.25);
    p.PrepareVoicedBlock();
    EXPECT_EQ(p.Ramp, c.Moved ? 1 : 0) << c.Name;
    EXPECT_EQ(p.VoiceModulation, c.Voice) << c.Name;
    EXPECT_EQ(p.ConstantModulation, c.ConstantModulation) << c.Name;
    EXPECT_EQ(p.ConstantBlock, c.ConstantBlock) << c.Name;
    EXPECT_EQ(p.BlockStart, 0.25) << c.Name;
    EXPECT_EQ(p.BlockEnd, c.Moved ? 0.75 : 0.25) << c.Name;
    EXPECT_EQ(p.GetPreviousValue(), p.GetProcessingValue()) << c.Name;
  }
}

TEST_F(DoubleParameterTest, MovesBelow1e10AreNoRamp) {
  Percent p;
  Configure(p, nullptr);
  p.SetParameterProcessing(0.25 + 5e-11);
  p.PrepareVoicedBlock();
  EXPECT_EQ(p.Ramp, 0);
  EXPECT_EQ(p.ConstantBlock, 1);
}

TEST_F(DoubleParameterTest, ModulatedBlocksRampFromStartTowardsEnd) {
  Percent p;
  p.Value.Min = 0;
  p.Value.Max = 2;
  p.Value.OnRangeChanged();
  p.SetD(nullptr, ZStringT<4>("Mix"), ZStringT<4>(), ZStringT<4>());
  p.SetParameterProcessing(0.25);  // 0.5
  p.PrepareVoicedBlock();
  p.SetParameterProcessing(0.75);  // 1.5
  p.PrepareVoicedBlock();
  float out[4];
  p.GetDVoicedModulated<float>(AnyVoice(), 4, out);
  // Positions 0.25, 0.375, 0.5, 0.625 in values: one step short of the end.
  const float expected[] = {0.5f, 0.75f, 1.0f, 1.25f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
  // The next block starts where this one was heading; no move fills.
  p.PrepareVoicedBlock();
  p.GetDVoicedModulated<float>(AnyVoice(), 4, out);
  for (float v : out) EXPECT_FLOAT_EQ(v, 1.5f);
  EXPECT_EQ(p.GetDVoicedConstant(AnyVoice(), 4), 1.5);
}

TEST_F(DoubleParameterTest, LogScaledBlocksTurnPositionsIntoFrequencies) {
  LogFrequency f(20.0, 20000.0);
  f.SetParameterProcessing(0.5);
  f.PrepareVoicedBlock();
  f.PrepareVoicedBlock();
  float out[3];
  f.GetDVoicedModulated<float>(AnyVoice(), 3, out);
  for (float v : out) EXPECT_NEAR(v, std::sqrt(20.0 * 20000.0), 1e-3);
}

TEST_F(DoubleParameterTest, VoiceModulationIsAddedToThePositions) {
  FixedManager manager;
  Percent p;
  Configure(p, nullptr);
  FixedModulation& m = ModulateBy(p, manager, 0.5);
  p.SetParameterProcessing(0.75);
  p.PrepareVoicedBlock();  // 0.25 -> 0.75, ramped
  float out[4];
  p.GetDVoicedModulated<float>(AnyVoice(), 4, out);
  const float expected[] = {0.75f, 0.875f, 1.0f, 1.0f};  // clamped
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;

  m.SetCircular(true);
  p.GetDVoicedModulated<float>(AnyVoice(), 4, out);
  const float wrapped[] = {0.75f, 0.875f, 0.0f, 0.125f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], wrapped[i], 1e-6) << i;

  // Without the ramp flag the block holds the start position.
  p.Ramp = 0;
  m.SetCircular(false);
  m.SetModulation(0.125);
  p.GetDVoicedModulated<float>(AnyVoice(), 4, out);
  for (float v : out) EXPECT_FLOAT_EQ(v, 0.375f);
}

TEST_F(DoubleParameterTest, ConstantVoiceValuesWrapOrClampTheModulatedPosition) {
  FixedManager manager;
  Percent p;
  p.Value.Min = 0;
  p.Value.Max = 4;
  p.Value.OnRangeChanged();
  p.SetD(nullptr, ZStringT<4>("Mix"), ZStringT<4>(), ZStringT<4>());
  FixedModulation& m = ModulateBy(p, manager, 0.25);
  p.SetParameterProcessing(0.25);  // 1.0
  p.PrepareVoicedBlock();
  p.PrepareVoicedBlock();
  ASSERT_EQ(p.ConstantBlock, 1);
  p.SetParameterProcessing(1.0);  // the block start still counts
  EXPECT_EQ(p.GetDVoicedConstant(AnyVoice(), 16), 2.0);
  m.SetModulation(1.0);
  EXPECT_EQ(p.GetDVoicedConstant(AnyVoice(), 16), 4.0);  // r + m = 1.25 clamps to 1
  m.SetCircular(true);
  EXPECT_EQ(p.GetDVoicedConstant(AnyVoice(), 16), 1.0);  // 1.25 wraps to 0.25
  m.SetModulation(-10.25);
  EXPECT_EQ(p.GetDVoicedConstant(AnyVoice(), 16), 0.0);  // -10 wraps to 0

  // Without voice modulation: the processing value itself.
  m.SetEnabled(false);
  p.PrepareVoicedBlock();
  EXPECT_EQ(p.GetDVoicedConstant(AnyVoice(), 16), 4.0);
}

TEST_F(DoubleParameterTest, LinearFrequencyDomainMovesTheFrequency) {
  EXPECT_NEAR(ZModulationProcessor::ModulatePosition(0, 0.5, ZModulationProcessorDomain::LinearFrequency, false),
              std::log(251.0) / std::log(1000.0), 1e-12);
  // Limited to 20..20000 Hz.
  EXPECT_NEAR(ZModulationProcessor::ModulatePosition(0.5, 3, ZModulationProcessorDomain::LinearFrequency, false), 1.0,
              1e-12);
  EXPECT_NEAR(ZModulationProcessor::ModulatePosition(0.5, -3, ZModulationProcessorDomain::LinearFrequency, false), 0.0,
              1e-12);
  EXPECT_EQ(ZModulationProcessor::ModulatePosition(0.5, std::numeric_limits<double>::quiet_NaN(),
                                                   ZModulationProcessorDomain::Off, false),
            0.0);

  FixedManager manager;
  Percent p;
  Configure(p, nullptr);
  FixedModulation& m = ModulateBy(p, manager, 0.5);
  m.SetDomain(ZModulationProcessorDomain::LinearFrequency);
  p.SetParameterProcessing(0);
  p.PrepareVoicedBlock();
  p.PrepareVoicedBlock();
  EXPECT_NEAR(p.GetDVoicedConstant(AnyVoice(), 8), std::log(251.0) / std::log(1000.0), 1e-12);
  float out[2];
  p.GetDVoicedModulated<float>(AnyVoice(), 2, out);
  for (float v : out) EXPECT_NEAR(v, std::log(251.0) / std::log(1000.0), 1e-6);
}

TEST_F(DoubleParameterTest, LongBlocksAreModulatedThroughout) {
  // More samples than one chunk of the processor's stack buffer.
  FixedManager manager;
  Percent p;
  Configure(p, nullptr);
  ModulateBy(p, manager, 0.5);
  p.PrepareVoicedBlock();
  std::vector<float> out(1000, -1.0f);
  p.GetDVoicedModulated<float>(AnyVoice(), int(out.size()), out.data());
  for (size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], 0.75f) << i;
}

}  // namespace ZParameterDoubleTests
