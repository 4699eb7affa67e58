// The item views from arbitrary definitions and saved states, with the
// default skin. The input is: a byte choosing the view, a byte for the
// window's size, a byte counting the events, then the definition document
// and last four bytes an event. The document's root is read as the view's
// element (renamed) and built through the definition loader; its "state"
// child, taken out first, is restored into the view. The window is laid
// out and painted through the software drawer, the events are sent through
// the window's dispatcher with the queued handlers run after each, and the
// window is painted and saved again. Bad input gives a ZException or is
// read past, never a fault (the sanitizers watch); each view's own
// invariants are checked after every event.
#include <cstdint>
#include <cstdlib>

#include "../tests/support/ZDefaultSkin.h"
#include "../tests/support/ZRecordingWindowSystem.h"
#include "core/ZEvent.h"
#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "gui/ZListBox.h"
#include "gui/ZRenderer.h"
#include "gui/ZSplitter.h"
#include "gui/ZTabSet.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

void CheckListBox(ZControl& c) {
  auto* box = dynamic_cast<ZListBox*>(&c);
  if (!box) std::abort();
  if (box->GetCount() > 0 && (box->Current < 0 || box->Current >= box->GetCount())) std::abort();
  if (box->RowHeight < 1) std::abort();
}

void CheckTabSet(ZControl& c) {
  auto* tabs = dynamic_cast<ZTabSet*>(&c);
  if (!tabs) std::abort();
  const int selected = tabs->GetSelected();
  if (selected < 0 || (tabs->GetCount() > 0 && selected >= tabs->GetCount())) std::abort();
}

void CheckSplitter(ZControl& c) {
  auto* splitter = dynamic_cast<ZSplitter*>(&c);
  if (!splitter) std::abort();
  const ZVector2DT<int> n = splitter->GetCount();
  if (n.x < 0 || n.y < 0 || n.x > ZSplitter::MaxCount || n.y > ZSplitter::MaxCount) std::abort();
}

// The views: the element name the loader knows and what must hold after
// every step (none: only that nothing faults).
struct ZItemViewFuzzKind {
  const char* Element;
  void (*Check)(ZControl&);
};
const ZItemViewFuzzKind ZItemViewFuzzKinds[] = {
    {"listbox", CheckListBox},
    {"tabset", CheckTabSet},
    {"splitter", CheckSplitter},
};

struct ZItemViewFuzzWorld {
  ZItemViewFuzzWorld() {
    ZGlobalsInstance.Initialize();
    ZFont::Init();
    Style = ZMakeDefaultSkinStyle(Module);
    Module.DefaultStyle = Style.get();
    System.Screen = ZRectT<int>(0, 0, 1279, 799);
    Frame.Create(ZVector2DT<int>(320, 240));
    System.Drawer = &Drawer;
  }
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  std::unique_ptr<ZTexturedStyle> Style;
  ZBitmap Frame;
  ZDrawerToZBitmap Drawer{&Frame};
};

void PaintWindow(ZControl& window) {
  window.WholeFramePainting = true;
  window.PerformPaintDispatch();
  window.WholeFramePainting = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZItemViewFuzzWorld* world = new ZItemViewFuzzWorld;
  if (size < 3) return 0;
  const ZItemViewFuzzKind& kind = ZItemViewFuzzKinds[data[0] % std::size(ZItemViewFuzzKinds)];
  const ZVector2DT<int> windowSize(40 + (data[1] & 15) * 20, 30 + (data[1] >> 4) * 14);
  const size_t eventBytes = std::min<size_t>(size_t(data[2] % 32) * 4, (size - 3) / 4 * 4);
  const uint8_t* events = data + size - eventBytes;

  ZXmlItem definition;
  try {
    ZMemoryStream stream;
    stream.Write(data + 3, int64(size - 3 - eventBytes));
    stream.Seek(0, ZStream::Begin);
    definition.Load(stream);
  } catch (const ZException&) {
    return 0;
  }
  definition.Name = ZStringT<60>(kind.Element);
  ZXmlItem* state = definition.GetExistingSubItem(ZStringT<60>("state"));
  if (state) definition.GetChildren().Delete(*state, 1);
  std::unique_ptr<ZXmlItem> stateOwner(state);

  world->System.Take();
  {
    ZControl window(world->Module.GetRootControl(), ZStringT<60>("W"));
    window.Style = world->Style.get();
    window.HasSystemWindow = true;
    window.Renderer = new ZRenderer_ToWindow;
    window.Size = windowSize;
    ZControl* view = nullptr;
    try {
      ZGetControlXmlLoader().GetCreator(definition)->Create(window, definition, 0);
      view = window.GetChildCount() > 0 ? window.GetChild(window.GetChildCount() - 1) : nullptr;
      if (!view) std::abort();
      window.FirstInitialize();
      if (state) view->LoadState(*state);
    } catch (const ZException&) {
      view = nullptr;
    }
    if (view) {
      if (kind.Check) kind.Check(*view);
      PaintWindow(window);
      // Four bytes an event: kind and modifiers, x, y, key.
      static const int32 types[] = {
          ZSystemEventParams::LeftButtonDown,  ZSystemEventParams::LeftButtonUp,
          ZSystemEventParams::LeftDoubleClick, ZSystemEventParams::RightButtonDown,
          ZSystemEventParams::RightButtonUp,   ZSystemEventParams::MouseMove,
          ZSystemEventParams::MouseWheel,      ZSystemEventParams::KeyDown,
          ZSystemEventParams::KeyUp,           ZSystemEventParams::Activation};
      for (size_t i = 0; i + 4 <= eventBytes; i += 4) {
        const uint8_t* e = events + i;
        ZSystemEventParams event;
        event.type = types[(e[0] & 15) % std::size(types)];
        event.position = ZVector2DT<int>(int(e[1]) * windowSize.x / 240 - 8, int(e[2]) * windowSize.y / 240 - 8);
        event.key = e[3];
        event.flags = uint8((e[0] & 16 ? ZSystemEventParams::ModifierShift : 0) |
                            (e[0] & 32 ? ZSystemEventParams::ModifierCommand : 0) |
                            (e[0] & 64 ? ZSystemEventParams::ModifierOption : 0));
        event.wheelDelta = (int(e[1]) - 128) * 4;
        window.EventDispatcher(event);
        ZEventProcessor::Global.ExecuteEvents();
        if (kind.Check) kind.Check(*view);
      }
      PaintWindow(window);
      ZXmlItem saved;
      view->SaveState(saved);
    }
    window.DestroyControls(0);
  }
  ZEventProcessor::Global.ExecuteEvents();
  return 0;
}
