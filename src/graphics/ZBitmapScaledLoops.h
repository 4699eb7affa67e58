#pragma once
// The pixel loops of the stretched and rotated blits, shared by the Copy
// instances of graphics and the blend-operator instances of the raster
// library: one geometry (ZBlitAxis, ZRotatedMapping) and one sampler per
// family, whatever the operator. Each destination pixel gets Op::Apply with
// the sample and the weight ((sample alpha + 1) * opacity) >> 8. Samples
// never read outside the source; writes stay inside the clip rectangle.
// Any thread; nothing allocates or throws.
#include <algorithm>

#include "graphics/ZBitmap.h"
#include "graphics/ZBitmapSampling.h"
#include "graphics/ZStretchGeometry.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZScaledLoops {

template <class Op>
inline void Blend(ZColor& to, ZColor sample, uint8 opacity) {
  Op::Apply(to, sample, ZColorOp::CoverageWeight(sample.A, opacity));
}

// Writes a run of samples with the operator's rule, pixel by pixel. The
// raster library passes its own rows (vector forms, same bytes).
struct PlainRows {
  template <class Op>
  static void Blit(ZColor* to, const ZColor* samples, int count, uint8 opacity) {
    for (int i = 0; i < count; ++i) Blend<Op>(to[i], samples[i], opacity);
  }
#if defined(__SSE2__)
  // Four samples, the first two in the 16-bit lanes of lo, the others in hi.
  template <class Op>
  static void BlitLanes(ZColor* to, __m128i lo, __m128i hi, uint8 opacity) {
    ZColor samples[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples), _mm_packus_epi16(lo, hi));
    Blit<Op>(to, samples, 4, opacity);
  }
#endif
};

#if defined(__SSE2__)
// Per 16-bit lane: first at w = 0, second at w = 255, else (second * w +
// first * (255 - w)) >> 8, as ZBitmapSampling::Mix does per channel.
inline __m128i MixLanes(__m128i first, __m128i second, __m128i w) {
  const __m128i c255 = _mm_set1_epi16(255);
  __m128i mixed = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(second, w), _mm_mullo_epi16(first, _mm_sub_epi16(c255, w))), 8);
  const __m128i full = _mm_cmpeq_epi16(w, c255), none = _mm_cmpeq_epi16(w, _mm_setzero_si128());
  mixed = _mm_or_si128(_mm_and_si128(full, second), _mm_andnot_si128(full, mixed));
  return _mm_or_si128(_mm_and_si128(none, first), _mm_andnot_si128(none, mixed));
}

// Two horizontal mixes: the pixels at p0 and p1, each with its right
// neighbour, by the weights packed in w.
// The pixels at p0 and p1 in the 16-bit lanes of left, their right
// neighbours in those of right.
inline void PairLanes(const ZColor* p0, const ZColor* p1, __m128i& left, __m128i& right) {
  const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1));
  const __m128i t = _mm_unpacklo_epi32(a, b);  // left0 left1 right0 right1
  const __m128i zero = _mm_setzero_si128();
  left = _mm_unpacklo_epi8(t, zero);
  right = _mm_unpackhi_epi8(t, zero);
}

inline __m128i MixPairs(const ZColor* p0, const ZColor* p1, __m128i w) {
  __m128i left, right;
  PairLanes(p0, p1, left, right);
  return MixLanes(left, right, w);
}

// The factors of the first and second value for an 8-bit weight w: 255 - w
// and w, but 256 and 0 at w = 0 and 0 and 256 at w = 255, so that
// (second * ws + first * wf) >> 8 gives MixLanes' bytes with no exceptions
// (255 * 256 still fits a 16-bit lane).
inline void SplitWeight(int w, int& wFirst, int& wSecond) {
  wFirst = w == 0 ? 256 : (w == 255 ? 0 : 255 - w);
  wSecond = w == 0 ? 0 : (w == 255 ? 256 : w);
}

// (second * wSecond + first * wFirst) >> 8 per 16-bit lane, the factors
// from SplitWeight.
inline __m128i MixSplit(__m128i first, __m128i second, __m128i wFirst, __m128i wSecond) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(second, wSecond), _mm_mullo_epi16(first, wFirst)), 8);
}

// Two weights, each spread over the four lanes of its pixel.
inline __m128i PairWeights(int w0, int w1) {
  const __m128i w01 = _mm_cvtsi32_si128(w0 | w1 << 16);
  const __m128i twice = _mm_unpacklo_epi16(w01, w01);
  return _mm_unpacklo_epi32(twice, twice);
}

