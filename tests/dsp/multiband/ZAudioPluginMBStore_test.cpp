// The multiband settings section: what a default plug-in writes, the
// round trip of the band settings, and the older document forms.
#include <gtest/gtest.h>

#include <cmath>

#include "data/ZXmlStore.h"
#include "support/ZStringTest.h"
#include "ZMultibandTestPlugins.h"

namespace ZAudioPluginMBStoreTests {

using namespace ZMultibandTestSupport;
using Type = ZAudioPluginMB::ZCrossoverType;

// Runs the plug-in's Store in the saving direction into a fresh item. The same Store method also
// loads, depending on the store's flags.
ZXmlItem Save(ZAudioPluginMB& mb) {
  ZXmlItem item;
  ZXmlStore store(item, ZXmlStore::Saving);
  mb.Store(store);
  return item;
}

// A flags value of 0 makes the same Store call read from the item instead of writing to it.
void Load(ZAudioPluginMB& mb, ZXmlItem& item) {
  ZXmlStore store(item, 0);
  mb.Store(store);
}

// The attribute keys are hashed strings of up to 24 characters; text values are read into a
// 60-character string.
bool Has(const ZXmlItem& item, const char* key) { return item.HasAttribute(ZStringAndHashT<24>(key)); }
std::u16string Text(const ZXmlItem& item, const char* key) {
  return U16(item.GetAttribute(ZStringAndHashT<24>(key), ZStringT<60>()));
}
// Reads the value of the key that HasAttribute has just found. An absent key yields NaN, which
// compares unequal to every expected number, so a missing attribute fails EXPECT_EQ.
double Number(const ZXmlItem& item, const char* key) {
  return item.HasAttribute(ZStringAndHashT<24>(key)) ? item.GetAttribute().GetDouble() : NAN;
}

using MultibandStoreTest = MultibandFixture;

// With six band plug-ins, three bands in use and all values at their defaults.
TEST_F(MultibandStoreTest, ADefaultPlugInWritesOnlyWhatDiffersFromTheDefaults) {
  TestMultiband& mb = Open(6, 0x4168);
  ZXmlItem item = Save(mb);
  // The crossover type and slope are written as their names, not as indices.
  EXPECT_EQ(Text(item, "CrossoverMode"), u"24dB/oct");
  EXPECT_EQ(Text(item, "CrossoverType"), u"Analog");
  EXPECT_EQ(Number(item, "DryWetAffectsInputGain"), 1.0);
  EXPECT_EQ(Number(item, "MBDryWetAffectsOutputGain"), 1.0);
  EXPECT_EQ(Number(item, "Link"), 0.0);
  EXPECT_EQ(Number(item, "BandCount"), 3.0);
  // Limits are stored as log10 of the frequency in Hz: 200 Hz is written as about 2.30103, and
  // 2000 Hz as about 3.30103.
  EXPECT_NEAR(Number(item, "Limit0"), std::log10(200.0), 1e-12);
  EXPECT_NEAR(Number(item, "Limit1"), std::log10(2000.0), 1e-12);
  // There is one sub-item per band in use, band0 to band2, and none for band3.
  EXPECT_TRUE(item.HasSubItem(ZStringT<60>("CrossoverAnalyzer2")));
  for (const char* band : {"band0", "band1", "band2"}) EXPECT_TRUE(item.HasSubItem(ZStringT<60>(band))) << band;
  EXPECT_FALSE(item.HasSubItem(ZStringT<60>("band3")));
  // None of these keys appear in a default save, including Limit2, the limit that a fourth band
  // would use.
  for (const char* key : {"DryWetAffectsInputPan", "CollapsedBandEditor", "CollapsedMultiBandMeters", "MasterEnabled",
                          "Gain0", "Pan0", "Mute0", "Bypass0", "Limit2", "DryWet", "InputGain", "CrossoverLevelSlope"})
    EXPECT_FALSE(Has(item, key)) << key;
}

// The changed values cover every kind of band setting: the count, gains, panoramas, mutes,
// bypasses and limits, plus the crossover type and slope and the switches.
TEST_F(MultibandStoreTest, BandSettingsSurviveARoundTrip) {
  TestMultiband& source = Open(6, 0x4168);
  source.SetBandCount(4);
  source.BandGains[3]->SetEditedAndProcessing(-6.5);
  source.BandPanoramas[1]->SetEditedAndProcessing(0.25);
  source.BandMutes[2]->SetOn(true);
  source.BandBypasses[0]->SetOn(true);
  // 3.5 is log10 of about 3162 Hz.
  source.BandLimits[2]->SetEditedAndProcessing(3.5);
  source.CrossoverType.Value.Storage.Set(Type::MidSide);
  source.CrossoverAnalogMode.Value.Storage.Set(ZCrossoverGeneralized96);
  source.Link = true;
  source.DryWet100 = true;
  source.DryWetParameter.SetEditedAndProcessing(0.3);
  ZXmlItem item = Save(source);

  // A fresh plug-in with the same set-up loads the item. The numbers come back exactly, so plain
  // EXPECT_EQ is used.
  TestMultiband& copy = Open(6, 0x4168);
  Load(copy, item);
  EXPECT_EQ(copy.GetBandCount(), 4);
  EXPECT_EQ(copy.BandGains[3]->GetEditedValue(), -6.5);
  EXPECT_EQ(copy.BandPanoramas[1]->GetProcessingValue(), 0.25);
  EXPECT_TRUE(copy.BandMutes[2]->IsOn());
  EXPECT_TRUE(copy.BandBypasses[0]->IsOn());
  EXPECT_EQ(copy.BandLimits[2]->GetProcessingValue(), 3.5);
  EXPECT_EQ(copy.CrossoverType.GetIndex(), Type::MidSide);
  EXPECT_EQ(copy.CrossoverAnalogMode.GetIndex(), int(ZCrossoverGeneralized96));
  EXPECT_TRUE(copy.Link);
  EXPECT_TRUE(copy.DryWet100);
  EXPECT_DOUBLE_EQ(copy.DryWetParameter.GetProcessingValue(), 0.3);
}

TEST_F(MultibandStoreTest, OlderFormsLoad) {
  // Each case holds up to four name/value pairs. Rows left out are zero-initialised, so a null
  // name ends a case. The slope defaults to 24 dB/oct.
  struct Case {
    const char* Attributes[4][2];
    int Type;
    int Slope = ZCrossoverGeneralized24;
  };
  // "Disabled" loads as Parallel and an unknown type as Analog. Old boolean switches also map to
  // types: LinearPhaseCrossover alone gives LinearPhase, with FixedQ it gives Hybrid, and
  // CrossoverDisabled overrides both. "Linear", "Serial " and "12dB" are not whole names, so they
  // fall back to Analog and the 24 dB/oct slope.
  const Case cases[] = {
      {{{"CrossoverType", "Disabled"}}, Type::Parallel},
      {{{"CrossoverType", "analog lp"}}, Type::AnalogLP},
      {{{"CrossoverType", "no such type"}}, Type::Analog},
      // Whole names only, case ignored, for the type and the slope.
      {{{"CrossoverType", "TONAL/transient"}, {"CrossoverMode", "120DB/OCT"}}, Type::TonalTransient, 7},
      {{{"CrossoverType", "Linear"}, {"CrossoverMode", "6db/oct b"}}, Type::Analog, 1},
      {{{"CrossoverType", "Serial "}, {"CrossoverMode", "12dB"}}, Type::Analog},
      {{{"LinearPhaseCrossover", "1"}, {"LinearPhaseCrossoverFixedQ", "1"}}, Type::Hybrid},
      {{{"LinearPhaseCrossover", "1"}}, Type::LinearPhase},
      {{{"LinearPhaseCrossover", "1"}, {"LinearPhaseCrossoverFixedQ", "1"}, {"CrossoverDisabled", "1"}}, Type::Parallel},
      {{{"CrossoverLevel", "1"}}, Type::Level},
  };
  // Each case gets a new two-band plug-in whose options include MBDryWetAffectsInputGainDefault.
  for (const Case& c : cases) {
    TestMultiband& mb = Open(2, 0x4168 | ZAudioPluginMB::MBDryWetAffectsInputGainDefault, 2);
    ZXmlItem item;
    for (const auto& a : c.Attributes)
      if (a[0]) item.SetAttribute(ZStringAndHashT<24>(a[0]), ZVariant(ZStringT<60>(a[1])));
    // Creating "band0" marks the item as the multiband form. Without it, the whole item would load
    // as band 0's state.
    item.GetSubItem(ZStringT<60>("band0"));
    Load(mb, item);
    EXPECT_EQ(mb.CrossoverType.GetIndex(), c.Type) << c.Attributes[0][1];
    EXPECT_EQ(mb.CrossoverAnalogMode.GetIndex(), c.Slope) << c.Attributes[0][1];
    // Absent switches take their defaults, the stored ones from the options.
    EXPECT_TRUE(mb.MBDryWetAffectsInputGain);
    EXPECT_FALSE(mb.DryWetAffectsInputGain);
    // When a type name was stored and it loaded as Parallel, the load has rewritten that attribute
    // in the item to "Parallel".
    if (c.Type == Type::Parallel && Has(item, "CrossoverType")) {
      EXPECT_EQ(Text(item, "CrossoverType"), u"Parallel");
    }
  }
}

// With three band plug-ins, a stored count of "9" gives 3, "0" and "-3" give 1, and "2" stays 2.
TEST_F(MultibandStoreTest, BandCountsAreLimitedAndASingleBandDocumentLoadsIntoBandZero) {
  // More bands than band plug-ins give all of them.
  const std::pair<const char*, int> counts[] = {{"9", 3}, {"0", 1}, {"-3", 1}, {"2", 2}};
  for (const auto& [text, expected] : counts) {
    TestMultiband& mb = Open(3, 0x4168);
    ZXmlItem item;
    item.SetAttribute(ZStringAndHashT<24>("BandCount"), ZVariant(ZStringT<60>(text)));
    item.GetSubItem(ZStringT<60>("band0"));
    Load(mb, item);
    EXPECT_EQ(mb.GetBandCount(), expected) << text;
  }
  // Without "band0" the whole document is band 0's state.
  TestMultiband& single = Open(3, 0x4168);
  ZXmlItem band;
  {
    // Bypass is set to 1 only while band 0 saves and is cleared afterwards, so a 1 read after
    // loading can only come from the document.
    single.Band(0).GetBypassParameter()->SetParameterEdited(1.0);
    ZXmlStore store(band, ZXmlStore::Saving);
    single.Band(0).Store(store);
    single.Band(0).GetBypassParameter()->SetParameterEdited(0.0);
  }
  // The document states three bands, yet without a "band0" sub-item it loads as one band.
  band.SetAttribute(ZStringAndHashT<24>("BandCount"), ZVariant(int32(3)));
  Load(single, band);
  EXPECT_EQ(single.GetBandCount(), 1);
  EXPECT_EQ(single.Band(0).GetBypassParameter()->GetParameterEdited(), 1.0);
}

// Saving and loading each clear the replacement log before they start.
TEST_F(MultibandStoreTest, StoringInEitherDirectionStartsAFreshReplacementLog) {
  for (bool saving : {true, false}) {
    TestMultiband& mb = Open(3, 0x4168);
    ZXmlItem item = Save(mb);
    // Any non-empty text works here; only that it becomes empty is checked.
    mb.GetShared().ParameterReplacementLog = ZStringT<60>("Gain0   >>>> Band gain 1");
    if (saving)
      Save(mb);
    else
      Load(mb, item);
    EXPECT_TRUE(mb.GetShared().ParameterReplacementLog.IsEmpty()) << saving;
  }
}

}  // namespace ZAudioPluginMBStoreTests
