// FIR filters run by FFT block convolution, their sample queue, and the
// linear-phase crossovers built from them.
#include "dsp/ZCrossoverFIRFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/ZException.h"
#include "support/ZStringTest.h"

namespace ZCrossoverFIRFFTTests {
namespace {

constexpr double Rate = 48000.0;

// The band outputs of an impulse through every band filter, summed.
std::vector<double> SummedImpulse(ZCrossoverFIRFFT<float>& x, int total) {
  std::vector<double> sum(size_t(total), 0.0);
  for (ZFIRFFT<float>* filter : x.Filters) {
    ZFIRFFT<float>::StateFFT state;
    state.Prepare(*filter, total);
    std::vector<float> io(size_t(total), 0.0f);
    io[0] = 1.0f;
    filter->ProcessSamplesFFT(state, io.data(), io.data(), total);
    for (int i = 0; i < total; ++i) sum[size_t(i)] += io[size_t(i)];
  }
  return sum;
}

}  // namespace

TEST(ZFIR, LowPassDesign) {
  ZFIRFFT<float> fir;
  fir.InitializeLowPass(1000, Rate, 1024, 1000, 1);
  ASSERT_EQ(fir.GetTapCount(), 1025);
  EXPECT_EQ(fir.GetEffectiveLength(), 601);
  EXPECT_EQ(std::count_if(fir.GetTaps(), fir.GetTaps() + 1025, [](float v) { return v != 0.0f; }), 601);
  fir.InitializeFFT();
  EXPECT_EQ(fir.GetFFTSize(), 2048);

  // Without the window the taps are the bare sinc; its complement has no DC.
  fir.InitializeLowPass(1000, Rate, 1024, -1, 0);
  EXPECT_EQ(fir.GetTaps()[512], float(2 * 1000 / Rate));
  const double sum = std::accumulate(fir.GetTaps(), fir.GetTaps() + 1025, 0.0);
  fir.Invert();
  EXPECT_NEAR(std::accumulate(fir.GetTaps(), fir.GetTaps() + 1025, 0.0), 1.0 - sum, 1e-6);
  fir.SetTapCount(2000);
  EXPECT_EQ(fir.GetTapCount(), 2000);
  EXPECT_EQ(fir.GetTaps()[1999], 0.0f);
}

TEST(ZFIR, BlockConvolutionDelaysByHalfTheFFTSizeAndTheCentre) {
  ZFIRFFT<float> fir;
  fir.InitializeLowPass(1000, Rate, 1024, 1000, 1);
  fir.InitializeFFT();
  ZFIRFFT<float>::StateFFT state;
  state.Prepare(fir, 1024);
  std::vector<float> x(2048);
  for (int i = 0; i < 2048; ++i) x[size_t(i)] = float(std::sin(i * 0.037) + 0.3 * std::sin(i * 0.61));
  std::vector<float> y(2048);
  fir.ProcessSamplesFFT(state, x.data(), y.data(), 1024);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(y[size_t(i)], 0.0f) << i;
  fir.ProcessSamplesFFT(state, x.data() + 1024, y.data() + 1024, 1024);
  // Tap k of the centred filter meets x[n - 1024 - k]: the lag is 1024 plus
  // the centre's 512.
  for (int n = 1024; n < 2048; n += 17) {
    double expected = 0.0;
    for (int k = 0; k < 1025 && n - 1024 - k >= 0; ++k) expected += double(fir.GetTaps()[k]) * x[size_t(n - 1024 - k)];
    EXPECT_NEAR(y[size_t(n)], expected, 1e-4) << n;
  }
}

// The halved run gives every second output of the full one, to rounding:
// filters of a few taps up to the oversampler's, uneven even-sized blocks,
// in place, and again after a reset. The wide filters pass the upper half
// of the band, whose bins the halved run folds onto the lower half (a low
// pass leaves them all but empty).
TEST(ZFIR, HalvedRunKeepsTheEvenOutputsOfTheFullOne) {
  struct Case {
    int taps;
    double cutoff;
  };
  for (const Case& c : {Case{4, 10000}, Case{63, 5000}, Case{512, 21609}, Case{63, 40000}, Case{512, 38000}}) {
    ZFIRFFT<float> fir;
    fir.InitializeLowPass(c.cutoff, 2 * Rate, c.taps, -1, 1);
    fir.InitializeFFT();
    const int blocks[] = {2, 64, 1000, 6, 512, 130, 2048, 4};
    int total = 0;
    for (int b : blocks) total += b;
    ZFIRFFT<float>::StateFFT full, halved;
    full.Prepare(fir, 2048);
    halved.Prepare(fir, 2048);
    std::vector<float> x(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
      x[size_t(i)] = float(std::sin(i * 0.037) + 0.5 * std::sin(i * 1.9) + 0.2 * std::sin(i * 2.9));
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(testing::Message() << c.taps << " taps, round " << round);
      std::vector<float> y(x), h(x);
      int at = 0;
      for (int b : blocks) {
        fir.ProcessSamplesFFT(full, y.data() + at, y.data() + at, b);
        fir.ProcessSamplesFFTHalved(halved, h.data() + at, h.data() + at, b);
        // The halved outputs land in the block's first half.
        for (int i = 0; i < b / 2; ++i)
          ASSERT_NEAR(h[size_t(at + i)], y[size_t(at + 2 * i)], 2e-6) << at + 2 * i;
        at += b;
      }
      full.Reset();
      halved.Reset();
    }
  }
}

// How the samples are cut into calls changes no bit: two at a time (always
// through the input queue) against calls that start on an empty queue with
// whole blocks and more (read straight from the input), that leave a
// remainder queued, and that arrive while one is queued; in place and
// apart, full and halved.
TEST(ZFIR, CallSizesLeaveTheOutputBitsAlone) {
  for (const int taps : {63, 512}) {
    ZFIRFFT<float> fir;
    fir.InitializeLowPass(0.49 * Rate, 2 * Rate, taps, -1, 1);
    fir.InitializeFFT();
    const int b = fir.GetBlockSize();
    const int calls[] = {2 * b, 6, 2 * b + 10, b - 16, 3 * b, b, 4, b - 4, 2 * b + 2};
    int total = 0;
    for (int c : calls) total += c;
    std::vector<float> x(size_t(total) + 1);
    for (int i = 0; i < total; ++i) x[size_t(i)] = float(std::sin(i * 0.043) + 0.4 * std::sin(i * 2.3));
    for (const bool halved : {false, true}) {
      SCOPED_TRACE(testing::Message() << taps << " taps" << (halved ? ", halved" : ""));
      auto run = [&](ZFIRFFT<float>::StateFFT& state, const float* in, float* out, int count) {
        if (halved)
          fir.ProcessSamplesFFTHalved(state, in, out, count);
        else
          fir.ProcessSamplesFFT(state, in, out, count);
      };
      const int per = halved ? 2 : 1;
      ZFIRFFT<float>::StateFFT pairs, sized, inPlace;
      for (ZFIRFFT<float>::StateFFT* s : {&pairs, &sized, &inPlace}) s->Prepare(fir, 3 * b + 16);
      const size_t length = static_cast<size_t>(total);
      std::vector<float> want(length), got(length), io(x);
      for (int at = 0; at < total; at += 2) run(pairs, x.data() + at, want.data() + at / per, 2);
      int at = 0;
      for (int c : calls) {
        run(sized, x.data() + at, got.data() + at / per, c);
        run(inPlace, io.data() + at, io.data() + at, c);
        for (int i = 0; i < c / per; ++i) io[size_t(at / per + i)] = io[size_t(at + i)];
        at += c;
      }
      const int outputs = total / per;
      ASSERT_GT(std::count_if(want.begin(), want.begin() + outputs, [](float v) { return v != 0.0f; }), outputs / 2);
      for (int i = 0; i < outputs; ++i) {
        ASSERT_EQ(std::bit_cast<uint32>(got[size_t(i)]), std::bit_cast<uint32>(want[size_t(i)])) << i;
        ASSERT_EQ(std::bit_cast<uint32>(io[size_t(i)]), std::bit_cast<uint32>(want[size_t(i)])) << i;
      }
    }
  }
}

TEST(ZArrayQueue, GetNeedsEnoughQueuedSamples) {
  ZArrayQueue<float> queue;
  const float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  queue.Put(nine, 9);
  queue.Put(nine, 0);
  queue.Put(0.5f, 0);
  float out[10] = {};
  try {
    queue.Get(out, 10);
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"Not enough data in the queue.");
  }
  ASSERT_EQ(queue.GetCount(), 9);
  queue.Put(0.5f, 1);
  queue.Get(out, 10);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[8], 9.0f);
  EXPECT_EQ(out[9], 0.5f);
  EXPECT_EQ(queue.GetCount(), 0);
}

