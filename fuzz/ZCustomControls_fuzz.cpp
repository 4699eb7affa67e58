// A control element of the editor definition, in any document form (its
// "item" children and the rest), loaded by each skinned control class over a
// fixed repository (the committed test strips), read by the definition
// reader, then given mouse and key events and painted at ratios, sizes and
// scales the input chooses. Only ZException may come out of loading; events
// and painting throw nothing; no read may leave a bitmap (the sanitizers
// watch).
//
// Input: 8 bytes of painting and event choices, then the element's document.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "FuzzDocument.h"
#include "editor/ZCustomButton.h"
#include "editor/ZCustomImage.h"
#include "editor/ZCustomKnob.h"
#include "editor/ZCustomMenu.h"
#include "editor/ZCustomOrderEditor.h"
#include "editor/ZCustomSlider.h"
#include "editor/ZCustomSwitch.h"
#include "editor/ZCustomText.h"
#include "editor/ZCustomUnitDisplay.h"
#include "editor/ZCustomXYPad.h"
#include "editor/ZEditorDefinition.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/values/ZValue.h"
#include "plugin/ZParameter.h"

namespace {

// Ratio and Origin are plain stored numbers and nothing here clamps them, so a control's painting
// meets exactly what the input chose, even outside 0..1.
class ZFuzzValue : public ZValue {
public:
  double Ratio = 0, Origin = 0;
  bool SetDefault() override { return false; }
  ZStringT<60> GetText_() const override { return ZStringT<60>("1.5 dB"); }
  bool SetText_(const ZStringT<60>&) override { return false; }
  void EnsureRange() override {}
  bool UpDown(int, int) override { return false; }
  bool Increase(int) override { return false; }
  double GetRatio() const override { return Ratio; }
  // Stores the ratio as given and reports success, so a ratio set by an event of a pass is the one
  // painted in that pass.
  bool SetRatio(double ratio) override {
    Ratio = ratio;
    return true;
  }
  ZStringT<60> GetRatioText(double) const override { return GetText_(); }
  double ParseRatioText(const ZStringT<60>&) const override { return 0; }
  double GetOrigin() const override { return Origin; }
  int GetAvailableValueCount() const override { return 0; }
};

// Holds its own value, which lets the harness set the ratio of a control that is bound to a
// parameter instead of to a value.
class ZFuzzParameter : public ZParameter {
public:
  ZFuzzValue Value;
  ZValue* GetValue() override { return &Value; }
  ZStringT<60> GetParameterValueText() override { return Value.GetText_(); }
};

struct ZFuzzRoot : ZControl {
  ZFuzzRoot() { MakeModuleRoot(nullptr); }
};

// Built on the first call and then shared by every input, so the strips are read from disk once
// per process. A document reaches a bitmap only by one of the names listed here.
ZBitmapRepository& ZFuzzRepository() {
  static ZBitmapRepository* repository = [] {
    auto* r = new ZBitmapRepository;
    // Static, so the file bytes outlive the call: LoadBitmapZIMG is handed just a pointer and a
    // length.
    static std::vector<std::string> kept;
    for (const char* name : {"arc", "button", "handle", "handledisabled", "hbar", "holes", "htrack", "htrackhl", "knob", "knob2", "knobdisabled", "node", "nodedisabled", "orderitems", "padbg", "panel", "picture", "picturedisabled", "rotated", "shadow", "single", "strip5", "switch4", "tall", "track", "trackdisabled", "trackhl", "vbar"}) {
      std::ifstream file(std::string(VANDRELL_TESTS_DIR) + "/editor/images/" + name + ".zimg", std::ios::binary);
      kept.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      r->LoadBitmapZIMG(ZStringT<60>(name), kept.back().data(), int(kept.back().size()));
    }
    return r;
  }();
  return *repository;
}

// The painting choices of the input's first bytes.
struct ZPaintChoices {
  double Ratio, Origin, Scale;
  ZVector2DT<int> Size;
  bool Disabled;
  uint32_t EventSeed;
};

// A few mouse, wheel and key events around the control, from the seed.
template <class Control>
void ZFuzzEvents(Control& control, uint32_t seed) {
  using Ev = ZSystemEventParams;
  // The length of this table and of the next one is repeated in the draws below (% 10 and % 5);
  // change them together, or entries are missed or read past the end.
  static const int32 types[] = {Ev::LeftButtonDown, Ev::LeftButtonUp,  Ev::RightButtonDown, Ev::RightButtonUp,
                                Ev::LeftDoubleClick, Ev::MouseMove,    Ev::MouseWheel,      Ev::KeyDown,
                                Ev::KeyUp,           Ev::MouseLeave};
  static const int32 keys[] = {Ev::KeyArrowUp, Ev::KeyArrowDown, Ev::KeyReturn, Ev::KeyArrowLeft, 'a'};
  // The xorshift steps would stay at 0 for ever from a state of 0, hence the forced low bit. The
  // same seed gives the same draws, so a finding can be replayed.
  uint32_t x = seed | 1;
  const auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int i = 0; i < 6; ++i) {
    Ev e;
    e.type = types[next() % 10];
    // Reaches 8 pixels past each edge: a width of 100 draws 0..115 and gives -8..107. The max
    // keeps the modulus from being 0.
    e.position = ZVector2DT<int>(int(next() % uint32_t(std::max(1, control.Size.x + 16))) - 8,
                                 int(next() % uint32_t(std::max(1, control.Size.y + 16))) - 8);
    e.flags = uint8(next() & 0x75);
    e.wheelDelta = int32(next() % 481) - 240;
    e.key = keys[next() % 5];
    // Caught per event, so one refused event does not drop those after it.
    try {
      control.Event(e);
    } catch (const ZException&) {
    }
  }
}

