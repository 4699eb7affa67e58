// A control element of the editor definition, in any document form, loaded
// by each skinned control class over a fixed repository (the committed test
// strips), then painted at ratios, sizes and scales the input chooses. Only
// ZException may come out of loading and painting; no read may leave a
// bitmap (the sanitizers watch).
//
// Input: 8 bytes of painting choices, then the element's document.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDocument.h"
#include "editor/ZCustomButton.h"
#include "editor/ZCustomImage.h"
#include "editor/ZCustomKnob.h"
#include "editor/ZCustomText.h"
#include "editor/ZCustomUnitDisplay.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/values/ZValue.h"
#include "plugin/ZParameter.h"

namespace {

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
  bool SetRatio(double ratio) override {
    Ratio = ratio;
    return true;
  }
  ZStringT<60> GetRatioText(double) const override { return GetText_(); }
  double ParseRatioText(const ZStringT<60>&) const override { return 0; }
  double GetOrigin() const override { return Origin; }
  int GetAvailableValueCount() const override { return 0; }
};

class ZFuzzParameter : public ZParameter {
public:
  ZFuzzValue Value;
  ZValue* GetValue() override { return &Value; }
  ZStringT<60> GetParameterValueText() override { return Value.GetText_(); }
};

struct ZFuzzRoot : ZControl {
  ZFuzzRoot() { MakeModuleRoot(nullptr); }
};

ZBitmapRepository& ZFuzzRepository() {
  static ZBitmapRepository* repository = [] {
    auto* r = new ZBitmapRepository;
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
};

template <class Control>
void ZFuzzPaint(Control& control, ZFuzzValue& value, const ZPaintChoices& choices) {
  value.Ratio = choices.Ratio;
  value.Origin = choices.Origin;
  if (control.Size.x > 512 || control.Size.y > 512 || control.Size.x < 0 || control.Size.y < 0)
    control.Size = choices.Size;
  if constexpr (requires { control.GuiScale; }) control.GuiScale = ZVector2DT<double>(choices.Scale, choices.Scale);
  control.SetEnabled(!choices.Disabled);
  for (int pass = 0; pass < 2; ++pass) {
    ZBitmap bitmap;
    bitmap.Create(ZVector2DT<int>(std::max(control.Size.x, 1), std::max(control.Size.y, 1)));
    ZDrawerToZBitmap drawer(&bitmap);
    try {
      control.PaintBackground(drawer);
    } catch (const ZException&) {
    }
    control.Size = choices.Size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  ZPaintChoices choices;
  // Ratios a little outside 0..1 too: values are expected within it.
  choices.Ratio = (int(data[0]) - 16) / 200.0;
  choices.Origin = (int(data[1]) - 16) / 200.0;
  choices.Scale = 0.25 + data[2] / 64.0;
  choices.Size = ZVector2DT<int>(data[3] % 160, data[4] % 160);
  choices.Disabled = data[5] & 1;
  const int only = data[6] % 6;  // 5: every class
  ZXmlItem* element = new ZXmlItem;
  if (!FuzzLoadBytes(*element, data + 8, size - 8)) {
    delete element;
    return 0;
  }
  ZXmlItem root(ZStringT<60>("plugin"));
  if (data[7] & 1) root.SetAttribute(ZStringAndHashT<24>("disabledalpha"), ZVariant(ZStringT<60>("0")));
  root.AddChild(element);

  static ZFuzzRoot* parent = new ZFuzzRoot;
  ZBitmapRepository& repository = ZFuzzRepository();
  ZControl window(*parent, ZStringT<60>("W"));
  ZFuzzValue value;
  ZFuzzParameter parameter;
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
  if (only == 0 || only == 5) run(new ZCustomKnob(window, ZStringT<60>("K"), &value, 0));
  if (only == 1 || only == 5) run(new ZCustomButton(window, ZStringT<60>("B"), &value, 0));
  if (only == 2 || only == 5) run(new ZCustomImage(window, ZStringT<60>("I")));
  if (only == 3 || only == 5) run(new ZCustomUnitDisplay(window, ZStringT<60>("U"), parameter));
  if (only == 4 || only == 5) run(new ZCustomText(window, ZStringT<60>("T")));
  return 0;
}
