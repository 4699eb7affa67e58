// The base style's part of initialising the default skin: the embedded
// style library read into a new style, the settings' "Resize" copied onto
// it, then Initialize (metrics, standard bitmaps, the eight fonts, the
// colour table) and the first request of a few icons at the resulting
// size. Reported in milliseconds for "Resize" 1.0 and 1.5.
#include <benchmark/benchmark.h>

#include "data/ZXmlItem.h"
#include "gui/style/ZBaseStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace ZBaseStyleInitializeBench {
namespace {

class Style : public ZBaseStyle {
public:
  int GetCaptionHeight(ZControlType::Enum, ZCaptionType::Enum, bool) override { return 0; }
  ZVector2DT<int> GetBorderSize(ZControlType::Enum, bool) override { return ZVector2DT<int>(); }
};

void BM_BaseStyleInitializeDefaultSkin(benchmark::State& state) {
  ZWindowsModule module;
  const double resize = double(state.range(0)) / 10.0;
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  settings.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("Resize")), ZVariant(resize));
  {
    Style warm;  // the system font list is scanned once per process
    warm.LoadDefaults();
    warm.Initialize(module);
  }
  for (auto _ : state) {
    Style style;
    style.LoadDefaults();
    style.LoadConfiguration(settings);
    style.Initialize(module);
    for (ZStdIcon::Enum icon : {ZStdIcon::left, ZStdIcon::ok, ZStdIcon::close, ZStdIcon::settings})
      benchmark::DoNotOptimize(style.GetIcon(icon, nullptr, ZControlState::Set())->GetWidth());
  }
}
BENCHMARK(BM_BaseStyleInitializeDefaultSkin)->Arg(10)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZBaseStyleInitializeBench
