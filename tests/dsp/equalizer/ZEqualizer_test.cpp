/*
 * Checks the equalizer in numbers, from band layout and saved documents to filter sections,
 * processed samples and response curves. A typical test writes band fields or parameters, calls
 * Initialize to turn them into sections, and then reads the sections or asks a response graph for
 * decibels. Band X and graph positions are log10 of hertz, so 3.0 means 1 kHz, while a section's
 * frequency is in hertz. A band's q is a position from which the actual Q follows as 20 - 19.95 *
 * q^0.25. Edited values have a separate processing copy, which RefreshProcessing or a document
 * load brings up to date. The cut filters are attached by pointer, so the processor works on the
 * test's own variables.
 */
#include "dsp/equalizer/ZEqualizerProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "core/ZComplex.h"
#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/equalizer/ZEqualizerParameters.h"
#include "support/ZStreamTest.h"

namespace ZEqualizerTests {
namespace {

using Processor = ZEqualizerProcessor<(char)0>;
using Band = ZEqualizerBandPoint;

ZStringAndHashT<24> Key(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }

// A processor without a plugin, created and then set up for two channels. The bands keep the
// layout that Create gave them until a test changes them.
struct Equalizer {
  Processor eq;
  explicit Equalizer(int bands = 6, double rate = 48000.0) {
    eq.Create(nullptr, bands, 0);
    eq.Setup(2, rate);
  }
  Band& band(int i) { return eq.GetBand(i); }
  // Only band i on, as given.
  Band& Only(int i, int type, double hz, double gain) {
    // Type, gain, q, Order and harmonics of the other bands stay as they were. The chosen band
    // also keeps its own q, Order and harmonics, so a test that reuses an Equalizer carries these
    // over.
    for (int j = 0; j < eq.GetBandCount(); ++j) band(j).Enabled = false;
    Band& b = band(i);
    b.Enabled = true;
    b.type = type;
    b.X = std::log10(hz);
    b.Y = gain;
    b.RefreshProcessing();
    return b;
  }
};

TEST(ZEqualizer, SixBandLayout) {
  Equalizer e;
  // The bands divide 20 Hz to 20 kHz into seven equal logarithmic steps. Band 0 sits one step up,
  // at 20 * 10^(3/7) = 53.7 Hz, and band 5 six steps up, at 20 * 10^(18/7) = 7455 Hz.
  const double hz[6] = {53.7, 143.9, 386.1, 1035.9, 2779.0, 7455.2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(std::pow(10.0, e.band(i).X), hz[i], 0.05) << i;
    EXPECT_EQ(e.band(i).type, i == 0 ? ZFilterType::LowShelf : (i == 5 ? ZFilterType::HighShelf : ZFilterType::Peak));
    EXPECT_EQ(e.band(i).Enabled, i == 3);
    EXPECT_EQ(e.band(i).Y, 0.0);
    // The Frequency parameters default to the same positions.
    EXPECT_NEAR(e.eq.Parameters->GetBand(i).Frequency.Value.Default, e.band(i).X, 1e-12);
  }
  EXPECT_EQ(e.eq.BandGraph.Options, 0x7B7E);
  // The graph points at the processor's own index, so selecting a band in the graph and reading
  // ActiveBandIndex in the processor share one variable.
  EXPECT_EQ(e.eq.BandGraph.ActiveIndex, &e.eq.ActiveBandIndex);
  EXPECT_EQ(Narrow(e.band(0).GetWidthText()), "Q 0.71");
  // A nonzero dynamic range changes the height text from the static gain to the dynamic one.
  e.band(0).Dynamic.Range = 3.5;
  EXPECT_EQ(Narrow(e.band(0).GetHeightText()), "Dynamic gain +3.50 dB");

  Equalizer three(3);
  // Three bands do not follow the equal-step rule: four equal steps would put the middle one at
  // about 632 Hz, not 1414 Hz.
  EXPECT_NEAR(std::pow(10.0, three.band(1).X), 1414.2, 0.1);
  EXPECT_EQ(three.band(0).type, ZFilterType::LowShelf);
  EXPECT_FALSE(three.band(2).Enabled);
  EXPECT_EQ(three.band(2).q, 0.9);
}

TEST(ZEqualizerBandPoint, DocumentForm) {
  Band band;
  ZXmlItem saved("point");
  ZXmlStore save(saved, ZXmlStore::Saving);
  band.Store(save);
  // A band at its defaults writes nothing, so an empty "point" item stands for a default band.
  EXPECT_TRUE(saved.GetAttributes().IsEmpty());
  EXPECT_TRUE(saved.GetChildren().IsEmpty());

  // Type names match whatever their case, but the whole name has to fit: "low shelf" with a space
  // is not LowShelf. Names that are not accepted, AllPass among them, load as Peak.
  struct Case {
    const char* type;
    int expected;
  } cases[] = {{"NOTCH", ZFilterType::Notch}, {"AllPass", ZFilterType::Peak}, {"", ZFilterType::Peak},
               {"low shelf", ZFilterType::Peak}, {"LowShelf", ZFilterType::LowShelf}};
  for (const Case& c : cases) {
    ZXmlItem item("point");
    item.SetAttribute(Key("type"), ZVariant(c.type));
    item.SetAttribute(Key("q"), ZVariant(25.0));
    item.SetAttribute(Key("Order"), ZVariant(100));
    ZXmlItem* harmonics = new ZXmlItem(ZStringT<60>("Harmonics"));
    harmonics->SetAttribute(Key("Item3"), ZVariant(char(0)));
    item.AddChild(harmonics);
    Band loaded;
    ZXmlStore load(item, 0);
    loaded.Store(load);
    EXPECT_EQ(loaded.type, c.expected) << c.type;
    // The document holds the actual Q, and the loaded one is limited to 15. Stored Q 25 therefore
    // becomes the position (5 / 19.95)^4, about 0.0039.
    EXPECT_NEAR(20.0 - 19.95 * std::pow(loaded.q, 0.25), 15.0, 1e-9);
    EXPECT_EQ(loaded.Order, 16);
    // Just the flag named in the document is cleared; the other fifteen keep their default of on.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(loaded.HarmonicFlags[k], k != 3) << k;
    EXPECT_TRUE(loaded.Enabled);
  }

  // Q 0.7072 differs enough to be written, 0.70711 does not.
  for (double q : {0.70711, 0.7072}) {
    Band b;
    // Inverse of Q = 20 - 19.95 * q^0.25: the constants are 1 / 19.95 and 20 / 19.95. For Q
    // 0.7072, c is about -0.967, and the fourth power removes the sign and gives a position near
    // 0.875.
    const double c = q * 0.050125313283208024 - 1.0025062656641606;
    b.q = c * c * c * c;
    ZXmlItem item("point");
    ZXmlStore s(item, ZXmlStore::Saving);
    b.Store(s);
    EXPECT_EQ(item.HasAttribute(Key("q")), q > 0.7071 + 1e-4) << q;
  }
  Band wide;
  ZXmlItem tiny("point");
  // Q 0.01 lies below the lowest reachable value, 20 - 19.95 = 0.05, which is position 1.0.
  tiny.SetAttribute(Key("q"), ZVariant(0.01));
  ZXmlStore tinyLoad(tiny, 0);
  wide.Store(tinyLoad);
  EXPECT_EQ(wide.q, 1.0);
}

TEST(ZEqualizer, DocumentRoundTripAndConstantCount) {
  Equalizer e;
  e.band(2).Y = 5.5;
  e.band(2).Enabled = true;
  e.band(4).type = ZFilterType::Notch;
  // 100 Hz as a logarithm. Both locals are attached by address, so they have to outlive every use
  // the processor makes of them.
  double high = 2.0;
  int32 slope = 4;
  e.eq.AttachHighPass(&high, &slope, nullptr, nullptr);
  ZXmlItem doc("EQ");
  {
    ZXmlStore save(doc, ZXmlStore::Saving);
    e.eq.Store(save);
  }
  // The slope is saved as a name and not as its index: 4 is "HP 36". With no low-pass attached,
  // none of its frequency is written.
  EXPECT_EQ(Narrow(doc.GetAttribute(Key("HighPassType"), "")), "HP 36");
  EXPECT_FALSE(doc.HasAttribute(Key("LowPassF")));

  Equalizer f;
  double high2 = 1.5;
  int32 slope2 = 0;
  f.eq.AttachHighPass(&high2, &slope2, nullptr, nullptr);
  ZXmlStore load(doc, 0);
  f.eq.Store(load);
  EXPECT_EQ(f.band(2).Y, 5.5);
  // Loading also refreshes the processing copy, without a separate RefreshProcessing call.
  EXPECT_EQ(f.band(2).ProcessingY, 5.5);
  EXPECT_TRUE(f.band(2).Enabled);
  // This band was not touched above; it is on because the default layout enables it.
  EXPECT_TRUE(f.band(3).Enabled);
  EXPECT_EQ(f.band(4).type, ZFilterType::Notch);
  EXPECT_EQ(high2, 2.0);
  EXPECT_EQ(slope2, 4);

  // Four "point" children into six bands: bands 5 and 6 are disabled.
  ZXmlItem& graph = doc.GetSubItem(ZStringT<60>("Graph"));
  graph.DeleteAllSubItems();
  for (int i = 0; i < 4; ++i) graph.AddChild(new ZXmlItem(ZStringT<60>("point")));
  ZXmlStore load2(doc, 0);
  f.eq.Store(load2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.band(i).Enabled, i < 4) << i;

  ZXmlItem empty("EQ");
  ZXmlStore load3(empty, 0);
  // A document with no points switches off every band instead of restoring the default layout, in
  // which band 3 is on.
  f.eq.Store(load3);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(f.band(i).Enabled) << i;
}

TEST(ZEqualizerProcessor, HarmonicSectionsAndListening) {
  Equalizer e;
  Band& b = e.Only(0, ZFilterType::Peak, 1000.0, 6.0);
  b.HarmonicsDepth = 0.5;
  e.eq.Initialize();
  // Each harmonic doubles the frequency and multiplies the gain by the depth: 6, 3, 1.5, 0.75 and
  // 0.375 dB at 1, 2, 4, 8 and 16 kHz. The next would fall at 32 kHz, above half the 48 kHz rate.
  ASSERT_EQ(e.eq.ActiveSectionCount, 5);
  for (int k = 0; k < 5; ++k) {
    const ZFilter& f = e.eq.Sections[k]->Section;
    EXPECT_NEAR(f.frequency, 1000.0 * (1 << k), 1e-6) << k;
    EXPECT_NEAR(f.gain, 6.0 / (1 << k), 1e-12) << k;
  }
  b.Y = 0.0;  // no harmonic of a 0 dB band
  b.RefreshProcessing();
  e.eq.Initialize();
  EXPECT_EQ(e.eq.ActiveSectionCount, 1);

  Band& lp = e.Only(1, ZFilterType::LowPass, 2000.0, 0.0);
  // A pass band is built from Order + 1 sections of the same type, so 3 gives four.
  lp.Order = 3;
  e.eq.Initialize();
  ASSERT_EQ(e.eq.ActiveSectionCount, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(e.eq.Sections[k]->Section.type, ZFilterType::LowPass);
  e.eq.AutoListenEnabled = true;
  e.eq.ActiveBandIndex = 1;
  e.eq.Initialize();
  ASSERT_EQ(e.eq.ActiveSectionCount, 4);
  // Listening to a low-pass band plays what the band takes away, so its sections turn into
  // high-passes with the count unchanged.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(e.eq.Sections[k]->Section.type, ZFilterType::HighPass);

  // A stored Order of 100 builds no more than 17 sections.
  ZXmlItem item("point");
  item.SetAttribute(Key("type"), ZVariant("LowPass"));
  item.SetAttribute(Key("Order"), ZVariant(100));
  ZXmlStore load(item, 0);
  lp.Store(load);
  e.eq.AutoListenEnabled = false;
  e.eq.Initialize();
  EXPECT_EQ(e.eq.ActiveSectionCount, 17);
}

// Repeatable noise from a linear congruential generator; the unsigned product wraps by definition.
// The top 23 bits, shifted to be centred on zero, give values in [-1, 1) that a float holds
// exactly. Seed 7 starts with about -0.5224.
std::vector<float> Noise(int n, unsigned seed) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    v[i] = float(int(seed >> 9) - (1 << 22)) / float(1 << 22);
  }
  return v;
}

// Both processors get identical settings but separate states, so any difference comes from the
// shared buffer. In place, the output overwrites the input that parallel bands still have to read,
// hence the run over both layouts and all three modes, with exact equality.
TEST(ZEqualizerProcessor, InPlaceEqualsSeparateBuffers) {
  for (int parallel = 0; parallel < 2; ++parallel) {
    for (int mode : {0, 1, 2}) {
      Processor a, b;
      for (Processor* p : {&a, &b}) {
        p->Create(nullptr, 6, char(parallel));
        p->CombinationMode = mode;
        for (int i = 0; i < 6; ++i) {
          p->GetBand(i).Enabled = true;
          p->GetBand(i).Y = 3.0 - i;
        }
        p->Setup(1, 48000.0);
        p->Initialize();
      }
      Processor::State sa, sb;
      a.InitializeState(sa);
      b.InitializeState(sb);
      const std::vector<float> in = Noise(3000, 7);
      std::vector<float> out(in.size()), inPlace = in;
      a.ProcessSamples(0, sa, in.data(), out.data(), int(in.size()));
      b.ProcessSamples(0, sb, inPlace.data(), inPlace.data(), int(in.size()));
      for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], inPlace[i]) << parallel << " " << mode << " " << i;
    }
  }
}

