// Gain, volume and log-stored frequency parameters: SetGain, the block's
// gain ramp, and the frequency's storage form.
#include "plugin/ZParameterGain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ZParameterEventLog.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace {

using Gain = ZParameterGainT<ZValueGainCO>;
using VolumeSqr = ZParameterVolumeSqrT<ZValueVolumeSqr>;
using Volume = ZParameterVolumeT<ZValueVolume>;

// The id becomes the stored attribute name with a leading "#", as "#Out" below.
template <class P>
void Configure(P& p, const char* id) {
  p.SetD(nullptr, ZStringT<4>(id), ZStringT<4>(), ZStringT<4>());
}

// Moves the processing value to value, as automation would.
template <class P>
void MoveTo(P& p, double value) {
  // Automation speaks in ratios, so the target value is converted through the parameter's range
  // first.
  p.SetParameterProcessing(p.Value.ValueToRatio(value));
}

struct Ramp {
  // The -1 starting values would show if ProcessGainParameter left a field unwritten.
  double Start = -1;
  double Step = -1;
  bool Ramps = false;
};

template <class P>
Ramp Process(P& p, int count, double factor = 1) {
  Ramp r;
  // Returns whether the block ramps, and writes the start gain and the per-sample step through the
  // references.
  r.Ramps = p.ProcessGainParameter(count, r.Start, r.Step, factor);
  return r;
}

class GainParameterTest : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
};

}  // namespace

TEST_F(GainParameterTest, GainIsTwentyFourDecibelsEitherWayAroundZero) {
  Gain g;
  EXPECT_EQ(g.Value.Min, -24);
  EXPECT_EQ(g.Value.Max, 24);
  EXPECT_EQ(g.Value.Default, 0);
  // The range is symmetric, so 0 dB sits at ratio 0.5; ratio 0.625 gives -24 + 48 × 0.625 = +6 dB.
  EXPECT_EQ(g.Value.Origin, 0.5);
  EXPECT_EQ(g.GetParameterDefaultValue(), 0.5);
  EXPECT_EQ(U16(g.GetParameterValueText()), u"0.00 dB");
  EXPECT_EQ(U16(g.GetParameterValueTextFrom01(0.625)), u"+6.00 dB");

  Volume v;
  // The linear volume spans 0 .. 1 and starts at full level.
  EXPECT_EQ(v.Value.Max, 1);
  EXPECT_EQ(v.Value.Default, 1);
}

TEST_F(GainParameterTest, AnUnchangedGainGivesAConstantBlock) {
  Gain g;
  Configure(g, "Gain");
  const Ramp r = Process(g, 64);
  EXPECT_FALSE(r.Ramps);
  // 0 dB is linear gain 1, and without a move the step is 0.
  EXPECT_EQ(r.Start, 1.0);
  EXPECT_EQ(r.Step, 0.0);
}

TEST_F(GainParameterTest, DecibelMovesRampTheLinearGainOnce) {
  Gain g;
  g.Value.Default = -6;
  Configure(g, "Gain");
  MoveTo(g, 0);
  const Ramp r = Process(g, 64);
  // -6 dB is 10^(-6/20) ≈ 0.501, so the ramp climbs (1 - 0.501) / 64 per sample to 1.
  const double start = std::pow(10.0, -6.0 / 20);
  EXPECT_TRUE(r.Ramps);
  EXPECT_NEAR(r.Start, start, 1e-15);
  EXPECT_NEAR(r.Step, (1 - start) / 64, 1e-17);
  // After the block the previous value is the reached 0 dB, so the next block is constant.
  EXPECT_EQ(g.GetPreviousValue(), 0.0);
  const Ramp again = Process(g, 64);
  EXPECT_FALSE(again.Ramps);
  EXPECT_NEAR(again.Start, 1.0, 1e-15);
  EXPECT_EQ(again.Step, 0.0);
}

