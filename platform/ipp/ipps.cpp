#include "ipp/ipps.h"

#include "accelerate/ZVectorHooks.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <xmmintrin.h>

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  std::memmove(pDst, pSrc, sizeof(Ipp32f) * static_cast<size_t>(len));
  return ippStsNoErr;
}

IppStatus ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  for (int n = 0; n < len; ++n)
    if (pSrcDst[n] < level) pSrcDst[n] = level;
  return ippStsNoErr;
}

namespace {
// Validates the arrays and the length, then runs body.
template <class Body, class... Arrays>
IppStatus Checked(int len, Body&& body, const Arrays*... arrays) {
  if ((!arrays || ...)) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  body();
  return ippStsNoErr;
}

constexpr double Pi = 3.14159265358979323846;

template <class Shape>
IppStatus Window(Ipp32f* v, int len, Shape shape) {
  return Checked(
      len,
      [&] {
        if (len == 1) return;
        const double m = double(len - 1);
        for (int i = 0; i < len; ++i) v[i] = float(double(v[i]) * shape(double(i), m));
      },
      v);
}
}  // namespace

IppStatus ippsMove_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return ippsCopy_32f(pSrc, pDst, len); }

IppStatus ippsCopy_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) {
  return Checked(len, [&] { std::memmove(pDst, pSrc, sizeof(Ipp64f) * size_t(len)); }, pSrc, pDst);
}

IppStatus ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return Checked(len, [&] { for (int n = 0; n < len; ++n) pSrcDst[n] *= pSrc[n]; }, pSrc, pSrcDst);
}

IppStatus ippsSub_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return Checked(len, [&] { for (int n = 0; n < len; ++n) pSrcDst[n] -= pSrc[n]; }, pSrc, pSrcDst);
}

IppStatus ippsThreshold_LT_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level) {
  return Checked(
      len, [&] { for (int n = 0; n < len; ++n) pDst[n] = pSrc[n] < level ? level : pSrc[n]; }, pSrc, pDst);
}

IppStatus ippsMinMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, Ipp32f* pMax) {
  return Checked(
      len,
      [&] {
        Ipp32f lo = pSrc[0], hi = pSrc[0];
        for (int n = 1; n < len; ++n) {
          if (pSrc[n] < lo) lo = pSrc[n];
          if (pSrc[n] > hi) hi = pSrc[n];
        }
        *pMin = lo;
        *pMax = hi;
      },
      pSrc, pMin, pMax);
}

// The float hypot in double arithmetic: the squares are exact and no
// product overflows, so the root narrowed to float gives libm's hypotf
// without a call per element. Only an infinite part beside a NaN one needs
// libm (it is infinite, not NaN).
// An output of len floats that starts at the input of len pairs or lies
// clear of it: what the vector forms take.
static bool ZIppsFitsVector(const Ipp32f* out, int len, const Ipp32fc* in) {
  const uintptr_t o = reinterpret_cast<uintptr_t>(out), i = reinterpret_cast<uintptr_t>(in);
  return o == i || o + sizeof(Ipp32f) * uintptr_t(len) <= i || i + sizeof(Ipp32fc) * uintptr_t(len) <= o;
}

static float ZIppsMagnitudeOf(float re, float im) {
  const float m = float(std::sqrt(double(re) * double(re) + double(im) * double(im)));
  return m == m ? m : std::hypot(re, im);
}

IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len) {
  return Checked(
      len,
      [&] {
        if (ZVectorHooks::Magnitude && ZIppsFitsVector(pDst, len, pSrc)) {
          ZVectorHooks::Magnitude(pDst, &pSrc->re, len);
          return;
        }
        for (int n = 0; n < len; ++n) pDst[n] = ZIppsMagnitudeOf(pSrc[n].re, pSrc[n].im);
      },
      pSrc, pDst);
}

