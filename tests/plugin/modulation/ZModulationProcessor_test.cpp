// The modulation processor: its parameters and texts, the constant and
// per-sample values, analog drift, storage, and the audio thread's promise.
#include "plugin/ZModulationProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/modulation/ZModulationProcessorData.h"
#include "support/ZAllocationCount.h"
#include "support/ZStringTest.h"

namespace ZModulationProcessorTests {
namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

// A source with a value per block, or (not constant) a ramp per sample:
// sample i of a block of n is Value + Slope * i / n.
class TestSource : public ZModulationSource {
public:
  // Slope starts at 0, so a source is flat unless a test sets it.
  TestSource(const char* name, double value, bool constant = true) : Value(value), Constant(constant) {
    Name = name;
  }
  // Decides per block which form the processor reads. A non-constant source is read through
  // GenerateStream, as the Streams counts in LongStreamsRunInPiecesWithTheSameResults show.
  bool IsConstantInBlock(const ZVoiceInfo&, void*, int) override { return Constant; }
  bool IsStreamOutdated(const ZVoiceInfo&, void*) override { return false; }
  double GetValue(const ZVoiceInfo&, void*, ZParameter*, int, int) override { return Value; }
  // Writes the ramp as floats. With Value 0.1, Slope 0.8 and count 1000, sample 500 is 0.1 +
  // 0.8*500/1000 = 0.5.
  void GenerateStream(const ZVoiceInfo&, void*, ZParameter*, float* out, int count) override {
    ++Streams;
    for (int i = 0; i < count; ++i) out[i] = float(Value + Slope * i / count);
  }
  // Rounds through float exactly as GenerateStream does, so expected per-sample values match the
  // stream bit for bit. A constant source is read through GetValue unrounded.
  double At(int i, int count) const { return Constant ? Value : double(float(Value + Slope * i / count)); }

  double Value;
  double Slope = 0;
  bool Constant;
  // Counts GenerateStream calls, used to check each source's stream is made once per block.
  int Streams = 0;
};

// A plug-in at 48 kHz with settings of its own, a parameter "Time" with a
// processor, and a voice prepared for the manager's sources.
class ModulationTest : public ::testing::Test {
protected:
  // Drift timing depends on the 48 kHz rate: one drift point per 48000 samples. Tests change
  // Settings directly through the pointer set here.
  void SetUp() override {
    Plugin.SetSampleRate(48000);
    Plugin.SetInstrumentSettings(&Settings);
    Time.SetD(&Plugin, "Time", "", "");
  }
  // Enables modulation with the manager on the first call only. Later calls return the same
  // processor, so tests can reach it repeatedly without resetting it.
  ZModulationProcessor& Processor() {
    if (!Time.GetModulationProcessor()) Time.EnableModulation(Manager);
    return *Time.GetModulationProcessor();
  }
  // Sizes the voice state for the manager's current source count, so sources must be added before
  // this call. The fixed RandomState makes drift draws reproducible and countable from a known
  // state.
  void Prepare(int maxBlock = 2048) {
    VoiceState.Prepare(Manager.GetSourceCount(), maxBlock);
    Voice.Modulation = &VoiceState;
    Voice.RandomState = 12345;
  }
  // One slot whose items read the given sources with amount 1, depth 1.
  ZModulationProcessor& Slot(std::initializer_list<int> sources) {
    ZModulationProcessor& p = Processor();
    p.SetSlotCount(1);
    p.SetItemCount(0, int(sources.size()));
    int k = 0;
    // The k-th item reads manager source index k, in the order the sources were added.
    for (int source : sources) p.GetItem(0, k++).Source = source;
    p.GetData().Depth.SetEditedAndProcessing(1.0);
    return p;
  }
  // One slot reading source through the falling curve v -> 1 - v.
  ZModulationProcessor& FallingCurveSlot(TestSource& source) {
    Manager.AddSource(source);
    Prepare();
    ZModulationProcessor& p = Slot({0});
    ZModulationProcessorItem& item = p.GetItem(0, 0);
    item.CreateTransformation();
    item.Curve->AddEnvelopePoints(1, 0);
    item.CurveChanged();
    item.CurveEnabled = 1;
    return p;
  }
  // Begins a block and invalidates streams so every source regenerates. The 99 fill makes any
  // sample left unwritten fail the comparisons.
  std::vector<float> PerSample(ZModulationProcessor& p, int count) {
    VoiceState.BeginBlock();
    VoiceState.InvalidateStreams();
    std::vector<float> out(size_t(count), 99.0f);
    p.GenerateModulationValues(Voice, out.data(), count);
    return out;
  }

