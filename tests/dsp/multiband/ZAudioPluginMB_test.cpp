// The multiband base: construction and defaults, the processing road with
// its gains and latency alignment, the latency and tail reports, and the
// gain-reduction meter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <vector>

#include "core/ZListAllocations.h"
#include "plugin/lfo/ZLFO.h"
#include "support/ZAllocationCount.h"
#include "support/ZAllocationCounter.h"
#include "support/ZStringTest.h"
#include "ZMultibandTestPlugins.h"

namespace ZAudioPluginMBTests {

using namespace ZMultibandTestSupport;
using Type = ZAudioPluginMB::ZCrossoverType;

double Hertz(const ZAudioPluginMB::LimitParameter& limit) { return std::pow(10.0, limit.GetProcessingValue()); }

void SetType(ZAudioPluginMB& mb, int type, int slope = ZCrossoverGeneralized24) {
  mb.CrossoverType.Value.Storage.Set(type);
  mb.CrossoverAnalogMode.Value.Storage.Set(slope);
  mb.ReInitializeCrossover(0, 1);
  mb.Setup();
}

int PeakIndex(const std::vector<float>& x) {
  return int(std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
             x.begin());
}

using MultibandTest = MultibandFixture;

TEST_F(MultibandTest, StartsWithThreeBandsAtTheDefaultLimits) {
  TestMultiband& mb = Open(6, 0x4168);
  EXPECT_EQ(mb.GetBandCount(), 3);
  ASSERT_EQ(mb.BandLimits.GetCount(), 5);
  EXPECT_NEAR(Hertz(*mb.BandLimits[0]), 200.0, 1e-9);
  EXPECT_NEAR(Hertz(*mb.BandLimits[1]), 2000.0, 1e-9);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(mb.BandGains[i]->GetProcessingValue(), 0.0);
    EXPECT_EQ(mb.BandPanoramas[i]->GetProcessingValue(), 0.0);
    EXPECT_FALSE(mb.BandMutes[i]->IsOn());
    EXPECT_FALSE(mb.BandBypasses[i]->IsOn());
  }
  EXPECT_EQ(U16(mb.BandGains[0]->GetName()), u"Band gain 1");
  EXPECT_EQ(U16(mb.BandGains[0]->GetIdentifier()), u"Gain0");
  EXPECT_EQ(U16(mb.DryWetParameter.GetName()), u"Dry/Wet");
  EXPECT_EQ(mb.CrossoverType.GetIndex(), Type::Analog);
  EXPECT_EQ(mb.CrossoverAnalogMode.GetIndex(), int(ZCrossoverGeneralized24));
  // The hosted plug-ins: the master (none here) before the bands.
  ZPointerList<ZAudioPlugin, 0> list;
  mb.GetAudioPluginList(list);
  ASSERT_EQ(list.GetCount(), 7);
  EXPECT_EQ(list[1], &mb.GetBandPlugin(0));
  EXPECT_EQ(mb.GetBandPlugin(2).GetSubPluginIndex(), 2);
}

TEST_F(MultibandTest, FixedBandsSpreadTheLimitsEvenly) {
  TestMultiband& mb = Open(6, 0x4168 | ZAudioPluginMB::MBFixedBands | ZAudioPluginMB::MBDry);
  EXPECT_EQ(mb.GetBandCount(), 6);
  for (int c = 1; c <= 5; ++c) EXPECT_NEAR(Hertz(*mb.BandLimits[c - 1]), 20.0 * std::pow(1000.0, c / 6.0), 1e-6) << c;
  EXPECT_EQ(U16(mb.DryWetParameter.GetName()), u"Wet");
  EXPECT_EQ(U16(mb.DryParameter.GetName()), u"Dry");
  EXPECT_EQ(U16(mb.DryParameter.GetIdentifier()), u"DryWet2");
  EXPECT_EQ(mb.DryParameter.GetProcessingValue(), 1.0);
}