IppStatus ippsCartToPolar_32fc(const Ipp32fc* pSrc, Ipp32f* pDstMagn, Ipp32f* pDstPhase, int len) {
  return Checked(
      len,
      [&] {
        if (ZVectorHooks::CartToPolar && ZIppsFitsVector(pDstMagn, len, pSrc) && ZIppsFitsVector(pDstPhase, len, pSrc) &&
            (pDstMagn + len <= pDstPhase || pDstPhase + len <= pDstMagn)) {
          ZVectorHooks::CartToPolar(pDstMagn, pDstPhase, &pSrc->re, len);
          return;
        }
        for (int n = 0; n < len; ++n) {
          const Ipp32fc v = pSrc[n];  // the outputs may overlay the input
          pDstMagn[n] = std::hypot(v.re, v.im);
          pDstPhase[n] = std::atan2(v.im, v.re);
        }
      },
      pSrc, pDstMagn, pDstPhase);
}

IppStatus ippsPolarToCart_32fc(const Ipp32f* pSrcMagn, const Ipp32f* pSrcPhase, Ipp32fc* pDst, int len) {
  return Checked(
      len,
      [&] {
        const uintptr_t d = reinterpret_cast<uintptr_t>(pDst), bytes = 2 * sizeof(Ipp32f) * uintptr_t(len);
        auto clear = [&](const Ipp32f* in) {
          const uintptr_t a = reinterpret_cast<uintptr_t>(in);
          return d + bytes <= a || a + sizeof(Ipp32f) * uintptr_t(len) <= d;
        };
        if (ZVectorHooks::PolarToCart && clear(pSrcMagn) && clear(pSrcPhase)) {
          ZVectorHooks::PolarToCart(&pDst->re, pSrcMagn, pSrcPhase, len);
          return;
        }
        for (int n = 0; n < len; ++n) {
          const Ipp32f m = pSrcMagn[n], p = pSrcPhase[n];
          pDst[n].re = m * std::cos(p);
          pDst[n].im = m * std::sin(p);
        }
      },
      pSrcMagn, pSrcPhase, pDst);
}

IppStatus ippsMul_32fc(const Ipp32fc* pSrc1, const Ipp32fc* pSrc2, Ipp32fc* pDst, int len) {
  return Checked(
      len,
      [&] {
        for (int n = 0; n < len; ++n) {
          const Ipp32fc a = pSrc1[n], b = pSrc2[n];
          pDst[n].re = a.re * b.re - a.im * b.im;
          pDst[n].im = a.re * b.im + a.im * b.re;
        }
      },
      pSrc1, pSrc2, pDst);
}

IppStatus ippsPowx_32f_A24(const Ipp32f* pSrc1, Ipp32f value, Ipp32f* pDst, Ipp32s len) {
  return Checked(len, [&] { for (int n = 0; n < len; ++n) pDst[n] = std::pow(pSrc1[n], value); }, pSrc1, pDst);
}

IppStatus ippsWinHann_32f_I(Ipp32f* pSrcDst, int len) {
  return Window(pSrcDst, len, [](double i, double m) { return 0.5 - 0.5 * std::cos(2.0 * Pi * i / m); });
}

IppStatus ippsWinBlackmanStd_32f_I(Ipp32f* pSrcDst, int len) {
  return Window(pSrcDst, len, [](double i, double m) {
    return 0.42 - 0.5 * std::cos(2.0 * Pi * i / m) + 0.08 * std::cos(4.0 * Pi * i / m);
  });
}

IppStatus ippsWinBartlett_32f_I(Ipp32f* pSrcDst, int len) {
  return Window(pSrcDst, len, [](double i, double m) { return i <= m / 2.0 ? 2.0 * i / m : 2.0 - 2.0 * i / m; });
}

namespace {
constexpr unsigned FlushToZeroBit = 0x8000;
constexpr unsigned DenormalsAreZeroBit = 0x0040;

// Writing the control word stalls the pipeline; the road sets the mode at
// every block, where it is almost always set already.
void SetCsrBit(unsigned bit, bool on) {
  const unsigned csr = _mm_getcsr();
  const unsigned next = on ? (csr | bit) : (csr & ~bit);
  if (next != csr) _mm_setcsr(next);
}
}  // namespace

IppStatus ippInit() { return ippStsNoErr; }

IppStatus ippSetDenormAreZeros(int value) {
  SetCsrBit(DenormalsAreZeroBit, value != 0);
  return ippStsNoErr;
}

IppStatus ippSetFlushToZero(int value, unsigned int* pUMask) {
  SetCsrBit(FlushToZeroBit, value != 0);
  if (pUMask) *pUMask = ippStsNoErr;
  return ippStsNoErr;
}
