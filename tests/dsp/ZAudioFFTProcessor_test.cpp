#include "dsp/ZAudioFFTProcessor.h"
#include "dsp/ZArrayOfBusses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/ZException.h"
#include "support/ZSignalTest.h"

namespace {

// Output spectra = input spectra times a gain per output bus (bus b gets
// input bus 0 times b + 1); remembers the pointer arrays of the last frame.
class Identity : public ZAudioFFTProcessorMultiChannel {
public:
  void ProcessFFT(float** in, float** out, int n) noexcept override {
    ++Frames;
    for (int b = 0; b < OutputBusses; ++b)
      for (int j = 0; j < Channels; ++j)
        for (int i = 0; i < n; ++i) out[b * Stride + j][i] = in[j][i] * float(b + 1);
    LastIn = in;
    LastOut = out;
  }
  int Frames = 0;
  float** LastIn = nullptr;
  float** LastOut = nullptr;
};

// Runs x through p in blocks of the given size (one channel, one bus).
std::vector<float> RunBlocks(ZAudioFFTProcessorMultiChannel& p, const std::vector<float>& x, int block) {
  std::vector<float> y(x.size());
  for (std::size_t at = 0; at < x.size(); at += std::size_t(block)) {
    const int n = int(std::min<std::size_t>(std::size_t(block), x.size() - at));
    float* in[1] = {const_cast<float*>(x.data() + at)};
    float* out[1] = {y.data() + at};
    p.Process(in, out, n);
  }
  return y;
}

TEST(ZAudioFFTProcessor, IdentityDelaysByExactlyTheFrameLength) {
  const int n = 1024;
  const std::vector<float> x = ZTestNoise(12 * n, 1);
  for (bool synthesis : {false, true}) {
    for (int block : {1, 3, 128, 1024, 10240}) {
      SCOPED_TRACE(testing::Message() << "block " << block << " synthesis windowing " << synthesis);
      Identity p;
      p.Size = n;
      p.Overlap = 0.875;
      p.SynthesisWindowing = synthesis;
      p.Actualise();
      EXPECT_EQ(p.GetOverlapSamples(), 896);
      EXPECT_EQ(p.GetHop(), 128);
      const std::vector<float> y = RunBlocks(p, x, block);
      for (int i = 0; i < n; ++i) ASSERT_NEAR(y[std::size_t(i)], 0.0f, 1e-6f) << i;
      // Squared windows at 1/8 hop leave a ripple well below 1 %.
      const float tolerance = synthesis ? 0.01f : 1e-5f;
      float worst = 0.0f;
      for (std::size_t i = std::size_t(n); i < x.size(); ++i) worst = std::max(worst, std::fabs(y[i] - x[i - n]));
      EXPECT_LE(worst, tolerance);
    }
  }
}

TEST(ZAudioFFTProcessor, OutputDoesNotDependOnHowTheInputIsCut) {
  // Frames and accumulators wrap at every position over a run; each output
  // sample must still be the same sum, in the same order, to the bit.
  const std::vector<float> x = ZTestNoise(6000, 4);
  for (double overlap : {0.0, 0.5, 0.875, 1.0 - 5.0 / 64.0})
    for (bool synthesis : {false, true}) {
      SCOPED_TRACE(testing::Message() << "overlap " << overlap << " synthesis windowing " << synthesis);
      auto make = [&](Identity& p) {
        p.Size = 64;
        p.Overlap = overlap;
        p.SynthesisWindowing = synthesis;
        p.Actualise();
      };
      Identity whole;
      make(whole);
      const std::vector<float> expected = RunBlocks(whole, x, int(x.size()));
      Identity cut;
      make(cut);
      std::vector<float> y(x.size());
      std::mt19937 random(7);
      for (std::size_t at = 0; at < x.size();) {
        const int n = int(std::min<std::size_t>(random() % 150, x.size() - at));
        float* in[1] = {const_cast<float*>(x.data() + at)};
        float* out[1] = {y.data() + at};
        cut.Process(in, out, n);
        at += std::size_t(n);
      }
      EXPECT_EQ(y, expected);
      EXPECT_EQ(cut.Frames, whole.Frames);
    }
}

TEST(ZAudioFFTProcessor, OddHopKeepsTheLevelOfASteadySine) {
  // 1 ms hop at 44.1 kHz: the overlap ratio gives a whole number of samples
  // only approximately; the scale uses the hop actually taken.
  const int n = 2048;
  Identity p;
  p.Size = n;
  p.Overlap = 1.0 - 44.1 / 2048.0;
  p.Actualise();
  EXPECT_EQ(p.GetHop(), 45);
  std::vector<float> x(static_cast<std::size_t>(20 * n));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0));
  const std::vector<float> y = RunBlocks(p, x, 512);
  double in = 0.0, out = 0.0;
  for (std::size_t i = std::size_t(4 * n); i < x.size(); ++i) {
    out += double(y[i]) * y[i];
    in += double(x[i - n]) * x[i - n];
  }
  EXPECT_NEAR(10.0 * std::log10(out / in), 0.0, 0.01);
}

TEST(ZAudioFFTProcessor, EmptyBlockChangesNoFrame) {
  Identity p;
  p.Size = 64;
  p.Actualise();
  const std::vector<float> x = ZTestNoise(200, 2);
  const std::vector<float> y1 = RunBlocks(p, x, 50);
  float* in[1] = {nullptr};
  float* out[1] = {nullptr};
  const int frames = p.Frames;
  p.Process(in, out, 0);
  EXPECT_EQ(p.Frames, frames);
  Identity q;  // the same history without the empty call
  q.Size = 64;
  q.Actualise();
  RunBlocks(q, x, 50);
  const std::vector<float> more = ZTestNoise(100, 3);
  EXPECT_EQ(RunBlocks(p, more, 100), RunBlocks(q, more, 100));
}