TEST_F(MultibandTest, ParallelBandsEachReceiveTheWholeInput) {
  TestMultiband& mb = Open(3, 0x4168);
  SetType(mb, Type::Parallel);
  for (int i = 0; i < 3; ++i) mb.BandBypasses[i]->SetOn(true);
  const std::vector<float> out = Run(512, 128, [](int k) { return std::sin(k * 0.05f) * 0.25f; });
  for (int k = 0; k < 512; k += 37) EXPECT_NEAR(out[size_t(k)], 3.0f * std::sin(k * 0.05f) * 0.25f, 1e-6f) << k;
  // A muted band contributes nothing; a running band its output.
  mb.BandMutes[0]->SetOn(true);
  mb.BandBypasses[1]->SetOn(false);
  mb.Band(1).Gain = 0.5f;
  const std::vector<float> muted = Run(128, 128, [](int) { return 1.0f; });
  EXPECT_NEAR(muted[100], 1.5f, 1e-6f);
}

TEST_F(MultibandTest, InputGainRampsLinearlyAcrossOneBlock) {
  TestMultiband& mb = Open(3, 0x4168);
  mb.SetBandCount(1);
  SetType(mb, Type::Analog);
  Run(64, 64, [](int) { return 1.0f; });
  mb.InputGain.SetEditedAndProcessing(6.0);
  const std::vector<float> ramp = Run(128, 64, [](int) { return 1.0f; });
  const double g = std::pow(10.0, 6.0 / 20.0);
  for (int i = 0; i < 64; i += 9) EXPECT_NEAR(ramp[size_t(i)], 1.0 + i * (g - 1.0) / 64.0, 1e-5) << i;
  for (int i = 64; i < 128; i += 9) EXPECT_NEAR(ramp[size_t(i)], g, 1e-5) << i;
}

TEST_F(MultibandTest, OneBandTakesTheWholeInputWhateverTheKindAndDryWetZeroPassesTheDry) {
  for (int type = Type::Analog; type <= Type::Serial; ++type) {
    TestMultiband& mb = Open(2, 0x4168, 2);
    mb.SetBandCount(1);
    SetType(mb, type);
    mb.Band(0).Gain = 0.5f;
    mb.BandGains[0]->SetEditedAndProcessing(20.0 * std::log10(3.0));
    mb.BandGains[0]->SetPreviousValue(mb.BandGains[0]->GetProcessingValue());
    EXPECT_NEAR(Run(64, 64, [](int) { return 1.0f; })[40], 1.5f, 1e-5f) << Type::Names[type];
  }
  // Without the wet part every band passes its dry share: two parallel
  // bands give twice the input.
  TestMultiband& mb = Open(2, 0x4168, 2);
  SetType(mb, Type::Parallel);
  mb.Band(0).Gain = mb.Band(1).Gain = 0.25f;
  mb.DryWet0 = true;
  EXPECT_NEAR(Run(64, 64, [](int) { return 1.0f; })[40], 2.0f, 1e-6f);
}

TEST_F(MultibandTest, LevelLimitsBecomeThresholdsOnTheLevelAxis) {
  TestMultiband& mb = Open(2, 0x4168, 2);
  // A limit at t = 0.5 on the 20 Hz ... 20 kHz axis: threshold 20 log10(0.25).
  mb.BandLimits[0]->SetEditedAndProcessing(std::log10(20.0) + 1.5);
  mb.LevelCrossoverSlope.SetEditedAndProcessing(std::cbrt(0.09));  // slope 1
  SetType(mb, Type::Level);
  mb.BandMutes[1]->SetOn(true);
  // A level value of 0.5 is 20 log10(0.25): band 0 sits at the threshold.
  mb.LevelCrossoverValue.SetEditedAndProcessing(0.5);
  mb.LevelCrossoverValue.SetPreviousValue(0.5);
  EXPECT_NEAR(20.0 * std::log10(Run(64, 64, [](int) { return 1.0f; })[40]), -6.0, 1e-3);
  // 20 dB above it band 0 is 26 dB down.
  mb.LevelCrossoverValue.SetEditedAndProcessing(std::sqrt(0.25 * std::pow(10.0, 1.0)));
  Run(64, 64, [](int) { return 1.0f; });
  EXPECT_NEAR(20.0 * std::log10(Run(64, 64, [](int) { return 1.0f; })[40]), -26.0, 1e-3);
}

