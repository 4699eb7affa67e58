#include "dsp/ZAudioOversampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/ZAllocationCount.h"
#include "support/ZSignalTest.h"

namespace ZAudioOversamplingTests {

TEST(ZAudioOversampling, DesignFiguresPerRateFactorAndMode) {
  struct Case {
    double rate;
    int factor;
    bool linear;
    int taps, fft, latency, tail;
  };
  const Case cases[] = {
      {44100, 2, true, 513, 1024, 768, 256},  {48000, 4, true, 1025, 2048, 768, 256},
      {44100, 2, false, 0, 0, 0, 1024},       {96000, 16, false, 0, 0, 0, 1024},
      {44100, 1, true, 0, 0, 0, 0},           {44100, 1, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " x" << c.factor << (c.linear ? " linear" : " minimum"));
    ZAudioOversampling o;
    EXPECT_TRUE(o.Initialize(c.rate, c.factor, c.linear));
    if (c.linear && c.factor > 1) {
      EXPECT_EQ(o.GetTapCount(), c.taps);
      EXPECT_EQ(o.GetFFTSize(), c.fft);
    }
    EXPECT_EQ(o.GetLatency(), c.latency);
    EXPECT_EQ(o.GetTailSize(), c.tail);
  }
  ZAudioOversampling o;
  EXPECT_EQ(o.GetLatency(), 0);  // a new oversampler is at factor 1
  o.Initialize(44100, 2, true);
  EXPECT_FALSE(o.Initialize(44100 + 5e-11, 2, true));
  EXPECT_TRUE(o.Initialize(44100 + 5e-11, 2, false));
  EXPECT_TRUE(o.Initialize(44100, 1024, true));  // the filter stops at the transform's largest size
  EXPECT_EQ(o.GetFFTSize(), ZFFT<float>::MaxSize);
}

// Runs input through up- and down-sampling with the plug-in copying the
// oversampled signal, in blocks of the given sizes.
std::vector<float> RoundTrip(ZAudioOversampling& o, const std::vector<float>& input, const std::vector<int>& blocks,
                             ZAudioOversampling::State& state) {
  std::vector<float> out(input.size());
  size_t at = 0;
  for (size_t b = 0; at < input.size(); ++b) {
    const int n = std::min<int>(blocks[b % blocks.size()], int(input.size() - at));
    o.SetSource(state, input.data() + at, n);
    std::copy_n(state.Source.GetData(), n * o.GetFactor(), state.Destination.GetData());
    o.GetDestination(state, out.data() + at, n, false);
    at += n;
  }
  return out;
}

TEST(ZAudioOversampling, ImpulseReturnsAtTheLatencyAndDCKeepsItsLevel) {
  for (bool linear : {true, false}) {
    SCOPED_TRACE(linear);
    ZAudioOversampling o;
    o.Initialize(44100, 2, linear);
    ZAudioOversampling::State state;
    o.PrepareState(state, 512);
    std::vector<float> impulse(4096, 0.0f);
    impulse[100] = 1.0f;
    const std::vector<float> y = RoundTrip(o, impulse, {512, 100, 3}, state);
    const size_t peak = size_t(std::max_element(y.begin(), y.end()) - y.begin());
    if (linear) {
      EXPECT_EQ(peak, 100u + 768u);
      EXPECT_NEAR(y[peak], 1.0f, 0.05f);  // band-limited to 0.98 of the host Nyquist
    } else {
      EXPECT_LT(peak, 130u);  // minimum phase: right behind the input
    }
    // DC up by 2 settles at 1 in the oversampled buffer.
    o.ClearState(state);
    const std::vector<float> ones(2048, 1.0f);
    o.SetSource(state, ones.data(), 2048);
    const float* up = state.Source.GetData();
    for (int i = 4096 - 64; i < 4096; ++i) EXPECT_NEAR(up[i], 1.0f, 1e-4f) << i;
  }
}

TEST(ZAudioOversampling, BlocksAgreeNullSourceAndAdd) {
  const std::vector<float> noise = ZTestNoise(3000, 11);
  for (bool linear : {true, false}) {
    ZAudioOversampling o;
    o.Initialize(48000, 4, linear);
    ZAudioOversampling::State a, b;
    o.PrepareState(a, 1024);
    o.PrepareState(b, 1024);
    const std::vector<float> whole = RoundTrip(o, noise, {1000}, a);
    const std::vector<float> pieces = RoundTrip(o, noise, {1, 64, 333, 7}, b);
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(whole[i], pieces[i], 1e-4f) << linear << " " << i;

    // add: adds into the destination; a null source is silence.
    o.ClearState(a);
    std::vector<float> out(64, 0.5f);
    o.SetSource(a, nullptr, 64);
    EXPECT_EQ(*std::max_element(a.Source.GetData(), a.Source.GetData() + 256), 0.0f);
    o.GetDestination(a, out.data(), 64, true);
    for (float v : out) EXPECT_EQ(v, 0.5f);
    o.SetNullSource(a, 64);
    o.GetDestination(a, out.data(), 64, false);
    for (float v : out) EXPECT_EQ(v, 0.0f);
  }
}

// Up-sampling is the zero-stuffed input times the factor through the
// design's own filter, bit for bit, whatever the buffers held before: each
// factor, a block shorter than the state's room, a linear-phase filter run
// alongside on the same stuffed samples.
TEST(ZAudioOversampling, SourceIsTheStuffedInputThroughTheFilter) {
  const std::vector<float> noise = ZTestNoise(700, 5);
  for (int factor : {2, 3, 4}) {
    SCOPED_TRACE(factor);
    ZAudioOversampling o;
    o.Initialize(44100, factor, true);
    ZAudioOversampling::State state;
    o.PrepareState(state, 512);
    ZFIRFFT<float> fir;
    fir.InitializeLowPass(0.49 * 44100, factor * 44100.0, o.GetTapCount() - 1, -1, 1);
    fir.InitializeFFT();
    ASSERT_EQ(fir.GetTapCount(), o.GetTapCount());
    ZFIRFFT<float>::StateFFT reference;
    reference.Prepare(fir, 512 * factor);
    int at = 0;
    for (int n : {512, 100, 88}) {
      // Stale values where the stuffed zeros go.
      std::fill_n(state.Source.GetData(), state.Source.GetCount(), 7.0f);
      o.SetSource(state, noise.data() + at, n);
      std::vector<float> stuffed(size_t(n * factor), 0.0f);
      for (int i = 0; i < n; ++i) stuffed[size_t(i * factor)] = noise[size_t(at + i)] * float(factor);
      fir.ProcessSamplesFFT(reference, stuffed.data(), stuffed.data(), n * factor);
      for (int i = 0; i < n * factor; ++i)
        ASSERT_EQ(state.Source.GetData()[i], stuffed[size_t(i)]) << "block from " << at << " at " << i;
      at += n;
    }
  }
}

TEST(ZAudioOversampling, VaryingBlocksAllocateNothing) {
  for (bool linear : {true, false}) {
    ZAudioOversampling o;
    o.Initialize(44100, 8, linear);
    ZAudioOversampling::State state;
    o.PrepareState(state, 512);
    const std::vector<float> noise = ZTestNoise(512, 2);
    std::vector<float> out(512);
    const long long before = ZTestThreadAllocations();
    for (int n : {512, 1, 77, 256, 512, 13}) {
      o.SetSource(state, noise.data(), n);
      o.GetDestination(state, out.data(), n, false);
    }
    EXPECT_EQ(ZTestThreadAllocations() - before, 0) << linear;
    EXPECT_EQ(o.GetCapacity(state), 512);
  }
}

}  // namespace ZAudioOversamplingTests
