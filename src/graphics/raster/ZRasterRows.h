#pragma once
// ZRasterRows: the inner loops of the bitmap's drawing templates, one row at
// a time. The plain forms apply an operator's rule pixel by pixel; the
// AlphaBlend forms process four pixels at once with SSE2 and give exactly
// the bytes of the plain forms (the weights' w = 0 and w = 255 shortcuts
// included). Any thread; nothing allocates or throws.
#include <type_traits>

#include "core/ZTypes.h"
#include "graphics/ZColorOp.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZRasterRows {

// to[i] under the source-pixel form with from[i] and the alpha byte.
template <class Op>
inline void BlitPlain(ZColor* to, const ZColor* from, int count, uint8 alpha) {
  for (int i = 0; i < count; ++i) {
    const ZColor s = from[i];
    Op::Apply(to[i], s, ZColorOp::CoverageWeight(s.A, alpha));
  }
}

// to[i] under the coverage form with colour and coverage[i].
template <class Op>
inline void MaskPlain(ZColor* to, const uint8* coverage, int count, ZColor colour) {
  for (int i = 0; i < count; ++i) Op::Apply(to[i], colour, ZColorOp::CoverageWeight(colour.A, coverage[i]));
}

// Every pixel under the coverage form at coverage 255 (weight = alpha).
template <class Op>
inline void FillPlain(ZColor* to, int count, ZColor colour) {
  for (int i = 0; i < count; ++i) Op::Apply(to[i], colour, colour.A);
}

#if defined(__SSE2__)
namespace Sse2 {

// Four pixels toward s by their weights w (each weight repeated in the four
// 16-bit lanes of its pixel): d at w = 0, s at w = 255, else (d * (255 - w) +
// s * w) >> 8, which stays below 65536; the destination alpha is kept.
inline __m128i MixPixels(__m128i d, __m128i s, __m128i wLo, __m128i wHi) {
  const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
  const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
  const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
  const __m128i lo = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(c255, wLo)), _mm_mullo_epi16(sLo, wLo)), 8);
  const __m128i hi = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(c255, wHi)), _mm_mullo_epi16(sHi, wHi)), 8);
  __m128i mixed = _mm_packus_epi16(lo, hi);
  const __m128i w = _mm_packus_epi16(wLo, wHi);  // per byte: its pixel's weight
  const __m128i full = _mm_cmpeq_epi8(w, _mm_set1_epi8(char(-1)));
  const __m128i none = _mm_cmpeq_epi8(w, zero);
  mixed = _mm_or_si128(_mm_and_si128(full, s), _mm_andnot_si128(full, mixed));
  mixed = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, mixed));
  const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
  return _mm_or_si128(_mm_and_si128(alphaMask, d), _mm_andnot_si128(alphaMask, mixed));
}

// ((a + 1) * m) >> 8 per 16-bit lane.
inline __m128i Weight(__m128i a, __m128i m) {
  return _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), m), 8);
}

// The 16-bit lanes of each pixel's alpha byte spread over its four lanes
// (for the low and the high two pixels of four).
inline void SpreadAlpha(__m128i pixels, __m128i& lo, __m128i& hi) {
  const __m128i a = _mm_srli_epi32(pixels, 24);  // alpha in the low 16 bits of each 32-bit lane
  const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  lo = _mm_unpacklo_epi32(a2, a2);
  hi = _mm_unpackhi_epi32(a2, a2);
}

}  // namespace Sse2
#endif

template <class Op>
inline void Blit(ZColor* to, const ZColor* from, int count, uint8 alpha) {
#if defined(__SSE2__)
  if constexpr (std::is_same_v<Op, ZColorOp::AlphaBlendOp>) {
    const __m128i opacity = _mm_set1_epi16(alpha);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      const __m128i a = _mm_srli_epi32(s, 24);
      // Four transparent sources leave the destination as it is.
      const int alphas = _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128()));
      if (alphas == 0xFFFF) continue;
      __m128i* d = reinterpret_cast<__m128i*>(to + i);
      const __m128i dv = _mm_loadu_si128(d);
      // Four opaque sources at alpha 255 (weight 255): their colours with the
      // destination alphas.
      if (alpha == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(255))) == 0xFFFF) {
        const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
        _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(alphaMask, dv), _mm_andnot_si128(alphaMask, s)));
        continue;
      }
      __m128i aLo, aHi;
      Sse2::SpreadAlpha(s, aLo, aHi);
      _mm_storeu_si128(d, Sse2::MixPixels(dv, s, Sse2::Weight(aLo, opacity), Sse2::Weight(aHi, opacity)));
    }
    BlitPlain<Op>(to + i, from + i, count - i, alpha);
    return;
  }
