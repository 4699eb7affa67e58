#include "gui/graphs/ZGraphEditor.h"

#include <cmath>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"

void ZGraphEditor::LayoutField() {
  const ZVector2DT<int> size = GetEffectiveSize();
  const ZRectT<int> client(0, 0, size.x - 1, size.y - 1);
  if (client.left == Client.left && client.top == Client.top && client.right == Client.right &&
      client.bottom == Client.bottom)
    return;
  Client = client;
  Field = client;
  GraphClip = GraphClipWithAxes = client;
  NotifyZoomed();
}

void ZGraphEditor::Paint(ZDrawer& drawer) {
  LayoutField();
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    ZGraph& graph = *Graphs[i];
    if (graph.IsShown()) graph.Paint(*this, drawer);
  }
}

void ZGraphEditor::InvalidateGraphImmediately(ZGraph& graph) {
  ZRectT<int> rect = GraphClip;
  if (graph.GetRepaintRect(*this, rect) && rect.IsEmpty()) return;
  Invalidate(rect);
  Update();
}

ZStringT<60> ZGraphEditor::NumberUnitNameCallback(ZGraphEditor& editor, double x) {
  (void)editor;
  return ZStringFormatter("{0.2}").arg(x).GetString();
}

ZStringT<60> ZGraphEditor::VolumeUnitNameCallback(ZGraphEditor& editor, double x) {
  (void)editor;
  return ZVOLUMETOSTRING(x * x);
}

ZStringT<60> ZGraphEditor::PercentsUnitNameCallback(ZGraphEditor& editor, double x) {
  (void)editor;
  return Locale.PercentsToString(x);
}

ZStringT<60> ZGraphEditor::TimeMSUnitNameCallback(ZGraphEditor& editor, double milliseconds) {
  (void)editor;
  // Beyond int the label means nothing; keep the conversion defined.
  const double clamped = std::isfinite(milliseconds) ? std::fmax(-2e9, std::fmin(2e9, milliseconds)) : 0.0;
  return Locale.TimeToStringMSInt(int(std::lround(clamped)), 0);
}