  ZAudioPlugin Plugin;
  ZAudioPlugin::ZInstrumentSettings Settings;
  // Members are built in declaration order, so Plugin exists before the manager takes its address.
  ZModulationManager Manager{&Plugin};
  Percent Time;
  ZModulationManagerVoice VoiceState;
  ZVoiceInfo Voice;
};

// --- Parameters and texts ------------------------------------------------------------------------

TEST_F(ModulationTest, EighteenParametersFollowTheTargetInTheHostList) {
  // Enabling modulation first makes AddParametersToPlugin register the processor's parameters
  // after Time.
  ZModulationProcessor& p = Processor();
  Time.AddParametersToPlugin(Plugin, "");
  // The 19 entries are Time, Depth, Analog drift and 16 amounts for 4 slots of 4 items. Index 8 is
  // B2 because A1..A4 take 3..6 and B1 takes 7.
  ASSERT_EQ(Plugin.GetAutomatonCount(), 19);
  EXPECT_EQ(U16(Plugin.GetParameterID(0)), u"Time");
  EXPECT_EQ(U16(Plugin.GetParameterID(1)), u"Time mod  - Depth");
  EXPECT_EQ(U16(Plugin.GetParameterID(2)), u"Time mod  - Analog drift");
  EXPECT_EQ(U16(Plugin.GetParameterID(3)), u"Time mod  - A1");
  EXPECT_EQ(U16(Plugin.GetParameterID(8)), u"Time mod  - B2");
  EXPECT_EQ(U16(Plugin.GetParameterID(18)), u"Time mod  - D4");

  auto& data = p.GetData();
  EXPECT_EQ(U16(data.Depth.GetShortName()), u"Depth");
  EXPECT_EQ(U16(ZStringT<60>(data.Drift.GetIdentifier())), u"Analog");
  EXPECT_EQ(data.Depth.Value.Origin, 0.5);
  for (int s = 0; s < 4; ++s) {
    for (int k = 0; k < 4; ++k) {
      auto& amount = data.Slots[s][k].Amount;
      // Only each slot's first item can go negative, down to -1. Every amount starts at 1 and is
      // neither stored nor shown to the host.
      EXPECT_EQ(amount.Value.Min, k == 0 ? -1.0 : 0.0);
      EXPECT_EQ(amount.Value.Origin, k == 0 ? 0.5 : 0.0);
      EXPECT_EQ(amount.GetEditedValue(), 1.0);
      EXPECT_EQ(amount.GetProcessingValue(), 1.0);
      EXPECT_FALSE(amount.GetSetting(ZParameter::Stored));
      EXPECT_FALSE(amount.GetSetting(ZParameter::HostVisible));
    }
  }
  // Depth is not stored either, which is why CurvesAreStoredWithTheirSwitches sets it again after
  // loading.
  EXPECT_FALSE(data.Depth.GetSetting(ZParameter::Stored));
  EXPECT_TRUE(p.IsEnabled());
}

TEST_F(ModulationTest, DepthTextShowsWhereTheTargetReaches) {
  auto& depth = Processor().GetData().Depth;
  // Ratio 0.5 is no modulation; the reached ratio is limited to 0..1, or
  // wrapped round when the processor is circular.
  const struct {
    // Ratio maps to depth as (ratio - 0.5)*2, so 0.75 is 50%. The reached value is Edited plus
    // depth: 0.2 + 0.5 = 0.7. 0.8 + 0.5 = 1.3 is limited to 1.0, or wraps to 0.3 when circular,
    // and 0.2 - 0.5 wraps to 0.7.
    double Edited, Ratio;
    bool Circular;
    const char* Depth;
    double Reached;
  } cases[] = {
      {0.5, 0.75, false, "50.00%", 1.0}, {0.5, 0.25, false, "-50.00%", 0.0}, {0.2, 0.75, false, "50.00%", 0.7},
      {0.8, 0.75, false, "50.00%", 1.0}, {0.5, 0.5, false, "0.00%", 0.5},    {0.8, 0.75, true, "50.00%", 0.3},
      {0.2, 0.25, true, "-50.00%", 0.7},
  };
  for (const auto& c : cases) {
    Time.SetParameterEdited(c.Edited);
    Processor().SetCircular(c.Circular);
    EXPECT_EQ(U16(depth.GetParameterValueTextFrom01(c.Ratio)),
              U16(ZStringT<60>(c.Depth) << " , max " << Time.GetParameterValueTextFrom01(c.Reached)))
        << c.Edited << " " << c.Ratio << " " << c.Circular;
  }
  // Restores the non-circular state and centre position that the later check assumes.
  Processor().SetCircular(false);
  Time.SetParameterEdited(0.5);
  EXPECT_EQ(U16(depth.GetParameterValueTextFrom01(0.75)), u"50.00% , max 100.0%");

  const struct {
    const char* Text;
    double Ratio;
  } parses[] = {{"-100", 0.0}, {"100", 1.0}, {"0", 0.5}, {"50 %", 0.75}, {"300", 2.0}};
  // Parsing does not clamp, so "300" gives ratio 2.0.
  for (const auto& c : parses) EXPECT_DOUBLE_EQ(depth.ParseParameterValueText(c.Text), c.Ratio) << c.Text;
  // Parsing leaves the value; typing sets the depth through its ratio.
  ZValueModulationProcessorDepth& value = depth.Value;
  const double before = value.GetValue();
  depth.ParseParameterValueText("-20");
  EXPECT_EQ(value.GetValue(), before);
  EXPECT_TRUE(value.SetText_("-20"));
  // A depth of -0.2 has ratio (-0.2 + 1)/2 = 0.4, hence the comparison with the text for 0.4.
  EXPECT_DOUBLE_EQ(value.GetValue(), -0.2);
  EXPECT_EQ(U16(value.GetText_()), U16(depth.GetParameterValueTextFrom01(0.4)));
}

TEST_F(ModulationTest, SourcesAreFoundByNameAndByNoteName) {
  TestSource velocity("Velocity", 0), env("Env 1", 0);
  Manager.AddSource(velocity);
  Manager.AddSource(env);
  const struct {
    const char* Name;
    int Index;
  } cases[] = {{"Velocity", 0}, {"velocity", 0}, {"ENV 1", 1}, {"Note velocity", 0},
               {"note Velocity", 0}, {"Note ", -1}, {"Pitch", -1}, {"", -1}};
  // Names match without regard to case, and a leading "Note " is skipped. "Note " alone, an
  // unknown name and an empty name give -1.
  for (const auto& c : cases) EXPECT_EQ(Manager.GetSourceByName(c.Name), c.Index) << c.Name;
}

// --- Values --------------------------------------------------------------------------------------

TEST_F(ModulationTest, OneSourceThroughAmountBipolarAndDepthInBothForms) {
  TestSource source("Env 1", 0.25);
  Manager.AddSource(source);
  Prepare();
  ZModulationProcessor& p = Slot({0});
  // Depth 0.5: unipolar 0.25*0.5 = 0.125. Bipolar maps 0.25 to 2*0.25 - 1 = -0.5, then scales it
  // to -0.25.
  p.GetData().Depth.SetEditedAndProcessing(0.5);
  for (bool stream : {false, true}) {
    // Each pass checks both forms: GetValue when constant, GenerateStream otherwise.
    source.Constant = !stream;
    p.SetBipolar(0, false);
    EXPECT_DOUBLE_EQ(p.GetModulationValue(Voice, 16), 0.125);
    for (float v : PerSample(p, 16)) EXPECT_FLOAT_EQ(v, 0.125f) << stream;
    p.SetBipolar(0, true);
    EXPECT_DOUBLE_EQ(p.GetModulationValue(Voice, 16), -0.25);
    for (float v : PerSample(p, 16)) EXPECT_FLOAT_EQ(v, -0.25f) << stream;
  }
  // The constant form applied to a position, through the domains.
  source.Constant = true;
  p.SetBipolar(0, false);
  // The constant form adds the value to the position: 0.5 + 0.125 = 0.625.
  EXPECT_DOUBLE_EQ(p.GetModulationValue(0.5, Voice, 16), 0.625);
  source.Value = 0.002;  // offset 0.001
  p.SetDomain(ZModulationProcessorDomain::LinearFrequency);
  EXPECT_NEAR(p.GetModulationValue(0.0, Voice, 16), 0.0586971, 1e-7);
  std::vector<float> positions(8, 0.0f);
  // Both the constant form and the per-position form must agree on the linear-frequency result.
  p.GenerateModulation<float>(Voice, positions.data(), 8);
  for (float v : positions) EXPECT_NEAR(v, 0.0586971, 1e-6);
}

TEST_F(ModulationTest, OperatorsJoinItemsAlikeInEveryForm) {
  TestSource first("Env 1", 0.5), second("Env 2", 0);
  Manager.AddSource(first);
  Manager.AddSource(second);
  Prepare();
  ZModulationProcessor& p = Slot({0, 1});
  const struct {
    ZModulationProcessorOp::Enum Op;
    // Every expected value equals first + A*(op(first, V) - first) with first = 0.5. Mul with A =
    // 0.5 gives 0.5 + 0.5*(0.1 - 0.5) = 0.3, and Max with V = 0.8 gives 0.5 + 0.5*(0.8 - 0.5) =
    // 0.65.
    double V, A, Expected;
  } cases[] = {
      {ZModulationProcessorOp::Mul, 0.2, 1.0, 0.1}, {ZModulationProcessorOp::Mul, 0.2, 0.0, 0.5},
      {ZModulationProcessorOp::Mul, 0.2, 0.5, 0.3}, {ZModulationProcessorOp::Add, 0.2, 0.5, 0.6},
      {ZModulationProcessorOp::Sub, 0.2, 0.5, 0.4}, {ZModulationProcessorOp::Max, 0.8, 0.5, 0.65},
      {ZModulationProcessorOp::Max, 0.1, 0.5, 0.5}, {ZModulationProcessorOp::Min, 0.1, 0.5, 0.3},
  };
  for (const auto& c : cases) {
    ZModulationProcessorItem& item = p.GetItem(0, 1);
    item.Operator = c.Op;
    item.Amount.SetEditedAndProcessing(c.A);
    second.Value = c.V;
    for (bool stream : {false, true}) {
      first.Constant = second.Constant = !stream;
      EXPECT_NEAR(p.GetModulationValue(Voice, 8), c.Expected, 1e-12) << c.Op;
      for (float v : PerSample(p, 8)) EXPECT_NEAR(v, c.Expected, 1e-6) << c.Op << " stream " << stream;
    }
  }
}

TEST_F(ModulationTest, LongStreamsRunInPiecesWithTheSameResults) {
  TestSource a("Env 1", 0.1, false), b("Env 2", 0.3, false), c("Env 3", 0.6, false);
  a.Slope = 0.8;
  b.Slope = -0.2;
  Manager.AddSource(a);
  Manager.AddSource(b);
  Manager.AddSource(c);
  // The 4096 capacity leaves room for the 1000-sample block.
  Prepare(4096);
  ZModulationProcessor& p = Slot({0, 1});
  p.GetItem(0, 1).Operator = ZModulationProcessorOp::Add;
  p.GetItem(0, 1).Invert = 1;
  p.GetItem(0, 1).Amount.SetEditedAndProcessing(0.5);
  p.SetSlotCount(2);
  p.SetItemCount(1, 1);
  p.GetItem(1, 0).Source = 2;
  p.SetBipolar(1, true);
  p.GetData().Depth.SetEditedAndProcessing(0.75);
  const int count = 1000;
  const std::vector<float> out = PerSample(p, count);
  for (int i = 0; i < count; ++i) {
    // Item 1 is inverted and added at amount 0.5, and slot 1 is bipolar, so at i = 0 the result is
    // (0.1 + 0.35 + (2*0.6 - 1))*0.75 = 0.4875.
    const double slot0 = a.At(i, count) + (1 - b.At(i, count)) * 0.5;
    const double slot1 = 2 * c.At(i, count) - 1;
    ASSERT_NEAR(out[size_t(i)], (slot0 + slot1) * 0.75, 1e-5) << i;
  }
  // Each source's stream was made once for the block.
  EXPECT_EQ(a.Streams, 1);
  EXPECT_EQ(b.Streams, 1);
}

TEST_F(ModulationTest, AnUnsetSourceSilencesBothForms) {
  TestSource source("Env 1", 0.7);
  Manager.AddSource(source);
  Prepare();
  Settings.AnalogDrift = true;
  ZModulationProcessor& p = Slot({0, 0});
  p.GetData().Drift.SetEditedAndProcessing(0.5);
  for (int unset : {0, 1}) {
    // Resets both items before unsetting one, so each pass tests exactly one unset position.
    p.GetItem(0, 0).Source = 0;
    p.GetItem(0, 1).Source = 0;
    p.GetItem(0, unset).Source = -1;
    EXPECT_EQ(p.GetModulationValue(Voice, 16), 0.0) << unset;
    // The longer 300-sample block still stays silent with drift on.
    for (float v : PerSample(p, 300)) ASSERT_EQ(v, 0.0f) << unset;
    EXPECT_FALSE(p.IsConstantAlways());
  }
  // An index past the manager's sources counts as unset too.
  p.GetItem(0, 1).Source = 5;
  EXPECT_EQ(p.GetModulationValue(Voice, 16), 0.0);
}

TEST_F(ModulationTest, ConstancyFollowsTheSourcesAndDrift) {
  TestSource fixed("Velocity", 0.3), moving("Env 1", 0.3, false);
  fixed.Flags = ZModulationSource::ConstantFlag;
  Manager.AddSource(fixed);
  Manager.AddSource(moving);
  ZModulationProcessor& p = Slot({0});
  // Only the ConstantFlag source makes the processor constant for good. A source without the flag,
  // or drift, undoes that.
  EXPECT_TRUE(p.IsConstantAlways());
  p.GetItem(0, 0).Source = 1;
  EXPECT_FALSE(p.IsConstantAlways());
  p.GetItem(0, 0).Source = 0;
  Settings.AnalogDrift = true;
  p.GetData().Drift.SetEditedAndProcessing(0.2);
  EXPECT_TRUE(p.IsAnalogDriftEnabled());
  EXPECT_FALSE(p.IsConstantAlways());
  // The plug-in's shared switch overrides the instrument setting and the drift amount.
  Plugin.GetShared().NoAnalogDrift = 1;
  EXPECT_FALSE(p.IsAnalogDriftEnabled());
  Plugin.GetShared().NoAnalogDrift = 0;
}

TEST_F(ModulationTest, DriftDrawsAPointPerSecondWithinTheAmount) {
  Prepare();
  Settings.AnalogDrift = true;
  Settings.AnalogDriftAmount = 0.5;
  ZModulationProcessor& p = Processor();
  p.GetData().Drift.SetEditedAndProcessing(0.5);
  // The limit is drift 0.5 times the settings amount 0.5, giving 0.25.
  const double bound = 0.5 * 0.5;
  // The number of draws of the voice's generator between two states.
  auto draws = [](uint64 from, uint64 to) {
    int n = 0;
    while (from != to && n < 1000) {
      ZRandT<ZRandBase, unsigned int>::Step(from);
      ++n;
    }
    return n;
  };

  uint64 before = Voice.RandomState;
  const int count = 3 * 48000 + 100;
  const std::vector<float> out = PerSample(p, count);
  // Four points for the new walk, then one every 48000 samples.
  EXPECT_EQ(draws(before, Voice.RandomState), 4 + 3);
  for (float v : out) ASSERT_LE(std::fabs(v), bound + 1e-6);
  ASSERT_EQ(VoiceState.DriftStates.size(), 1u);

  // The next block continues the same walk; a constant-form value draws once.
  before = Voice.RandomState;
  PerSample(p, 100);
  EXPECT_EQ(VoiceState.DriftStates.size(), 1u);
  const double value = p.GetModulationValue(Voice, 16);
  EXPECT_LE(std::fabs(value), bound);
  // The 100-sample block crosses no point boundary, so the single draw comes from
  // GetModulationValue.
  EXPECT_EQ(draws(before, Voice.RandomState), 1);
}

TEST_F(ModulationTest, CurvesTransformUnlessTheirLockIsBusy) {
  TestSource source("Env 1", 0.25);
  ZModulationProcessor& p = FallingCurveSlot(source);
  ZModulationProcessorItem& item = p.GetItem(0, 0);
  for (bool stream : {false, true}) {
    source.Constant = !stream;
    EXPECT_DOUBLE_EQ(p.GetModulationValue(Voice, 8), 0.75);
    for (float v : PerSample(p, 8)) EXPECT_FLOAT_EQ(v, 0.75f);
  }
  // The output curve halves the sum.
  p.GetOutputCurve().AddEnvelopePoints(0, 0.5);
  p.SetOutputCurveEnabled(true);
  EXPECT_DOUBLE_EQ(p.GetModulationValue(Voice, 8), 0.375);
  p.SetOutputCurveEnabled(false);

  // Another thread holds the item's curve: the audio side passes the value
  // untransformed rather than waiting.
  std::atomic<int> phase{0};
  // The atomic phase orders the steps: 1 means the lock is held, and 2 lets the holder release it.
  std::thread holder([&] {
    item.Lock.Enter(true, 0, true);
    phase = 1;
    while (phase != 2) std::this_thread::yield();
    item.Lock.Exit(0);
  });
  while (phase != 1) std::this_thread::yield();
  // While the lock is held, the value passes untransformed instead of waiting.
  EXPECT_DOUBLE_EQ(p.GetModulationValue(Voice, 8), 0.25);
  for (float v : PerSample(p, 8)) EXPECT_FLOAT_EQ(v, 0.25f);
  phase = 2;
  holder.join();
  // After the holder releases and joins, the curve applies again.
  EXPECT_DOUBLE_EQ(p.GetModulationValue(Voice, 8), 0.75);
}

TEST_F(ModulationTest, AudioThreadNeitherAllocatesNorWaits) {
  TestSource a("Env 1", 0.4, false), b("Env 2", 0.6);
  a.Slope = 0.3;
  Manager.AddSource(a);
  Manager.AddSource(b);
  Prepare(1024);
  Settings.AnalogDrift = true;
  ZModulationProcessor& p = Slot({0, 1});
  p.GetData().Drift.SetEditedAndProcessing(0.3);
  p.GetItem(0, 1).CreateTransformation();
  p.GetItem(0, 1).CurveEnabled = 1;
  p.SetOutputCurveEnabled(true);
  std::vector<float> out(1024), positions(1024, 0.5f);
  // Counters are read after this block, so the first walk is excluded from the comparison.
  PerSample(p, 1024);  // the voice's first drift walk is made here

  const long long allocations = ZTestThreadAllocations();
  const int64 waits = ZLockWaitCount();
  for (int block = 0; block < 4; ++block) {
    VoiceState.BeginBlock();
    VoiceState.InvalidateStreams();
    p.GenerateModulationValues(Voice, out.data(), 1000);
    p.GenerateModulation<float>(Voice, positions.data(), 700);
    (void)p.GetModulationValue(Voice, 64);
  }
  EXPECT_EQ(ZTestThreadAllocations(), allocations);
  EXPECT_EQ(ZLockWaitCount(), waits);
  // Positions start at 0.5 and are modulated repeatedly but must stay in 0..1.
  for (float v : positions) ASSERT_TRUE(v >= 0 && v <= 1);
}

// --- Storage -------------------------------------------------------------------------------------

TEST_F(ModulationTest, DefaultsLeaveNoItemAndSettingsWriteOnlyWhatDiffers) {
  TestSource velocity("Velocity", 0);
  Manager.AddSource(velocity);
  ZModulationProcessor& p = Processor();
  ZXmlItem plain("State");
  ZXmlStore savePlain(plain, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
  Time.Store(savePlain, false);
  // A processor still at its defaults writes no child at all.
  EXPECT_TRUE(plain.GetChildren().IsEmpty());

  p.SetEnabled(false);
  p.SetSlotCount(1);
  p.SetItemCount(0, 1);
  p.GetItem(0, 0).Source = 0;
  p.GetItem(0, 0).Amount.SetEditedAndProcessing(0.5);
  ZXmlItem item("State");
  ZXmlStore save(item, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
  Time.Store(save, false);
  // The item name joins MOD# with the parameter ID. Sources are stored by name (src0) and amounts
  // as x0.
  ZXmlItem* mod = item.GetExistingSubItem(ZStringT<60>("MOD#Time"));
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->GetAttributes().GetCount(), 2);
  EXPECT_EQ(mod->GetExistingAttribute("Enabled").GetInt32(), 0);
  EXPECT_EQ(mod->GetExistingAttribute("Count").GetInt32(), 1);
  ASSERT_EQ(mod->GetChildren().GetCount(), 1);
  ZXmlItem* slot = mod->GetExistingSubItem(ZStringT<60>("R0"));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetAttributes().GetCount(), 3);
  EXPECT_EQ(slot->GetExistingAttribute("Count").GetInt32(), 1);
  EXPECT_EQ(U16(slot->GetExistingAttribute("src0").GetString()), u"Velocity");
  EXPECT_EQ(slot->GetExistingAttribute("x0").GetDouble(), 0.5);
  EXPECT_TRUE(slot->GetChildren().IsEmpty());

  // Read back by a fresh processor.
  Percent other;
  // The same ID "Time" lets the fresh processor find MOD#Time.
  other.SetD(&Plugin, "Time", "", "");
  other.EnableModulation(Manager);
  ZXmlStore load(item, ZXmlStore::NewParameterIDs);
  other.Store(load, false);
  ZModulationProcessor& q = *other.GetModulationProcessor();
  EXPECT_FALSE(q.IsEnabled());
  EXPECT_EQ(q.GetSlotCount(), 1);
  EXPECT_EQ(q.GetItemCount(0), 1);
  EXPECT_EQ(q.GetItem(0, 0).Source, 0);
  EXPECT_EQ(q.GetItem(0, 0).Amount.GetProcessingValue(), 0.5);
}

TEST_F(ModulationTest, LoadingReadsNamesAndBoundsWhatItCannotHold) {
  TestSource velocity("Velocity", 0), env("Env 1", 0);
  Manager.AddSource(velocity);
  Manager.AddSource(env);
  ZModulationProcessor& p = Processor();
  ZXmlItem mod("MOD#Time");
  mod.SetAttribute("Count", ZVariant(int(9)));
  mod.SetAttribute("Domain", ZVariant(ZStringT<60>("linear FREQUENCY")));
  ZXmlItem& r0 = mod.GetSubItem(ZStringT<60>("R0"));
  r0.SetAttribute("Count", ZVariant(int(9)));
  r0.SetAttribute("src0", ZVariant(ZStringT<60>("Pitch")));  // unknown: the first source
  r0.SetAttribute("op1", ZVariant(ZStringT<60>("max")));       // src1 absent: "Env 1"
  r0.SetAttribute("src2", ZVariant(ZStringT<60>("")));          // empty: unset
  r0.SetAttribute("op2", ZVariant(ZStringT<60>("Multiply")));
  r0.SetAttribute("src3", ZVariant(ZStringT<60>("Note velocity")));
  r0.SetAttribute("op3", ZVariant(ZStringT<60>("Min")));
  r0.SetAttribute("invert3", ZVariant(char(1)));
  r0.SetAttribute("x3", ZVariant(7.0));  // limited to the amount's range
  ZXmlStore load(mod, 0);
  p.Store(load);
  // Counts of 9 are limited to 4 slots and 4 items. The domain name matches without regard to
  // case.
  EXPECT_EQ(p.GetSlotCount(), 4);
  EXPECT_EQ(p.GetItemCount(0), 4);
  EXPECT_EQ(p.GetDomain(), ZModulationProcessorDomain::LinearFrequency);
  // An unknown name loads as source 0, a missing src1 as 1, and an empty one as unset. "Note
  // velocity" resolves to Velocity, and amount 7 is limited to 1.
  EXPECT_EQ(p.GetItem(0, 0).Source, 0);
  EXPECT_EQ(p.GetItem(0, 1).Source, 1);
  EXPECT_EQ(p.GetItem(0, 1).Operator, ZModulationProcessorOp::Max);
  EXPECT_EQ(p.GetItem(0, 2).Source, -1);
  EXPECT_EQ(p.GetItem(0, 2).Operator, ZModulationProcessorOp::Mul);
  EXPECT_EQ(p.GetItem(0, 3).Source, 0);
  EXPECT_EQ(p.GetItem(0, 3).Invert, 1);
  EXPECT_EQ(p.GetItem(0, 3).Amount.GetProcessingValue(), 1.0);

  // Fewer items and slots clear the rest.
  ZXmlItem smaller("MOD#Time");
  smaller.SetAttribute("Count", ZVariant(int(1)));
  smaller.GetSubItem(ZStringT<60>("R0")).SetAttribute("Count", ZVariant(int(2)));
  ZXmlStore loadSmaller(smaller, 0);
  p.Store(loadSmaller);
  EXPECT_EQ(p.GetItemCount(0), 2);
  // Items past the new count return to unset and not inverted, and the other slots lose all items.
  EXPECT_EQ(p.GetItem(0, 3).Source, -1);
  EXPECT_EQ(p.GetItem(0, 3).Invert, 0);
  for (int s = 1; s < 4; ++s) EXPECT_EQ(p.GetItemCount(s), 0);
}

TEST_F(ModulationTest, WithoutSourcesNamesLoadUnsetAndSaveEmpty) {
  ZModulationProcessor& p = Processor();
  ZXmlItem mod("MOD#Time");
  mod.SetAttribute("Count", ZVariant(int(1)));
  mod.GetSubItem(ZStringT<60>("R0")).SetAttribute("Count", ZVariant(int(1)));
  ZXmlStore load(mod, 0);
  p.Store(load);
  // With no sources registered, any name loads as unset, and an unset source saves as an empty
  // name.
  EXPECT_EQ(p.GetItem(0, 0).Source, -1);
  ZXmlItem saved("MOD#Time");
  ZXmlStore save(saved, ZXmlStore::Saving);
  p.Store(save);
  EXPECT_EQ(U16(saved.GetExistingSubItem(ZStringT<60>("R0"))->GetExistingAttribute("src0").GetString()), u"");
}

TEST_F(ModulationTest, CurvesAreStoredWithTheirSwitches) {
  TestSource source("Env 1", 0.25);
  ZModulationProcessor& p = FallingCurveSlot(source);
  p.GetOutputCurve().AddEnvelopePoints(0, 0.5);
  p.SetOutputCurveEnabled(true);
  ZXmlItem saved("MOD#Time");
  ZXmlStore save(saved, ZXmlStore::Saving);
  p.Store(save);
  // The output curve is written on the processor, and each item's curve goes under R0 as
  // Transformation0 with its own Enabled switch.
  EXPECT_EQ(saved.GetExistingAttribute("TransformationEnabled").GetInt32(), 1);
  EXPECT_NE(saved.GetExistingSubItem(ZStringT<60>("Transformation")), nullptr);
  ZXmlItem* curve = saved.GetExistingSubItem(ZStringT<60>("R0"))->GetExistingSubItem(ZStringT<60>("Transformation0"));
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->GetExistingAttribute("Enabled").GetInt32(), 1);