TEST_F(MultibandTest, BandsAreAlignedToTheSlowestBandEvenWhenItIsBypassed) {
  TestMultiband& mb = Open(2, AlignedOptions, 2);
  SetType(mb, Type::Parallel);
  mb.Band(1).SetLatency(64);
  mb.Setup();
  Run(64, 64, [](int) { return 0.0f; });
  EXPECT_EQ(mb.GetCrossoverDelay(0), 64);
  EXPECT_EQ(mb.GetCrossoverDelay(1), 0);
  EXPECT_EQ(mb.GetDryDelay(0), 0);
  EXPECT_EQ(mb.GetDryDelay(1), 64);
  EXPECT_EQ(mb.GetLatency(), 64);
  std::vector<float> out = Impulse(512, 64);
  EXPECT_EQ(PeakIndex(out), 64);
  EXPECT_NEAR(out[64], 2.0f, 1e-6f);

  // Bypassed, the slow band waits for all of the reported latency.
  mb.BandBypasses[1]->SetOn(true);
  out = Impulse(512, 64);
  EXPECT_EQ(mb.GetLatency(), 64);
  EXPECT_EQ(mb.GetCrossoverDelay(1), 64);
  EXPECT_EQ(PeakIndex(out), 64);
  EXPECT_NEAR(out[64], 2.0f, 1e-6f);
}

TEST_F(MultibandTest, ImpulsesLeaveAtTheReportedLatencyForEveryKind) {
  struct Case {
    int Type;
    int Slope;
    float Amplitude;  // 0: only the position is checked
  };
  const Case cases[] = {{Type::Parallel, 3, 3.0f},  {Type::Serial, 3, 1.0f},   {Type::Panorama, 3, 1.0f},
                        {Type::MidSide, 3, 1.0f},   {Type::Analog, 0, 1.0f},   {Type::Level, 3, 0.0f},
                        {Type::Spectrum, 3, 0.0f},  {Type::LinearPhase, 3, 1.0f}, {Type::Hybrid, 3, 1.0f},
                        {Type::AnalogLP, 4, 1.0f}};
  for (const Case& c : cases) {
    TestMultiband& mb = Open(3, AlignedOptions);
    SetType(mb, c.Type, c.Slope);
    mb.Band(1).SetLatency(32);
    mb.Band(2).SetLatency(96);
    mb.Setup();
    const int latency = mb.GetLatency();
    const std::vector<float> out = Impulse(latency + 2048, 256);
    EXPECT_EQ(PeakIndex(out), latency) << ZAudioPluginMB::ZCrossoverType::Names[c.Type];
    if (c.Amplitude > 0) {
      const float tolerance = c.Type >= Type::AnalogLP && c.Type <= Type::Hybrid ? 0.05f : 1e-5f;
      EXPECT_NEAR(out[size_t(latency)], c.Amplitude, tolerance) << ZAudioPluginMB::ZCrossoverType::Names[c.Type];
    }
  }
}

TEST_F(MultibandTest, LinearPhaseLatenciesAndTheAnalogFallback) {
  TestMultiband& mb = Open(3, AlignedOptions);
  SetType(mb, Type::LinearPhase);
  EXPECT_EQ(mb.GetCrossoverLatency(), 3072);
  EXPECT_EQ(mb.GetLatency(), 3072);
  EXPECT_EQ(mb.GetTailSamples(), 2 * 3072);
  SetType(mb, Type::AnalogLP, ZCrossoverGeneralized96);
  EXPECT_EQ(mb.GetCrossoverLatency(), 6144);
  SetType(mb, Type::AnalogLP, ZCrossoverGeneralized6B);
  EXPECT_EQ(mb.GetCrossoverKind(), Type::Analog);
  EXPECT_EQ(mb.GetCrossoverLatency(), 0);
  mb.SetBandCount(1);
  SetType(mb, Type::LinearPhase);
  EXPECT_EQ(mb.GetCrossoverLatency(), 0);
}

