/*
 * Turns pointer positions, definition text and saved state into one stored direction and draws it
 * as a line inside a circle. Text and state go through SetVector, which skips tiny differences and
 * raises no change event; the pointer writes to the storage directly and does raise one. Both
 * paths scale the vector with Normalise first. Painting and pointer handling share the same
 * centre, so the line points to where the user drags.
 */
#include "gui/dialogs/ZVector2DEditor.h"

#include <algorithm>
#include <cmath>

#include "core/ZStringScanner.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"

namespace {

// Truncates towards zero into the int range (NaN gives 0); only a vector
// handed to the constructor can reach the limits.
int ZVectorToInt(double v) {
  if (!(v == v)) return 0;
  // Converting a double outside the int range is undefined in C++, hence the limits: 1e12 becomes
  // 2147483647.
  return int(std::clamp(v, -2147483647.0, 2147483647.0));
}

}  // namespace

ZVector2DEditor::ZVector2DEditor(ZControl& parent, const ZStringT<60>& id, ZVector2DStorage vector)
    : ZControl(parent, id), Vector(ZVector2DStorage::TakeOver(vector, ZVector2DT<double>(0, 0))) {
  TabStop = true;
  ControlType = ZControlType::Display;
  LayoutRatio = ZVector2DT<int>(0, 0);
  LayoutPlacement = ZAlignment::Center;
}

ZVector2DT<double> ZVector2DEditor::Normalise(ZVector2DT<double> v) {
  double l2 = v.x * v.x + v.y * v.y;
  // Squares can overflow or vanish although the components are fine: 1e200 squared is infinite,
  // 1e-200 squared is 0. Dividing by the larger magnitude first turns (1e200, 1e200) into (1, 1),
  // with a squared length of 2.
  if (!(l2 != 0 && std::isfinite(l2))) {
    const double m = std::max(std::fabs(v.x), std::fabs(v.y));
    if (!(m > 0) || !std::isfinite(m)) return ZVector2DT<double>(0, 0);
    v = ZVector2DT<double>(v.x / m, v.y / m);
    l2 = v.x * v.x + v.y * v.y;
  }
  // For (3, 4) the squared length is 25 and f is 0.2, which gives (0.6, 0.8).
  const double f = 1 / std::sqrt(l2);
  return ZVector2DT<double>(v.x * f, v.y * f);
}

void ZVector2DEditor::SetVector(const ZVector2DT<double>& vector) {
  // Comes before the comparison, so that setting an equal vector still marks the storage as
  // changed.
  Vector.SetChanged();
  const ZVector2DT<double> current = Vector.Get();
  // The vector is compared before it is normalised: with (1, 0) stored, (2, 0) counts as different
  // and is written again as (1, 0).
  if (!(std::fabs(vector.x - current.x) >= 1e-10 || std::fabs(vector.y - current.y) >= 1e-10)) return;
  Vector.Write(Normalise(vector));
  Invalidate();
}

void ZVector2DEditor::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  // GetAttribute takes no name and reads the attribute this call found, so no other lookup may
  // come between them.
  if (!item.HasAttribute("value")) return;
  const ZStringT<60> text = item.GetAttribute().GetString();
  double x = 0, y = 0;
  {
    ZStringScanner scan(ZStringT<60>("{0},{1}"), text);
    scan.arg(x).arg(y);
    // The semicolon form is tried only when the comma form did not yield both fields. x and y are
    // not reset in between.
    if (scan.GetFieldCount() < 2) {
      ZStringScanner again(ZStringT<60>("{0};{1}"), text);
      again.arg(x).arg(y);
    }
  }
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;
  SetVector(ZVector2DT<double>(x, y));
}

void ZVector2DEditor::GetMinimalClientAreaSize(int& x, int& y) {
  ZStyle* style = GetWindowStyle();
  x = style ? style->ConvertStandardX(64) : 64;
  y = style ? style->ConvertStandardY(64) : 64;
}

ZVector2DT<int> ZVector2DEditor::GetCentre() const {
  return ZVector2DT<int>((ClientRect.left + ClientRect.right) / 2, (ClientRect.top + ClientRect.bottom) / 2);
}

int ZVector2DEditor::GetRadius() const {
  // The edges are inclusive, hence the + 1: a client area of 0 to 63 by 0 to 99 gives min(64, 100)
  // / 2 = 32.
  return std::min(ClientRect.right - ClientRect.left + 1, ClientRect.bottom - ClientRect.top + 1) / 2;
}

void ZVector2DEditor::Paint(ZDrawer& drawer) {
  const ZColor c = drawer.GetColor(ZStdColor::Shape);
  ZColor faint = c;
  // Scales the alpha by about 0.47 in integers: 255 becomes 256 * 120 / 256 = 120, and 0 stays 0.
  faint.A = uint8(((c.A + 1) * 120) >> 8);
  const ZVector2DT<int> centre = GetCentre();
  const int r = GetRadius();
  drawer.FillCircle(centre, 3, faint, ZColorOp::AlphaBlend);
  drawer.Circle(centre, r, faint, ZColorOp::AlphaBlend);
  const ZVector2DT<double> v = Vector.Get();
  ZLineParams line;
  line.Color = c;
  // With centre (31, 31), radius 32 and vector (0.6, 0.8) the line ends at (50, 56), cut from 50.2
  // and 56.6.
  drawer.Line(centre, ZVector2DT<int>(ZVectorToInt(v.x * r + centre.x), ZVectorToInt(v.y * r + centre.y)), line);
}

void ZVector2DEditor::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZStringT<60>("Vector editor"));
  item.SetAttribute(HelpInfoControlAttribute,
                    ZStringT<60>("Vector editor is a simple control used to specify a 2D vector."));
  auto* line = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
  line->Value =
      ZVariant(ZStringT<60>("<control>Click and drag using the left mouse button</control> to set the vector direction."));
  item.AddChild(line);
}

int ZVector2DEditor::Event(const ZSystemEventParams& event) {
  if (event.type != ZSystemEventParams::LeftButtonDown && event.type != ZSystemEventParams::MouseMove)
    return ZControl::Event(event);
  Invalidate();
  // A move without the button held ends here: repainted and consumed, with the vector unchanged.
  if (!LeftPressed) return 1;
  const ZVector2DT<int> centre = GetCentre();
  const int dx = (event.position.x - TotalPos.x) - centre.x;
  const int dy = (event.position.y - TotalPos.y) - centre.y;
  // An offset of (30, -40) gives (0.6, -0.8); a pointer exactly on the centre gives (0, 0). No
  // comparison is made with the old vector, so each held move raises the change event.
  Vector.Set(Normalise(ZVector2DT<double>(dx, dy)));
  Invalidate();
  ExecuteOnChange();
  return 1;
}

bool ZVector2DEditor::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  const ZVector2DT<double> v = Vector.Get();
  item.SetAttribute("x", ZVariant(v.x));
  item.SetAttribute("y", ZVariant(v.y));
  return true;
}

void ZVector2DEditor::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  // Starting from the current vector lets a missing component keep its value. The result is
  // normalised again: with (0, 1) current and only x = 1 in the item, (1, 1) is stored as about
  // (0.707, 0.707).
  ZVector2DT<double> v = Vector.Get();
  // A damaged file's infinity or NaN counts as absent.
  if (item.HasAttribute("x")) {
    const double x = item.GetAttribute().GetDouble();
    if (std::isfinite(x)) v.x = x;
  }
  if (item.HasAttribute("y")) {
    const double y = item.GetAttribute().GetDouble();
    if (std::isfinite(y)) v.y = y;
  }
  SetVector(v);
}
