// Initialising the default skin as a module does: the embedded style
// library read and given to a new textured style as shared resources, the
// settings' "Resize" taken onto its document, then Initialize (the base
// style's part, every painter and descriptor, the control-type table).
// Reported in milliseconds for "Resize" 1.0 and 1.5; the base style's part
// alone is BM_BaseStyleInitializeDefaultSkin.
#include <benchmark/benchmark.h>

#include "core/ZGlobals.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace ZTexturedStyleInitializeBench {
namespace {

ZResourceLibrary& EmbeddedLibrary() {
  auto* library = new ZResourceLibrary;
  library->Load(ZGlobalsInstance.ResourceLibrary.Get(ZStringT<60>("zstyle")).GetStream());
  return *library;
}

void BM_TexturedStyleInitializeDefaultSkin(benchmark::State& state) {
  ZWindowsModule module;
  const double resize = double(state.range(0)) / 10.0;
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  settings.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("Resize")), ZVariant(resize));
  {
    ZTexturedStyle warm;  // the system font list is scanned once per process
    warm.SetResourceLibrary(EmbeddedLibrary());
    warm.Initialize(module);
  }
  for (auto _ : state) {
    ZTexturedStyle style;
    style.SetResourceLibrary(EmbeddedLibrary());
    style.LoadConfiguration(settings);
    style.Initialize(module);
    benchmark::DoNotOptimize(style.ControlTypes[ZControlType::Knob].Painter);
  }
}
BENCHMARK(BM_TexturedStyleInitializeDefaultSkin)->Arg(10)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZTexturedStyleInitializeBench
