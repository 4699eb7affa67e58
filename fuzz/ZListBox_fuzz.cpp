// Arbitrary "listbox" definitions and saved states: the document's root is
// read as the element, its "state" child is restored, then the input's
// bytes drive presses, moves, releases, the wheel and keys, and the list
// box is painted and saved. Bad input gives a ZException or is read past,
// never a fault (the sanitizers watch); the current item stays an item.
#include <cstdint>
#include <cstdlib>

#include "core/ZEvent.h"
#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZListBox.h"
#include "gui/style/ZPlainStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Rows from the input's first byte, down to 0 pixels; rows and checks
// paint.
class ZListBoxFuzzStyle : public ZPlainStyle {
public:
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::DefaultListBoxItemHeight) return RowMetric;
    if (metric == ZStyleMetrics::ListBoxItemCheckBoxSize) return 6;
    return 0;
  }
  void PaintControlItem(ZControl&, ZDrawer& drawer, const ZRectT<int>& row, ZListItemState::Set s, bool) override {
    drawer.FillRectangle(row, ZColor(s.GetBits(), 0, 0, 255), ZColorOp::Copy);
  }
  void PaintControlCheck(ZControl&, ZDrawer& drawer, ZListItemState::Set s, const ZRectT<int>& box) override {
    drawer.FillRectangle(box, ZColor(0, s.GetBits(), 0, 255), ZColorOp::Copy);
  }
  int RowMetric = 10;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZWindowsModule* module = new ZWindowsModule;
  static ZListBoxFuzzStyle* style = new ZListBoxFuzzStyle;
  module->DefaultStyle = style;
  style->RowMetric = size > 0 ? data[0] % 16 : 10;

  ZXmlItem item;
  try {
    ZMemoryStream stream;
    stream.Write(data, int64(size));
    stream.Seek(0, ZStream::Begin);
    item.Load(stream);
  } catch (const ZException&) {
    return 0;
  }

  ZControl window(module->GetRootControl(), ZStringT<60>("W"));
  window.Style = style;
  window.Size = ZVector2DT<int>(120, 60);
  auto* box = new ZListBox(window, ZStringT<60>("L"));
  try {
    box->LoadDefinition(item);
    box->Pos = ZVector2DT<int>(0, 0);
    box->Size = ZVector2DT<int>(110, 60);
    box->TotalPos = box->Pos;
    box->ClientRect = ZRectT<int>(0, 0, 99, 59);
    box->VScrollBar->Pos = ZVector2DT<int>(100, 0);
    box->VScrollBar->Size = ZVector2DT<int>(10, 60);
    box->InitializeControl();
    if (ZXmlItem* state = item.GetExistingSubItem(ZStringT<60>("state"))) box->LoadState(*state);
  } catch (const ZException&) {
    return 0;
  }

  // Four bytes an event: kind, x, y, key with modifiers.
  static const int32 kinds[] = {ZSystemEventParams::LeftButtonDown, ZSystemEventParams::LeftButtonUp,
                                ZSystemEventParams::LeftDoubleClick, ZSystemEventParams::RightButtonDown,
                                ZSystemEventParams::MouseMove,       ZSystemEventParams::MouseWheel,
                                ZSystemEventParams::KeyDown,         ZSystemEventParams::Activation};
  for (size_t i = 0; i + 4 <= size && i < 256; i += 4) {
    ZSystemEventParams e;
    e.type = kinds[data[i] & 7];
    e.position = ZVector2DT<int>(int(data[i + 1]) - 8, int(data[i + 2]) - 8);
    e.key = data[i + 3] & 0x7f;
    e.flags = uint8(data[i + 3] & 0x80 ? ZSystemEventParams::ModifierShift : 0) |
              uint8(data[i] & 8 ? ZSystemEventParams::ModifierCommand : 0);
    e.wheelDelta = (int(data[i + 1]) - 128) * 4;
    box->Event(e);
    if (box->GetCount() > 0 && (box->Current < 0 || box->Current >= box->GetCount())) abort();
  }

  ZBitmap frame;
  frame.Create(ZVector2DT<int>(120, 60));
  ZDrawerToZBitmap drawer(&frame);
  box->Paint(drawer);
  ZXmlItem saved;
  box->SaveState(saved);
  ZEventProcessor::Global.ExecuteEvents();
  return 0;
}
