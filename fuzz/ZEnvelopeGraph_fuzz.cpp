// libFuzzer target of the envelope graph's gestures: an envelope loaded
// from a document (ranges included, so they may be damaged), then random
// presses, moves, releases, double clicks, wheel turns, keys and focus
// losses on contacts 0 to 20. Nothing faults, and after every event each
// point lies in its ranges, in x order, with no NaN anywhere.
//
// Input: two bytes of document length, the document, then six bytes per
// event (kind, contact, x, y, modifiers and buttons, key or wheel).
#include <cmath>
#include <cstdlib>

#include "support/ZGraphEditorTest.h"
#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "dsp/ZEnvelope.h"
#include "gui/shapes/ZEnvelopeGraph.h"

namespace {

using ZEv = ZSystemEventParams;

bool Finite(double v) { return std::isfinite(v); }

void Check(const ZEnvelope& e, bool ordered) {
  const bool ranges = e.MinX <= e.MaxX && e.MinY <= e.MaxY;
  for (int i = 0; i < e.GetCount(); ++i) {
    const ZEnvelopeItem& p = e.GetItem(i);
    if (!Finite(p.x) || !Finite(p.y) || std::isnan(p.cx) || std::isnan(p.c) || std::isnan(p.SmoothX1) ||
        std::isnan(p.SmoothX2))
      std::abort();
    // Repair keeps points 1e-10 apart around fixed ones, which may pass an end by that much.
    if (ranges && (p.x < e.MinX - 1e-9 || p.x > e.MaxX + 1e-9 || p.y < e.MinY || p.y > e.MaxY)) std::abort();
    if (ordered && i > 0 && p.x < e.GetItem(i - 1).x) std::abort();
  }
}

bool Ordered(const ZEnvelope& e) {
  for (int i = 1; i < e.GetCount(); ++i)
    if (e.GetItem(i).x < e.GetItem(i - 1).x) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t length = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data + 2, length)) return 0;
  const uint8_t* events = data + 2 + length;
  size_t left = size - 2 - length;

  ZGraphEditorTestWindow w;
  ZControl window(w.Module.GetRootControl(), ZStringT<60>("W"));
  ZGraphEditor& editor = w.Attach(window);
  ZEnvelopeGraph graph;
  ZEnvelope& envelope = *graph.GetEnvelope();
  envelope.Settings |= ZEnvelope::StoreRanges;
  try {
    ZXmlItem* source = root.GetChildren().GetFirst();
    ZXmlStore store(source ? *source : root, 0);
    envelope.Store(store, 1);
  } catch (const ZException&) {
    return 0;
  }
  if (left > 0) {
    graph.Flags = uint8((events[0] & 1) ? graph.Flags : (graph.Flags & ~ZEnvelopeGraph::ReportAtOnce));
    graph.MaxPointCount = (events[0] & 2) ? 64 : graph.MaxPointCount;
    graph.MinPointCount = (events[0] >> 2) & 3;
    ++events;
    --left;
  }
  editor.AddGraph(graph, 1);
  editor.ActualiseState();
  // A loaded envelope out of order stays so until an edit repairs it.
  bool ordered = Ordered(envelope);
  Check(envelope, ordered);

  static const int32 Kinds[] = {ZEv::LeftButtonDown, ZEv::RightButtonDown, ZEv::OtherButtonDown, ZEv::LeftButtonUp,
                                ZEv::RightButtonUp,  ZEv::OtherButtonUp,   ZEv::LeftDoubleClick, ZEv::MouseMove,
                                ZEv::MouseMove,      ZEv::MouseMove,       ZEv::MouseWheel,      ZEv::KeyUp,
                                ZEv::FocusLost};
  int count = 0;
  for (; left >= 6 && count < 200; events += 6, left -= 6, ++count) {
    ZSystemEventParams e;
    e.type = Kinds[events[0] % (sizeof(Kinds) / sizeof(Kinds[0]))];
    e.pointerDevice = events[1] % 21;
    e.position = ZVector2DT<int>(events[2] * 240 / 256 - 20, events[3] * 140 / 256 - 20) + editor.TotalPos;
    e.flags = events[4];
    e.key = (events[5] & 1) ? 'A' : (events[5] & 2) ? ZEv::KeyDelete : ZEv::KeyBackspace;
    e.wheelDelta = int8_t(events[5]) * 4;
    try {
      graph.Event(editor, e);
    } catch (const ZException&) {
    }
    if (graph.CanMap() && !ordered) ordered = Ordered(envelope);
    Check(envelope, ordered);
    if (count % 16 == 15) w.PaintWhole();
  }
  w.PaintWhole();
  return 0;
}
