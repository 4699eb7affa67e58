// The processing thread's side of the FFT users: once set up, blocks of any
// length up to the maximum allocate nothing, plan nothing and never wait
// for the planner lock, whatever the set-up thread changed in between.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "dsp/ZAudioFFTProcessor.h"
#include "dsp/ZAutoTunePitchComputer.h"
#include "dsp/ZCrossoverLevel.h"
#include "dsp/ZPitchDetectorFFT.h"
#include "support/ZAllocationCount.h"
#include "support/ZSignalTest.h"

namespace {

// Its spectral step copies every channel's input frame to its output unchanged, so the test covers
// only the framing, windowing and transforms of the base class.
class Copy : public ZAudioFFTProcessorMultiChannel {
public:
  void ProcessFFT(float** in, float** out, int n) noexcept override {
    for (int j = 0; j < Channels; ++j)
      for (int i = 0; i < n; ++i) out[j][i] = in[j][i];
  }
};

// Counts the frames handed to it, so the test can show that the blocks really reached the
// transform stage.
class Reader : public ZAudioFFTReader {
public:
  void ProcessFFT(int, float*) noexcept override { ++Frames; }
  long Frames = 0;
};

TEST(DspRealTime, ProcessingAllocatesPlansAndWaitsForNothing) {
  // Not a power of two, so block lengths never line up with the FFT sizes; the crossover is told
  // this maximum through MaximumBlock.
  constexpr int MaxBlock = 777;
  Copy processor;
  Reader reader;
  ZCrossoverSpectral crossover;
  ZPitchDetectorFFT detector;
  ZAutoTunePitchComputer corrector;
  corrector.SampleRate = 48000.0;
  corrector.Initialize();
  const std::vector<float> left = ZTestNoise(MaxBlock, 1), right = ZTestNoise(MaxBlock, 2);
  std::vector<float> outLeft(MaxBlock), outRight(MaxBlock);

  struct Round {
    int size, mode;
    double overlap;
  };
  // Each round changes the size, the windowing mode and the overlap, and sizes go both up and
  // down, so every processing pass follows a fresh set-up that differs from the one before.
  const Round rounds[] = {{1024, 0, 0.875}, {2048, 1, 0.75}, {512, 1, 0.5}, {4096, 0, 0.9}, {256, 1, 0.6}};
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.size);
    // Set-up path, on this thread.
    processor.Size = r.size;
    processor.Overlap = r.overlap;
    processor.Channels = 2;
    processor.SynthesisWindowing = r.mode == 1;
    processor.Actualise();
    reader.Size = r.size;
    reader.Overlap = r.overlap;
    reader.Actualise();
    ZCrossoverSpectral::Settings s;
    s.Mode = r.mode;
    s.Channels = 2;
    s.FFTSize = r.size;
    s.Bands = 3;
    s.Levels.Add(-40.0);
    s.Levels.Add(-20.0);
    s.Slope = 2.0;
    s.Tilt = r.mode == 1 ? 3.0 : 0.0;
    s.Smoothing = r.mode == 1 ? 3 : 0;
    s.MaximumBlock = MaxBlock;
    crossover.Initialize(s);
    // The qualification sets the fields of the ZAudioFFTReader base of the detector.
    detector.ZAudioFFTReader::Size = r.size;
    detector.ZAudioFFTReader::Overlap = r.overlap;
    detector.SampleRate = 48000.0;
    detector.Harmonics = 3;
    detector.ProductPasses = r.mode;
    detector.StabilisationTime = 0.01;
    detector.Speed = 0.7;
    detector.Actualise();

    // The sentinels make the expectations fail if the processing thread never stores its counts.
    long long allocations = -1, plans = -1;
    {
      // The planner lock stays held by the set-up thread all along: a
      // processing thread that wanted it would never finish.
      std::lock_guard<std::mutex> planner(ZFFTPlannerLock());
      // All set-up is done before this thread starts; only processing calls run on it, while this
      // thread holds the planner lock until join.
      std::thread audio([&] {
        const long long allocationsBefore = ZTestThreadAllocations();
        const long long plansBefore = ZFFTPlanCount();
        for (int block = 0; block < 60; ++block) {
          // Lengths run over 1 .. MaxBlock: block 0 gives 1, block 1 gives 98, block 8 gives 1 +
          // 776 = 777, the maximum.
          const int n = 1 + (block * 97) % MaxBlock;
          float* in[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
          float* out[2] = {outLeft.data(), outRight.data()};
          processor.Process(in, out, n);
          // A null output array is also passed, so that path is covered without allocating.
          processor.Process(in, nullptr, n);
          reader.Process(left.data(), n);
          for (int band = 0; band < 3; ++band) crossover.Process(band, in, out, n);
          detector.Process(left.data(), n);
          // Multiplying by 0.0 keeps the detector query in the loop while the corrector always
          // receives 60.
          corrector.ProcessPitch(n, 60.0 + detector.GetPitch() * 0.0);
        }
        allocations = ZTestThreadAllocations() - allocationsBefore;
        plans = ZFFTPlanCount() - plansBefore;
      });
      audio.join();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(plans, 0);
    // Frames accumulates over all rounds, so this only proves that some frame was produced.
    EXPECT_GT(reader.Frames, 0);
  }
}

}  // namespace
