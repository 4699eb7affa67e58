#pragma once
// A control for layout tests: a fixed size that is also its least size, a
// layout ratio, resizable both ways; when plastic it keeps an area
// (extent across = Area / extent along).
#include "gui/ZControl.h"

class ZLayoutTestBox : public ZControl {
public:
  ZLayoutTestBox(ZControl& parent, ZVector2DT<int> size, ZVector2DT<int> ratio = ZVector2DT<int>(0, 0))
      : ZControl(parent, ZStringT<60>("Box")) {
    Size = MinSize = size;
    LayoutRatio = ratio;
  }
  ZSet<char> DetectResizability() override { return ZSet<char>(char(3)); }
  int GetPlasticClientSize(char, int size) override { return size > 0 ? Area / size : 0; }
  int Area = 0;
};
