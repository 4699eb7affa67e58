#include "graphics/ZColorOp.h"

#include "core/ZKeywordResolver.h"

const char* const ZColorOp::Names[Count + 1] = {
    "None",     "AlphaBlend", "Combine",     "Modulate",          "Screen",           "ModulateScreen",
    "ScreenModulate", "Color", "ColorWithSaturation", "ColorMulSaturation", "CopyS", "CopyV",
    "Copy",     "Overlay",    "Invert",      "Add",               "Subtract",         "Average",
    "Min",      "Max",        "Lighten",     "Darken",            "Difference",       "IncContrast",
    "DecContrast", "LightenByContrast", "DarkenByContrast", nullptr};

ZColorOp::Enum ZColorOp::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  const int found = resolver.Get(text);
  return found < 0 ? AlphaBlend : Enum(found);
}
