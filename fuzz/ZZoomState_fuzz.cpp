// libFuzzer target of the stored zoom of graph editors: any document loads
// into a zoom state (or gives a ZException) that is consistent (starts
// below 1, ends at most 1 and above their starts); an editor bound to it
// zooms at points the document names and saves again without a crash or a
// division by zero.
#include <cmath>
#include <cstdlib>

#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZZoomState.h"
#include "gui/style/ZWindowsModule.h"

namespace {

void Check(const ZZoomState& s) {
  const auto axis = [](double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max) || !(min < 1) || !(max <= 1) || !(max > min)) std::abort();
  };
  axis(s.MinX, s.MaxX);
  axis(s.MinY, s.MaxY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  static ZWindowsModule module;
  int k = 0;
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child && k < 8; child = child->GetNext(), ++k) {
    ZZoomState state;
    try {
      ZXmlStore store(*child, 0);
      state.Store(store, "graph");
    } catch (const ZException&) {
      continue;
    }
    Check(state);
    ZControl window(module.GetRootControl(), ZStringT<60>("W"));
    ZGraphEditor& editor = *new ZGraphEditor(window, ZStringT<60>("G"));
    const int w = int(child->GetAttributes().GetCount() * 37 % 300), h = int(child->GetChildren().GetCount() * 23 % 200);
    editor.Size = ZVector2DT<int>(w, h);
    editor.ClientRect = ZRectT<int>(0, 0, w - 1, h - 1);
    editor.SetZoomState(state);
    // Points and directions from the sub-items' values.
    for (ZXmlItem* p = child->GetChildren().GetFirst(); p; p = p->GetNext()) {
      const int64 v = p->Value.GetInt64();
      const ZVector2DT<int> point(int(v % 400) - 50, int((v / 400) % 300) - 50);
      if (v & 1)
        editor.ZoomIn(point, int((v >> 1) & 3));
      else
        editor.ZoomOut(point, int((v >> 1) & 3));
      editor.SnapToGridX(double(v % 1000) / 500);
    }
    ZXmlItem saved("saved");
    ZXmlStore store(saved, ZXmlStore::Saving);
    state.Store(store, "graph");
  }
  return 0;
}
