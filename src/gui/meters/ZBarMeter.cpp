// The bar meter control.
#include "gui/meters/ZBarMeter.h"

#include <algorithm>

#include "graphics/ZDrawer.h"
#include "gui/values/ZValue.h"

ZBarMeter::ZBarMeter(ZControl& parent, const ZStringT<60>& id, bool horizontal, bool text, ZStdFont::Enum font,
                     int width, int height)
    : ZControl(parent, id), Horizontal(horizontal), ShowText(text) {
  (void)font;
  ControlType = ZControlType::NoBackground;
  IgnoresMouse = true;
  MinClientSize = ZVector2DT<int>(width, height);
}

void ZBarMeter::AddRange(const Range2Colors& range, ZValue* value, ZColor first, ZColor second) {
  Entry entry;
  entry.Bar = &range;
  entry.Value = value;
  entry.Colors[0] = first;
  entry.Colors[1] = second;
  Entries.push_back(entry);
}

bool ZBarMeter::PaintBackground(ZDrawer& drawer) {
  const int n = int(Entries.size());
  if (n == 0 || Size.x <= 0 || Size.y <= 0) return false;
  const int along = Horizontal ? Size.y : Size.x;
  const int gaps = std::max(0, LineSize) * (n - 1);
  const int each = std::max(1, (along - gaps) / n);
  const int length = Horizontal ? Size.x : Size.y;
  for (int i = 0; i < n; ++i) {
    const Entry& e = Entries[size_t(i)];
    const double ratio = e.Value ? std::clamp(e.Value->GetRatio(), 0.0, 1.0) : 0.0;
    const double split = e.Bar ? std::clamp(e.Bar->Splits[0], 0.0, 1.0) : 1.0;
    const int filled = int(ratio * length + 0.5);
    const int low = std::min(filled, int(split * length + 0.5));
    const int a = i * (each + std::max(0, LineSize));
    const int b = a + each - 1;
    const auto rect = [&](int from, int to) {
      // from..to along the bar's length, counted from its start.
      return Horizontal ? ZRectT<int>(from, a, to, b) : ZRectT<int>(a, Size.y - 1 - to, b, Size.y - 1 - from);
    };
    if (low > 0) drawer.FillRectangle(rect(0, low - 1), e.Colors[0], ZColorOp::AlphaBlend);
    if (filled > low) drawer.FillRectangle(rect(low, filled - 1), e.Colors[1], ZColorOp::AlphaBlend);
  }
  return false;
}
