/*
 * Fills a table with one window shape and measures its sum and sum of squares. Initialize starts
 * from a table of ones, shapes it in place, makes the halves complementary on request and sums
 * last, so the sums describe the finished table. Actualise skips the rebuild while type and length
 * stay the same.
 */
#include "dsp/ZSignalWindow.h"

#include <cmath>

#include "accelerate/vDSP.h"
#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "ipp/ipps.h"

int ZSignalWindowType::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  return resolver.Get(text);
}

namespace {
constexpr double WindowPi = 3.14159265358979323846;

// 1 + sum of (x^k / k!)^2: I0(2x), the Kaiser window's Bessel function.
double KaiserSeries(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k <= 25; ++k) {
    // term runs through x^k / k! without forming a power or factorial; the loop ends once a square
    // no longer matters to the sum.
    term *= x / double(k);
    const double square = term * term;
    sum += square;
    if (square < 1e-8 * sum) break;
  }
  return sum;
}
}  // namespace

void ZSignalWindow<float>::Initialize(int length, int type, bool complementary) {
  if (type < 0 || type >= ZSignalWindowType::Count) throw ZException("", "Unknown signal window type.");
  if (length < 0) length = 0;
  // Shrinking keeps the storage, so a longer table later reuses it.
  if (length > mTable.GetCount())
    mTable.SetCountZeroIfChanged(length);
  else
    mTable.DeleteRange(length, mTable.GetCount() - 1, 0, 0);
  mType = type;
  mLength = length;
  mSum = 0.0f;
  mSumOfSquares = 0.0f;
  if (length < 1) return;
  float* w = mTable.GetData();
  const int n = length;
  const double m = double(n - 1);
  auto fill = [&](auto shape) {
    for (int i = 0; i < n; ++i) w[i] = float(shape(double(i)));
  };
  const float one = 1.0f;
  // The ipps window calls multiply the array in place, so the ones turn into the window itself.
  // They are also the finished Rectangular table and the value for length 1, where m = 0 could not
  // be divided by.
  vDSP_vfill(&one, w, 1, vDSP_Length(n));
  if (n > 1) {
    switch (type) {
      case ZSignalWindowType::Rectangular:
        break;
      case ZSignalWindowType::Hamming:
        fill([&](double i) { return 0.53836 - 0.46164 * std::cos(2.0 * WindowPi * i / m); });
        break;
      case ZSignalWindowType::Hann:
        ippsWinHann_32f_I(w, n);
        break;
      case ZSignalWindowType::Blackman:
        ippsWinBlackmanStd_32f_I(w, n);
        break;
      case ZSignalWindowType::Cosine:
        fill([&](double i) { return std::sin(WindowPi * i / m); });
        break;
      case ZSignalWindowType::Lanczos:
        fill([&](double i) {
          const double x = 2.0 * i / m - 1.0;
          // The middle of an odd length has x = 0, where the quotient would be 0 / 0; its limit is
          // 1.
          return std::fabs(x) < 1e-10 ? 1.0 : std::sin(x) / x;
        });
        break;
      case ZSignalWindowType::Bartlett:
        ippsWinBartlett_32f_I(w, n);
        break;
      case ZSignalWindowType::Gauss:
        fill([&](double i) {
          // x runs from -2.5 to 2.5, so the ends are exp(-3.125), about 0.044.
          const double x = (i - m / 2.0) * 5.0 / m;
          return std::exp(-0.5 * x * x);
        });
        break;
      case ZSignalWindowType::Kaiser: {
        const double a = mAttenuation;
        // Half of Kaiser's beta, because KaiserSeries(x) is I0(2x): 170 dB gives 8.888. Below 20
        // dB, g = 0 makes each value 1.
        const double g = a < 20.0 ? 0.0 : 0.0551 * a - 0.47937;
        const double norm = KaiserSeries(g);
        const double half = double(n) / 2.0, n2 = double(n) * double(n);
        fill([&](double i) {
          const double r = 1.0 - 4.0 * (i - half) * (i - half) / n2;
          return KaiserSeries(g * std::sqrt(r > 0.0 ? r : 0.0)) / norm;
        });
        break;
      }
    }
    // For n = 4, w[0] = 1 - w[2] and w[1] = 1 - w[3]. Only the first half is written, so the
    // values read are still the shape's own.
    if (complementary)
      for (int j = 0; j < n / 2; ++j) w[j] = 1.0f - w[n / 2 + j];
  }
  vDSP_sve(w, 1, &mSum, vDSP_Length(n));
  vDSP_svesq(w, 1, &mSumOfSquares, vDSP_Length(n));
}

void ZSignalWindow<float>::Actualise(int length, int type, bool complementary) {
  if (type != mType || length != mLength)
    Initialize(length, type, complementary);
}
