#include "gui/presets/ZPresetBase.h"

#include "data/ZXmlItem.h"
#include "gui/ZContent.h"

bool ZPresetBase::GetPresetContent(ZXmlItem& item, ZContent& content, ZControl&) {
  if (!item.HasAttribute("name")) return false;
  const ZStringT<60> name = item.GetAttribute().GetString();
  content = ZContent(name.IsEmpty() ? ZStringT<60>("Unnamed preset") : name);
  return true;
}
