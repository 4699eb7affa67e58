// Arbitrary style libraries through the textured style as a module gives
// them: the library taken as shared resources, the document's own
// attributes as settings, initialisation (twice, as a configuration change
// does) and the measurements read from the control-type table and the
// caption descriptors, then every control type painted in every state (and
// the rows, marks, tree lines, tabs, menu-bar items and splitters of item
// views) into a small bitmap with its geometry asked for. Nothing faults
// (the sanitizers watch) and refused input only throws ZException.
#include <cstdint>
#include <memory>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZControl.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

void ZTexturedStyleFuzzMeasure(ZTexturedStyle& style) {
  for (int type = 0; type < ZControlType::Count; ++type) {
    style.GetBorderSize(ZControlType::Enum(type), false);
    for (int caption = 0; caption < ZCaptionType::Count; ++caption) {
      style.GetCaptionHeight(ZControlType::Enum(type), ZCaptionType::Enum(caption), false);
      style.GetCaptionHeight(ZControlType::Enum(type), ZCaptionType::Enum(caption), true);
    }
  }
  ZXmlItem saved(ZStringT<60>("StyleConfiguration"));
  style.SaveConfiguration(saved);
  style.IsSameConfiguration(saved);
}

// One state of four: highlighted, clicked, focused, disabled (0: normal).
void ZTexturedStyleFuzzState(ZControl& window, ZControl& c, int state) {
  c.ShowHoverState = true;
  c.MouseInside = state == 1;
  c.LeftPressed = state == 2;
  window.FocusedControl = state == 3 ? &c : nullptr;
  c.Enabled = state != 4;
}

void ZTexturedStyleFuzzPaint(ZTexturedStyle& style, ZControl& window, ZControl& c, ZDrawer& drawer) {
  for (int state = 0; state <= 4; ++state) {
    ZTexturedStyleFuzzState(window, c, state);
    style.PreparePainting(c);
    style.PaintBackground(c, drawer);
    ZRectT<int> outer, inner;
    style.SetupControlClientArea(c, outer, inner);
    style.ClientAreaSizeToSize(c, ZVector2DT<int>(20, 10), 0);
    style.GetCollapsedControlSize(c);
    style.IsInverted(c, c.GetControlState());
  }
  window.FocusedControl = nullptr;
}

void ZTexturedStyleFuzzPaintAll(ZTexturedStyle& style) {
  static ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  window.Style = &style;
  window.Size = ZVector2DT<int>(64, 40);
  ZBitmap frame;
  frame.Create({64, 40});
  auto* plain = new ZControl(window, ZStringT<60>("C"));
  plain->Size = ZVector2DT<int>(48, 24);
  // Item views paint through a drawer that knows the style and the state.
  ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(plain, ZControlState::Set(), &style);
  drawer.Target = &frame;
  for (int type = 0; type < ZControlType::Count; ++type) {
    plain->ControlType = ZControlType::Enum(type);
    plain->CaptionType = ZCaptionType::Enum(type % ZCaptionType::Count);
    style.InitControl(*plain);
    ZTexturedStyleFuzzPaint(style, window, *plain, drawer);
  }
  style.DestroyControl(*plain);
  auto* box = new ZCheckBox(window, ZStringT<60>("X"), ZContent());
  box->Size = ZVector2DT<int>(48, 20);
  for (int check = 0; check <= 2; ++check) {
    box->Options = uint8(check == 1 ? ZCheckBox::RadioButton : 0);
    box->SetCheck(ZTypeStorage<char, char>(char(check), 1));
    ZTexturedStyleFuzzPaint(style, window, *box, drawer);
  }
  for (ZOrientation::Enum orientation : {ZOrientation::Horizontal, ZOrientation::Vertical}) {
    auto* bar = new ZScrollBar(window, ZStringT<60>("S"), orientation, 0, 100, 40, 20);
    bar->Size = orientation == ZOrientation::Horizontal ? ZVector2DT<int>(60, 12) : ZVector2DT<int>(12, 38);
    ZTexturedStyleFuzzPaint(style, window, *bar, drawer);
  }
  const ZRectT<int> row(2, 2, 40, 12);
  for (int state = 0; state <= 4; ++state) {
    ZTexturedStyleFuzzState(window, *plain, state);
    drawer.SetControlState(plain->GetControlState());
    for (int item = 0; item < 64; item += 5) {
      style.PaintControlItem(*plain, drawer, row, ZListItemState::Set(uint8(item)), item & 1);
      style.PaintControlCheck(*plain, drawer, ZListItemState::Set(uint8(item)), row);
    }
    style.PaintTreeControlParentCross(*plain, drawer, ZRectT<int>(4, 4, 13, 13), 8, 8, state & 1);
    style.PaintTreeControlLine(*plain, drawer, 0, 20, 60, 20);
    style.PaintTabSetButton(*plain, drawer, row, state & 1);
    style.PaintMenuBarItem(*plain, drawer, row, state & 1, state & 2);
    style.PaintSplitter(*plain, drawer, row, state & 1 ? ZOrientation::Vertical : ZOrientation::Horizontal, state & 2);
  }
  window.DestroyControls(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZWindowsModule module;
  ZTexturedStyle style;
  try {
    ZMemoryStream stream;
    stream.Write(data, int64(size));
    stream.Seek(0, ZStream::Begin);
    auto owned = std::make_unique<ZResourceLibrary>();
    owned->Load(stream);
    ZResourceLibrary& library = *owned.release();
    style.SetResourceLibrary(library);
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    settings += library;
    settings.DeleteAllSubItems();
    style.LoadConfiguration(settings);
    style.Initialize(module);
    ZTexturedStyleFuzzMeasure(style);
    style.Initialize(module);
    ZTexturedStyleFuzzMeasure(style);
    ZTexturedStyleFuzzPaintAll(style);
  } catch (const ZException&) {
  }
  return 0;
}