TEST(ZEqualizer, CutCascades) {
  Equalizer e(6, 44100.0);
  double high = std::log10(1000.0), low = std::log10(23000.0);
  int32 highSlope = 4, lowSlope = 2;
  e.eq.AttachHighPass(&high, &highSlope, nullptr, nullptr);
  e.eq.AttachLowPass(&low, &lowSlope, nullptr, nullptr);
  e.eq.Initialize();
  ASSERT_TRUE(e.eq.HighPassOn);
  ASSERT_EQ(e.eq.HighPassCount, 3);
  // Section Qs of a sixth-order Butterworth filter, 1 / (2 cos a) for a = 75, 45 and 15 degrees.
  // Three second-order sections at 12 dB per octave make the 36 dB slope.
  const double qs[3] = {1.9318516526, 0.7071067812, 0.5176380902};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(e.eq.HighPass[k].q, qs[k]);
  EXPECT_FALSE(e.eq.LowPassOn);  // 23 kHz above 0.499 x 44.1 kHz
  // A cut at the end of the frequency range counts as off. 20 kHz is below the 22005.9 Hz limit of
  // this rate, so here it is the range end that switches the low-pass off. The new values are
  // picked up through the attached pointers.
  high = std::log10(20.0);
  low = std::log10(20000.0);
  e.eq.Initialize();
  EXPECT_FALSE(e.eq.HighPassOn);
  EXPECT_FALSE(e.eq.LowPassOn);
}

