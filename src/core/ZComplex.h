#pragma once
// ZComplexT: a complex number of two T with the few operations the
// response computations use. Division by zero throws ZException "Complex
// division by zero."; nothing else throws or allocates.
#include <cmath>

#include "core/ZException.h"

template <class T>
struct ZComplexT {
  T re = T(0);
  T im = T(0);

  ZComplexT() = default;
  ZComplexT(T real, T imaginary = T(0)) : re(real), im(imaginary) {}

  ZComplexT& operator+=(const ZComplexT& o) {
    re += o.re;
    im += o.im;
    return *this;
  }
  ZComplexT& operator*=(const ZComplexT& o) {
    const T r = re * o.re - im * o.im;
    im = re * o.im + im * o.re;
    re = r;
    return *this;
  }
  // Smith's division, scaled by the larger part of the divisor.
  ZComplexT& operator/=(const ZComplexT& o) {
    const T c = o.re, d = o.im;
    if (std::fabs(c) <= std::fabs(d)) {
      if (d == T(0)) Fail();
      const T r = c / d;
      const T den = c * r + d;
      if (den == T(0)) Fail();
      const T nr = (re * r + im) / den;
      im = (im * r - re) / den;
      re = nr;
    } else {
      const T r = d / c;
      const T den = d * r + c;
      if (den == T(0)) Fail();
      const T nr = (re + im * r) / den;
      im = (im - re * r) / den;
      re = nr;
    }
    return *this;
  }
  friend ZComplexT operator+(ZComplexT a, const ZComplexT& b) { return a += b; }
  friend ZComplexT operator*(ZComplexT a, const ZComplexT& b) { return a *= b; }
  friend ZComplexT operator*(ZComplexT a, T s) { return a *= ZComplexT(s); }
  friend ZComplexT operator/(ZComplexT a, const ZComplexT& b) { return a /= b; }
  T Abs() const { return std::hypot(re, im); }

private:
  [[noreturn]] static void Fail() { throw ZException("", "Complex division by zero."); }
};