// Two columns of a 2:1 shrink, whose cells start at p and p + 2: the four
// pixels p ... p + 3 in one load, the cells' left pixels (p, p + 2) in the
// 16-bit lanes of left and their right ones (p + 1, p + 3) in those of
// right: the lanes PairLanes(p, p + 2) gives.
inline void HalvingLanes(const ZColor* p, __m128i& left, __m128i& right) {
  const __m128i four = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 0xD8);
  const __m128i zero = _mm_setzero_si128();
  left = _mm_unpacklo_epi8(four, zero);
  right = _mm_unpackhi_epi8(four, zero);
}
#endif

// Bilinear samples of one sampling row at precomputed cells and weights
// (2 x 2 sources and larger), the bytes of BilinearRow::Sample.
inline void BilinearRun(const ZBitmapSampling::BilinearRow& sampler, const int* cells, const int* weights, int count,
                        ZColor* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i wy = _mm_set1_epi16(short(sampler.WeightY));
  for (; i + 2 <= count; i += 2) {
    const __m128i w = PairWeights(weights[i], weights[i + 1]);
    const __m128i top = MixPairs(sampler.Row + cells[i], sampler.Row + cells[i + 1], w);
    const __m128i bottom = MixPairs(sampler.Next + cells[i], sampler.Next + cells[i + 1], w);
    const __m128i v = MixLanes(top, bottom, wy);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
  }
#endif
  for (; i < count; ++i) {
    const ZColor top = ZBitmapSampling::Mix(sampler.Row[cells[i]], sampler.Row[cells[i] + 1], weights[i]);
    const ZColor bottom = ZBitmapSampling::Mix(sampler.Next[cells[i]], sampler.Next[cells[i] + 1], weights[i]);
    out[i] = ZBitmapSampling::Mix(top, bottom, sampler.WeightY);
  }
}

// Scaled copy of source positions (sx1, sy1) ... (sx2, sy2) into dest;
// filter 0 nearest (halves to even), 1 bilinear, 2 bicubic, becoming 0 for a
// source under 2 pixels wide or high; any other filter draws nothing.
// The cell and weights of one bilinear point (2 x 2 sources and larger).
struct BilinearPoint {
  int Offset;  // of the cell's top-left pixel
  int Wx, Wy;
};

inline BilinearPoint PointOf(float x, float y, int w, int h) {
  const int ix = ZBitmapSampling::CellIndex(x, w - 2), iy = ZBitmapSampling::CellIndex(y, h - 2);
  return BilinearPoint{ix + iy * w, ZBitmapSampling::Weight(x, ix), ZBitmapSampling::Weight(y, iy)};
}

// Bilinear samples at points of a w x h source (2 x 2 and larger), the bytes
// of ZBitmapSampling::Bilinear.
inline void BilinearPoints(const ZColor* pixels, int w, const BilinearPoint* points, int count, ZColor* out) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= count; i += 2) {
    const BilinearPoint &a = points[i], &b = points[i + 1];
    const __m128i wx = PairWeights(a.Wx, b.Wx);
    const __m128i top = MixPairs(pixels + a.Offset, pixels + b.Offset, wx);
    const __m128i bottom = MixPairs(pixels + a.Offset + w, pixels + b.Offset + w, wx);
    const __m128i v = MixLanes(top, bottom, PairWeights(a.Wy, b.Wy));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
  }
#endif
  for (; i < count; ++i) {
    const ZColor* p = pixels + points[i].Offset;
    const ZColor top = ZBitmapSampling::Mix(p[0], p[1], points[i].Wx);
    const ZColor bottom = ZBitmapSampling::Mix(p[w], p[w + 1], points[i].Wx);
    out[i] = ZBitmapSampling::Mix(top, bottom, points[i].Wy);
  }
}