TEST(MultibandCrossovers, LinearPhaseAndHybridSumsStayFlatAtTheDefaultLimits) {
  for (bool hybrid : {false, true})
    for (int bands = 2; bands <= 6; ++bands) {
      ZCrossoverFIRFFT<float> x;
      x.Initialize(bands, ZAudioPluginMB::DefaultLimits[bands - 1], 48000.0, 2048, hybrid);
      // The summed band filters, from their spectra (the middle bands have
      // no taps of their own).
      const int size = x.Filters[0]->GetFFTSize();
      std::vector<double> re(size_t(size / 2 + 1), 0.0), im(size_t(size / 2 + 1), 0.0);
      for (ZFIRFFT<float>* f : x.Filters) {
        const float* s = f->GetSpectrum();
        re[0] += s[0];
        re[size_t(size / 2)] += s[1];
        for (int k = 1; k < size / 2; ++k) {
          re[size_t(k)] += s[2 * k];
          im[size_t(k)] += s[2 * k + 1];
        }
      }
      double worst = 0.0;
      for (int k = 1; k < size / 2; ++k) {
        const double hz = k * 48000.0 / size;
        if (hz < 20.0 || hz > 20000.0) continue;
        worst = std::max(worst, std::fabs(20.0 * std::log10(std::hypot(re[size_t(k)], im[size_t(k)]))));
      }
      EXPECT_LT(worst, 0.1) << bands << (hybrid ? " hybrid" : " linear-phase");
    }
}

TEST_F(MultibandTest, LatencyAndTailReports) {
  TestMultiband& mb = Open(2, AlignedOptions, 2);
  mb.Band(0).SetLatency(10);
  mb.Band(1).SetLatency(20);
  SetType(mb, Type::Serial);
  EXPECT_EQ(mb.GetLatency(), 30);
  mb.Band(0).Tail = 100;
  mb.Band(1).Tail = 50;
  EXPECT_EQ(mb.GetTailSamples(), 150);
  SetType(mb, Type::Parallel);
  EXPECT_EQ(mb.GetLatency(), 20);
  EXPECT_EQ(mb.GetTailSamples(), 100);
  SetType(mb, Type::Analog);
  EXPECT_EQ(mb.GetTailSamples(), 100 + 4096);
  mb.Band(1).Tail = -1;
  EXPECT_EQ(mb.GetTailSamples(), -1);
  // A type above Serial counts as Serial.
  SetType(mb, 12);
  EXPECT_EQ(mb.GetCrossoverKind(), Type::Serial);
}

TEST_F(MultibandTest, SerialChainsTheBandsAndABypassedFirstBandPassesTheInput) {
  TestMultiband& mb = Open(2, 0x4168, 2);
  SetType(mb, Type::Serial);
  mb.Band(0).Gain = 0.5f;
  mb.Band(1).Gain = 0.25f;
  EXPECT_NEAR(Run(64, 64, [](int) { return 1.0f; })[10], 0.125f, 1e-7f);
  mb.BandBypasses[0]->SetOn(true);
  EXPECT_NEAR(Run(64, 64, [](int) { return 1.0f; })[10], 0.25f, 1e-7f);
  mb.BandBypasses[1]->SetOn(true);
  EXPECT_NEAR(Run(64, 64, [](int) { return 1.0f; })[10], 1.0f, 1e-7f);
}