TEST(ZCrossoverFIRFFT, TwoLinearPhaseBandsSumToAUnitImpulseAtTheCentre) {
  ZCrossoverFIRFFT<float> x;
  const double f[] = {1000.0};
  x.Initialize(2, f, Rate, 2048, false);
  ASSERT_EQ(x.Filters.GetCount(), 2);
  EXPECT_EQ(x.GetLatency(), 3072);
  for (int i = 0; i < 2048; ++i) {
    const double sum = double(x.Filters[0]->GetTaps()[i]) + x.Filters[1]->GetTaps()[i];
    ASSERT_NEAR(sum, i == 1024 ? 1.0 : 0.0, 1e-6) << i;
  }
  // Band 0 is the Kaiser-windowed 1025-tap low-pass moved to the centre.
  ZFIR<float> lowPass;
  lowPass.InitializeLowPass(1000, Rate, 1024, -1, 1);
  for (int i = 0; i < 1025; i += 50) EXPECT_EQ(x.Filters[0]->GetTaps()[512 + i], lowPass.GetTaps()[i]) << i;
}

TEST(ZCrossoverFIRFFT, BandsOfEveryBuildAddUpToTheDelayedInput) {
  ZCrossoverGeneralized analog;
  const double f[] = {200.0, 2000.0, 8000.0};
  analog.Initialize(4, f, Rate, ZCrossoverGeneralized24);
  struct Case {
    int Kind;  // 0 linear-phase, 1 hybrid, 2 analog
    double Tolerance;
  };
  for (const Case& c : {Case{0, 0.02}, Case{1, 0.02}, Case{2, 0.05}}) {
    ZCrossoverFIRFFT<float> x;
    if (c.Kind == 2)
      x.InitializeByCrossover(4, analog, 2048);
    else
      x.Initialize(4, f, Rate, 2048, c.Kind == 1);
    const int latency = x.GetLatency();
    EXPECT_EQ(latency, 3072) << c.Kind;
    const std::vector<double> sum = SummedImpulse(x, 8192);
    EXPECT_NEAR(sum[size_t(latency)], 1.0, c.Tolerance) << c.Kind;
    double elsewhere = 0.0;
    for (int i = 0; i < 8192; ++i)
      if (i != latency) elsewhere = std::max(elsewhere, std::fabs(sum[size_t(i)]));
    EXPECT_LT(elsewhere, c.Tolerance) << c.Kind;
  }
}

