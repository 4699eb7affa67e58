// Arbitrary style libraries through the textured style as a module gives
// them: the library taken as shared resources, the document's own
// attributes as settings, initialisation (twice, as a configuration change
// does) and the measurements read from the control-type table and the
// caption descriptors. Nothing faults (the sanitizers watch) and refused
// input only throws ZException.
#include <cstdint>
#include <memory>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

void ZTexturedStyleFuzzMeasure(ZTexturedStyle& style) {
  for (int type = 0; type < ZControlType::Count; ++type) {
    style.GetBorderSize(ZControlType::Enum(type), false);
    for (int caption = 0; caption < ZCaptionType::Count; ++caption) {
      style.GetCaptionHeight(ZControlType::Enum(type), ZCaptionType::Enum(caption), false);
      style.GetCaptionHeight(ZControlType::Enum(type), ZCaptionType::Enum(caption), true);
    }
  }
  ZXmlItem saved(ZStringT<60>("StyleConfiguration"));
  style.SaveConfiguration(saved);
  style.IsSameConfiguration(saved);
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
    ZResourceLibrary& library = *owned.release();
    style.SetResourceLibrary(library);
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    settings += library;
    settings.DeleteAllSubItems();
    style.LoadConfiguration(settings);
    style.Initialize(module);
    ZTexturedStyleFuzzMeasure(style);
    style.Initialize(module);
    ZTexturedStyleFuzzMeasure(style);
  } catch (const ZException&) {
  }
  return 0;
}
