#include "dsp/ZFFT.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "core/ZException.h"
#include "dsp/kernels/ZArrayGain.h"
#include "support/ZSignalTest.h"
#include "support/ZStringTest.h"

namespace {

using Spectrum = std::vector<std::complex<double>>;

// Bins 0 ... N/2 of the plain DFT in double: summed directly up to 4096
// points, by FFTW in double precision above.
Spectrum ReferenceDFT(const std::vector<float>& x) {
  const int n = int(x.size());
  Spectrum out(std::size_t(n / 2 + 1));
  if (n <= 4096) {
    for (int k = 0; k <= n / 2; ++k) {
      std::complex<double> sum = 0.0;
      for (int j = 0; j < n; ++j) {
        // Reducing k·j modulo n keeps the angle within one turn, so cos and sin stay accurate even
        // for the highest bins.
        const double angle = -2.0 * M_PI * double((std::int64_t(k) * j) % n) / double(n);
        sum += double(x[std::size_t(j)]) * std::complex<double>(std::cos(angle), std::sin(angle));
      }
      out[std::size_t(k)] = sum;
    }
    return out;
  }
  std::vector<double> in(x.begin(), x.end());
  // A real-to-complex transform of n points yields n/2 + 1 bins, so the output buffer is sized to
  // match.
  fftw_complex* spectrum = fftw_alloc_complex(std::size_t(n / 2 + 1));
  {
    // Planning and plan destruction are done under ZFFTPlannerLock because the FFTW planner is not
    // thread-safe.
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), spectrum, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
  }
  for (int k = 0; k <= n / 2; ++k) out[std::size_t(k)] = {spectrum[k][0], spectrum[k][1]};
  fftw_free(spectrum);
  return out;
}

// Every size the class supports, against the reference; then the inverse
// gives N x without the reciprocal flag and x with it. Odd offsets into a
// larger array take the engine's unaligned road.
TEST(ZFFT, MatchesTheReferenceForEverySize) {
  ZFFT<float> fft;
  for (int n = 2; n <= ZFFT<float>::MaxSize; n *= 2) {
    for (int offset : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "N " << n << " offset " << offset);
      // Seeding with n + offset gives every size and offset its own noise.
      const std::vector<float> x = ZTestNoise(n, unsigned(n + offset));
      const Spectrum reference = ReferenceDFT(x);
      // One float of slack keeps the block in bounds when it starts at offset 1.
      std::vector<float> storage(std::size_t(n + 1));
      float* data = storage.data() + offset;
      std::copy(x.begin(), x.end(), data);
      // SetSize returns the reciprocal of the size, for example 0.125 for n = 8.
      EXPECT_FLOAT_EQ(fft.SetSize(n), 1.0f / float(n));
      fft.Forward(data);
      // Float rounding of an FFT grows with log N; the values are sums of N
      // terms of size 1, so scale by sqrt N.
      const double tolerance = 2e-6 * std::sqrt(double(n)) * std::log2(double(n));
      EXPECT_NEAR(data[0], reference[0].real(), tolerance);
      EXPECT_NEAR(data[1], reference[std::size_t(n / 2)].real(), tolerance);
      double worst = 0.0;
      for (int k = 1; k < n / 2; ++k) {
        worst = std::max(worst, std::abs(double(data[2 * k]) - reference[std::size_t(k)].real()));
        worst = std::max(worst, std::abs(double(data[2 * k + 1]) - reference[std::size_t(k)].imag()));
      }
      EXPECT_LE(worst, tolerance);

      // The spectrum is saved because Inverse overwrites data in place; it is restored before the
      // second inverse.
      std::vector<float> spectrum(data, data + n);
      fft.SetApplyReciprocal(false);
      fft.Inverse(data);
      double worstRoundTrip = 0.0;
      for (int j = 0; j < n; ++j)
        worstRoundTrip = std::max(worstRoundTrip, std::abs(double(data[j]) / n - double(x[std::size_t(j)])));
      EXPECT_LE(worstRoundTrip, 1e-5);
      std::copy(spectrum.begin(), spectrum.end(), data);
      fft.SetApplyReciprocal(true);
      fft.Inverse(data);
      double worstDefault = 0.0;
      for (int j = 0; j < n; ++j)
        worstDefault = std::max(worstDefault, std::abs(double(data[j]) - double(x[std::size_t(j)])));
      EXPECT_LE(worstDefault, 1e-5);
    }
  }
}

TEST(ZFFT, UnitImpulseGivesBinsOfOne) {
  ZFFT<float> fft;
  for (int n : {2, 8, 1024}) {
    std::vector<float> x(std::size_t(n), 0.0f);
    x[0] = 1.0f;
    fft.SetSize(n);
    fft.Forward(x.data());
    // An impulse at index 0 has every bin equal to 1, so bin 0 and the Nyquist bin must come out
    // exact.
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[1], 1.0f);
    for (int k = 1; k < n / 2; ++k) {
      EXPECT_NEAR(x[std::size_t(2 * k)], 1.0f, 1e-6f);
      EXPECT_NEAR(x[std::size_t(2 * k + 1)], 0.0f, 1e-6f);
    }
  }
}

TEST(ZFFT, InverseScaleMultipliesTheResult) {
  ZFFT<float> fft;
  fft.SetSize(16);
  std::vector<float> x = ZTestNoise(16, 3), data = x;
  fft.Forward(data.data());
  fft.SetInverseScale(0.25f);
  fft.Inverse(data.data());
  for (int j = 0; j < 16; ++j) EXPECT_NEAR(data[std::size_t(j)], 0.25f * x[std::size_t(j)], 1e-6f);
}

