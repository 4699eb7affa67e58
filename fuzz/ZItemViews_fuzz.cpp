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
// invariants are checked after every event. Pop-up menus are built from
// the document's "item" rows and shown at once; with the menu bar and the
// menus, an event whose first byte has its top bit set goes to the deepest
// open menu instead of the window.
#include <cstdint>
#include <cstdlib>
#include <memory>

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
#include "gui/views/ZListBox.h"
#include "gui/views/ZMenu.h"
#include "gui/views/ZMenuBar.h"
#include "gui/ZRenderer.h"
#include "gui/views/ZSplitter.h"
#include "gui/views/ZTabSet.h"
#include "gui/views/ZTreeControl.h"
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

// The menu open deepest below menu (itself when none is).
ZControl* DeepestMenu(ZMenu* menu) {
  ZMenu::ZMenuT* m = menu;
  for (int steps = 0; m && m->OpenSubMenu && steps < ZMenuChainLimit; ++steps) m = m->OpenSubMenu;
  return m;
}

// Every menu of a chain points back to the menu that opened it.
void CheckChain(ZMenu::ZMenuT* root) {
  int steps = 0;
  for (ZMenu::ZMenuT* m = root; m && m->OpenSubMenu; m = m->OpenSubMenu)
    if (m->OpenSubMenu->ParentMenu != m || ++steps > ZMenuChainLimit) std::abort();
}

void CheckMenu(ZControl& c) {
  auto* menu = dynamic_cast<ZMenu*>(&c);
  if (!menu) std::abort();
  if (menu->ColumnCount < 1 || menu->RowHeight < 1) std::abort();
  CheckChain(menu);
}

ZControl* MenuTarget(ZControl& c) { return DeepestMenu(static_cast<ZMenu*>(&c)); }

void CheckMenuBar(ZControl& c) {
  auto* bar = dynamic_cast<ZMenuBar*>(&c);
  if (!bar) std::abort();
  for (int i = 0; i < bar->GetCount(); ++i)
    if (ZMenu* menu = bar->Rows[i]->Menu) CheckChain(menu);
}

ZControl* MenuBarTarget(ZControl& c) {
  auto& bar = static_cast<ZMenuBar&>(c);
  return bar.IsRow(bar.SelectedRow) && bar.Rows[bar.SelectedRow]->Menu
             ? DeepestMenu(bar.Rows[bar.SelectedRow]->Menu)
             : nullptr;
}

void CheckTree(ZControl& c) {
  auto* tree = dynamic_cast<ZTreeControl*>(&c);
  if (!tree) std::abort();
  if (tree->RowHeight < 1) std::abort();
  // The selection is an item of the tree.
  int steps = 0;
  ZTreeControlItem* item = tree->SelectedItem;
  while (item && item != tree->Root) {
    item = item->Parent;
    if (++steps > 100000) std::abort();
  }
  if (tree->SelectedItem && !item) std::abort();
}

// A pop-up menu from the document's rows, shown at once without blocking.
ZControl* MakeMenu(ZControl& window, ZXmlItem& definition) {
  auto menu = std::make_unique<ZMenu>(window, ZStringT<60>());
  menu->LoadDefinition(definition);
  menu->ShowModal();
  return menu.release();
}

// The views: the element name the loader knows (or how the view is made
// otherwise), what must hold after every step (none: only that nothing
// faults) and where events flagged for a menu go (none: the window).
struct ZItemViewFuzzKind {
  const char* Element;
  void (*Check)(ZControl&);
  ZControl* (*Make)(ZControl& window, ZXmlItem& definition) = nullptr;
  ZControl* (*Target)(ZControl& view) = nullptr;
};
const ZItemViewFuzzKind ZItemViewFuzzKinds[] = {
    {"listbox", CheckListBox},
    {"tabset", CheckTabSet},
    {"splitter", CheckSplitter},
    {"menubar", CheckMenuBar, nullptr, MenuBarTarget},
    {"treecontrol", CheckTree},
    {"menu", CheckMenu, MakeMenu, MenuTarget},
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
    // A pop-up menu is a window of its own, deleted here.
    std::unique_ptr<ZControl> popup;
    try {
      if (kind.Make) {
        popup.reset(kind.Make(window, definition));
        view = popup.get();
      } else {
        ZGetControlXmlLoader().GetCreator(definition)->Create(window, definition, 0);
        view = window.GetChildCount() > 0 ? window.GetChild(window.GetChildCount() - 1) : nullptr;
      }
      if (!view) std::abort();
      window.FirstInitialize();
      if (state) view->LoadState(*state);
    } catch (const ZException&) {
      view = nullptr;
    }
    if (view) {
      if (kind.Check) kind.Check(*view);
      PaintWindow(window);
      if (popup) PaintWindow(*popup);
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
        ZControl* menu = kind.Target && (e[0] & 128) ? kind.Target(*view) : nullptr;
        if (menu) event.control = menu;
        (menu ? *menu : window).EventDispatcher(event);
        ZEventProcessor::Global.ExecuteEvents();
        if (kind.Check) kind.Check(*view);
      }
      PaintWindow(window);
      if (popup) PaintWindow(*popup);
      ZXmlItem saved;
      view->SaveState(saved);
    }
    popup.reset();
    window.DestroyControls(0);
  }
  ZEventProcessor::Global.ExecuteEvents();
  return 0;
}
