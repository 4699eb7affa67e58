// The equalizer's band graph (the one instantiation of the pull-point
// graph) and its auto-listen graph.
#include <algorithm>
#include <cmath>

#include "core/ZLocale.h"
#include "dsp/ZEqualizer.h"
#include "gui/graphs/ZPullPointGraphEdit.h"
#include "gui/graphs/ZPullPointGraphPaint.h"

// Instantiates the band graph's template and turns mouse drags into a listening frequency and
// level. A press inside the editor starts listening, moves update it and releasing the button ends
// it. Event keeps this state in the owner, where Paint reads it to show the frequency as text.
// Update writes both values before it raises the re-initialise flag.
template class ZPullPointGraph<ZPullPointList<ZEqualizerBandPoint> >;

int ZEqualizerAutoListenGraph::Event(ZGraphEditor& editor, const ZSystemEventParams& params) {
  if (!Owner) return 0;
  const ZVector2DT<int> p = params.position - editor.TotalPos;
  switch (params.type) {
    case ZSystemEventParams::LeftButtonDown: {
      const ZRectT<int>& client = editor.ClientRect;
      if (p.x < client.left || p.x > client.right || p.y < client.top || p.y > client.bottom) return 0;
      // With auto-listen off, holding Shift still starts a listen for this one drag.
      if (!Owner->AutoListenEnabled && !(params.flags & ZSystemEventParams::ModifierShift)) return 0;
      Owner->Listening = true;
      return Update(editor, p);
    }
    // Moves skip the bounds test, so a drag may leave the editor; Update's clamps then keep both
    // positions within 0 .. 1.
    case ZSystemEventParams::MouseMove: return Owner->Listening ? Update(editor, p) : 0;
    case ZSystemEventParams::LeftButtonUp:
      if (!Owner->Listening) return 0;
      // Cleared first, so that code run by NotifyChanged already sees listening as off.
      Owner->Listening = false;
      // The owner's processing road rebuilds its sections from here.
      Owner->NotifyChanged(this);
      editor.Invalidate();
      return 1;
    default: return 0;
  }
}

int ZEqualizerAutoListenGraph::Update(ZGraphEditor& editor, ZVector2DT<int> p) {
  const ZRectT<int>& field = editor.Field;
  const double zx0 = editor.MinX.Get(), zx1 = editor.MaxX.Get();
  const double zy0 = editor.MinY.Get(), zy1 = editor.MaxY.Get();
  const double w = double(field.right) - field.left, h = double(field.bottom) - field.top;
  const double fx = std::clamp(zx0 + (w != 0 ? (zx1 - zx0) * (p.x - field.left) / w : 0.0), 0.0, 1.0);
  const double fy = std::clamp(zy0 + (h != 0 ? (zy1 - zy0) * (field.bottom - p.y) / h : 0.0), 0.0, 1.0);
  // This is 20 * 1000^fx Hz: fx 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives 20 kHz.
  Owner->ListenFrequency = std::exp(fx * 6.907755278982137 + 2.995732273553991);
  Owner->ListenLevel = fy;
  Owner->ReinitializeFlag.store(true, std::memory_order_release);
  editor.Invalidate();
  return 1;
}

void ZEqualizerAutoListenGraph::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  if (!Owner) return;
  // A press on empty field selects bands only while auto-listen is off.
  uint16& options = Owner->BandGraph.Options;
  options = uint16(Owner->AutoListenEnabled ? (options & ~0x4000u) : (options | 0x4000u));
  if (!Owner->Listening) return;
  const double f = Owner->ListenFrequency;
  ZStringT<60> text = ZFREQUENCYTOSTRING(f);
  text << ZStringT<60>("\n") << ZFREQUENCYTOSTRINGASNOTEWITHCENTS(f);
  editor.PaintCursorText(drawer, text, ZColor(0, 0, 0, 0));
}
