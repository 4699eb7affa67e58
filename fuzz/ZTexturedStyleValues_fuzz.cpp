// Arbitrary style libraries through the textured style's value controls:
// once initialised, knobs, rotators, trackers, vertical trackers and
// progress bars are painted in every state into a small bitmap, and the
// tracker, knob and scroll-bar queries are asked. Nothing faults (the
// sanitizers watch) and refused input only throws ZException.
#include <cstdint>
#include <memory>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZValueControls.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/values/ZValueNumber.h"

namespace {

using FloatValue = ZValueNumber<double, double, 0, 0>;

FloatValue* ZFuzzRatio(double ratio) {
  auto* v = new FloatValue(ZTypeStorage<double>(0.0, 1), -1.0, 1.0);
  v->SetRatio(ratio);
  v->Origin = 0.5;
  return v;
}

void ZFuzzPaintValues(ZTexturedStyle& style, ZControl& window) {
  using R = ZRectT<int>;
  auto* knob = new ZKnob(window, ZStringT<60>("K"), ZFuzzRatio(0.3), 1);
  knob->Size = ZVector2DT<int>(60, 40);
  knob->SetLabelContent(ZContent("Knob"));
  auto* rotator = new ZRotator(window, ZStringT<60>("R"), ZFuzzRatio(0.5), 1);
  rotator->Size = ZVector2DT<int>(50, 50);
  auto* tracker = new ZTracker(window, ZStringT<60>("T"), ZFuzzRatio(0.2), 1, ZFuzzRatio(0.8), 1);
  tracker->Size = ZVector2DT<int>(64, 12);
  auto* vertical = new ZVTracker(window, ZStringT<60>("V"));
  vertical->SetValue(ZFuzzRatio(0.6), 1);
  vertical->Size = ZVector2DT<int>(12, 48);
  auto* progress = new ZProgressBar(window, ZStringT<60>("P"));
  progress->Size = ZVector2DT<int>(64, 10);
  auto* bar = new ZScrollBar(window, ZStringT<60>("S"), ZOrientation::Horizontal);
  bar->Size = ZVector2DT<int>(64, 12);

  ZBitmap frame;
  frame.Create(ZVector2DT<int>(64, 48));
  for (uint8 bits : {0, 1, 3, 5, 9, 13}) {
    const ZControlState::Set state(bits);
    for (ZKnob* k : {knob, static_cast<ZKnob*>(rotator)}) {
      ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(k, state, &style);
      drawer.Target = &frame;
      ZTexturedStyle::RotatorDescriptor& d = k == knob ? style.Knob : style.Rotator;
      k->ClientRect = d.GetClientRect(style, *k);
      d.Paint(style, drawer, *k, 0, state);
    }
    const struct {
      ZControl* Control;
      ZTexturedStyle::TrackerDescriptor* Descriptor;
      double Value1, Value2;
    } tracks[] = {{tracker, &style.Tracker, 0.2, 0.8},
                  {tracker, &style.Tracker, 1.7e308, 0.5},
                  {vertical, &style.VTracker, 1.7e308, 0.6},
                  {progress, &style.ProgressBar, 0, 0.4}};
    for (const auto& t : tracks) {
      ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(t.Control, state, &style);
      drawer.Target = &frame;
      t.Descriptor->Paint(*t.Control, drawer, t.Value1, t.Value2, R(0, 0, 63, 47), state, 1);
    }
  }
  for (int x : {-5, 0, 31, 63, 100}) style.GetTrackerRatio(*tracker, x);
  style.GetTrackerButtonArea(*tracker);
  style.GetVTrackerButtonArea(*vertical);
  int w = 0, h = 0;
  style.GetKnobMinimalClientAreaSize(*knob, w, h);
  style.GetKnobMinimalClientAreaSize(*rotator, w, h);
  ZCursor* cursor = nullptr;
  style.GetScrollBarCursor(*bar, ZVector2DT<int>(3, 3), &cursor);
  ZSystemEventParams press;
  press.type = ZSystemEventParams::LeftButtonDown;
  press.position = ZVector2DT<int>(40, 5);
  style.ProcessScrollBarMouseEvent(*bar, press);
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
    style.SetResourceLibrary(*owned.release());
    style.Initialize(module);
  } catch (const ZException&) {
    return 0;
  }
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  window.Style = &style;
  module.DefaultStyle = &style;
  try {
    ZFuzzPaintValues(style, window);
  } catch (const ZException&) {
  }
  window.DestroyControls(0);
  module.DefaultStyle = nullptr;
  return 0;
}
