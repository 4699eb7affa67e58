#include "graphics/ZColorizationSettings.h"

#include <cmath>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"

namespace {

bool Off(double value, double neutral) { return std::fabs(value - neutral) > 1e-10; }

ZStringT<60> Decimals4(double value) {
  ZStringT<60> text;
  text.InitializeFloat(value, 4);
  return text;
}

}  // namespace

bool ZColorizationSettings::HasAdjustments() const {
  return Off(AdjustBrightness, 0) || Off(AdjustContrast, 1) || Off(AdjustSaturation, 0) || Off(AdjustHue, 0);
}

bool ZColorizationSettings::IsActive() const { return ColorizeEnable && (Colorize.A != 0 || HasAdjustments()); }

void ZColorizationSettings::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const ZColorizationSettings defaults;
  if (store.IsSaving()) {
    if (ColorizeEnable) item.SetAttribute("ColorizeEnable", ZVariant(char(1)));
    if (!(Colorize == defaults.Colorize)) item.SetAttribute("Colorize", ZVariant(Colorize.GetString()));
    if (ColorizeSaturation) item.SetAttribute("ColorizeSaturation", ZVariant(char(1)));
    if (ColorizeBrightness) item.SetAttribute("ColorizeBrightness", ZVariant(char(1)));
    if (Off(AdjustBrightness, 0)) item.SetAttribute("AdjustBrightness", ZVariant(AdjustBrightness));
    if (Off(AdjustContrast, 1)) item.SetAttribute("AdjustContrast", ZVariant(AdjustContrast));
    if (Off(AdjustSaturation, 0)) item.SetAttribute("AdjustSaturation", ZVariant(AdjustSaturation));
    if (Off(AdjustHue, 0)) item.SetAttribute("AdjustHue", ZVariant(AdjustHue));
    if (ColorizeAlgorithm != defaults.ColorizeAlgorithm)
      item.SetAttribute("ColorizeAlgorithm",
                        ZVariant(ZStringT<60>(ZColorizationBrightnessAlgorithm::Names[ColorizeAlgorithm])));
    return;
  }
  ColorizeEnable = item.HasAttribute("ColorizeEnable") ? item.GetAttribute().GetInt8() != 0 : defaults.ColorizeEnable;
  if (item.HasAttribute("Colorize"))
    Colorize.ParseString(item.GetAttribute().GetString());
  else
    Colorize = defaults.Colorize;
  ColorizeSaturation =
      item.HasAttribute("ColorizeSaturation") ? item.GetAttribute().GetInt8() != 0 : defaults.ColorizeSaturation;
  ColorizeBrightness =
      item.HasAttribute("ColorizeBrightness") ? item.GetAttribute().GetInt8() != 0 : defaults.ColorizeBrightness;
  AdjustBrightness = item.HasAttribute("AdjustBrightness") ? item.GetAttribute().GetDouble() : 0.0;
  AdjustContrast = item.HasAttribute("AdjustContrast") ? item.GetAttribute().GetDouble() : 1.0;
  AdjustSaturation = item.HasAttribute("AdjustSaturation") ? item.GetAttribute().GetDouble() : 0.0;
  AdjustHue = item.HasAttribute("AdjustHue") ? item.GetAttribute().GetDouble() : 0.0;
  ColorizeAlgorithm = defaults.ColorizeAlgorithm;
  if (item.HasAttribute("ColorizeAlgorithm")) {
    const ZStringT<60> name = item.GetAttribute().GetString();
    const int found = name.IsEmpty() ? 0 : ZColorizationBrightnessAlgorithm::ParseString(name);
    ColorizeAlgorithm = ZColorizationBrightnessAlgorithm::Enum(found < 0 ? 0 : found);
  }
}

ZStringT<60> ZColorizationSettings::GetID() const {
  ZStringT<60> id = Colorize.GetString();
  if (!ColorizeEnable) return id;
  if (HasAdjustments()) {
    id << Decimals4(AdjustBrightness) << Decimals4(AdjustContrast) << Decimals4(AdjustSaturation)
       << Decimals4(AdjustHue);
  }
  if (ColorizeSaturation || ColorizeBrightness) {
    id << ZStringT<60>(ColorizeSaturation ? "1" : "0") << ZStringT<60>(ColorizeBrightness ? "1" : "0");
  }
  if (ColorizeAlgorithm != ZColorizationBrightnessAlgorithm::FullBrightness) {
    ZStringT<60> number;
    number.InitializeInt(int(ColorizeAlgorithm));
    id << number;
  }
  return id;
}
