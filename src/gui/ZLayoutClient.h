#pragma once
// The layouts that take the whole rectangle they receive:
//  - ZLayoutVertical / ZLayoutHorizontal line their controls up as a stack
//    or a row with the side layouts' distribution and answer the empty
//    rectangle, so later layouts get nothing;
//  - ZLayoutSwitch lays its first visible control over the whole rectangle
//    (one at a time is meant to be visible; ShowControl picks it);
//  - ZLayoutOccupyBorder places nothing and keeps distances (standard
//    units) free along the four edges.
// User-interface thread only.
#include "gui/ZLayout.h"

class ZLayoutClient : public ZLayoutSideBase {
public:
  // vertical: 1 a stack from the top, 0 a row from the left.
  ZLayoutClient(ZControl& owner, int vertical) : ZLayoutSideBase(owner), Vertical(vertical) {}
  ZRectT<int> ExecuteLayout(ZControl& owner, ZRectT<int> rect) override;
  void GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                        int& gapRight, int& gapBottom, const SizeComputer& computer) override;
  ZSet<char> DetectResizability() override;

  int32 Vertical;
};

class ZLayoutVertical : public ZLayoutClient {
public:
  explicit ZLayoutVertical(ZControl& owner) : ZLayoutClient(owner, 1) {}
};
class ZLayoutHorizontal : public ZLayoutClient {
public:
  explicit ZLayoutHorizontal(ZControl& owner) : ZLayoutClient(owner, 0) {}
};

class ZLayoutSwitch : public ZLayout {
public:
  // measureAll: measuring considers hidden controls too.
  explicit ZLayoutSwitch(ZControl& owner, bool measureAll = true) : ZLayout(owner), MeasureAll(measureAll) {}
  ZRectT<int> ExecuteLayout(ZControl& owner, ZRectT<int> rect) override;
  void GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                        int& gapRight, int& gapBottom, const SizeComputer& computer) override;
  ZSet<char> DetectResizability() override;
  // Shows control (none: nothing) and hides every other registered one,
  // then with reinitialise initialises the window or the parent again.
  // What SetVisible throws passes (the window's Initialized is restored).
  void ShowControl(ZControl* control, char reinitialise);

  bool MeasureAll;
};

class ZLayoutOccupyBorder : public ZLayout {
public:
  ZLayoutOccupyBorder(ZControl& owner, int left = 0, int top = 0, int right = 0, int bottom = 0)
      : ZLayout(owner), Left(left), Top(top), Right(right), Bottom(bottom) {}
  // The layout keys, then "x1", "y1", "x2" and "y2" (left, top, right,
  // bottom); absent keys keep their distance.
  void LoadDefinition(ZXmlItem& item) override;
  // Places nothing.
  void Add(ZControl&) override {}
  ZRectT<int> ExecuteLayout(ZControl& owner, ZRectT<int> rect) override;
  void GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                        int& gapRight, int& gapBottom, const SizeComputer& computer) override;

  int32 Left, Top, Right, Bottom;
};