template <class Op, class Rows = PlainRows>
void Stretch(ZBitmap& target, ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1, float sx2, float sy2,
             uint8 opacity, int filter) {
  ZColor* pixels = target.GetPixels();
  const ZColor* from = source.GetPixels();
  if (!pixels || !from) return;
  const int sw = source.GetWidth(), sh = source.GetHeight(), stride = target.GetWidth();
  const ZRectT<int>& clip = target.ClipRect;
  ZBlitAxis ax, ay;
  if (!ax.Setup(dest.left, dest.right, clip.left, clip.right, sx1, sx2, sw) ||
      !ay.Setup(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, sh))
    return;
  if (sw < 2 || sh < 2) filter = 0;
  if (filter < 0 || filter > 2) return;
  if (filter == 1 && from != pixels) {
    // Bilinear between two bitmaps: the columns' cells and weights once per
    // block of columns, the samples of a row block at a time, then the
    // operator over the run. Within one bitmap the plain loop keeps the
    // order of reads and writes.
    constexpr int Block = 256;
    int cells[Block], weights[Block];
    ZColor samples[Block];
    for (int c0 = ax.First; c0 <= ax.Last; c0 += Block) {
      const int n = std::min(Block, ax.Last - c0 + 1);
      for (int k = 0; k < n; ++k) {
        const float x = float(c0 + k - ax.First) * ax.Step + ax.Start;
        cells[k] = ZBitmapSampling::CellIndex(x, sw - 2);
        weights[k] = ZBitmapSampling::Weight(x, cells[k]);
      }
#if defined(__SSE2__)
      const int pairs = n / 2;
      __m128i leftWeights[Block / 2], rightWeights[Block / 2], mixesA[Block / 2], mixesB[Block / 2];
      for (int k = 0; k < pairs; ++k) {
        int l0, r0, l1, r1;
        SplitWeight(weights[2 * k], l0, r0);
        SplitWeight(weights[2 * k + 1], l1, r1);
        leftWeights[k] = PairWeights(l0, l1);
        rightWeights[k] = PairWeights(r0, r1);
      }
      // One destination row: four samples at a time straight from their
      // lanes into the row, the last one to three through the samples;
      // pairAt(k, vTop, vBottom) gives columns 2k and 2k + 1.
      const auto blitRow = [&](int r, const ZBitmapSampling::BilinearRow& sampler, auto pairAt) {
        int wTop, wBottom;
        SplitWeight(sampler.WeightY, wTop, wBottom);
        const __m128i vTop = _mm_set1_epi16(short(wTop)), vBottom = _mm_set1_epi16(short(wBottom));
        ZColor* to = pixels + int64(r) * stride + c0;
        int k = 0;
        for (; k + 2 <= pairs; k += 2)
          Rows::template BlitLanes<Op>(to + 2 * k, pairAt(k, vTop, vBottom), pairAt(k + 1, vTop, vBottom), opacity);
        if (k < pairs) {
          const __m128i v = pairAt(k, vTop, vBottom);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + 2 * k), _mm_packus_epi16(v, v));
        }
        if (n & 1) BilinearRun(sampler, cells + n - 1, weights + n - 1, 1, samples + n - 1);
        Rows::template Blit<Op>(to + 2 * k, samples + 2 * k, n - 2 * k, opacity);
      };
      // A 2:1 shrink (each column's cell two pixels after the previous one,
      // rows at least two apart): no source row serves two destination
      // rows, so each pair of columns is mixed from its two rows' pixels
      // straight into the blend, four pixels a load.
      bool halving = pairs > 0 && ay.Step >= 2.0f;
      for (int k = 1; halving && k < n; ++k) halving = cells[k] == cells[k - 1] + 2;
      if (halving) {
        for (int r = ay.First; r <= ay.Last; ++r) {
          const ZBitmapSampling::BilinearRow sampler(from, sw, sh, float(r - ay.First) * ay.Step + ay.Start);
          blitRow(r, sampler, [&](int k, __m128i vTop, __m128i vBottom) {
            __m128i left, right;
            HalvingLanes(sampler.Row + cells[2 * k], left, right);
            const __m128i upperMix = MixSplit(left, right, leftWeights[k], rightWeights[k]);
            HalvingLanes(sampler.Next + cells[2 * k], left, right);
            const __m128i lowerMix = MixSplit(left, right, leftWeights[k], rightWeights[k]);
            return MixSplit(upperMix, lowerMix, vTop, vBottom);
          });
        }
        if (c0 > ax.Last - Block) break;
        continue;
      }
      // Otherwise the horizontal mixes of a source row serve every
      // destination row whose cell starts or ends on it; keep the last two
      // rows' mixes.
      __m128i* upper = mixesA;
      __m128i* lower = mixesB;
      int upperRow = -1, lowerRow = -1;
      const auto mixRow = [&](__m128i* mixes, int sourceRow) {
        const ZColor* line = from + int64(sourceRow) * sw;
        for (int k = 0; k < pairs; ++k) {
          __m128i left, right;
          PairLanes(line + cells[2 * k], line + cells[2 * k + 1], left, right);
          mixes[k] = MixSplit(left, right, leftWeights[k], rightWeights[k]);
        }
      };
      for (int r = ay.First; r <= ay.Last; ++r) {
        const ZBitmapSampling::BilinearRow sampler(from, sw, sh, float(r - ay.First) * ay.Step + ay.Start);
        const int top = int((sampler.Row - from) / sw);
        if (upperRow != top) {
          if (lowerRow == top) {
            std::swap(upper, lower);
            upperRow = top;
          } else {
            mixRow(upper, top);
            upperRow = top;
          }
          mixRow(lower, top + 1);
          lowerRow = top + 1;
        }
        blitRow(r, sampler, [&](int k, __m128i vTop, __m128i vBottom) {
          return MixSplit(upper[k], lower[k], vTop, vBottom);
        });
      }
#else
      for (int r = ay.First; r <= ay.Last; ++r) {
        const ZBitmapSampling::BilinearRow sampler(from, sw, sh, float(r - ay.First) * ay.Step + ay.Start);
        BilinearRun(sampler, cells, weights, n, samples);
        Rows::template Blit<Op>(pixels + int64(r) * stride + c0, samples, n, opacity);
      }
#endif
      if (c0 > ax.Last - Block) break;
    }
    return;
  }
  for (int r = ay.First; r <= ay.Last; ++r) {
    const float y = float(r - ay.First) * ay.Step + ay.Start;
    ZColor* row = pixels + int64(r) * stride;
    if (filter == 0) {
      const ZColor* sourceRow = from + int64(ZNearestIndex(y, sh - 1)) * sw;
      for (int c = ax.First; c <= ax.Last; ++c)
        Blend<Op>(row[c], sourceRow[ZNearestIndex(float(c - ax.First) * ax.Step + ax.Start, sw - 1)], opacity);
    } else if (filter == 1) {
      const ZBitmapSampling::BilinearRow sampler(from, sw, sh, y);
      for (int c = ax.First; c <= ax.Last; ++c)
        Blend<Op>(row[c], sampler.Sample(float(c - ax.First) * ax.Step + ax.Start), opacity);
    } else {
      for (int c = ax.First; c <= ax.Last; ++c)
        Blend<Op>(row[c], source.GetItemfCubic(float(c - ax.First) * ax.Step + ax.Start, y), opacity);
    }
  }
}