// --- Parameters -----------------------------------------------------------------------------

TEST(ZEqualizerParameters, HooksWriteTheBandsAndAskForARebuild) {
  Equalizer e;
  auto& p = e.eq.Parameters->GetBand(2);
  EXPECT_EQ(Narrow(p.Gain.GetParameterName(false)), "Gain 3");
  // Cleared so that the next check can show that even an edit which changes nothing asks for a
  // rebuild. The result of SetParameterEdited tells whether the band changed.
  e.eq.ReinitializeFlag = false;
  EXPECT_FALSE(p.Enable.SetParameterEdited(0.49));  // already off
  EXPECT_TRUE(e.eq.NeedsInitialize());
  EXPECT_TRUE(p.Enable.SetParameterEdited(0.5));
  EXPECT_TRUE(e.band(2).Enabled);
  p.Type.SetParameterEdited(1.0);
  EXPECT_EQ(e.band(2).type, ZFilterType::Notch);
  p.Type.SetParameterEdited(0.0);
  EXPECT_EQ(e.band(2).type, ZFilterType::Peak);
  // The 0..1 value spans -24 to +24 dB: 0.75 gives -24 + 0.75 * 48 = 12, and 0.25 gives -12.
  p.Gain.SetParameterEdited(0.75);
  EXPECT_DOUBLE_EQ(e.band(2).Y, 12.0);
  EXPECT_EQ(e.band(2).ProcessingY, 0.0);  // the processing copy waits
  p.Gain.SetParameterProcessing(0.25);
  EXPECT_DOUBLE_EQ(e.band(2).ProcessingY, -12.0);
  // Drops the value set for processing alone and takes the edited 12 dB again.
  p.Gain.InitializeByEdited();
  EXPECT_DOUBLE_EQ(e.band(2).ProcessingY, 12.0);
  // Text is read as the actual Q and returned as a position: (19.29 / 19.95)^4 = 0.8741. Parsing
  // leaves the parameter itself alone, as the last check shows.
  EXPECT_NEAR(p.Q.Value.ParseRatioText(ZStringT<60>("0.71")), 0.8741, 1e-4);
  const double q15 = p.Q.Value.ParseRatioText(ZStringT<60>("25"));
  EXPECT_NEAR(20.0 - 19.95 * std::pow(q15, 0.25), 15.0, 1e-9);
  EXPECT_EQ(Narrow(p.Q.Value.GetText_()), "0.71");
}