TEST_F(MultibandTest, GainReductionShowsTheStrongestUnmutedBandScaledByDryWet) {
  TestMultiband& mb = OpenReporting(2, 0x4168, 2);
  SetType(mb, Type::Parallel);
  mb.Band(0).Reduction = 0.5f;
  mb.Band(1).Reduction = 0.8f;
  Run(64, 64, [](int) { return 0.1f; });
  EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(0)[10], 0.5f);
  mb.BandMutes[0]->SetOn(true);
  mb.Band(1).Reduction = 0.7f;
  Run(64, 64, [](int) { return 0.1f; });
  EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(1)[10], 0.7f);
  // Both bands silent about it: no reduction rather than the last one.
  mb.BandMutes[1]->SetOn(true);
  Run(64, 64, [](int) { return 0.1f; });
  EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(0)[10], 1.0f);
  mb.BandMutes[0]->SetOn(false);
  mb.BandMutes[1]->SetOn(false);
  mb.Band(1).Reduction = 1.0f;
  mb.DryWetParameter.SetEditedAndProcessing(0.5);
  mb.DryWetParameter.SetPreviousValue(0.5);
  Run(64, 64, [](int) { return 0.1f; });
  EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(0)[10], 0.75f);
  mb.DryWet0 = true;
  Run(64, 64, [](int) { return 0.1f; });
  EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(0)[10], 1.0f);
}

// The bands' reports count only with the global meters on and the
// plug-in's gain-reduction option set, which it takes from its first band.
TEST_F(MultibandTest, WithMetersOffOrWithoutTheOptionTheBandsReportsAreIgnored) {
  const struct {
    bool Meters, Reporting;
    float Shown;
  } cases[] = {{true, true, 0.5f}, {false, true, 1.0f}, {true, false, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "meters " << c.Meters << ", reporting bands " << c.Reporting);
    TestMultiband& mb = c.Reporting ? OpenReporting(2, 0x4168, 2) : Open(2, 0x4168, 2);
    EXPECT_EQ(mb.HasOption(ZAudioPlugin::OptionGainReductionReport), c.Reporting);
    SetType(mb, Type::Parallel);
    mb.Band(0).Reduction = 0.5f;
    mb.Band(1).Reduction = 0.8f;
    const uint8 meters = ZAudioPlugin_Meters;
    ZAudioPlugin_Meters = c.Meters;
    Run(64, 64, [](int) { return 0.1f; });
    ZAudioPlugin_Meters = meters;
    EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(0)[10], c.Shown);
    EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(1)[10], c.Shown);
  }
}

TEST_F(MultibandTest, TheMasterProcessesTheSumAfterTheOutputGain) {
  TestMultiband::withMaster = true;
  TestMultiband& mb = OpenReporting(2, 0x4168, 2);
  TestMultiband::withMaster = false;
  SetType(mb, Type::Parallel);
  ZPointerList<ZAudioPlugin, 0> list;
  mb.GetAudioPluginList(list);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list[1], &mb.Master());
  EXPECT_EQ(mb.Master().GetSubPluginIndex(), -1);
  mb.Master().Gain = 0.5f;
  mb.Master().SetLatency(16);
  mb.Setup();
  mb.OutputGain.SetEditedAndProcessing(20.0 * std::log10(3.0));
  mb.OutputGain.SetPreviousValue(mb.OutputGain.GetProcessingValue());
  EXPECT_EQ(mb.GetLatency(), 16);
  // Two unity bands, output gain 3, master 0.5.
  EXPECT_NEAR(Run(64, 64, [](int) { return 1.0f; })[40], 3.0f, 1e-5f);
  // The master's own reduction does not reach the merged curve.
  mb.Master().Reduction = 0.25f;
  Run(64, 64, [](int) { return 1.0f; });
  EXPECT_FLOAT_EQ(mb.GetGainReductionCurve(0)[10], 1.0f);
  mb.MasterEnabled = false;
  EXPECT_EQ(mb.GetLatency(), 0);
  EXPECT_NEAR(Run(64, 64, [](int) { return 1.0f; })[40], 6.0f, 1e-5f);
}

