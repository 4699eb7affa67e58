#pragma once
// ZGraphColors: the colour source of a graph fill, asked per position along
// the graph (0 at its first point, towards 1 at its last).
// ZGraphColorsConstant: one line colour and one base colour everywhere.
// Plain objects of the painting thread; nothing allocates or throws.
#include "graphics/ZColor.h"

class ZGraphColors {
public:
  virtual ~ZGraphColors() = default;
  virtual bool IsConstant() const = 0;
  virtual ZColor GetColor(float position) const = 0;
  virtual ZColor GetColorBase(float position) const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

class ZGraphColorsConstant : public ZGraphColors {
public:
  ZGraphColorsConstant(ZColor line, ZColor base) : Line(line), Base(base) {}
  bool IsConstant() const override { return Line == Base; }
  ZColor GetColor(float) const override { return Line; }
  ZColor GetColorBase(float) const override { return Base; }
  // Scales both colours' alphas by alpha (0 ... 1).
  void SetAlpha(float alpha) override {
    const auto scale = [alpha](ZColor& c) {
      const float a = c.A * (alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha));
      c.A = uint8(a + 0.5f);
    };
    scale(Line);
    scale(Base);
  }

  ZColor Line;
  ZColor Base;
};