// --- Response -------------------------------------------------------------------------------

// |H| in dB from the textbook biquad forms at 48 kHz.
double Cookbook(int type, double f0, double gainDb, double q, double f) {
  // A is the square root of the linear gain, because a peak applies it once in the numerator and
  // once in the denominator. For 6 dB, A is 1.4125 and the gain at the centre is A * A = 1.995.
  const double fs = 48000.0, w0 = 2 * M_PI * f0 / fs, A = std::pow(10.0, gainDb / 40.0);
  const double c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
  double b0, b1, b2, a0, a1, a2;
  switch (type) {
    case ZFilterType::Peak:
      b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * c, a2 = 1 - alpha / A;
      break;
    case ZFilterType::LowShelf: {
      const double r = 2 * std::sqrt(A) * alpha;
      b0 = A * ((A + 1) - (A - 1) * c + r), b1 = 2 * A * ((A - 1) - (A + 1) * c), b2 = A * ((A + 1) - (A - 1) * c - r);
      a0 = (A + 1) + (A - 1) * c + r, a1 = -2 * ((A - 1) + (A + 1) * c), a2 = (A + 1) + (A - 1) * c - r;
      break;
    }
    // The gain is not used here, and any type without a case of its own would also get this form.
    default:  // low-pass
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      break;
  }
  // The negative angle makes z the one-sample delay, so the coefficients multiply its rising
  // powers.
  const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / fs);
  return 20 * std::log10(std::abs((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z)));
}

