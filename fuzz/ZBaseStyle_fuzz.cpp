// Arbitrary style libraries (header, "zstyle" definition, resources)
// through the base style: loading, the settings taken from the document
// itself, initialisation and every query and geometry answer. Nothing
// faults (the sanitizers watch) and refused input only throws ZException.
#include <cstdint>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/style/ZBaseStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Borders and captions from the document's metrics, so geometry sees
// whatever the input holds.
class ZBaseStyleFuzzStyle : public ZBaseStyle {
public:
  int GetCaptionHeight(ZControlType::Enum, ZCaptionType::Enum, bool) override {
    return Metrics[ZStyleMetrics::TabSetLeftSize];
  }
  ZVector2DT<int> GetBorderSize(ZControlType::Enum, bool flag) override {
    return flag ? ZVector2DT<int>(Metrics[ZStyleMetrics::MenuBarLeftSize], Metrics[ZStyleMetrics::MenuBarRightSize])
                : ZVector2DT<int>(Metrics[ZStyleMetrics::LabelSpace], Metrics[ZStyleMetrics::TabSetRightSize]);
  }
};

void ZBaseStyleFuzzQueries(ZBaseStyleFuzzStyle& style, ZControl& control) {
  for (int i = 0; i < ZStdIcon::Count; i += 17) style.GetIcon(ZStdIcon::Enum(i), &control, control.GetControlState());
  for (int i = 0; i < ZStdCursor::Count; ++i) style.GetCursor(ZStdCursor::Enum(i), nullptr, ZControlState::Set());
  for (int i = 0; i < ZStdFont::Count; ++i) style.GetFont(ZStdFont::Enum(i), &control, ZControlState::Set());
  for (int s = 0; s < 16; ++s) {
    const ZControlState::Set state{uint8(s)};
    control.Inverted = (s & 1) != 0;
    for (int i = 0; i < ZStdColor::Count; ++i) style.GetColor(ZStdColor::Enum(i), &control, state);
    style.AdjustColor(ZColor(uint8(s * 16), 40, 200, 255), &control, state);
  }
  style.GetInactiveColor(&control);
  style.GetBarMeterColor(control);
  control.Size = ZVector2DT<int>(style.ConvertStandardX(100), style.ConvertStandardY(50));
  for (int caption = 0; caption < 2; ++caption) {
    control.CaptionType = caption ? ZCaptionType::Normal : ZCaptionType::None;
    control.WindowBorder = caption != 0;
    ZRectT<int> outer, inner;
    style.SetupControlClientArea(control, outer, inner);
    style.ClientAreaSizeToSize(control, ZVector2DT<int>(2147483647, -2147483647), 0);
    style.GetSizeFromClientSize(control, 1, 2147483647);
    style.GetClientSizeFromSize(control, 0, -2147483647);
    style.GetMinimalClientSize(control);
    style.GetCollapsedControlSize(control);
    style.IsInsideControlCaption(control, ZVector2DT<int>(0, 0));
  }
  ZXmlItem saved(ZStringT<60>("StyleConfiguration"));
  style.SaveConfiguration(saved);
  style.IsSameConfiguration(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  ZControl control(window, ZStringT<60>("C"));
  ZBaseStyleFuzzStyle style;
  try {
    ZMemoryStream stream;
    stream.Write(data, int64(size));
    stream.Seek(0, ZStream::Begin);
    style.Load(stream);
    // The document's own attributes as settings, as a stored settings file
    // could hold them.
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    settings += *style.GetResources();
    settings.DeleteAllSubItems();
    style.LoadConfiguration(settings);
    style.Initialize(module);
    ZBaseStyleFuzzQueries(style, control);
    style.Initialize(module);
    ZBaseStyleFuzzQueries(style, control);
  } catch (const ZException&) {
  }
  return 0;
}