TEST(ZCrossoverFIRFFT, HybridLengthsFollowTheFrequencyAndAnalogBandsAreSymmetric) {
  ZCrossoverFIRFFT<float> hybrid;
  const double f[] = {100.0, 1000.0};
  hybrid.Initialize(3, f, Rate, 2048, true);
  // The 1000 Hz low-pass lives on as the last band's complement.
  EXPECT_EQ(hybrid.Filters[2]->GetEffectiveLength(), 601);
  EXPECT_EQ(hybrid.Filters[0]->GetEffectiveLength(), 1025);

  ZCrossoverGeneralized analog;
  const double split[] = {1000.0};
  analog.Initialize(2, split, Rate, ZCrossoverGeneralized24);
  ZCrossoverFIRFFT<float> x;
  x.InitializeByCrossover(2, analog, 2048);
  const float* h = x.Filters[0]->GetTaps();
  for (int i = 1; i < 1024; i += 31) EXPECT_NEAR(h[1024 - i], h[1024 + i], 1e-6) << i;
  EXPECT_NEAR(std::accumulate(h, h + 2048, 0.0), 1.0, 1e-4);
  // The magnitude at 1 kHz: -6 dB.
  double re = 0.0, im = 0.0;
  for (int i = 0; i < 2048; ++i) {
    re += h[i] * std::cos(2 * M_PI * 1000.0 * i / Rate);
    im += h[i] * std::sin(2 * M_PI * 1000.0 * i / Rate);
  }
  EXPECT_NEAR(std::hypot(re, im), 0.5, 0.01);
}

}  // namespace ZCrossoverFIRFFTTests