TEST(ZEqualizerResponse, MatchesTheTextbookForms) {
  struct Case {
    int type;
    double hz, gain;
  } cases[] = {{ZFilterType::Peak, 1000.0, 6.0}, {ZFilterType::LowShelf, 300.0, 6.0}, {ZFilterType::LowPass, 5000.0, 0.0}};
  for (const Case& c : cases) {
    Equalizer e;
    e.Only(1, c.type, c.hz, c.gain);
    ZEqualizerShapeGraph& g = e.eq.ResponseGraphs[0];
    // Prepare works from the band's settings without a preceding Initialize.
    g.Prepare();
    EXPECT_TRUE(e.eq.NeedsInitialize());  // the preparation leaves the flag to the owner
    const double q = 20.0 - 19.95 * std::pow(Band::DefaultQ, 0.25);
    for (double f : {20.0, 100.0, 1000.0, 10000.0})
      EXPECT_NEAR(g.GetValue(std::log10(f)), Cookbook(c.type, c.hz, c.gain, q, f), 1e-9) << c.type << " " << f;
  }
  Equalizer e;
  ZEqualizerShapeGraph& g = e.eq.ResponseGraphs[0];
  e.Only(1, ZFilterType::Peak, 1000.0, 6.0);
  e.eq.Initialize();
  g.Prepare();
  EXPECT_NEAR(g.GetValue(3.0), 6.0, 1e-9);
  // Half the sample rate returns the floor of -200 dB, as does the centre of a notch below, where
  // the true level would be minus infinity.
  EXPECT_EQ(g.GetValue(std::log10(24000.0)), -200.0);
  e.Only(1, ZFilterType::LowShelf, 1000.0, 6.0);
  g.Prepare();
  // At its corner frequency a shelf has reached half its gain in decibels.
  EXPECT_NEAR(g.GetValue(3.0), 3.0, 1e-9);
  e.Only(1, ZFilterType::LowPass, 1000.0, 0.0);
  g.Prepare();
  // At the corner a second-order low-pass has a magnitude equal to its Q, and 20 * log10(0.7071) =
  // -3.0103.
  EXPECT_NEAR(g.GetValue(3.0), -3.0103, 1e-4);
  e.Only(1, ZFilterType::Notch, 1000.0, 0.0);
  g.Prepare();
  EXPECT_EQ(g.GetValue(3.0), -200.0);
  // With the bands off, the curve shows the cut filter alone. Its whole cascade, not each section,
  // is 3 dB down at 100 Hz.
  for (int i = 0; i < 6; ++i) e.band(i).Enabled = false;
  double high = 2.0;
  int32 slope = 3;  // "HP 24"
  e.eq.AttachHighPass(&high, &slope, nullptr, nullptr);
  g.Prepare();
  EXPECT_NEAR(g.GetValue(2.0), -3.0103, 1e-4);
  // The per-band graph of a disabled band is flat.
  e.band(1).ShapeGraph.Prepare();
  EXPECT_EQ(e.band(1).ShapeGraph.GetValue(3.0), 0.0);
}

