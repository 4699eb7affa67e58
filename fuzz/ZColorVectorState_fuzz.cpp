// Arbitrary documents as the definitions and states of a colour button, a
// colour editor and a vector editor: only ZException may come out, nothing
// may fault (the sanitizers watch), and afterwards every stored value is in
// range: the editor's channels within 0..255 and its mode within 0..2, the
// vector finite and of unit length or (0, 0). The button and the vector
// editor are painted last, so a vector that reached the painting's integer
// arithmetic shows.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "../tests/support/ZRecordingWindowSystem.h"
#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/ZRenderer.h"
#include "gui/dialogs/ZColorEditor.h"
#include "gui/dialogs/ZVector2DEditor.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// The sub-item of that name, else the document itself.
ZXmlItem& ZColorVectorPart(ZXmlItem& document, const char* name) {
  ZXmlItem* part = document.GetExistingSubItem(ZStringT<60>(name));
  return part ? *part : document;
}

template <class F>
void ZColorVectorTry(F body) {
  try {
    body();
  } catch (const ZException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem document;
  if (!FuzzLoadDocument(document, data, size)) return 0;
  static ZWindowsModule* module = new ZWindowsModule;
  static ZRecordingWindowSystem* system = new ZRecordingWindowSystem;
  static ZFuzzFlatStyle* style = new ZFuzzFlatStyle;
  module->DefaultStyle = style;

  ZBitmap frame;
  frame.Create(ZVector2DT<int>(96, 64));
  ZDrawerToZBitmap drawer(&frame);
  system->Drawer = &drawer;
  {
    ZControl window(module->GetRootControl(), ZStringT<60>("Window"));
    window.Style = style;
    window.HasSystemWindow = true;
    window.Size = ZVector2DT<int>(96, 64);
    window.Renderer = new ZRenderer_ToWindow;
    auto* column = new ZLayoutTop(window);
    auto* button = new ZColorButton(window, ZStringT<60>("button"), ZColorStorage());
    auto* editor = new ZColorEditor(window, ZStringT<60>("editor"), ZColorStorage());
    auto* vector = new ZVector2DEditor(window, ZStringT<60>("vector"), ZVector2DStorage());
    column->Add(*button);
    column->Add(*editor);
    column->Add(*vector);
    // Half the inputs restore the editor's whole state, children included.
    editor->SaveSubControlState = (size & 1) != 0;
    ZXmlItem& states = ZColorVectorPart(document, "state");
    ZColorVectorTry([&] { button->LoadDefinition(ZColorVectorPart(document, "colorbutton")); });
    ZColorVectorTry([&] { editor->LoadDefinition(ZColorVectorPart(document, "coloreditor")); });
    ZColorVectorTry([&] { vector->LoadDefinition(ZColorVectorPart(document, "vector2deditor")); });
    ZColorVectorTry([&] { button->LoadState(ZColorVectorPart(states, "button")); });
    ZColorVectorTry([&] { editor->LoadState(ZColorVectorPart(states, "editor")); });
    ZColorVectorTry([&] { vector->LoadState(ZColorVectorPart(states, "vector")); });

    for (const auto& value : editor->Values)
      if (value.GetValue() < 0 || value.GetValue() > 255) abort();
    if (editor->Field->Fixed < 0 || editor->Field->Fixed > 2) abort();
    const ZVector2DT<double> v = vector->Vector.Get();
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) abort();
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(v.x == 0 && v.y == 0) && std::fabs(length - 1) > 1e-9) abort();

    // The editor's own painting reads nothing the document can put out of
    // range, and painting its sixty controls would take most of the time.
    editor->Visible = false;
    ZColorVectorTry([&] {
      window.Initialized = false;
      window.FirstInitialize();
      window.WholeFramePainting = true;
      window.PerformPaintDispatch();
    });
  }
  return 0;
}
