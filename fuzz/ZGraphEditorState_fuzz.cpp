// libFuzzer target of a graph editor's control state: the bytes are a
// document (XML or ZBX, compressed or not) that a plain editor with two
// point graphs loads as its state, "graph0" and "graph1" going to the
// graphs and the zoomers' items to the zoomers. Afterwards the view window
// must be finite, inside 0 ... 1 and not inverted; the editor paints once
// through the software drawer, and what it saves must load again to the
// same window. Nothing crashes, hangs or grows without bound.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "dsp/ZEqualizer.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/style/ZWindowsModule.h"

namespace {

using S = ZStringT<60>;
// Point graphs as the equalizer has them (the one kind there is).
using Points = ZEqualizer::BandList;

struct ZGraphEditorStateFuzzWorld {
  ZGraphEditorStateFuzzWorld() {
    Module.DefaultStyle = &Style;
    Frame.Create(ZVector2DT<int>(160, 90));
  }
  ZWindowsModule Module;
  ZFuzzFlatStyle Style;
  ZBitmap Frame;
};

void CheckWindow(const ZGraphEditor& editor) {
  for (const auto* s : {&editor.MinX, &editor.MaxX, &editor.MinY, &editor.MaxY}) {
    const double v = s->Get();
    if (!std::isfinite(v) || v < -1e-9 || v > 1 + 1e-9) std::abort();
  }
  if (editor.MaxX.Get() < editor.MinX.Get() || editor.MaxY.Get() < editor.MinY.Get()) std::abort();
}

void Run(ZGraphEditorStateFuzzWorld& world, ZXmlItem& state) {
  ZControl window(world.Module.GetRootControl(), S("W"));
  window.Size = ZVector2DT<int>(160, 90);
  window.ClientRect = window.VisibleRect = ZRectT<int>(0, 0, 159, 89);
  auto* editor = new ZGraphEditor(window, S("G"));
  editor->Size = window.Size;
  editor->ClientRect = editor->VisibleRect = window.ClientRect;
  ZPullPointGraph<Points> first, second;
  editor->AddGraph(first, 1);
  editor->AddGraph(second, 0);
  editor->ActualiseState();
  try {
    editor->LoadState(state);
  } catch (const ZException&) {
    return;
  }
  CheckWindow(*editor);
  ZDrawerToZBitmap drawer(&world.Frame);
  editor->Paint(drawer);

  ZXmlItem saved(S("state"));
  editor->SaveState(saved);
  const double minX = editor->MinX.Get(), maxX = editor->MaxX.Get();
  const double minY = editor->MinY.Get(), maxY = editor->MaxY.Get();
  editor->LoadState(saved);
  CheckWindow(*editor);
  const auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-6; };
  if (!same(editor->MinX.Get(), minX) || !same(editor->MaxX.Get(), maxX) || !same(editor->MinY.Get(), minY) ||
      !same(editor->MaxY.Get(), maxY))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZGraphEditorStateFuzzWorld* world = new ZGraphEditorStateFuzzWorld;
  ZXmlItem state;
  if (!FuzzLoadBytes(state, data, size)) return 0;
  Run(*world, state);
  return 0;
}