TEST(ZComplex, DivisionByZeroThrows) {
  ZComplexT<double> a(1.0, 2.0);
  // (1 + 2i) / 2i = 1 - 0.5i.
  a /= ZComplexT<double>(0.0, 2.0);
  EXPECT_DOUBLE_EQ(a.re, 1.0);
  EXPECT_DOUBLE_EQ(a.im, -0.5);
  try {
    a /= ZComplexT<double>(0.0, 0.0);
    FAIL();
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "Complex division by zero.");
  }
}

TEST(ZLineGraphVerticalLogFrequency, Mappings) {
  ZLineGraphVerticalLogFrequency line;
  // The middle of the logarithmic range, (1.30103 + 4.30103) / 2, is about 632 Hz. Positions
  // outside the range are clamped to 0 or 1.
  EXPECT_DOUBLE_EQ(line.GetValueFrom01(0.5), 2.8010299956639813);
  EXPECT_EQ(line.PutValueInto01(5.0), 1.0);
  EXPECT_EQ(line.PutValueInto01(0.0), 0.0);
}

}  // namespace
}  // namespace ZEqualizerTests

namespace ZEqualizerTests {
namespace {

TEST(ZAreasGraph, ItemsAndLayoutDocument) {
  ZAreasGraphT<ZValueFrequencyLog> graph;
  ZXmlItem doc("Areas");
  {
    ZXmlStore save(doc, ZXmlStore::Saving);
    graph.Store(save);
  }
  EXPECT_EQ(Narrow(doc.GetAttribute(Key("MaximizeRows"), "")), "1");
  ZXmlItem* item = new ZXmlItem(ZStringT<60>("Item"));
  ZXmlItem* min = new ZXmlItem(ZStringT<60>("Min"));
  min->SetAttribute(Key("value"), ZVariant("9"));
  item->AddChild(min);
  doc.AddChild(item);
  // An absent attribute loads as false, although a fresh graph has MaximizeRows on.
  doc.DeleteAttribute(Key("MaximizeRows"));
  ZXmlStore load(doc, 0);
  graph.Store(load);
  EXPECT_FALSE(graph.MaximizeRows);
  ASSERT_EQ(graph.Items.GetCount(), 1);
  const auto& loaded = graph.Items.Get(0);
  EXPECT_TRUE(loaded.Enabled);
  EXPECT_EQ(Narrow(loaded.Name), "Undefined");
  EXPECT_EQ(loaded.Color.A, 255);
  EXPECT_EQ(loaded.Color.R, 0);
  EXPECT_EQ(loaded.Row, 0);
  EXPECT_EQ(loaded.Height, 1);
  EXPECT_DOUBLE_EQ(loaded.Min.GetValue(), 4.301029995663981);  // clamped into the range
  // The document has no Max, so it keeps its default, log10(440).
  EXPECT_DOUBLE_EQ(loaded.Max.GetValue(), 2.6434526764861874);
}

}  // namespace
}  // namespace ZEqualizerTests

