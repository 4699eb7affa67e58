// Arbitrary layout attributes (grid columns, spans, vertical fill, ratios,
// spaces, borders, occupy-border distances, corner targets) on a small
// tree of content controls, then the window's initialisation and a paint of
// every control into a bitmap: nothing faults (the sanitizers watch) and
// refused values only throw ZException.
#include <cstdint>
#include <cstdlib>

#include "FuzzStyle.h"
#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayoutCorner.h"
#include "gui/ZLayoutGrid.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Reads the input from the front; every value the target uses comes through it, so one byte string
// always replays the same tree.
struct ZLayoutFuzzReader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  bool More() const { return At < Size; }
  // Past the end each read yields 0, so ops whose operands run off the input still complete with
  // zero values.
  uint8 Byte() { return At < Size ? Data[At++] : 0; }
  // Four bytes, most significant first; with bytes 80 00 00 05, v is 0x80000005 and the result is
  // 5 % 2^21 - 2^20 = -1048571.
  int32 Int() {
    uint32 v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    // Mostly small values, sometimes up to +-2^20 (past every span and
    // column limit), now and then anywhere in the int range.
    if ((v & 0xC0000000u) == 0xC0000000u) return int32(v << 2);
    // The small branch gives -8 to 88 (v % 97 - 8), so zero and negative sizes, spans and ratios
    // come up often.
    return (v & 0x80000000u) ? int32(v % (2u << 20)) - (1 << 20) : int32(v % 97) - 8;
  }
};

// Ten target names, picked by a byte modulo 10.
const char* const ZLayoutFuzzTargets[] = {"corner0", "Corner1", "CORNER2", "corner3", "left",
                                          "top",     "right",   "bottom",  "",        "middle"};
// Nine keys, picked by a byte modulo 9; each key gets an Int, so any key can receive a negative or
// huge value.
const char* const ZLayoutFuzzKeys[] = {"columns", "verticalfill", "layoutspace", "deflayoutborderx",
                                       "deflayoutbordery", "x1", "y1", "x2", "y2"};

// The low three bits choose the layout kind; a grid takes 1 + kind / 8 % 4 columns, e.g. kind 16
// gives a grid with 3 columns.
ZLayout* ZLayoutFuzzMake(ZControl& owner, uint8 kind) {
  switch (kind % 8) {
    case 0: return new ZLayoutGrid(owner, 1 + kind / 8 % 4);
    case 1: return new ZLayoutVertical(owner);
    case 2: return new ZLayoutHorizontal(owner);
    case 3: return new ZLayoutSwitch(owner);
    case 4: return new ZLayoutOccupyBorder(owner);
    case 5: return new ZLayoutCorner(owner);
    case 6: return new ZLayoutTop(owner);
    default: return new ZLayoutLeft(owner);
  }
}

}  // namespace

// Input: the style's space and grid space, the window's width and height, then one op byte per
// step with its operands.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZLayoutFuzzReader in{data, size};
  ZWindowsModule module;
  ZFuzzFlatStyle style;
  style.Space = in.Byte() % 6;
  style.GridSpace = in.Byte() % 10;
  module.DefaultStyle = &style;
  ZControl window(module.GetRootControl(), ZStringT<60>("Window"));
  window.Style = &style;
  // Adding 1 keeps both sides between 1 and 256, never zero.
  window.Size = ZVector2DT<int>(1 + in.Byte(), 1 + in.Byte());

  // Only the window and up to three controls can receive children; later controls are reached only
  // through these.
  ZControl* owners[4] = {&window, nullptr, nullptr, nullptr};
  int ownerCount = 1, controls = 0, layouts = 0;
  try {
    // The caps bound the work per input however long it is.
    while (in.More() && controls < 48 && layouts < 12) {
      const uint8 op = in.Byte();
      // The high nibble picks the owner among those so far and the low two bits the op; op 0x35
      // adds a control to owners[3 % ownerCount].
      ZControl& owner = *owners[(op >> 4) % ownerCount];
      switch (op % 4) {
        case 0: {  // a layout with some of its keys
          ZLayout* layout = ZLayoutFuzzMake(owner, in.Byte());
          ++layouts;
          ZXmlItem item;
          for (int keys = in.Byte() % 4; keys > 0; --keys)
            item.SetAttribute(ZStringAndHashT<24>(ZLayoutFuzzKeys[in.Byte() % 9]), ZVariant(in.Int()));
          // A refused definition is dropped here so the remaining ops still run on the layout as
          // built.
          try {
            layout->LoadDefinition(item);
          } catch (const ZException&) {
          }
          break;
        }
        case 1: {  // a control added to the owner's last layout, with its keys
          auto* c = new ZStatic(owner, ZStringT<60>("s"), ZContent("ab cd"), char(in.Byte() & 1));
          ++controls;
          c->Size = ZVector2DT<int>(in.Byte() % 40, in.Byte() % 40);
          c->LayoutRatio = ZVector2DT<int>(in.Int(), in.Int());
          c->Plastic = in.Byte() & 1;
          // With no layout the control stays an unplaced child and its keys byte is not read.
          if (owner.Layouts.GetCount() == 0) break;
          ZLayout& layout = *owner.Layouts[owner.Layouts.GetCount() - 1];
          layout.Add(*c);
          ZXmlItem item;
          const uint8 keys = in.Byte();
          if (keys & 1) item.SetAttribute("hspan", ZVariant(in.Int()));
          if (keys & 2) item.SetAttribute("vspan", ZVariant(in.Int()));
          if (keys & 4) item.SetAttribute("space", ZVariant(in.Int()));
          if (keys & 8) item.SetAttribute("target", ZVariant(ZStringT<60>(ZLayoutFuzzTargets[in.Byte() % 10])));
          try {
            layout.LoadControlDefinition(*c, item);
          } catch (const ZException&) {
          }
          // Only a control placed in a layout can become an owner.
          if ((keys & 16) && ownerCount < 4) owners[ownerCount++] = c;
          break;
        }
        case 2: {  // a label in front of the owner's last child
          if (owner.Children.GetCount() == 0) break;
          ZControl& target = *owner.Children[owner.Children.GetCount() - 1];
          owner.CreateLabelForControl<ZLabel>(ZContent("Label"), target);
          ++controls;
          break;
        }
        default: {  // the grid's own moves
          if (owner.Layouts.GetCount() == 0) break;
          if (auto* grid = dynamic_cast<ZLayoutGrid*>(owner.Layouts[owner.Layouts.GetCount() - 1])) {
            if (in.Byte() & 1)
              grid->OmitOneField();
            else
              grid->AddRow();
          }
          break;
        }
      }
    }
  } catch (const ZException&) {
  }

  // Layout runs once, on the finished tree.
  window.FirstInitialize();
  ZBitmap target;
  // The paint target is 64 by 64 whatever the window's size.
  target.Create(ZVector2DT<int>(64, 64));
  ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(nullptr, ZControlState::Set(), &style);
  drawer.Target = &target;
  for (ZControl* owner : owners) {
    if (!owner) continue;
    for (int i = 0; i < owner->Children.GetCount(); ++i) {
      ZControl& c = *owner->Children[i];
      // A control is painted only when its background paint returns true.
      if (c.PaintBackground(drawer)) c.Paint(drawer);
    }
  }
  return 0;
}