// Paints twice: first at the size the definition gave, then at the size from the input. The ratio
// is set once before both passes, so what the events of the first pass did to it carries into the
// second.
template <class Control>
void ZFuzzPaint(Control& control, ZFuzzValue& value, const ZPaintChoices& choices) {
  value.Ratio = choices.Ratio;
  value.Origin = choices.Origin;
  // A loaded definition can leave any size; one outside 0..512 is replaced before it decides how
  // large a bitmap is allocated.
  if (control.Size.x > 512 || control.Size.y > 512 || control.Size.x < 0 || control.Size.y < 0)
    control.Size = choices.Size;
  // Only some of the classes have a GuiScale; for the others this line compiles to nothing.
  if constexpr (requires { control.GuiScale; }) control.GuiScale = ZVector2DT<double>(choices.Scale, choices.Scale);
  control.SetEnabled(!choices.Disabled);
  // The pad and the order editor paint in Paint, over their client area.
  constexpr bool paints = std::is_same_v<Control, ZCustomXYPad> || std::is_same_v<Control, ZCustomOrderEditor>;
  for (int pass = 0; pass < 2; ++pass) {
    // The right and bottom edges are inclusive, hence the -1. It is renewed in each pass because
    // the size changes in between, and set before the events so that they meet the current area.
    if constexpr (paints) control.ClientRect = ZRectT<int>(0, 0, control.Size.x - 1, control.Size.y - 1);
    ZFuzzEvents(control, choices.EventSeed + uint32_t(pass));
    ZBitmap bitmap;
    // The chosen size may be 0, so the bitmap gets at least one pixel each way while the control
    // keeps its size of 0.
    bitmap.Create(ZVector2DT<int>(std::max(control.Size.x, 1), std::max(control.Size.y, 1)));
    ZDrawerToZBitmap drawer(&bitmap);
    try {
      if (control.PaintBackground(drawer) && paints) control.Paint(drawer);
    } catch (const ZException&) {
    }
    control.Size = choices.Size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  // Byte 0 gives -0.08 and byte 255 gives 1.195, the same for the origin. The scale runs from 0.25
  // to about 4.23 and each side from 0 to 159.
  ZPaintChoices choices;
  // Ratios a little outside 0..1 too: values are expected within it.
  choices.Ratio = (int(data[0]) - 16) / 200.0;
  choices.Origin = (int(data[1]) - 16) / 200.0;
  choices.Scale = 0.25 + data[2] / 64.0;
  choices.Size = ZVector2DT<int>(data[3] % 160, data[4] % 160);
  choices.Disabled = data[5] & 1;
  // Bit 0 of this byte already chose the disabled state, so the other seven feed the seed. The
  // product is unsigned and wraps without undefined behaviour.
  choices.EventSeed = uint32_t(data[5] >> 1) * 2654435761u + data[7];
  // 0 to 11 pick a single class; for example 25 % 13 is 12 and runs them all on the same element.
  const int only = data[6] % 13;  // 12: every class
  ZXmlItem* element = new ZXmlItem;
  // The element has no parent yet, so a refused document must be deleted here.
  if (!FuzzLoadBytes(*element, data + 8, size - 8)) {
    delete element;
    return 0;
  }
  ZXmlItem root(ZStringT<60>("plugin"));
  // Set on the parent, not on the element, for half of the inputs.
  if (data[7] & 1) root.SetAttribute(ZStringAndHashT<24>("disabledalpha"), ZVariant(ZStringT<60>("0")));
  root.AddChild(element);

  static ZFuzzRoot* parent = new ZFuzzRoot;
  ZBitmapRepository& repository = ZFuzzRepository();
  ZControl window(*parent, ZStringT<60>("W"));
  ZFuzzValue value, second;
  ZFuzzParameter parameter;
  // The reader takes what the controls take.
  try {
    // A ZException from one of these reads skips the rest of them, but the controls below are
    // still loaded.
    ZEditorDefinition definition(root);
    (void)ZEditorDefinition::ReadLayoutKeys(definition.GetLayout(1));
    for (ZXmlItem* control : ZEditorDefinition::GetControls(root)) (void)ZEditorDefinition::ReadControl(*control);
    (void)definition.GetMenuTargets();
    (void)ZReadDefinitionNumberList(element->GetAttribute(ZStringAndHashT<24>("target"), ZStringT<60>()), true);
  } catch (const ZException&) {
  }
  // Loads one control from the shared element and paints it only if the definition was accepted.
  // Controls with a Parameter member get their ratio through the parameter's value, the others
  // through the plain one.
  const auto run = [&](auto* control) {
    try {
      control->LoadCustomDefinition(*element, &repository);
    } catch (const ZException&) {
      return;
    }
    if constexpr (requires { control->Parameter; })
      ZFuzzPaint(*control, parameter.Value, choices);
    else
      ZFuzzPaint(*control, value, choices);
  };
  const auto is = [&](int k) { return only == k || only == 12; };
  if (is(0)) run(new ZCustomKnob(window, ZStringT<60>("K"), &value, 0));
  if (is(1)) run(new ZCustomButton(window, ZStringT<60>("B"), &value, 0));
  if (is(2)) run(new ZCustomImage(window, ZStringT<60>("I")));
  if (is(3)) run(new ZCustomUnitDisplay(window, ZStringT<60>("U"), parameter));
  if (is(4)) run(new ZCustomText(window, ZStringT<60>("T")));
  if (is(5)) run(new ZCustomSlider(window, ZStringT<60>("S"), &value, 0));
  if (is(6)) run(new ZCustomSwitch(window, ZStringT<60>("W"), &value, 0));
  // A switch without any value, tried in addition to the one above when bit 1 of the last choice
  // byte is set.
  if (is(6) && (data[7] & 2)) run(new ZCustomSwitch(window, ZStringT<60>("www"), nullptr, 0));
  if (is(7)) run(new ZCustomMenu(window, ZStringT<60>("M"), &value, 0));
  if (is(8)) {
    auto* set = new ZCustomSet(window, ZStringT<60>("E"));
    // The constructor takes no parameter, so it is attached before loading and painting.
    set->Parameter = &parameter;
    run(set);
  }
  // ZFuzzPaint writes only the first value; the second starts at ratio 0.
  if (is(9)) run(new ZCustomXYPad(window, ZStringT<60>("P"), &value, &second));
  if (is(10)) run(new ZCustomOrderEditor(window, ZStringT<60>("O"), &value));
  if (is(11)) run(new ZNeedle(window, ZStringT<60>("N"), value));
  return 0;
}