#include "support/ZAudioPluginTest.h"

namespace ZEqualizerTests {
namespace {

class EqualizerHostParameters : public AudioPluginFixture {};

TEST_F(EqualizerHostParameters, SevenPerBandUnderTheirBand) {
  TestAudioPlugin plugin;
  const int before = plugin.GetAutomatonCount();
  Equalizer e;
  e.eq.Parameters->AddParametersToPlugin(plugin);
  // Six bands of seven parameters, added band by band: offset 6 is the last of the first band and
  // 41 the last of the sixth.
  ASSERT_EQ(plugin.GetAutomatonCount() - before, 42);
  EXPECT_EQ(plugin.GetParameter(before), &e.eq.Parameters->GetBand(0).Enable);
  EXPECT_EQ(plugin.GetParameter(before + 6), &e.eq.Parameters->GetBand(0).HarmonicsSemitones);
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(Narrow(plugin.GetParameterID(before)).rfind("EQ 1 - ", 0), 0u) << Narrow(plugin.GetParameterID(before));
  EXPECT_EQ(Narrow(plugin.GetParameterID(before + 41)).rfind("EQ 6 - ", 0), 0u);
}

}  // namespace
}  // namespace ZEqualizerTests

namespace ZEqualizerTests {
namespace {

TEST(ZEqualizerBandGraph, RecordRangesHelpAndState) {
  Equalizer e;
  auto& graph = e.eq.BandGraph;
  EXPECT_TRUE(graph.GraphFlags & ZGraph::FollowZoomX);
  EXPECT_TRUE(graph.GraphFlags & ZGraph::FollowZoomY);
  double minX, maxX, minY, maxY;
  graph.GetRange(minX, maxX, minY, maxY);
  EXPECT_EQ(minX, ZEqualizer::MINEQFREQUENCYLOG);
  EXPECT_EQ(maxY, 24.0);
  ZXmlItem help("help");
  graph.GetHelpInfo(help);
  EXPECT_EQ(help.GetChildren().GetCount(), 5);
  EXPECT_EQ(Narrow(help.GetChildren().GetFirst()->Name), "controlitem");

  e.band(0).X = 2.5;
  ZXmlItem state("state");
  EXPECT_TRUE(graph.SaveState(state));
  ZXmlItem* first = state.GetChildren().GetFirst();
  // Loading a state clamps X as well, so 9.0 ends at the top of the range, log10(20000).
  first->SetAttribute(Key("X"), ZVariant(9.0));  // beyond the range
  graph.LoadState(state);
  ASSERT_EQ(graph.List.GetCount(), 6);
  EXPECT_EQ(graph.List[0].X, ZEqualizer::MAXEQFREQUENCYLOG);
  EXPECT_GT(e.eq.FrequencyAxis.Labels.GetCount(), 0);
  EXPECT_GT(e.eq.LevelAxis.Labels.GetCount(), 0);
}

TEST(ZEqualizerProcessor, FrequencyLimitsLinearHarmonicsAndGainScale) {
  Equalizer e(6, 32000.0);
  e.Only(2, ZFilterType::Peak, 20000.0, 3.0);
  e.eq.Initialize();
  ASSERT_EQ(e.eq.ActiveSectionCount, 1);
  // Section frequencies are kept between 20 Hz and 1 Hz below half the rate: 32000 / 2 - 1 =
  // 15999.
  EXPECT_EQ(e.eq.Sections[0]->Section.frequency, 15999.0);
  e.Only(2, ZFilterType::Peak, 10.0, 3.0);
  e.eq.Initialize();
  EXPECT_EQ(e.eq.Sections[0]->Section.frequency, 20.0);
  e.eq.GainScale = 0.0f;
  e.eq.Initialize();
  // A gain scale of zero removes the section altogether, while a band set to 0 dB still builds
  // one.
  EXPECT_EQ(e.eq.ActiveSectionCount, 0);

  Equalizer h(6, 44100.0);
  Band& b = h.Only(1, ZFilterType::Peak, 3000.0, 6.0);
  b.HarmonicsDepth = 1.0;
  b.HarmonicsLinear = true;
  h.eq.Initialize();
  // Linear harmonics lie at whole multiples: the seventh is at 21 kHz, and an eighth at 24 kHz
  // would pass half the rate, 22.05 kHz. Each section's Q is 0.9 times the previous one plus 2.
  ASSERT_EQ(h.eq.ActiveSectionCount, 7);
  double q = h.eq.Sections[0]->Section.q;
  for (int k = 0; k < 7; ++k) {
    EXPECT_NEAR(h.eq.Sections[k]->Section.frequency, 3000.0 * (k + 1), 1e-6) << k;
    EXPECT_NEAR(h.eq.Sections[k]->Section.q, q, 1e-12) << k;
    q = 0.9 * q + 2.0;
  }
}

TEST(ZEqualizerResponse, ListeningAndParallelModes) {
  Equalizer e;
  e.Only(1, ZFilterType::Peak, 1000.0, 6.0);
  e.eq.Initialize();
  e.eq.AutoListenEnabled = true;
  e.eq.ActiveBandIndex = 1;
  e.eq.Initialize();
  ASSERT_EQ(e.eq.ActiveSectionCount, 1);
  // The listening section's response is the band's (of the combined gain)
  // minus one.
  const ZFilter& f = e.eq.Sections[0]->Section;
  const double w = 2 * M_PI * 1500.0 / 48000.0;
  const std::complex<double> z = std::polar(1.0, -w);
  // The filter stores its feedback coefficients with the opposite sign to the textbook form, hence
  // the minus signs in the denominator.
  const std::complex<double> h = (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 - f.p1 * z - f.p2 * z * z);
  ZFilter plain;
  // This is 20 * log10(10^(6/20) + 1), about 9.53 dB. The peak then reaches 2.995 at its centre,
  // and subtracting one leaves 1.995, the band's own 6 dB.
  const double gain = 8.685889638065037 * std::log(std::exp(6.0 * 0.11512925464970228) + 1.0);
  plain.Initialize(ZFilterType::Peak, gain, 1000.0, 48000.0, f.q);
  const std::complex<double> hp = (plain.b0 + plain.b1 * z + plain.b2 * z * z) / (1.0 - plain.p1 * z - plain.p2 * z * z);
  EXPECT_NEAR(std::abs(h - (hp - 1.0)), 0.0, 1e-12);

  for (int mode : {1, 2}) {
    Processor p;
    p.Create(nullptr, 6, 1);
    p.CombinationMode = mode;
    for (int i = 0; i < 6; ++i) p.GetBand(i).Enabled = i == 1 || i == 2;
    for (int i : {1, 2}) {
      p.GetBand(i).type = ZFilterType::Peak;
      p.GetBand(i).X = 3.0;
      p.GetBand(i).Y = 6.0;
    }
    p.Setup(1, 48000.0);
    p.Initialize();
    ZEqualizerShapeGraph& r = p.ResponseGraphs[0];
    r.Prepare();
    // Two equal bands of 6 dB overlap at 1 kHz. Mode 1 stays at the level of one band, while mode
    // 2 adds the amplitudes, 2 * 1.995, for about 12.02 dB.
    EXPECT_NEAR(r.GetValue(3.0), mode == 1 ? 6.0 : 6.0 + 20 * std::log10(2.0), 1e-9) << mode;
  }
}

}  // namespace
}  // namespace ZEqualizerTests