TEST_F(MultibandTest, TheAudioPathAllocatesNothingWhileCrossoversAndLatenciesChange) {
  for (int type : {int(Type::Analog), int(Type::Level), int(Type::Panorama), int(Type::Parallel),
                   int(Type::LinearPhase), int(Type::Hybrid), int(Type::AnalogLP), int(Type::Spectrum),
                   int(Type::TonalTransient)}) {
    TestMultiband& mb = Open(4, AlignedOptions, 4);
    SetType(mb, type);
    mb.Band(1).SetLatency(256);
    mb.Setup();
    Run(256, 256, [](int k) { return std::sin(k * 0.1f); });
    ZHostBuffers in(1, 2, 256), out(1, 2, 256);
    in.FillAll(0.25f);
    const long long before = ZTestThreadAllocations();
    const long long lists = ZPrivate::ListThreadAllocations();
    for (int block = 0; block < 16; ++block) {
      mb.BandLimits[1]->SetParameterProcessing(0.2 + 0.03 * block);
      mb.LevelCrossoverSlope.SetParameterProcessing(0.1 * (block % 5));
      mb.BandGains[2]->SetParameterProcessing(0.3 + 0.01 * block);
      // A shorter latency fits the lines made at set-up.
      mb.Band(1).Latency = 256 - 8 * block;
      mb.BandBypasses[3]->SetOn(block % 2 == 0);
      HostObject->ProcessBlock(in.Get(), out.Get(), 256);
    }
    EXPECT_EQ(ZTestThreadAllocations(), before) << type;
    EXPECT_EQ(ZPrivate::ListThreadAllocations(), lists) << type;
  }
}

TEST_F(MultibandTest, LinesThatMustGrowWaitForTheTimer) {
  TestMultiband& mb = Open(2, AlignedOptions, 2);
  SetType(mb, Type::Parallel);
  Run(64, 64, [](int) { return 0.0f; });
  mb.Band(1).SetLatency(4000);
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  const long long before = ZTestThreadAllocations();
  HostObject->ProcessBlock(in.Get(), out.Get(), 64);
  EXPECT_EQ(ZTestThreadAllocations(), before);
  // The previous alignment holds until the timer grew the lines.
  EXPECT_EQ(mb.GetCrossoverDelay(0), 0);
  HostObject->Tick();
  Run(64, 64, [](int) { return 0.0f; });
  EXPECT_EQ(mb.GetCrossoverDelay(0), 4000);
  const std::vector<float> response = Impulse(8192, 512);
  EXPECT_EQ(PeakIndex(response), 4000);
}

TEST_F(MultibandTest, TheAudioThreadNeitherAllocatesNorWaitsWhileTheEditorRebuildsTheCrossover) {
  TestMultiband& mb = Open(3, AlignedOptions);
  mb.Band(2).SetLatency(128);
  mb.Setup();
  std::atomic<bool> stop{false};
  std::atomic<long long> audioAllocations{-1};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    ZHostBuffers in(1, 2, 256), out(1, 2, 256);
    in.FillAll(0.25f);
    HostObject->ProcessBlock(in.Get(), out.Get(), 256);
    const long long before = ZTestThreadAllocations();
    while (!stop.load() || blocks.load() < 50) {
      HostObject->ProcessBlock(in.Get(), out.Get(), 256);
      ++blocks;
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
          if (!std::isfinite(out.Channel(0, c)[i])) std::abort();
    }
    audioAllocations = ZTestThreadAllocations() - before;
  });
  const int types[] = {Type::Analog, Type::LinearPhase, Type::Level, Type::Panorama, Type::Spectrum, Type::Hybrid};
  for (int round = 0; round < 12; ++round) {
    {
      ZLockerT<1> lock(mb.GetStateLock(), true, 1);
      mb.CrossoverType.Value.Storage.Set(types[round % 6]);
      mb.BandLimits[0]->SetEditedAndProcessing(2.0 + 0.05 * round);
    }
    mb.ReInitializeCrossover(0, 0);
    mb.SetupAndUpdateLatency();
    mb.ServiceDeferredWork();
  }
  stop = true;
  audio.join();
  EXPECT_EQ(audioAllocations.load(), 0);
}

