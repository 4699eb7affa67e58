/*
 * Ties a graph to its editor's list and overlay painter until either side goes, and works out the
 * graph's paint colour from a standard colour, its own colour and its opacity.
 */
#include "gui/graphs/ZGraph.h"

#include "gui/graphs/ZGraphEditor.h"

ZGraph::ZOverlayPainter::ZOverlayPainter(ZGraphEditor& editor, ZGraph& graph)
    : ZControl(editor, ZStringT<60>()), Graph(&graph), Editor(&editor) {
  ControlType = ZControlType::NoBackground;
  IgnoresMouse = true;
  TabStop = false;
  HelpKey = false;
  ListedInSubControlHelp = false;
}

void ZGraph::ZOverlayPainter::Paint(ZDrawer& drawer) {
  const ZRectT<int>& r = Editor->OverlayRect;
  ZDrawer sub(&drawer, ZVector2DT<int>(-r.left, -r.top));
  Graph->Paint(*Editor, sub);
}

ZGraph::~ZGraph() {
  // Null once the editor has gone first, since its destructor clears the pointer, so no dead list
  // is touched.
  if (Editor) {
    ZGraphEditor* editor = Editor;
    Editor = nullptr;
    for (int i = 0; i < editor->Graphs.GetCount(); ++i) {
      if (editor->Graphs[i] != this) continue;
      delete OverlayPainter;
      OverlayPainter = nullptr;
      editor->Graphs.Delete(i, 0, 1);
      break;
    }
  }
  if (AuxiliaryKind == AuxiliaryOwned) delete AuxiliaryObject;
  AuxiliaryObject = nullptr;
  AuxiliaryKind = AuxiliaryNone;
}

ZColor ZGraph::GetColorValue(ZGraphEditor& editor, ZDrawer& drawer) {
  (void)editor;
  return ColorFrom(drawer.GetColor(StdColor));
}

ZColor ZGraph::ColorFrom(ZColor base) const {
  const auto clamped = [](float v) { return !(v > 0) ? 0 : v > 255 ? 255 : int(v); };
  ZColor c;
  int alpha;
  if (Color.A != 0) {
    c = Color;
    // The + 1 keeps full alpha exact: Opacity 0.5, Color.A 255 and base.A 200 give (127 + 1) * 200
    // / 256 = 100.
    alpha = ((clamped(Opacity * float(Color.A)) % 256 + 1) * int(base.A)) / 256;
  } else {
    c = base;
    alpha = clamped(Opacity * float(base.A));
  }
  c.A = uint8(alpha < 2 ? 1 : alpha);
  return c;
}
