#include "dsp/ZFilter.h"

#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"

const char* const ZFilterType::Names[] = {"Peak",     "PeakAnalog", "LowShelf", "HighShelf", "LowPass", "HighPass",
                                          "LowPass6", "HighPass6",  "BandPass", "Notch",     "AllPass", "AllPass"};

int ZFilterType::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<10, 2, int> resolver(Names);
  return resolver.Get(text);
}

namespace {

[[noreturn]] void ThrowInvalidFilterType() {
  throw ZException(ZStringT<60>(), ZStringT<60>("Invalid filter type."), ZException::CodeInvalidArgument);
}

// sqrt of v above 0, else 0.
double PositiveRoot(double v) { return v > 0 ? std::sqrt(v) : 0.0; }

// |a - b| kept off 0.
double Apart(double a, double b) { return std::fabs(a - b) + 0.00000001; }

}  // namespace

void ZFilter::Initialize(ZFilterType::Enum filterType, double gainDb, double frequencyHz, double rate, double quality) {
  type = filterType;
  frequency = frequencyHz;
  sampleRate = rate;
  q = quality;
  w = frequencyHz * 6.283185307179586 / rate;
  const double e = std::exp(-w);
  switch (filterType) {
    case ZFilterType::LowPass6:
      b0 = 1 - e;
      b1 = 0;
      p1 = e;
      break;
    case ZFilterType::HighPass6:
      b0 = (1 + e) / 2;
      b1 = -(1 + e) / 2;
      p1 = e;
      break;
    case ZFilterType::AllPass6:
      b0 = e;
      b1 = -1;
      p1 = e;
      break;
    case ZFilterType::LowPass6B: {
      // Zero at z = -0.1302, unity gain at 0 Hz.
      const double h = 0.8848307453347383 * (1 - e);
      b0 = h;
      b1 = 0.13015964383300485 * h;
      p1 = e;
      break;
    }
    case ZFilterType::HighPass6B: {
      const double h = 0.8848307453347383 * (1 - e);
      b0 = 0.8848307453347383 * e + 0.11516925466526173;
      b1 = -(0.13015964383300485 * h + e);
      p1 = e;
      break;
    }
    case ZFilterType::LowPass6A:
    case ZFilterType::HighPass6A: {
      const double s = std::sin(w), c = std::cos(w);
      const double m = 1 / (1 + s + c);
      p1 = m * (1 - s + c);
      if (filterType == ZFilterType::LowPass6A) {
        b0 = m * s;
        b1 = m * s;
      } else {
        b0 = 1 - m * s;
        b1 = -(p1 + m * s);
      }
      break;
    }
    default: {
      cosW = std::cos(w);
      alpha = std::sin(w) / (2 * quality);
      gain = gainDb;
      InitializeWithMultiplier(std::exp(gainDb * 0.05756462732485114));
      return;
    }
  }
  b2 = 0;
  p2 = 0;
  changed = true;
}

void ZFilter::InitializeWithMultiplier(double A) {
  changed = true;
  const double c = cosW;
  double nb0, nb1, nb2, a0, a1, a2;
  switch (type) {
    case ZFilterType::PeakAnalog:
      if (std::fabs(A - 1) > 0.00001) {
        // Peaking design whose Nyquist gain matches the analog prototype's.
        constexpr double Pi = 3.141592653589793;
        const double w2 = w * w;
        const double P = (w2 - 9.869604401089358) * (w2 - 9.869604401089358);
        const double A2 = A * A, q2 = q * q;
        const double R = (P + w2 * Pi * Pi * A2 / q2) / (P + w2 * Pi * Pi / (A2 * q2));
        const double G1 = PositiveRoot(R);
        const double G1sq = std::max(R, 0.0);
        const double GB2 = std::max(G1 * A2, 0.0);
        const double G2 = A2 * A2;
        const double G00 = Apart(G2, 1), G11 = Apart(G2, G1sq), G01 = Apart(G2, G1);
        const double F00 = Apart(GB2, 1), F11 = Apart(GB2, G1sq), F01 = Apart(GB2, G1), F = Apart(G2, GB2);
        const double t = std::tan(w / 2);
        const double W2 = PositiveRoot(G11 / G00) * t * t;
        const double Dw = w * PositiveRoot((GB2 - G2) / (1 - GB2)) / (q * A);
        const double DW = (1 + PositiveRoot(F00 / F11) * W2) * std::tan(Dw / 2);
        const double C = F11 * DW * DW - 2 * W2 * (F01 - PositiveRoot(F00 * F11));
        const double D = 2 * W2 * (G01 - PositiveRoot(G00 * G11));
        const double Aq = PositiveRoot((C + D) / F);
        const double Bq = PositiveRoot((G2 * C + GB2 * D) / F);
        nb0 = G1 + W2 + Bq;
        nb1 = -2 * (G1 - W2);
        nb2 = G1 + W2 - Bq;
        a0 = 1 + W2 + Aq;
        a1 = -2 * (1 - W2);
        a2 = 1 + W2 - Aq;
        break;
      }
      [[fallthrough]];
    case ZFilterType::Peak:
      nb0 = 1 + alpha * A;
      nb1 = -2 * c;
      nb2 = 1 - alpha * A;
      a0 = 1 + alpha / A;
      a1 = -2 * c;
      a2 = 1 - alpha / A;
      break;
    case ZFilterType::LowShelf: {
      const double r = 2 * std::sqrt(A) * alpha;
      nb0 = A * ((A + 1) - (A - 1) * c + r);
      nb1 = 2 * A * ((A - 1) - (A + 1) * c);
      nb2 = A * ((A + 1) - (A - 1) * c - r);
      a0 = (A + 1) + (A - 1) * c + r;
      a1 = -2 * ((A - 1) + (A + 1) * c);
      a2 = (A + 1) + (A - 1) * c - r;
      break;
    }
    case ZFilterType::HighShelf: {
      const double r = 2 * std::sqrt(A) * alpha;
      nb0 = A * ((A + 1) + (A - 1) * c + r);
      nb1 = -2 * A * ((A - 1) + (A + 1) * c);
      nb2 = A * ((A + 1) + (A - 1) * c - r);
      a0 = (A + 1) - (A - 1) * c + r;
      a1 = 2 * ((A - 1) - (A + 1) * c);
      a2 = (A + 1) - (A - 1) * c - r;
      break;
    }
    case ZFilterType::LowPass:
    case ZFilterType::HighPass:
    case ZFilterType::BandPass:
    case ZFilterType::Notch:
    case ZFilterType::AllPass:
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      if (type == ZFilterType::LowPass) {
        nb0 = (1 - c) / 2;
        nb1 = 1 - c;
        nb2 = (1 - c) / 2;
      } else if (type == ZFilterType::HighPass) {
        nb0 = (1 + c) / 2;
        nb1 = -(1 + c);
        nb2 = (1 + c) / 2;
      } else if (type == ZFilterType::BandPass) {
        nb0 = alpha;
        nb1 = 0;
        nb2 = -alpha;
      } else if (type == ZFilterType::Notch) {
        nb0 = 1;
        nb1 = -2 * c;
        nb2 = 1;
      } else {
        nb0 = 1 - alpha;
        nb1 = -2 * c;
        nb2 = 1 + alpha;
      }
      break;
    default:
      ThrowInvalidFilterType();
  }
  b0 = nb0 / a0;
  p1 = -a1 / a0;
  b1 = nb1 / a0;
  p2 = -a2 / a0;
  b2 = nb2 / a0;
}