TEST_F(MultibandTest, TheFeatureSetUpMarksThePlugInItsBandsAndItsParameters) {
  for (bool reporting : {false, true}) {
    IdentityBand::reportsGainReduction = reporting;
    TestMultiband::withMaster = true;
    TestMultiband& mb = Open(3, 0x4168);
    TestMultiband::withMaster = false;
    IdentityBand::reportsGainReduction = false;
    EXPECT_TRUE(mb.HasOption(ZAudioPlugin::OptionFeature11));
    // A multiband plug-in reports gain reduction when its bands do.
    EXPECT_EQ(mb.HasOption(ZAudioPlugin::OptionGainReductionReport), reporting);
    // The hosted plug-ins lose the sub-plug-in mark of the flags (the
    // option stays).
    for (ZAudioPlugin* hosted : {&mb.GetBandPlugin(0), &mb.GetBandPlugin(2), mb.GetMasterPlugin()}) {
      EXPECT_FALSE(hosted->HasFlag(ZPlugin::FlagSubPluginMark));
      EXPECT_TRUE(hosted->HasOption(ZAudioPlugin::OptionSubPluginMark));
    }
  }
  TestMultiband& mb = Open(3, 0x4168);
  // The crossover settings carry bit 0 of the continuous part's options.
  EXPECT_EQ(mb.LevelCrossoverSlope.GetOptionBits() & 1, 1);
  EXPECT_EQ(mb.LevelCrossoverValue.GetOptionBits() & 1, 1);
  EXPECT_EQ(mb.CrossoverTone.GetOptionBits() & 1, 1);
  EXPECT_EQ(mb.CrossoverSmoothing.GetOptionBits() & 1, 1);
  EXPECT_EQ(mb.CrossoverTransientRelease.GetOptionBits() & 1, 1);
  EXPECT_EQ(mb.CrossoverTransientResolution.GetOptionBits() & 1, 1);
  EXPECT_EQ(mb.CrossoverSpectralResolution.GetOptionBits() & 1, 1);
  EXPECT_EQ(mb.InputGain.GetOptionBits() & 1, 0);
  EXPECT_EQ(mb.BandGains[0]->GetOptionBits() & 1, 0);
  // Limits ramp in short sub-blocks; panoramas, mutes and bypasses lose
  // the reserved bit.
  EXPECT_TRUE(mb.BandLimits[0]->GetSetting(ZParameter::FineAutomation));
  for (ZParameter* p : std::initializer_list<ZParameter*>{mb.BandPanoramas[1], mb.BandMutes[1], mb.BandBypasses[1]})
    EXPECT_FALSE(p->GetSetting(ZParameter::Reserved7));
}

TEST_F(MultibandTest, AModulatorListeningToTheSideChainHasTheSideChainSplit) {
  class Modulated : public TestMultiband {
  public:
    Modulated() : TestMultiband(2, 0x4168, 2) {
      SetLFOCount(1);
      SetBusCounts(2, 1);
    }
  };
  HostObject.reset();
  HostObject = std::make_unique<ZRecordingHost>();
  Modulated& mb = HostObject->Open(std::make_unique<Modulated>(), 48000.0, 2, 2);
  ASSERT_EQ(mb.GetInputBusCount(), 2);
  ZAudioPlugin::ZLFO& lfo = *mb.GetLFOs()[0];
  auto* binding = new ZAudioPlugin::ZLFOParameter(mb);
  binding->TargetID = ZStringT<60>("Output gain");
  binding->UpdateParameterAssociation();
  {
    ZLockerT<1> lock(lfo.Lock, true, 1);
    lfo.Bindings.Add(binding);
    lfo.PrepareParameters();
  }
  struct Case {
    bool Enabled;
    bool SideChain;
    bool Split;
  };
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    lfo.Enabled.SetOn(c.Enabled);
    lfo.SideChain.SetOn(c.SideChain);
    mb.UpdateAnyLFOProcessing();
    ZHostBuffers in(2, 2, 64), out(1, 2, 64);
    HostObject->ProcessBlock(in.Get(), out.Get(), 64);
    EXPECT_EQ(mb.IsSplitSideChain(), c.Split) << c.Enabled << c.SideChain;
  }
}