// 64-byte aligned within buffer (room for 32 floats more than used), then
// offset by whole floats.
float* AlignedThenOffset(std::vector<float>& buffer, int offset) {
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(buffer.data()) + 63) & ~std::uintptr_t(63);
  return reinterpret_cast<float*>(at) + offset;
}

// The scale rides on the vector copy into the engine's layout: long sizes,
// on buffers the engine takes in place and on ones it copies.
TEST(ZFFT, RoundTripsScaledOnAlignedAndOffsetBuffers) {
  for (int n : {256, 512, 4096}) {
    for (int offset : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
      ZFFT<float> fft;
      fft.SetSize(n);
      const std::vector<float> x = ZTestNoise(n, 5);
      std::vector<float> buffer(std::size_t(n + 32));
      float* data = AlignedThenOffset(buffer, offset);
      std::copy(x.begin(), x.end(), data);
      fft.Forward(data);
      fft.Inverse(data);
      for (int j = 0; j < n; ++j) ASSERT_NEAR(data[j], x[std::size_t(j)], 1e-5f) << j;
      fft.Forward(data);
      fft.SetInverseScale(-3.0f);
      fft.Inverse(data);
      for (int j = 0; j < n; ++j) ASSERT_NEAR(data[j], -3.0f * x[std::size_t(j)], 3e-5f) << j;
    }
  }
}

// The spectrum left in the object is Forward's packed one bit for bit (the
// Nyquist value at N, both zero imaginary parts there), on aligned and
// offset input; no spectrum before a size is set.
TEST(ZFFT, ForwardSpectrumHoldsForwardsValuesUnpacked) {
  ZFFT<float> unsized;
  float none[4] = {1, 2, 3, 4};
  EXPECT_EQ(unsized.ForwardSpectrum(none), nullptr);
  for (int n : {2, 64, 2048}) {
    for (int offset : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
      ZFFT<float> fft;
      fft.SetSize(n);
      const std::vector<float> x = ZTestNoise(n, 9);
      std::vector<float> buffer(std::size_t(n + 32));
      float* data = AlignedThenOffset(buffer, offset);
      std::copy(x.begin(), x.end(), data);
      fft.Forward(data);
      const std::vector<float> packed(data, data + n);
      std::copy(x.begin(), x.end(), data);
      const float* c = fft.ForwardSpectrum(data);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c[0]), std::bit_cast<std::uint32_t>(packed[0]));
      EXPECT_EQ(c[1], 0.0f);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c[n]), std::bit_cast<std::uint32_t>(packed[1]));
      EXPECT_EQ(c[n + 1], 0.0f);
      for (int j = 2; j < n; ++j)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(c[j]), std::bit_cast<std::uint32_t>(packed[std::size_t(j)])) << j;
    }
  }
}

// A scaled inverse is the unscaled inverse of the spectrum multiplied by the
// scale through the array kernel, bit for bit: negative zeros, tiny and
// huge values, at lengths with and without a remainder past the vector loop.
TEST(ZFFT, ScaledInverseIsTheInverseOfTheKernelScaledSpectrum) {
  for (int n : {4, 16, 256, 512}) {
    SCOPED_TRACE(n);
    std::vector<float> spectrum = ZTestNoise(n, 11);
    spectrum[2] = -0.0f;
    spectrum[3] = 1e-40f;
    spectrum[std::size_t(n - 1)] = -3e38f;
    for (float scale : {0.25f, -3.0f}) {
      ZFFT<float> fft;
      fft.SetSize(n);
      fft.SetInverseScale(scale);
      std::vector<float> scaled = spectrum;
      fft.Inverse(scaled.data());
      const float s = scale / float(n);
      std::vector<float> expected(spectrum.size());
      ZArray_MultiplyThenAdd_FloatPtr(expected.data(), spectrum.data(), n, s, 0.0f);
      fft.SetInverseScale(1.0f);
      fft.SetApplyReciprocal(false);
      fft.Inverse(expected.data());
      for (int j = 0; j < n; ++j)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(scaled[std::size_t(j)]), std::bit_cast<std::uint32_t>(expected[std::size_t(j)]))
            << j;
    }
  }
}

TEST(ZFFT, RejectsUnsupportedSizesAndKeepsItsState) {
  ZFFT<float> fft;
  fft.SetSize(64);
  // The sizes are negative, below two, not a power of two, or too large; 131072 is a power of two
  // yet is still rejected.
  for (int n : {-4, 1, 3, 48, 65537, 131072}) {
    try {
      fft.SetSize(n);
      ADD_FAILURE() << n;
    } catch (ZException const& e) {
      EXPECT_EQ(U16(e.GetMessage()), u"Unsupported FFT size.");
      EXPECT_EQ(e.GetCode(), ZException::CodeInvalidArgument);
    }
    // A rejected SetSize leaves the earlier size of 64 in place.
    EXPECT_EQ(fft.GetSize(), 64);
  }
  // Size 0 is accepted and returns 0 rather than a reciprocal of zero.
  EXPECT_EQ(fft.SetSize(0), 0.0f);
  EXPECT_EQ(fft.GetSize(), 0);
  float data[4] = {1, 2, 3, 4};
  fft.Forward(data);  // unsized: nothing happens
  EXPECT_EQ(data[0], 1.0f);
}

}  // namespace