  Percent other;
  other.SetD(&Plugin, "Time", "", "");
  other.EnableModulation(Manager);
  ZModulationProcessor& q = *other.GetModulationProcessor();
  ZXmlStore load(saved, 0);
  q.Store(load);
  // Depth is not stored, so it is set to 1 again. The stored curves then turn 0.25 into 0.75 and
  // halve it to 0.375.
  q.GetData().Depth.SetEditedAndProcessing(1.0);
  EXPECT_TRUE(q.IsOutputCurveEnabled());
  EXPECT_DOUBLE_EQ(q.GetModulationValue(Voice, 8), 0.375);

  // Switched off on loading: the output curve is the identity again and the
  // item without its curve item has none.
  ZXmlItem plain("MOD#Time");
  plain.SetAttribute("Count", ZVariant(int(1)));
  plain.GetSubItem(ZStringT<60>("R0")).SetAttribute("Count", ZVariant(int(1)));
  ZXmlStore loadPlain(plain, 0);
  q.Store(loadPlain);
  // A load without curve items turns the output curve off and removes the item's curve. The output
  // curve then maps 0.3 to 0.3.
  EXPECT_FALSE(q.IsOutputCurveEnabled());
  EXPECT_EQ(q.GetItem(0, 0).Curve, nullptr);
  EXPECT_DOUBLE_EQ(q.GetOutputCurve().Get(0.3), 0.3);
}

}  // namespace
}  // namespace ZModulationProcessorTests