TEST_F(MultibandTest, AHostedMultibandPlugInStartsWithoutDry) {
  // The master of a multiband plug-in is hosted; the plug-in itself is not.
  class Hosting : public TestMultiband {
  public:
    Hosting() : TestMultiband(2, 0x4168 | MBDry, 2) {
      SetMasterPlugin(new TestMultiband(2, 0x4168 | MBDry, 2), ZStringT<60>("Master"));
    }
  };
  HostObject.reset();
  HostObject = std::make_unique<ZRecordingHost>();
  Hosting& mb = HostObject->Open(std::make_unique<Hosting>(), 48000.0, 2, 2);
  auto& hosted = static_cast<TestMultiband&>(*mb.GetMasterPlugin());
  EXPECT_EQ(mb.DryParameter.Value.Default, 1.0);
  EXPECT_EQ(mb.DryParameter.GetProcessingValue(), 1.0);
  EXPECT_EQ(hosted.DryParameter.Value.Default, 0.0);
  EXPECT_EQ(hosted.DryParameter.GetProcessingValue(), 0.0);
  EXPECT_EQ(hosted.DryParameter.GetEditedValue(), 0.0);
}

TEST_F(MultibandTest, BypassedAudioPassesTheAnalogBanksAllPassOnly) {
  // Bypassed, an analog crossover gives each channel the phase of its band
  // sum: an all-pass, and for the Linkwitz-Riley slopes exactly what the
  // bands add up to when they run. (At 12 dB/oct the split's all-pass is
  // the first-order one at exp(-2 pi f / fs), close to the bilinear bands'
  // sum but not equal.)
  const int slopes[] = {ZCrossoverGeneralized12, ZCrossoverGeneralized24, ZCrossoverGeneralized120};
  for (int slope : slopes) {
    TestMultiband& running = Open(3, 0x4168, 3);
    SetType(running, Type::Analog, slope);
    const std::vector<float> sum = Impulse(8192);
    TestMultiband& bypassed = Open(3, 0x4168, 3);
    SetType(bypassed, Type::Analog, slope);
    for (int channel : {0, 1}) {
      std::vector<float> x(8192, 0.0f);
      x[0] = 1.0f;
      for (int at = 0; at < 8192; at += 256) bypassed.ProcessBypassed(x.data() + at, 256, channel);
      double energy = 0.0;
      for (float v : x) energy += double(v) * v;
      EXPECT_NEAR(energy, 1.0, 1e-4) << slope;
      if (slope != ZCrossoverGeneralized12) {
        for (int i = 0; i < 8192; i += 7) EXPECT_NEAR(x[size_t(i)], sum[size_t(i)], 2e-6f) << slope << " " << i;
      }
    }
  }
  // Every other kind, and one band, leave the samples as they are.
  struct Case {
    int Type;
    int Bands;
  };
  for (const Case& c : {Case{Type::LinearPhase, 3}, Case{Type::Level, 3}, Case{Type::Panorama, 2}, Case{Type::Analog, 1}}) {
    TestMultiband& mb = Open(3, 0x4168, c.Bands);
    SetType(mb, c.Type);
    std::vector<float> x(256);
    for (int i = 0; i < 256; ++i) x[size_t(i)] = std::sin(0.1f * float(i));
    const std::vector<float> before = x;
    mb.ProcessBypassed(x.data(), 256, 0);
    EXPECT_EQ(x, before) << c.Type;
  }
}

TEST_F(MultibandTest, TheAnalyserIsFedWhileWantedAndNeverWithFixedBands) {
  struct Case {
    uint16 Options;
    bool EnableWhenHidden;
    bool Fed;
  };
  const Case cases[] = {
      {0x4168, true, true},
      {0x4168, false, false},
      {0x4168 | ZAudioPluginMB::MBFixedBands, true, false},
  };
  for (const Case& c : cases) {
    TestMultiband& mb = Open(3, c.Options, 3);
    mb.Analyzer.EnableWhenHidden = c.EnableWhenHidden;
    const int before = mb.Analyzer.MainState.Inputs[0].Fill;
    Run(64, 64, [](int k) { return std::sin(0.2f * float(k)); });
    EXPECT_EQ(mb.Analyzer.MainState.Inputs[0].Fill != before, c.Fed) << c.Options << " " << c.EnableWhenHidden;
  }
}

}  // namespace ZAudioPluginMBTests
