#pragma once
// ZLayoutCorner: a frame around the rectangle: four strips (left and right
// stacks, top and bottom rows, each a client layout of its own, not among
// the owner's Layouts) and four corner cells; it answers the inner
// rectangle. Controls join through LoadControlDefinition by their "target".
// A corner empties when its control is unregistered. User-interface thread
// only.
#include "gui/ZLayoutClient.h"

class ZLayoutCorner : public ZLayout {
public:
  explicit ZLayoutCorner(ZControl& owner);
  ~ZLayoutCorner() override;

  // "target" (required): "corner0" to "corner3" (top-left, top-right,
  // bottom-left, bottom-right), "left", "top", "right" or "bottom"; throws
  // "Invalid target for corner layout." for any other text.
  void LoadControlDefinition(ZControl& control, ZXmlItem& item) override;
  void UnregisterControl(ZControl& control) override;
  // Places nothing: targets decide.
  void Add(ZControl&) override {}
  ZRectT<int> ExecuteLayout(ZControl& owner, ZRectT<int> rect) override;
  void GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                        int& gapRight, int& gapBottom, const SizeComputer& computer) override;
  ZSet<char> DetectResizability() override;
  // The frame's least extents, and the length the strips need along it.
  void GetBorderSizes(ZControl& owner, int& left, int& top, int& right, int& bottom, int& needW, int& needH);

  // Built in place; never in the owner's Layouts.
  class Strip : public ZLayoutClient {
  public:
    Strip(ZControl& owner, int vertical);
  };
  Strip LeftStrip, RightStrip, TopStrip, BottomStrip;
  // Top-left, top-right, bottom-left, bottom-right; borrowed.
  ZControl* Corners[4] = {nullptr, nullptr, nullptr, nullptr};

private:
  bool Shown(int corner) const { return Corners[corner] && Corners[corner]->Visible; }
  int GetCornerSpace() const;
};
