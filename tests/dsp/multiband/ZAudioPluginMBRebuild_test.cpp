// Crossover rebuilds on the audio thread: automation of the band limits and
// of the spectral settings recomputes the linear-phase and spectral
// crossovers into the storage the set-up made, at the next block, without
// allocating or waiting, while another thread reads the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/ZListAllocations.h"
#include "core/ZLock.h"
#include "support/ZAllocationCount.h"
#include "ZMultibandTestPlugins.h"

namespace ZAudioPluginMBRebuildTests {

using namespace ZMultibandTestSupport;
using Type = ZAudioPluginMB::ZCrossoverType;

// What the audio thread did in the counted blocks.
struct AudioCount {
  long long Allocations = 0;
  long long ListAllocations = 0;
  int64 Waits = 0;
};

class MultibandRebuildTest : public MultibandFixture {
protected:
  void SetType(ZAudioPluginMB& mb, int type, int slope) {
    mb.CrossoverType.Value.Storage.Set(type);
    mb.CrossoverAnalogMode.Value.Storage.Set(slope);
    mb.ReInitializeCrossover(0, 1);
    mb.Setup();
  }

  // blocks blocks on an audio thread of their own, automate(block) before
  // each (on that thread, as host automation arrives), counted from the
  // second; meanwhile this thread keeps asking for the reports a host asks
  // for.
  template <class Automate>
  AudioCount RunAutomated(ZAudioPluginMB& mb, int blocks, Automate&& automate) {
    AudioCount count;
    std::atomic<bool> done{false};
    std::thread audio([&] {
      ZHostBuffers in(1, 2, 256), out(1, 2, 256);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i) in.Channel(0, c)[i] = std::sin(0.07f * float(i + 31 * c));
      HostObject->ProcessBlock(in.Get(), out.Get(), 256);
      for (int block = 0; block < blocks; ++block) {
        automate(block);
        const long long allocations = ZTestThreadAllocations();
        const long long lists = ZPrivate::ListThreadAllocations();
        const int64 waits = ZLockWaitCount();
        HostObject->ProcessBlock(in.Get(), out.Get(), 256);
        count.Allocations += ZTestThreadAllocations() - allocations;
        count.ListAllocations += ZPrivate::ListThreadAllocations() - lists;
        count.Waits += ZLockWaitCount() - waits;
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < 256; ++i) EXPECT_TRUE(std::isfinite(out.Channel(0, c)[i]));
      }
      done = true;
    });
    long long reports = 0;
    while (!done.load()) reports += mb.GetLatency() + mb.GetTailSamples() + mb.GetSilenceDetectionSamples();
    audio.join();
    (void)reports;
    return count;
  }
};

// The crossover frequencies of the limits in force (Hz).
std::vector<double> Frequencies(const ZAudioPluginMB& mb) {
  std::vector<double> f;
  for (int e = 0; e + 1 < mb.GetBandCount(); ++e)
    f.push_back(std::clamp(std::pow(10.0, mb.BandLimits[e]->GetProcessingValue()), 20.0, 20000.0));
  return f;
}

TEST_F(MultibandRebuildTest, AutomatedLimitsRebuildTheLinearPhaseFiltersInPlaceAtTheNextBlock) {
  struct Case {
    int Type;
    int Slope;
  };
  for (const Case& c : {Case{Type::LinearPhase, ZCrossoverGeneralized24}, Case{Type::Hybrid, ZCrossoverGeneralized24},
                        Case{Type::AnalogLP, ZCrossoverGeneralized48}}) {
    TestMultiband& mb = Open(4, AlignedOptions, 4);
    SetType(mb, c.Type, c.Slope);
    ASSERT_EQ(mb.GetCrossoverKind(), c.Type);
    const int latency = mb.GetCrossoverLatency();
    // Limits sweep across the whole range; hybrid lengths change with them.
    const AudioCount count = RunAutomated(mb, 12, [&](int block) {
      mb.BandLimits[block % 3]->SetParameterProcessing(0.05 + 0.075 * block);
      mb.CrossoverTone.SetParameterProcessing(0.1 * (block % 4));
    });
    EXPECT_EQ(count.Allocations, 0) << c.Type;
    EXPECT_EQ(count.ListAllocations, 0) << c.Type;
    EXPECT_EQ(count.Waits, 0) << c.Type;
    EXPECT_FALSE(mb.IsCrossoverReinitRequested());
    EXPECT_EQ(mb.GetCrossoverLatency(), latency);

    // The filters in force are exactly those of a fresh build for the last
    // limits: the audio thread rebuilt them, nothing waits for the timer.
    const std::vector<double> f = Frequencies(mb);
    ZCrossoverFIRFFT<float> fresh;
    ZCrossoverGeneralized analog;
    if (c.Type == Type::AnalogLP) {
      analog.Initialize(4, f.data(), 48000.0, ZCrossoverGeneralizedType(c.Slope));
      fresh.InitializeByCrossover(4, analog, 2048);
    } else {
      fresh.Initialize(4, f.data(), 48000.0, 2048, c.Type == Type::Hybrid);
    }
    const ZCrossoverFIRFFT<float>* built = mb.GetLinearPhaseCrossover();
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->Filters.GetCount(), 4);
    for (int b = 0; b < 4; ++b) {
      const ZFIRFFT<float>& x = *built->Filters[b];
      const ZFIRFFT<float>& y = *fresh.Filters[b];
      ASSERT_EQ(x.GetFFTSize(), y.GetFFTSize());
      EXPECT_EQ(x.GetEffectiveLength(), y.GetEffectiveLength()) << c.Type << " band " << b;
      EXPECT_EQ(std::vector<float>(x.GetSpectrum(), x.GetSpectrum() + x.GetFFTSize()),
                std::vector<float>(y.GetSpectrum(), y.GetSpectrum() + y.GetFFTSize()))
          << c.Type << " band " << b;
    }
  }
}

