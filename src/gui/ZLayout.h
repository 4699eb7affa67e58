#pragma once
// ZLayout: places some of a control's children (its owner's) inside the
// owner's client rectangle, adds their needs to the owner's minimal size
// and tells whether the owner can be resized. The owner owns its layouts
// (Layouts, in attachment order); a registered control points back through
// PlacingLayout. A ratio below 0 counts as 0 and every product of ratios and
// extents is 64-bit, so no definition can divide by zero or overflow.
// User-interface thread only.
#include "core/ZSet.h"
#include "gui/ZControl.h"
#include "gui/ZSide.h"

class ZXmlItem;

class ZLayout {
public:
  // Measures a control's outer extent (its extent plus its layout border on
  // both sides).
  class SizeComputer {
  public:
    virtual int GetW(ZControl& control) const = 0;
    virtual int GetH(ZControl& control) const = 0;

  protected:
    ~SizeComputer() = default;
  };
  // The size the control has now.
  class CurrentSizeComputer final : public SizeComputer {
  public:
    int GetW(ZControl& control) const override;
    int GetH(ZControl& control) const override;
  };
  // The least the control accepts.
  class MinimalSizeComputer final : public SizeComputer {
  public:
    int GetW(ZControl& control) const override;
    int GetH(ZControl& control) const override;
  };

  // Appends the layout to the owner's Layouts; the owner owns it.
  explicit ZLayout(ZControl& owner);
  ZLayout(const ZLayout&) = delete;
  ZLayout& operator=(const ZLayout&) = delete;

  // Unregisters every registered control.
  virtual ~ZLayout();
  // Reads "layoutspace", "deflayoutborderx", "deflayoutbordery".
  virtual void LoadDefinition(ZXmlItem& item);
  virtual void LoadControlDefinition(ZControl& control, ZXmlItem& item);
  virtual void RegisterControl(ZControl& control);
  virtual void UnregisterControl(ZControl& control);
  // Registers the control and clears its LayoutSpace.
  virtual void Add(ZControl& control);
  virtual void Delete(ZControl& control);
  virtual void SetHSpan(ZControl& control, int span, char flag);
  // Places the controls in rect; answers what is left for the next layout.
  virtual ZRectT<int> ExecuteLayout(ZControl& owner, ZRectT<int> rect);
  // Adds this layout's needs to the eight running sizes.
  virtual void GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft,
                                int& gapTop, int& gapRight, int& gapBottom, const SizeComputer& computer);
  virtual void GetMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft,
                          int& gapTop, int& gapRight, int& gapBottom);
  virtual void GetSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                       int& gapRight, int& gapBottom);
  // Bit 0: the owner may be resized horizontally, bit 1: vertically.
  virtual ZSet<char> DetectResizability() { return ZSet<char>(); }

  // The controls placed, in registration order (not owned).
  ZControlList Controls;
  int32 ExtraSpace = 0;
  int32 DefaultLayoutBorderX = -1;
  int32 DefaultLayoutBorderY = -1;
  ZControl* Owner = nullptr;

protected:
  // The gap between neighbours: the style's default space (or another
  // metric) plus the extra space, at least 0. The style is that of the
  // first registered control's window (none: the metric counts 0).
  int GetSpace(ZStyleMetrics::Enum metric = ZStyleMetrics::DefLayoutSpace) const;
  // A plastic control's outer width for an outer height, and its height for
  // a width, through its client extents.
  static int GetPlasticWidth(ZControl& control, int height);
  static int GetPlasticHeight(ZControl& control, int width);
};

// The distribution shared by the side layouts and the client layouts.
class ZLayoutSideBase : public ZLayout {
public:
  using ZLayout::ZLayout;
  void LoadControlDefinition(ZControl& control, ZXmlItem& item) override;

  // Along x (Axis 0, a row) or y (Axis 1, a stack): the sums of the
  // visible controls; answers how many are visible.
  template <int Axis>
  int CalculateLayoutTotalSize(int64& ratioSum, int64& fixedSum, int64& plasticRatioSum, int64& plasticFixedSum,
                               int extent, const SizeComputer& computer);
  // Lines the visible controls up along the strip.
  template <int Axis>
  void AccomplishLayout(ZRectT<int> strip, int64 fixedTotal, int64 ratioSum);
  // The strip length the controls need.
  template <int Axis>
  int DistributeRatio(int64 fixedTotal, int64 ratioSum, const SizeComputer& computer);

  // Controls are taken last first, from the far end of the strip.
  bool Reverse = false;
};

// A strip cut off one side of the remaining rectangle.
class ZLayoutSide : public ZLayoutSideBase {
public:
  ZLayoutSide(ZControl& owner, ZSide::Enum side) : ZLayoutSideBase(owner), Side(side) {}
  ZRectT<int> ExecuteLayout(ZControl& owner, ZRectT<int> rect) override;
  void GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                        int& gapRight, int& gapBottom, const SizeComputer& computer) override;
  void GetMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                  int& gapRight, int& gapBottom) override;
  ZSet<char> DetectResizability() override;

  ZSide::Enum Side;

private:
  // A single plastic control takes its thickness from the strip's length.
  void AdaptPlastic(int length);
  bool IsVertical() const { return Side == ZSide::Left || Side == ZSide::Right; }
};

class ZLayoutTop : public ZLayoutSide {
public:
  explicit ZLayoutTop(ZControl& owner) : ZLayoutSide(owner, ZSide::Top) {}
};
class ZLayoutLeft : public ZLayoutSide {
public:
  explicit ZLayoutLeft(ZControl& owner) : ZLayoutSide(owner, ZSide::Left) {}
};
class ZLayoutRight : public ZLayoutSide {
public:
  explicit ZLayoutRight(ZControl& owner) : ZLayoutSide(owner, ZSide::Right) {}
};
class ZLayoutBottom : public ZLayoutSide {
public:
  explicit ZLayoutBottom(ZControl& owner) : ZLayoutSide(owner, ZSide::Bottom) {}
};
