#include "dsp/ZRatioBlender.h"

#include <algorithm>
#include <cmath>

const char* const ZRatioBlender::TypeNames[] = {"Squared", "Linear",      "Constant power", "Transition",
                                                "Fade",    "Fade smooth", "Cut",            "Cut smooth", nullptr};

void ZRatioBlender::GetRatioValue(double r, float& a, float& b) const {
  constexpr double Pi = 3.141592653589793;
  constexpr double HalfPi = Pi / 2;
  double x, y;
  switch (BlendType) {
    case Squared:
      x = r * r;
      y = (1 - r) * (1 - r);
      break;
    case Linear:
      x = r;
      y = 1 - r;
      break;
    case ConstantPower:
      x = std::sin(r * HalfPi);
      y = std::cos(r * HalfPi);
      break;
    case Transition:
      x = std::min(2 * r, 1.0);
      y = std::min(2 - 2 * r, 1.0);
      break;
    case Fade:
      x = std::sin(std::min(Pi * r, HalfPi));
      y = std::sin(std::min(Pi - Pi * r, HalfPi));
      break;
    case FadeSmooth:
      x = 0.5 + 0.5 * std::sin(std::min(2 * Pi * r - HalfPi, HalfPi));
      y = 0.5 + 0.5 * std::sin(std::min(4.71238898038469 - 2 * Pi * r, HalfPi));
      break;
    case Cut:
      x = std::sin(std::min(2 * Pi * r, HalfPi));
      y = std::sin(std::min(2 * Pi - 2 * Pi * r, HalfPi));
      break;
    case CutSmooth:
      x = 0.5 + 0.5 * std::sin(std::min(4 * Pi * r - HalfPi, HalfPi));
      y = 0.5 + 0.5 * std::sin(std::min(10.995574287564276 - 4 * Pi * r, HalfPi));
      break;
    default:
      return;
  }
  a = float(x);
  b = float(y);
}
