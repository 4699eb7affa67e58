#pragma once
// ZBarMeter: a meter control showing values as bars over ranges, and the
// bar range records the meters and the macro controls' meter displays
// share. So far the control paints one plain bar per range entry: the
// value's ratio filled from the bottom (from the left when horizontal), in
// the entry's first colour up to its range's first split and its second
// colour above.
//
// User-interface thread. Nothing throws but std::bad_alloc.
#include <vector>

#include "gui/ZControl.h"

class ZDrawer;
class ZValue;

class ZBarMeter : public ZControl {
public:
  // A bar range: painted from the lower to the upper end, the colour
  // changing at the splits. Colours are ZStdColor numbers (1: the style's
  // meter colour); an alpha of 0 uses a colour as it is.
  template <int C>
  struct Range {
    double Lower = 0;
    double Upper = 0;
    bool LowerSet = false;
    bool UpperSet = false;
    // The style's meter colours 1, 2 (1, 1, 2 for three) split evenly.
    Range() {
      for (int i = 0; i < C; ++i) Colors[i] = i == C - 1 ? 2 : 1;
      for (int i = 0; i < C - 1; ++i) Splits[i] = double(i + 1) / C;
    }
    int32 Colors[C] = {};
    uint8 Alphas[C] = {};
    double Splits[C - 1] = {};
    // Writes an end only when it changes.
    void SetEnds(double lower, double upper) {
      if (Lower != lower || !LowerSet) {
        Lower = lower;
        LowerSet = true;
      }
      if (Upper != upper || !UpperSet) {
        Upper = upper;
        UpperSet = true;
      }
    }
  };
  using Range2Colors = Range<2>;
  using Range3Colors = Range<3>;

  // One bar: its range (borrowed), the value it shows (borrowed, may be
  // null: an empty bar) and its two colours.
  struct Entry {
    const Range2Colors* Bar = nullptr;
    ZValue* Value = nullptr;
    ZColor Colors[2];
  };

  // horizontal: bars grow to the right; text: a value text beside the bars
  // (not shown yet); font, width and height: the meter's text font and its
  // nominal size.
  ZBarMeter(ZControl& parent, const ZStringT<60>& id, bool horizontal, bool text, ZStdFont::Enum font, int width,
            int height);

  void AddRange(const Range2Colors& range, ZValue* value, ZColor first, ZColor second);
  bool PaintBackground(ZDrawer& drawer) override;

  bool Horizontal;
  bool ShowText;
  // Pixels between bars.
  int32 LineSize = 0;
  std::vector<Entry> Entries;
};