TEST(ZAudioFFTProcessor, StrideAndBusLayout) {
  {
    Identity p;
    p.Size = 32;
    p.Channels = 3;
    p.Stride = 7;
    p.Actualise();  // one bus each way: the stride is the channel count
    EXPECT_EQ(p.GetStride(), 3);
  }
  Identity p;
  p.Size = 32;
  p.Channels = 2;
  p.Stride = 3;
  p.OutputBusses = 2;
  p.Actualise();
  ASSERT_EQ(p.GetStride(), 3);
  std::vector<float> a = ZTestNoise(256, 4), b = ZTestNoise(256, 5);
  std::vector<std::vector<float>> outs(6, std::vector<float>(256, 7.0f));
  float* in[3] = {a.data(), b.data(), nullptr};
  float* out[6] = {outs[0].data(), outs[1].data(), nullptr, outs[3].data(), outs[4].data(), nullptr};
  p.Process(in, out, 256);
  ASSERT_GT(p.Frames, 0);
  EXPECT_EQ(p.LastIn[2], nullptr);
  EXPECT_EQ(p.LastOut[2], nullptr);
  EXPECT_EQ(p.LastOut[5], nullptr);
  for (int i = 32; i < 256; ++i) {
    EXPECT_NEAR(outs[0][std::size_t(i)], a[std::size_t(i - 32)], 1e-5f);
    EXPECT_NEAR(outs[1][std::size_t(i)], b[std::size_t(i - 32)], 1e-5f);
    EXPECT_NEAR(outs[3][std::size_t(i)], 2.0f * a[std::size_t(i - 32)], 2e-5f);
    EXPECT_NEAR(outs[4][std::size_t(i)], 2.0f * b[std::size_t(i - 32)], 2e-5f);
  }
}

TEST(ZAudioFFTProcessor, OverlapLimitsAndBadSizes) {
  EXPECT_EQ(ZFFTOverlapSamples(1.0, 1024), 1023);
  EXPECT_EQ(ZFFTOverlapSamples(-0.5, 1024), 0);
  EXPECT_EQ(ZFFTOverlapSamples(std::nan(""), 1024), 0);
  EXPECT_EQ(ZFFTOverlapSamples(0.5, 0), 0);

  Identity p;
  p.Size = 1000;  // not a power of two
  EXPECT_THROW(p.Actualise(), ZException);
  std::vector<float> x(64, 1.0f), y(64, 5.0f);
  float* in[1] = {x.data()};
  float* out[1] = {y.data()};
  p.Process(in, out, 64);  // never set up: silence, no framing
  EXPECT_EQ(p.Frames, 0);
  EXPECT_EQ(y[0], 0.0f);
  Identity huge;  // storage beyond 2^26 floats is refused before anything is allocated
  huge.Size = 65536;
  huge.Channels = 600;
  EXPECT_THROW(huge.Actualise(), ZException);
  p.Size = 0;
  p.Actualise();  // not configured: nothing happens
  p.Process(in, out, 64);
  EXPECT_EQ(p.Frames, 0);
}

// Counts frames and where they came.
class FrameCounter : public ZAudioFFTReader {
public:
  void ProcessFFT(int, float*) noexcept override { Frames.push_back(Seen); }
  std::vector<long> Frames;
  long Seen = 0;
};

TEST(ZAudioFFTReader, FirstFrameAfterNSamplesThenEveryHop) {
  FrameCounter r;
  r.Size = 256;
  r.Overlap = 0.75;
  r.Actualise();
  r.Reset();
  std::vector<float> x(1000, 0.5f);
  for (std::size_t i = 0; i < x.size(); ++i) {
    r.Seen = long(i) + 1;
    r.Process(&x[i], 1);
  }
  ASSERT_GE(r.Frames.size(), 3u);
  EXPECT_EQ(r.Frames[0], 256);
  for (std::size_t k = 1; k < r.Frames.size(); ++k) EXPECT_EQ(r.Frames[k] - r.Frames[k - 1], 64);
  // The same count in one long block.
  FrameCounter once;
  once.Size = 256;
  once.Overlap = 0.75;
  once.Actualise();
  once.Reset();
  once.Process(x.data(), int(x.size()));
  EXPECT_EQ(once.Frames.size(), r.Frames.size());
}

}  // namespace

namespace {

TEST(ZArrayOfBusses, SlotsFollowBusChannelAndStride) {
  ZArrayOfBussesT<float, 8> a;
  a.SetBusCountIfLower(2, 2, 3, 100);
  ASSERT_EQ(a.GetAllocatedLength(), 100);
  float** p = a.GetPointers();
  EXPECT_EQ(p[1] - p[0], 100);
  EXPECT_EQ(p[2], nullptr);
  EXPECT_EQ(p[3] - p[0], 200);  // bus 1, channel 0: the third block
  EXPECT_EQ(p[5], nullptr);
  const float* block = p[0];
  a.SetBusCountIfLower(2, 2, 3, 40);  // shorter: the block stays
  EXPECT_EQ(a.GetAllocatedLength(), 100);
  EXPECT_EQ(a.GetPointers()[0], block);
  EXPECT_EQ(a.GetPointers()[1] - block, 40);
  a.SetBusCountIfLower(2, 2, 3, 150);  // longer: grows
  EXPECT_EQ(a.GetAllocatedLength(), 150);
  a.SetCount(3, 10);
  EXPECT_EQ(a.GetTotalChannels(), 3);
  EXPECT_EQ(a.GetPointers()[2] - a.GetPointers()[0], 20);
}

}  // namespace
