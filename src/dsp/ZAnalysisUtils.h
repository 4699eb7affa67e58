#pragma once
// ZSpectralUtils: the autocorrelation pitch helpers (ZPitchDetectorFFT.cpp),
// peak detection with peak boundaries in a magnitude
// spectrum, and a smoothed spectral envelope. Plain functions over the
// caller's arrays: any thread, no allocation, nothing throws.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "dsp/ZFFT.h"
#include "dsp/kernels/ZArrayBins.h"

// For each set of eight flags (bit j for the j-th): the places of the set
// ones in ascending order, a byte each from the lowest, and their count.
struct ZPeakPlaceTable {
  std::uint64_t Places[256];
  unsigned char Counts[256];
  constexpr ZPeakPlaceTable() : Places(), Counts() {
    for (int mask = 0; mask < 256; ++mask) {
      int count = 0;
      for (int j = 0; j < 8; ++j)
        if (mask & (1 << j)) Places[mask] |= std::uint64_t(j) << (8 * count++);
      Counts[mask] = (unsigned char)count;
    }
  }
};
inline constexpr ZPeakPlaceTable ZPeakPlaces{};

struct ZSpectralUtils {
  // Lag in samples of the strongest autocorrelation peak past the first
  // zero crossings of the n-sample frame, or -1; periodCount = n div lag
  // (the FFT bin of the fundamental), -1 for a frame of almost no energy.
  // fft must already have the size of the next power of two >= 2n, and work
  // room for that many floats: nothing is sized here. Returns -1 (and
  // periodCount -1) for n below 4 or an FFT of another size.
  template <class T>
  static int GetFundamentalUsingAutoCorrelation(int n, const T* data, int& periodCount, ZFFT<T>& fft, T* work) noexcept;
  // The autocorrelation FFT length for an n-sample frame.
  static int AutoCorrelationSize(int n);