// Source rectangle (sx1, sy1) ... (sx2, sy2) spanning dest, turned by angle
// (radians) about its centre, sampled bilinearly; pixels whose point falls
// outside the source rectangle keep their colour.
template <class Op, class Rows = PlainRows>
void Rotate(ZBitmap& target, ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1, float sx2, float sy2,
            float angle, uint8 opacity) {
  ZColor* pixels = target.GetPixels();
  const ZColor* from = source.GetPixels();
  if (!pixels || !from || dest.right < dest.left || dest.bottom < dest.top) return;
  const int sw = source.GetWidth(), sh = source.GetHeight();
  ZRectT<int> visited = dest;
  if (target.ClipRectangle(visited)) return;
  const ZRotatedMapping mapping(dest, sx1, sy1, sx2, sy2, angle);
  const int stride = target.GetWidth();
  if (from == pixels || sw < 2 || sh < 2) {
    // Within one bitmap each pixel is read just before its write.
    for (int y = visited.top; y <= visited.bottom; ++y) {
      ZColor* row = pixels + int64(y) * stride;
      for (int x = visited.left; x <= visited.right; ++x) {
        float X, Y;
        if (mapping.Map(x, y, X, Y)) Blend<Op>(row[x], ZBitmapSampling::Bilinear(from, sw, sh, X, Y), opacity);
      }
    }
    return;
  }
  // Runs of pixels whose points lie inside: their samples a block at a time,
  // then the operator over the run.
  constexpr int Block = 256;
  BilinearPoint points[Block];
  ZColor samples[Block];
  for (int y = visited.top; y <= visited.bottom; ++y) {
    ZColor* row = pixels + int64(y) * stride;
    int run = 0, start = 0;
    const auto flush = [&] {
      BilinearPoints(from, sw, points, run, samples);
      Rows::template Blit<Op>(row + start, samples, run, opacity);
      run = 0;
    };
    for (int x = visited.left; x <= visited.right; ++x) {
      float X, Y;
      if (!mapping.Map(x, y, X, Y)) {
        if (run > 0) flush();
        continue;
      }
      if (run == 0) start = x;
      points[run++] = PointOf(X, Y, sw, sh);
      if (run == Block) flush();
    }
    if (run > 0) flush();
  }
}

}  // namespace ZScaledLoops