TEST_F(MultibandRebuildTest, AutomatedSpectralSettingsSwitchResolutionStepsAtTheNextBlock) {
  for (int type : {int(Type::Spectrum), int(Type::TonalTransient)}) {
    TestMultiband& mb = Open(3, AlignedOptions, 3);
    SetType(mb, type, ZCrossoverGeneralized24);
    ASSERT_EQ(mb.GetCrossoverLatency(), 2048);
    // Resolutions across all five steps and back, with the transient window
    // up to its longest and the other settings moving.
    const double resolutions[] = {0.0, 0.3, 0.55, 0.8, 1.0, 0.12, 0.9, 0.5};
    const double windows[] = {0.2, 0.01, 0.15, 0.0, 0.2, 0.05, 0.1, 0.2};
    std::vector<int> latencies;
    std::vector<double> overlaps;
    latencies.reserve(16);
    overlaps.reserve(16);
    const AudioCount count = RunAutomated(mb, 16, [&](int block) {
      if (block > 0) {
        latencies.push_back(mb.GetCrossoverLatency());
        overlaps.push_back(mb.GetSpectralCrossover(0)->GetSettings().Overlap);
      }
      if (block >= 8) {
        // Settings within the step in force only recompute.
        mb.CrossoverSmoothing.SetParameterProcessing(0.1 * block - 0.8);
        mb.BandLimits[0]->SetParameterProcessing(0.05 * block);
        return;
      }
      mb.CrossoverSpectralResolution.SetParameterProcessing(resolutions[block]);
      mb.CrossoverTransientResolution.SetParameterProcessing(
          mb.CrossoverTransientResolution.Value.ValueToRatio(windows[block]));
      mb.CrossoverTone.SetParameterProcessing(0.125 * block);
    });
    EXPECT_EQ(count.Allocations, 0) << type;
    EXPECT_EQ(count.ListAllocations, 0) << type;
    EXPECT_EQ(count.Waits, 0) << type;
    // Each block ran with the FFT size of the resolution set before it.
    for (int block = 0; block < 8; ++block) {
      const int step = int(std::rint(4.0 * resolutions[block]));
      EXPECT_EQ(latencies[size_t(block)], 512 << step) << type << " block " << block;
      EXPECT_DOUBLE_EQ(overlaps[size_t(block)], 0.6 + 0.3 * resolutions[block]) << type << " block " << block;
    }
    const ZCrossoverSpectral::Settings& settings = mb.GetSpectralCrossover(0)->GetSettings();
    EXPECT_DOUBLE_EQ(settings.Overlap, 0.75);
    EXPECT_EQ(settings.Smoothing, int(std::rint(std::pow(mb.CrossoverSmoothing.GetProcessingValue(), 2) * 0.25 * 2048)));
    EXPECT_NEAR(std::pow(10.0, mb.BandLimits[0]->GetProcessingValue()), 20.0 * std::pow(1000.0, 0.05 * 15), 1e-6);
    EXPECT_EQ(mb.GetSpectralCrossover(0)->GetLevels().Bands, 3);
  }
}

TEST_F(MultibandRebuildTest, AnotherKindOrLayoutWaitsForTheTimerWhileTheOldCrossoverRunsOn) {
  TestMultiband& mb = Open(3, AlignedOptions, 3);
  SetType(mb, Type::Analog, ZCrossoverGeneralized24);
  // The host automates the type to Linear-phase and moves a limit: building
  // FIR filters needs storage, so the analog crossover runs on.
  mb.CrossoverType.Value.Storage.Set(Type::LinearPhase);
  const AudioCount count =
      RunAutomated(mb, 4, [&](int block) { mb.BandLimits[0]->SetParameterProcessing(0.2 + 0.01 * block); });
  EXPECT_EQ(count.Allocations + count.ListAllocations + count.Waits, 0);
  EXPECT_EQ(mb.GetCrossoverKind(), Type::Analog);
  EXPECT_EQ(mb.GetLinearPhaseCrossover(), nullptr);
  mb.ServiceDeferredWork();
  EXPECT_EQ(mb.GetCrossoverKind(), Type::LinearPhase);
  EXPECT_EQ(mb.GetCrossoverLatency(), 3072);
}

}  // namespace ZAudioPluginMBRebuildTests
