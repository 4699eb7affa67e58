// Arbitrary documents as envelope presets: each child of the document is
// loaded (with the preset mark, as the preset manager loads) into envelopes
// of other ranges, shown as a thumbnail and saved again. Only ZException
// may come out, nothing may fault, and every loaded point is finite, inside
// its envelope's ranges (within the order-keeping step) and in x order.
#include <cmath>
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "data/ZXmlStore.h"
#include "dsp/ZEnvelope.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/style/ZWindowsModule.h"

namespace {

void ZFuzzCheck(const ZEnvelope& e) {
  constexpr double Slack = 1e-9;
  for (int i = 0; i < e.GetCount(); ++i) {
    const ZEnvelopeItem& p = e.GetItem(i);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
    // Keeping the order around a fixed point may push a neighbour 1e-10
    // past it, and so past the range.
    if (p.x < e.MinX - Slack || p.x > e.MaxX + Slack || p.y < e.MinY - Slack || p.y > e.MaxY + Slack)
      __builtin_trap();
    // Points within 1e-10 count as equal in the envelope's order: a free
    // point between two fixed ones at one x ends 1e-10 before the first.
    if (i > 0 && p.x < e.GetItem(i - 1).x - Slack) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadDocument(root, data, size)) return 0;
  static ZWindowsModule* module = new ZWindowsModule;
  static ZFuzzFlatStyle* style = new ZFuzzFlatStyle;
  module->DefaultStyle = style;
  ZControl window(module->GetRootControl(), ZStringT<60>("Window"));
  root.SetFlags(uint8(root.GetFlags() | 1));
  const double ranges[3][4] = {{0, 1, 0, 1}, {0, 2, -1, 1}, {-5, 5, 100, 100.5}};
  int n = 0;
  for (ZXmlItem* preset = root.GetChildren().GetFirst(); preset && n < 16; preset = preset->GetNext(), ++n) {
    for (const auto& r : ranges) {
      ZEnvelope envelope;
      ZRWLock lock;
      envelope.Synchronizer = &lock;
      envelope.MinX = r[0];
      envelope.MaxX = r[1];
      envelope.MinY = r[2];
      envelope.MaxY = r[3];
      ZEnvelopeGraph graph;
      graph.SetEnvelope(&envelope, 0);
      try {
        ZContent content;
        graph.GetPresetContent(*preset, content, window);
        graph.LoadPreset(*preset, &window);
      } catch (const ZException&) {
        continue;
      }
      ZFuzzCheck(envelope);
      ZBitmap picture;
      picture.Create(ZVector2DT<int>(24, 16));
      ZDrawerToZBitmap drawer(&picture);
      ZEnvelopePresetBase_Imp::GetGraphImage(envelope, drawer, ZColorOp::Overlay);
      // What was saved loads again, into the same ranges.
      ZXmlItem again(ZStringT<60>("preset"));
      graph.SavePreset(again, 0, window, 1, ZStringT<60>());
      again.SetFlags(1);
      ZEnvelope copy;
      copy.MinX = r[0];
      copy.MaxX = r[1];
      copy.MinY = r[2];
      copy.MaxY = r[3];
      graph.SetEnvelope(&copy, 0);
      try {
        graph.LoadPreset(again, &window);
      } catch (const ZException&) {
        __builtin_trap();
      }
      ZFuzzCheck(copy);
      graph.SetEnvelope(nullptr, 0);
    }
  }
  return 0;
}