#endif
  BlitPlain<Op>(to, from, count, alpha);
}

#if defined(__SSE2__)
// Blit of four samples given in 16-bit lanes (the first two in lo, the
// others in hi), as they leave a filter: the same bytes as Blit.
template <class Op>
inline void BlitLanes(ZColor* to, __m128i lo, __m128i hi, uint8 alpha) {
  const __m128i s = _mm_packus_epi16(lo, hi);
  if constexpr (std::is_same_v<Op, ZColorOp::AlphaBlendOp>) {
    // Each pixel's alpha lane over its four lanes.
    const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
    const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
    const __m128i opacity = _mm_set1_epi16(alpha);
    __m128i* d = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(d, Sse2::MixPixels(_mm_loadu_si128(d), s, Sse2::Weight(aLo, opacity), Sse2::Weight(aHi, opacity)));
  } else {
    ZColor samples[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples), s);
    BlitPlain<Op>(to, samples, 4, alpha);
  }
}
#endif

template <class Op>
inline void Mask(ZColor* to, const uint8* coverage, int count, ZColor colour) {
#if defined(__SSE2__)
  if constexpr (std::is_same_v<Op, ZColorOp::AlphaBlendOp>) {
    const __m128i s = _mm_set1_epi32(int(colour.GetWord()));
    const __m128i a = _mm_set1_epi16(colour.A);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      int32 m4;
      __builtin_memcpy(&m4, coverage + i, 4);
      if (m4 == 0) continue;
      // Coverage bytes spread over the four 16-bit lanes of their pixel.
      const __m128i m8 = _mm_cvtsi32_si128(m4);
      const __m128i m16 = _mm_unpacklo_epi8(m8, _mm_setzero_si128());  // 4 lanes used
      const __m128i m32 = _mm_unpacklo_epi16(m16, m16);                  // m0 m0 m1 m1 m2 m2 m3 m3
      const __m128i mLo = _mm_unpacklo_epi32(m32, m32), mHi = _mm_unpackhi_epi32(m32, m32);
      __m128i* d = reinterpret_cast<__m128i*>(to + i);
      _mm_storeu_si128(d, Sse2::MixPixels(_mm_loadu_si128(d), s, Sse2::Weight(a, mLo), Sse2::Weight(a, mHi)));
    }
    MaskPlain<Op>(to + i, coverage + i, count - i, colour);
    return;
  }
#endif
  MaskPlain<Op>(to, coverage, count, colour);
}

template <class Op>
inline void Fill(ZColor* to, int count, ZColor colour) {
#if defined(__SSE2__)
  if constexpr (std::is_same_v<Op, ZColorOp::AlphaBlendOp>) {
    if (colour.A == 0) return;
    const __m128i s = _mm_set1_epi32(int(colour.GetWord()));
    const __m128i w = _mm_set1_epi16(colour.A);
    int i = 0;
    if (colour.A == 255) {
      // Weight 255: the colour's red, green and blue, each pixel's own alpha.
      const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
      const __m128i rgb = _mm_andnot_si128(alphaMask, s);
      for (; i + 4 <= count; i += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(to + i);
        _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(alphaMask, _mm_loadu_si128(d)), rgb));
      }
      FillPlain<Op>(to + i, count - i, colour);
      return;
    }
    // One weight strictly between 0 and 255: MixPixels without its
    // shortcuts, the colour's share computed once. The alpha lanes keep
    // their byte by the same arithmetic: (d * 256 + 0) >> 8 = d.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i keep = _mm_or_si128(_mm_andnot_si128(alphaLanes, _mm_sub_epi16(_mm_set1_epi16(255), w)),
                                      _mm_and_si128(alphaLanes, _mm_set1_epi16(256)));
    const __m128i share = _mm_andnot_si128(alphaLanes, _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), w));
    const auto mix4 = [&](ZColor* p) {
      __m128i* d = reinterpret_cast<__m128i*>(p);
      const __m128i dv = _mm_loadu_si128(d);
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), keep), share), 8);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), keep), share), 8);
      _mm_storeu_si128(d, _mm_packus_epi16(lo, hi));
    };
    for (; i + 8 <= count; i += 8) {
      mix4(to + i);
      mix4(to + i + 4);
    }
    if (i + 4 <= count) {
      mix4(to + i);
      i += 4;
    }
    FillPlain<Op>(to + i, count - i, colour);
    return;
  }
#endif
  FillPlain<Op>(to, count, colour);
}

}  // namespace ZRasterRows
