#include "gui/style/ZBaseStylePresetManager.h"

#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "gui/ZContent.h"
#include "gui/style/ZBaseStyle.h"

// Settings naming a colour scheme read it through the scheme libraries.
void (*ZBaseStyle::LoadColorScheme)(const ZStringT<60>& managerName, int index,
                                    ZXmlItem& out) = &ZBaseStylePresetManager::LoadColorScheme;

namespace {
ZStringAndHashT<24> SchemeKey(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }
const char* const SchemeColorNames[5] = {"MainColor0", "MainColor1", "MainColor2", "MainColor3", "MainColor4"};
}  // namespace

bool ZBaseStylePresetManagerBase::GetPresetContent(ZXmlItem& item, ZContent& content, ZControl&) {
  auto* bitmap = new ZBitmap;
  try {
    bitmap->Create(ZVector2DT<int>(5 * SwatchWidth, SwatchHeight));
    ZColor colors[5];
    for (ZColor& c : colors) c = ZColor(255, 255, 255, 255);
    ZBaseStyle::LoadMainColors(item, colors);
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    if (bitmap->GetPixels()) {
      for (int i = 0; i < 5; ++i) {
        ZColor c = colors[i];
        c.A = uint8(((int(c.A) + 1) * 255) >> 8);
        const int left = i * SwatchWidth < 0 ? 0 : i * SwatchWidth;
        const int right = (i + 1) * SwatchWidth - 1 < width - 1 ? (i + 1) * SwatchWidth - 1 : width - 1;
        for (int y = 0; y < height; ++y)
          for (int x = left; x <= right; ++x) bitmap->At(x, y) = c;
      }
    }
    content.GetData().SetOwnedImage(bitmap);
  } catch (...) {
    delete bitmap;
    throw;
  }
  return true;
}

bool ZBaseStylePresetManagerBase::SavePreset(ZXmlItem& item, int, ZControl&, char, const ZStringT<60>&) {
  if (!Style) return false;
  for (int i = 0; i < 5; ++i)
    item.SetAttribute(SchemeKey(SchemeColorNames[i]), ZVariant(Style->ConfiguredMainColors[i].GetString()));
  item.SetAttribute(SchemeKey("InvertColors"), ZVariant(char(Style->InvertColors)));
  item.SetAttribute(SchemeKey("EnableUpperCase"), ZVariant(char(Style->UpperCase)));
  return true;
}

bool ZBaseStylePresetManagerBase::LoadPreset(ZXmlItem& item, ZControl*) {
  if (!Style) return false;
  ZColor colors[5];
  ZBaseStyle::LoadMainColors(item, colors);
  for (int i = 0; i < 5; ++i) Style->MainColors[i] = Style->ConfiguredMainColors[i] = colors[i];
  const ZStringAndHashT<24> invert = SchemeKey("InvertColors");
  Style->InvertColors = item.HasAttribute(invert) ? uint8(item.GetAttribute().GetInt32()) : 0;
  const ZStringAndHashT<24> upper = SchemeKey("EnableUpperCase");
  Style->UpperCase = item.HasAttribute(upper) ? uint8(item.GetAttribute().GetInt32()) : 1;
  return true;
}

ZBaseStylePresetManager::ZBaseStylePresetManager() {
  Initialize(*this, ZStringT<60>("StyleSettings"), nullptr, ZStringT<60>());
}

void ZBaseStylePresetManager::SetStyleName(ZStringT<60>& name) {
  name.CutOffInsideT(ZStringT<60>::CutOffClassificators::AllExceptAlpha());
  ZStringT<60> managerName("StyleSettings_");
  managerName << name;
  Initialize(*this, managerName, nullptr, ZStringT<60>());
}

void ZBaseStylePresetManager::LoadColorScheme(const ZStringT<60>& managerName, int index, ZXmlItem& out) {
  ZBaseStylePresetManager manager;
  manager.Initialize(manager, managerName, nullptr, ZStringT<60>());
  manager.LoadXML();
  ZPresetManager::Lister lister(manager);
  lister.GetItemExtracted(index, out);
}
