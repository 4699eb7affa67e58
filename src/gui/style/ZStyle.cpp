#include "gui/style/ZStyle.h"

#include "core/ZException.h"
#include "data/ZModuleDataFolders.h"

namespace {
[[noreturn]] void ZStyleNotImplemented(const char* service) {
  ZStringT<60> message("Service \"");
  message << ZStringT<60>(service) << ZStringT<60>("\" is not implemented.");
  throw ZException(ZStringT<60>(), message, 1);
}
}  // namespace

void ZStyle::Load(ZStream&) { ZStyleNotImplemented("Load style"); }

void ZStyle::SetResourceLibrary(ZResourceLibrary&) { ZStyleNotImplemented("Set style resources"); }

void ZStyle::Save(ZStream&) { ZStyleNotImplemented("Save style"); }

ZStringT<60> ZStyle::GetResourcePath() {
  if (!ResourcePath.IsEmpty()) return ResourcePath;
  return ZModuleDataFolders::GetDataPath_Global(ZStringT<60>("ZStyles"));
}

ZStyle* ZStyle::Duplicate() { ZStyleNotImplemented("Clone style"); }
