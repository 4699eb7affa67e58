#pragma once
// The default skin (the module's embedded "zstyle") as a textured style at
// resize 1, initialised for module; for tests and benchmarks alike.
#include <memory>

#include "core/ZGlobals.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

inline std::unique_ptr<ZTexturedStyle> ZMakeDefaultSkinStyle(ZWindowsModule& module) {
  auto* library = new ZResourceLibrary;  // the style takes it
  library->Load(ZGlobalsInstance.ResourceLibrary.Get(ZStringT<60>("zstyle")).GetStream());
  auto style = std::make_unique<ZTexturedStyle>();
  style->SetResourceLibrary(*library);
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  style->LoadConfiguration(settings);
  style->Initialize(module);
  return style;
}