TEST_F(GainParameterTest, EachKindRampsItsOwnGainTimesTheFactor) {
  VolumeSqr s;
  s.Value.Min = 0;
  s.Value.Max = 2;
  s.Value.Default = 0.5;
  s.Value.OnRangeChanged();
  Configure(s, "Level");
  // The squared kind ramps value² × factor: from 0.5² × 2 = 0.5 to 1² × 2 = 2 over ten samples.
  MoveTo(s, 1);
  const Ramp sq = Process(s, 10, 2);
  EXPECT_TRUE(sq.Ramps);
  EXPECT_DOUBLE_EQ(sq.Start, 0.5);
  EXPECT_DOUBLE_EQ(sq.Start + 10 * sq.Step, 2.0);

  Volume v;
  v.Value.Default = 0.25;
  Configure(v, "Volume");
  MoveTo(v, 0.75);
  const Ramp lin = Process(v, 4, 3);
  EXPECT_TRUE(lin.Ramps);
  // The linear kind ramps value × factor: from 0.25 × 3 = 0.75 by 3 × 0.5 / 4 = 0.375 per sample.
  EXPECT_DOUBLE_EQ(lin.Start, 0.75);
  EXPECT_DOUBLE_EQ(lin.Step, 3 * 0.5 / 4);
  // The previous value stores the parameter value 0.75, not the gain 2.25.
  EXPECT_EQ(v.GetPreviousValue(), 0.75);
}

TEST_F(GainParameterTest, MovesBelow1e10AndEmptyBlocksDoNotRamp) {
  Volume v;
  v.Value.Default = 0.5;
  Configure(v, "Volume");
  // A move of 5e-11 is below the 1e-10 threshold: no ramp, the start is already the new value, yet
  // the previous value stays 0.5.
  MoveTo(v, 0.5 + 5e-11);
  const Ramp tiny = Process(v, 16);
  EXPECT_FALSE(tiny.Ramps);
  EXPECT_EQ(tiny.Start, 0.5 + 5e-11);
  EXPECT_EQ(v.GetPreviousValue(), 0.5);

  // A block without samples keeps the move for the next block.
  MoveTo(v, 1);
  // With zero samples the old 0.5 is returned flat and the pending move is not consumed, so the
  // next block ramps.
  const Ramp empty = Process(v, 0);
  EXPECT_FALSE(empty.Ramps);
  EXPECT_EQ(empty.Start, 0.5);
  EXPECT_EQ(empty.Step, 0.0);
  EXPECT_TRUE(Process(v, 8).Ramps);
}

TEST_F(GainParameterTest, SetGainScalesAndLimitsWithoutEvents) {
  struct Case {
    const char* Name;
    double Edited;
    double Factor;
    double Expected;
  };
  // SetGain multiplies the linear gain: 0 dB × 2 gives 20·log10 2 ≈ 6.02 dB, 20 dB × 2 ≈ 26 dB is
  // limited to 24, and a zero or negative factor gives the -24 minimum.
  const Case decibels[] = {{"double", 0, 2, 20 * std::log10(2.0)},
                           {"limited", 20, 2, 24},
                           {"silence", 0, 0, -24},
                           {"negative", 0, -1, -24}};
  for (const Case& c : decibels) {
    Gain g;
    Configure(g, "Gain");
    // The change flags are cleared first so the checks below show that SetGain itself raised them.
    g.Value.Storage.Write(c.Edited);
    g.Value.Storage.ClearChanged();
    g.ClearProcessingChanged();
    ZParameterEventLog log;
    log.Attach(g);
    EXPECT_TRUE(g.SetGain(c.Factor)) << c.Name;
    EXPECT_NEAR(g.GetEditedValue(), c.Expected, 1e-12) << c.Name;
    EXPECT_EQ(g.GetProcessingValue(), g.GetEditedValue()) << c.Name;
    EXPECT_TRUE(g.IsProcessingChanged()) << c.Name;
    EXPECT_TRUE(g.Value.Storage.IsChanged()) << c.Name;
    ZTestDrainUi();
    // SetGain writes both sides and marks them changed but sends no parameter events, even after
    // draining.
    EXPECT_TRUE(log.Names().empty()) << c.Name;
  }

  VolumeSqr s;
  s.Value.Min = 0;
  s.Value.Max = 2;
  s.Value.OnRangeChanged();
  // The magnitude 0.5 is used: 0.5² × 4 = 1, whose square root is 1; then 1 × 16 under the root
  // gives 4, limited to 2.
  s.Value.Storage.Write(-0.5);  // the magnitude is scaled
  s.SetGain(4);
  EXPECT_EQ(s.GetEditedValue(), 1.0);
  s.SetGain(16);
  EXPECT_EQ(s.GetEditedValue(), 2.0);

  Volume v;
  v.Value.Storage.Write(0.25);
  v.SetGain(2);
  EXPECT_EQ(v.GetEditedValue(), 0.5);
  v.SetGain(0);
  EXPECT_EQ(v.GetEditedValue(), 0.0);
  v.Value.Storage.Write(0.75);
  // 0.75 × 2 = 1.5 is limited to the maximum 1.
  v.SetGain(2);
  EXPECT_EQ(v.GetProcessingValue(), 1.0);
}

TEST_F(GainParameterTest, GainKindsRoundTripThroughDocuments) {
  Gain g;
  Configure(g, "Out");
  // Ratio 0.75 of -24 .. 24 gives 12 dB, which is written without conversion.
  g.SetParameterEdited(0.75);
  ZXmlItem item("State");
  ZXmlStore save(item, ZXmlStore::Saving);
  g.Store(save, false);
  EXPECT_EQ(item.GetExistingAttribute("#Out").GetDouble(), 12.0);  // decibels as they are
  Gain back;
  Configure(back, "Out");
  // Loading sets both the edited and the processing value.
  ZXmlStore load(item, ZXmlStore::NewParameterIDs);
  back.Store(load, false);
  EXPECT_EQ(back.GetEditedValue(), 12.0);
  EXPECT_EQ(back.GetProcessingValue(), 12.0);
}

// --- Frequencies stored as logarithms --------------------------------------------------------------

TEST_F(GainParameterTest, FrequenciesShowOffAtTheirEnd) {
  ZParameterFrequencyMinOff_StoreLog low;
  ZParameterFrequencyMaxOff_StoreLog high;
  EXPECT_EQ(low.Value.Min, 20);
  EXPECT_EQ(low.Value.Max, 20000);
  EXPECT_EQ(U16(low.GetParameterValueTextFrom01(0)), u"Off");
  EXPECT_EQ(U16(high.GetParameterValueTextFrom01(1)), u"Off");
  EXPECT_EQ(U16(high.GetParameterValueTextFrom01(0)), u"20.00 Hz");
  // The midpoint ratio gives the geometric mean √(20 × 20000) ≈ 632, so the range is logarithmic.
  EXPECT_NEAR(low.Value.RatioToValue(0.5), std::sqrt(20.0 * 20000.0), 1e-9);
}

TEST_F(GainParameterTest, FrequenciesAreStoredAsDecimalLogarithms) {
  ZParameterFrequencyMinOff_StoreLog f;
  f.Value.Default = 1000;
  Configure(f, "Cut");
  // Ratio 0 is 20 Hz, written as log10(20).
  f.SetParameterEdited(0);
  ZXmlItem item("State");
  ZXmlStore save(item, ZXmlStore::Saving);
  f.Store(save, false);
  EXPECT_EQ(item.GetExistingAttribute("#Cut").GetDouble(), std::log10(20.0));

  // The default test compares hertz, before the logarithm.
  f.Value.Storage.Write(1000 + 1e-11);
  ZXmlItem quiet("State");
  ZXmlStore saveQuiet(quiet, ZXmlStore::Saving);
  f.Store(saveQuiet, false);
  EXPECT_TRUE(quiet.GetAttributes().IsEmpty());

  struct Case {
    double Stored;
    double Expected;
  };
  // Values near the ends' logarithms load as exactly 20 or 20000, out-of-range logarithms such as
  // -7 and 1e9 are limited to the ends, and 1.5 gives 10^1.5 ≈ 31.6 Hz.
  const Case cases[] = {{1.30103, 20}, {4.30103, 20000}, {3, 1000}, {-7, 20}, {1e9, 20000}, {1.5, std::pow(10, 1.5)}};
  for (const Case& c : cases) {
    ZXmlItem doc("State");
    doc.SetAttribute("#Cut", ZVariant(c.Stored));
    ZXmlStore load(doc, ZXmlStore::NewParameterIDs);
    f.Store(load, false);
    if (c.Expected == 20 || c.Expected == 20000) {
      EXPECT_EQ(f.GetEditedValue(), c.Expected) << c.Stored;  // exactly the end
    } else {
      EXPECT_NEAR(f.GetEditedValue(), c.Expected, 1e-9) << c.Stored;
    }
    EXPECT_EQ(f.GetProcessingValue(), f.GetEditedValue());
  }

  // Both ends survive the round trip exactly.
  for (double end : {20.0, 20000.0}) {
    f.Value.Storage.Write(end);
    ZXmlItem doc("State");
    ZXmlStore saveEnd(doc, ZXmlStore::Saving);
    f.Store(saveEnd, false);
    f.Value.Storage.Write(500);
    ZXmlStore loadEnd(doc, ZXmlStore::NewParameterIDs);
    f.Store(loadEnd, false);
    EXPECT_EQ(f.GetEditedValue(), end);
  }
}

// A state loaded and saved unchanged gives the same stored digits.
TEST_F(GainParameterTest, StoredFrequenciesRoundTripExactly) {
  ZParameterFrequencyMinOff_StoreLog f;
  Configure(f, "Cut");
  const double stored[] = {3.3710299956639798, 3.0, 2.0, 1.5, 1.7781512503836436, 2.1760912590556813,
                           3.6989700043360187, 4.0, 4.2, 2.5440680443502757, 3.9542425094393248,
                           1.3222192947339193, 4.2944662261615929, 2.8450980400142569};
  // Each logarithm is loaded, saved again and compared bit for bit with the original digits.
  for (double s : stored) {
    ZXmlItem doc("State");
    doc.SetAttribute("#Cut", ZVariant(s));
    ZXmlStore load(doc, ZXmlStore::NewParameterIDs);
    f.Store(load, false);
    ZXmlItem again("State");
    ZXmlStore save(again, ZXmlStore::Saving);
    f.Store(save, false);
    EXPECT_EQ(again.GetExistingAttribute("#Cut").GetDouble(), s) << testing::PrintToString(s);
  }
}

TEST_F(GainParameterTest, FrequencyValuesByCallerNameUseTheLogarithmToo) {
  ZParameterFrequencyMaxOff_StoreLog f;
  Configure(f, "Low");
  f.SetParameterEdited(1);
  ZXmlItem item("Set");
  ZXmlStore save(item, ZXmlStore::Saving);
  // Edited ratio 1 is 20000 Hz, written under the caller's name as log10(20000) ≈ 4.301.
  f.StoreValue(save, ZStringT<60>("Frequency"), 1000);
  EXPECT_NEAR(item.GetExistingAttribute("Frequency").GetDouble(), std::log10(20000.0), 1e-12);
  ZXmlItem empty("Set");
  // Loading from an item without the attribute falls back to the given default 1000, used as hertz
  // rather than as a logarithm.
  ZXmlStore load(empty, 0);
  f.StoreValue(load, ZStringT<60>("Frequency"), 1000);
  EXPECT_EQ(f.GetEditedValue(), 1000.0);  // the default is not transformed
}