  // Bins j = 2 ... n - 3 that exceed both neighbours on each side, in
  // ascending order, at most min(maxPeaks, n) of them; returns their count
  // (entries of peaks past it, within that many, may be overwritten).
  // With bounds (room for count + 1 entries): bounds[0] = 1, bounds[k] the
  // first smallest bin strictly between peaks k - 1 and k, bounds[count] =
  // n, so peak k spans bounds[k] ... bounds[k + 1] - 1. Fewer than five bins
  // give no peak and bounds[0] = n.
  template <class T>
  static int DetectPeaks(const T* s, int n, int* peaks, int* bounds, int maxPeaks) {
    const int limit = maxPeaks < n ? maxPeaks : n;
    if (n < 5 || limit <= 0) {
      if (bounds) bounds[0] = n;
      return 0;
    }
    int count = 0;
    // Piece by piece: the comparisons first (for floats the peak-flag
    // kernel), then the peaks taken eight flags at a time, a set flag's place from
    // its lowest bit (peaks are a fraction of the bins).
    static_assert(std::endian::native == std::endian::little, "the first flag is the lowest byte");
    constexpr int Piece = 256;
    unsigned char isPeak[Piece];
    for (int start = 2; start <= n - 3 && count < limit; start += Piece) {
      const int end = n - 2 - start < Piece ? n - 2 : start + Piece;
      const int length = end - start;
      if constexpr (std::is_same_v<T, float>) {
        ZArray_PeakFlags_FloatPtr(isPeak, s + start, length);
      } else {
        for (int j = start; j < end; ++j)
          isPeak[j - start] =
              (unsigned char)((s[j - 1] < s[j]) & (s[j] > s[j + 1]) & (s[j] > s[j - 2]) & (s[j] > s[j + 2]));
      }
      int i = 0;
      // Eight flags at once while eight more peaks fit: all eight places
      // stored, the count advanced by the peaks among them (no branch on
      // how many there are, which a loop over the set flags mispredicted).
      for (; i + 8 <= length && count + 8 <= limit; i += 8) {
        std::uint64_t flags;
        std::memcpy(&flags, isPeak + i, sizeof flags);
        const unsigned mask = unsigned((flags * 0x0102040810204080ULL) >> 56);
        const __m128i places = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)ZPeakPlaces.Places[mask]), _mm_setzero_si128());
        const __m128i base = _mm_set1_epi32(start + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(peaks + count),
                         _mm_add_epi32(base, _mm_unpacklo_epi16(places, _mm_setzero_si128())));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(peaks + count + 4),
                         _mm_add_epi32(base, _mm_unpackhi_epi16(places, _mm_setzero_si128())));
        count += ZPeakPlaces.Counts[mask];
      }
      for (; i + 8 <= length && count < limit; i += 8) {
        std::uint64_t flags;
        std::memcpy(&flags, isPeak + i, sizeof flags);
        while (flags && count < limit) {
          peaks[count++] = start + i + (std::countr_zero(flags) >> 3);
          flags &= flags - 1;
        }
      }
      for (; i < length && count < limit; ++i)
        if (isPeak[i]) peaks[count++] = start + i;
    }
    if (bounds) {
      bounds[0] = 1;
      for (int k = 1; k < count; ++k) {
        const int first = peaks[k - 1] + 1, end = peaks[k];
        if constexpr (std::is_same_v<T, float>) {
          if (end - first <= 8 && first + 8 <= n) {
            bounds[k] = first + FirstSmallestOfEight(s + first, end - first);
            continue;
          }
        }
        int lowest = first;
        for (int j = first + 1; j < end; ++j)
          if (s[j] < s[lowest]) lowest = j;
        bounds[k] = lowest;
      }
      bounds[count] = n;
    }
    return count;
  }

  // The place within s[0 .. count - 1] (1 <= count <= 8; eight floats
  // readable) that the scan "a bin below the smallest so far replaces it"
  // from s[0] ends on, without a branch: most gaps between peaks are that
  // short, and each scan's exit was a mispredicted branch. The scan ends on
  // the first bin equal to the smallest of the bins that are not NaN,
  // unless s[0] is NaN (then no comparison holds and it ends on 0).
  static int FirstSmallestOfEight(const float* s, int count) noexcept {
    const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
    const __m128i limit = _mm_set1_epi32(count);
    const __m128 in0 = _mm_castsi128_ps(_mm_cmpgt_epi32(limit, lanes));
    const __m128 in1 = _mm_castsi128_ps(_mm_cmpgt_epi32(limit, _mm_add_epi32(lanes, _mm_set1_epi32(4))));
    const __m128 a = _mm_loadu_ps(s), b = _mm_loadu_ps(s + 4);
    const __m128 infinity = _mm_set1_ps(__builtin_inff());
    // Bins past the gap and NaN never replace the smallest: infinity there.
    const __m128 useA = _mm_and_ps(in0, _mm_cmpord_ps(a, a)), useB = _mm_and_ps(in1, _mm_cmpord_ps(b, b));
    const __m128 wa = _mm_or_ps(_mm_and_ps(useA, a), _mm_andnot_ps(useA, infinity));
    const __m128 wb = _mm_or_ps(_mm_and_ps(useB, b), _mm_andnot_ps(useB, infinity));
    __m128 m = _mm_min_ps(wa, wb);
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    // Zeros of either sign compare equal, so which one the minimum keeps
    // does not move the place.
    const int equal = _mm_movemask_ps(_mm_and_ps(in0, _mm_cmpeq_ps(a, m))) |
                      (_mm_movemask_ps(_mm_and_ps(in1, _mm_cmpeq_ps(b, m))) << 4);
    const int nan = _mm_movemask_ps(_mm_cmpunord_ps(a, a)) & 1;
    return nan != 0 || equal == 0 ? 0 : std::countr_zero(unsigned(equal));
  }

  // A smoothed and scaled copy of the spectrum: three passes of a backward
  // and a forward one-pole smoother with factors 0.7^a, 0.5^a and 0.3^a,
  // a = sampleRate x 0.021333 / n (the bin spacing over 23.4375 Hz when n
  // is half the FFT size). Single-precision arithmetic.

  // The same envelope to the bit, faster for long spectra: each pass runs
  // as several chains over pieces of the spectrum at once, every chain
  // but the first started a little early from a guess. A one-pole
  // recursion forgets its start, so the guessed chain meets the exact one
  // within a few dozen bins; where its state on entering its piece is not
  // the exact state bit for bit, the piece is redone bin by bin until the
  // two agree. scratch holds EnvelopeScratchSize(n) floats; s and e may be
  // the same array. No allocation, nothing throws.
  static int EnvelopeScratchSize(int n) { return n > 0 ? 2 * (n + 2 * EnvelopePad(n)) : 0; }
  static void GenerateSpectralEnvelope(const float* s, float* e, int n, double sampleRate, float* scratch) noexcept;
  // Both spectra through the form above, each with its own scratch (the
  // two side by side where they split into whole rows of pieces).
  static void GenerateSpectralEnvelopes(const float* s0, const float* s1, float* e0, float* e1, int n,
                                        double sampleRate, float* scratch0, float* scratch1) noexcept;
  // Zeros either side of a padded copy: a chain's early start is at most
  // a quarter of the bins.
  static int EnvelopePad(int n) { return n / 4 + 8; }

  // Two spectra of n bins at once, each to the bit as the function above:
  // the two recursions interleave, so each one's latency hides the other's.
  static void GenerateSpectralEnvelopes(const float* s0, const float* s1, float* e0, float* e1, int n,
                                        double sampleRate) {
    if (n < 1) return;
    std::memmove(e0, s0, sizeof(float) * size_t(n));
    std::memmove(e1, s1, sizeof(float) * size_t(n));
    const double a = sampleRate * 0.021333333333333333 / n;
    const double exponents[3] = {-0.5145731728297583, -1.0, -1.7369655941662063};
    for (double x : exponents) {
      const float d = float(std::pow(2.0, x * a));
      float r0 = 0, r1 = 0;
      for (int i = n - 1; i >= 0; --i) {
        r0 = e0[i] + d * (r0 - e0[i]);
        r1 = e1[i] + d * (r1 - e1[i]);
        e0[i] = r0;
        e1[i] = r1;
      }
      r0 = r1 = 0;
      for (int i = 0; i < n; ++i) {
        r0 = d * (r0 + e0[i]);
        r1 = d * (r1 + e1[i]);
        e0[i] = r0;
        e1[i] = r1;
      }
    }
  }

  template <class T>
  static void GenerateSpectralEnvelope(const T* s, T* e, int n, double sampleRate) {
    if (n < 1) return;
    std::memmove(e, s, sizeof(T) * size_t(n));
    const double a = sampleRate * 0.021333333333333333 / n;
    const double exponents[3] = {-0.5145731728297583, -1.0, -1.7369655941662063};
    for (double x : exponents) {
      const float d = float(std::pow(2.0, x * a));
      float r = 0;
      for (int i = n - 1; i >= 0; --i) {
        r = float(e[i]) + d * (r - float(e[i]));
        e[i] = T(r);
      }
      r = 0;
      for (int i = 0; i < n; ++i) {
        r = d * (r + float(e[i]));
        e[i] = T(r);
      }
    }
  }
};
