#pragma once
// A graph editor painted headless: a window of the flat test style holding
// one editor at an offset, painted through the software drawer into a
// bitmap the window's size. The window system only records, so a test
// runs the paint pass itself (PaintWhole, Window->PerformPaintDispatch).
// The caller makes the window under Module.GetRootControl() (a plain
// control, or a plug-in's editor window) and destroys it before this.
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/ZSystemEventParams.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZTestControlTree.h"

// A pointer event for editor at a point of its own, raised for window
// (the control of a platform event).
inline ZSystemEventParams ZGraphEditorEvent(ZControl& window, ZGraphEditor& editor, int32 type, ZVector2DT<int> at,
                                            int flags, int pointer) {
  ZSystemEventParams e;
  e.control = &window;
  e.type = type;
  e.position = editor.TotalPos + at;
  e.flags = uint8(flags);
  e.pointerDevice = pointer;
  return e;
}

// A graph editor in a window of its own under a module of its own, for
// tests that need only its geometry and graphs.
struct ZGraphEditorHost {
  ZWindowsModule Module;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& Editor = *new ZGraphEditor(Window, ZStringT<60>("G"));  // owned by the window
};

class ZGraphEditorTestWindow {
public:
  static constexpr int Width = 220, Height = 110;
  // Where the editor sits in the window.
  static constexpr int EditorX = 10, EditorY = 5;

  ZGraphEditorTestWindow() {
    Frame.Create({Width, Height});
    System.Drawer = &Drawer;
  }

  // Makes window paintable and puts a plain 200 x 100 editor into it.
  ZGraphEditor& Attach(ZControl& window) {
    Window = &window;
    window.Size = ZVector2DT<int>(Width, Height);
    window.Style = &Style;
    window.HasSystemWindow = true;
    window.Initialized = true;
    delete window.Renderer;
    window.Renderer = new ZRenderer_ToWindow;
    Editor = new ZGraphEditor(window, ZStringT<60>("G"));
    // The field takes the whole editor: no zoomers, labels or frame.
    Editor->MakePlain();
    Editor->Pos = ZVector2DT<int>(EditorX, EditorY);
    Editor->Size = ZVector2DT<int>(200, 100);
    ZPlaceTestTree(window);
    return *Editor;
  }

  void PaintWhole() {
    Window->WholeFramePainting = true;
    Window->PerformPaintDispatch();
    Window->WholeFramePainting = false;
  }
  // A pixel in the editor's coordinates.
  ZColor At(int x, int y) const { return Frame.At(EditorX + x, EditorY + y); }
  std::vector<ZColor> Pixels() const { return std::vector<ZColor>(Frame.GetPixels(), Frame.GetPixels() + Width * Height); }
  // The background the flat style gives an idle control.
  static ZColor Background() { return ZColor(40, 40, 40, 255); }

  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZBitmap Frame;
  ZDrawerToZBitmap Drawer{&Frame};
  ZControl* Window = nullptr;
  ZGraphEditor* Editor = nullptr;  // owned by the window
};
