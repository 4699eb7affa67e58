#pragma once
// ZBarMeter: the level bar control. One bar between a minimum and a
// maximum, painted as a solid bar or as a row of segments, optionally with a
// clickable value text beside or below it. The bar knows no values: it
// paints a dim background over its whole scale, then its range painters in
// list order, each over the span between its own from and to values.
//
// The range types are complete in this header so that the plug-in layer
// can hold them by value; their painting is the bar's.
//
// User-interface thread (painting, construction, the range list). Writers
// of range values may be any thread that the creator synchronises with the
// paint; the bar reads each value once per paint. Nothing throws but
// std::bad_alloc (construction, adding ranges).
#include "core/ZList.h"
#include "gui/ZControl.h"

class ZButton;
class ZDrawer;

class ZBarMeter : public ZControl {
public:
  // A range painter. From and to are read through pointers that start at the
  // range's own values; a creator may point them at any live double. Copies
  // keep pointing at their own values when the source did.
  class RangeBase {
  public:
    RangeBase() = default;
    RangeBase(const RangeBase& other) { *this = other; }
    RangeBase& operator=(const RangeBase& other) {
      if (this == &other) return *this;
      Enabled = other.Enabled;
      PaintedFrom = other.PaintedFrom;
      PaintedTo = other.PaintedTo;
      OwnFrom = other.OwnFrom;
      From = other.From == &other.OwnFrom ? &OwnFrom : other.From;
      FromChanged = other.FromChanged;
      OwnTo = other.OwnTo;
      To = other.To == &other.OwnTo ? &OwnTo : other.To;
      ToChanged = other.ToChanged;
      return *this;
    }
    virtual ~RangeBase() = default;

    virtual void PaintMeter(ZBarMeter& bar, ZDrawer& drawer) = 0;
    // The snapshot of both values that one paint uses.
    virtual void PreparePaint() {
      PaintedFrom = *From;
      PaintedTo = *To;
    }

    uint8 Enabled = 1;
    double PaintedFrom = 0;
    double PaintedTo = 0;
    double OwnFrom = 0;
    double* From = &OwnFrom;
    uint8 FromChanged = 1;
    double OwnTo = 0;
    double* To = &OwnTo;
    uint8 ToChanged = 1;
  };

  // Colour 1 up to the split, colour 2 above it.
  class Range2Colors : public RangeBase {
  public:
    Range2Colors() = default;
    void PaintMeter(ZBarMeter& bar, ZDrawer& drawer) override;

    int32 ColorIndex1 = 1;
    int32 ColorIndex2 = 2;
    ZColor CustomColor1 = ZColor(255, 255, 255, 0);
    ZColor CustomColor2 = ZColor(255, 255, 255, 0);
    double Split = 0.5;
  };

  // Colour 1 up to the lower split, 2 up to the upper split, 3 above.
  class Range3Colors : public RangeBase {
  public:
    Range3Colors() = default;
    void PaintMeter(ZBarMeter& bar, ZDrawer& drawer) override;

    int32 ColorIndex1 = 1;
    int32 ColorIndex2 = 1;
    int32 ColorIndex3 = 2;
    ZColor CustomColor1 = ZColor(255, 255, 255, 0);
    ZColor CustomColor2 = ZColor(255, 255, 255, 0);
    ZColor CustomColor3 = ZColor(255, 255, 255, 0);
    double LowerSplit = 1.0 / 3;
    double UpperSplit = 2.0 / 3;
  };

  // withText: a value text button ("text", content " ") is made, at the
  // right with textOnRight (at least textWidth wide), else at the bottom (at
  // least textHeight high), in font. Its clicks raise OnTextClick.
  ZBarMeter(ZControl& parent, const ZStringT<60>& id, char withText, char textOnRight, ZStdFont::Enum font,
            int textWidth, int textHeight);
  ~ZBarMeter() override;

  void GetMinimalClientAreaSize(int& x, int& y) override;
  // Both directions.
  ZSet<char> DetectResizability() override;
  // The background over the whole scale, then every enabled range: all
  // snapshots first, then all paints.
  void Paint(ZDrawer& drawer) override;
  // One span from..to of the bar in colour, whose alpha is adjusted in
  // place by the style's bar alpha. Nothing when the scale is empty
  // (maximum not above minimum) or a ratio is not a number.
  void PaintLines(ZDrawer& drawer, double from, double to, ZColor& colour);

  // The colour a range paints for a colour index (1: the style's bar
  // colour, else the drawer's standard colour) and its custom colour (alpha
  // 0: unchanged; else its red, green and blue with the alpha scaled).
  ZColor GetRangeColor(ZDrawer& drawer, int32 index, ZColor custom);

  ZButton* TextButton = nullptr;  // child control; null without a text
  ZStaticList<RangeBase*, 0> Ranges;  // borrowed, painted in order
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnTextClick;
  double Minimum = 0.0;
  double Maximum = 1.0;
  // Segment pitch in standard pixels; 0 takes the style's.
  int32 LineSize = 0;
  // 0 automatic (horizontal when wider than high), 1 horizontal (left to
  // right), 2 vertical (bottom to top).
  int32 Orientation = 0;

private:
  void OnTextButtonClick(ZOnClickParams& params);
};
