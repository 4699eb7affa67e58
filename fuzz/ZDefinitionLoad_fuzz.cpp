// Arbitrary definitions: trees of layout, control and value elements (the
// registered names, a value control, sub-items and unknown names) with
// arbitrary keys and texts, loaded into a window that is then initialised:
// nothing faults (the sanitizers watch), refused definitions only throw
// ZException, and whatever was built before the failure is torn down with
// the window.
#include <cstdint>
#include <cstdlib>

#include "FuzzStyle.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/style/ZWindowsModule.h"

namespace {

const char* const ZDefinitionFuzzElements[] = {
    "grid",         "top",           "left",          "right",         "bottom",       "corner",
    "vertical",     "horizontal",    "overlay",       "occupyborder",  "control",      "panel",
    "display",      "editor",        "container",     "static",        "label",        "multilinestatic",
    "button",       "repeaterbutton", "checkbox",     "comboedit",     "edit",         "multilineedit",
    "tabset",       "listbox",       "treecontrol",   "menubar",       "progressbar",  "scrollbar",
    "tracker",      "vtracker",      "rotator",       "knob",          "valuebutton",  "zoomer",
    "splitter",     "switcher",      "selector",      "directorytree", "coloreditor",  "colorselectbutton",
    "filelistbox",  "fileselector",  "grapheditor",   "signalgeneratoreditor", "vector2deditor",
    "value",        "maxvalue",      "item",          "nothing",       "",  "items"};
const char* const ZDefinitionFuzzKeys[] = {
    "id",        "type",          "min",        "max",        "default",     "value",       "inc",
    "maxinc",    "format",        "step",       "columns",    "verticalfill", "layoutspace", "x1",
    "y1",        "x2",            "target",     "hspan",      "vspan",       "space",       "clientlayout",
    "visible",   "collapsed",     "posx",       "sizex",      "layoutratiox", "text",       "caption",
    "controltype", "font",        "help",       "alignment",  "deflayoutborderx", "wraplines", "readonly",
    "multiline", "centertext",   "maxlength",  "cursorpos",  "showchar",    "selectionstart", "selectionend",
    "filter",    "rows",          "fitallbuttons", "background"};
const char* const ZDefinitionFuzzTexts[] = {
    "percents", "Double", "int16",  "int64",   "float",     "stepdouble", "signalgeneratorshape",
    "frequency", "frequencylog", "frequencylinear", "volume", "panorama", "pitch", "timems", "language",
    "country",  "stdcolor", "checkboxstate", "modalvalue", "controltype", "percent", "corner0", "left",
    "middle",   "",          "-1",      "0",       "1",         "1e308",      "nan",
    "{0}",      "{",         "2147483647", "-2147483648", "center,center", "bold", "INT", "Float"};

struct ZDefinitionFuzzReader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  bool More() const { return At < Size; }
  uint8 Byte() { return At < Size ? Data[At++] : 0; }
};

template <int N>
const char* Pick(const char* const (&table)[N], uint8 byte) {
  return table[byte % N];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZControlXmlLoader& loader = ZGetControlXmlLoader();
  if (!loader.GetCreator(ZStringT<60>("knob"))) loader.RegisterControl<ZKnob>("knob");

  ZDefinitionFuzzReader in{data, size};
  ZXmlItem root(ZStringT<60>("window"));
  ZXmlItem* path[8] = {&root};
  int depth = 0, elements = 0;
  while (in.More() && elements < 160) {
    const uint8 op = in.Byte();
    switch (op % 4) {
      case 0:
      case 1: {  // a child element, entered
        auto* child = new ZXmlItem(ZStringT<60>(Pick(ZDefinitionFuzzElements, in.Byte())));
        path[depth]->AddChild(child);
        ++elements;
        if (depth < 7) path[++depth] = child;
        break;
      }
      case 2: {  // a key with a listed text or a number
        const char* key = Pick(ZDefinitionFuzzKeys, in.Byte());
        const uint8 choice = in.Byte();
        const ZStringT<60> text = choice & 1 ? ZStringT<60>(Pick(ZDefinitionFuzzTexts, choice >> 1))
                                             : ZStringFormatter("{0}").arg(int(int8(in.Byte())) * 7).GetString();
        path[depth]->SetAttribute(ZStringT<60>(key), ZVariant(text));
        break;
      }
      default:  // back to the parent element
        if (depth > 0) --depth;
        break;
    }
  }

  ZWindowsModule module;
  ZFuzzFlatStyle style;
  style.Space = style.GridSpace = 2;
  module.DefaultStyle = &style;
  {
    ZControl window(module.GetRootControl(), ZStringT<60>("Window"));
    try {
      window.LoadDefinition(root);
    } catch (const ZException&) {
    }
    window.Size = ZVector2DT<int>(200, 150);
    window.FirstInitialize();
  }
  module.DefaultStyle = nullptr;
  return 0;
}
