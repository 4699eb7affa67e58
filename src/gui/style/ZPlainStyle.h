#pragma once
// ZPlainStyle: a style without resources: no icons, bitmaps or fonts, black
// colours, zero metrics, no frames. Trees without a style measure with it,
// and the style registry makes it until a skinned style class is installed.
// It keeps the attributes of the style document and of the settings it is
// given as its configuration, so its settings survive a save. User-interface
// thread.
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/style/ZStyle.h"

class ZPlainStyle : public ZStyle {
public:
  ZAlphaMask* GetIcon(ZStdIcon::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZBitmap* GetBitmap(ZStdBitmap::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set) override { return ZColor(0, 0, 0, 255); }
  ZColor AdjustColor(ZColor colour, ZControl*, ZControlState::Set) override { return colour; }
  int GetMetrics(ZStyleMetrics::Enum) override { return 0; }
  uint8 GetTextShadowAlpha(ZControl&) override { return 0; }

  void SetResourceLibrary(ZResourceLibrary& library) override {
    Configuration += WithoutChildren(library);
    delete &library;
  }
  void LoadConfiguration(ZXmlItem& settings) override { Configuration += WithoutChildren(settings); }
  void SaveConfiguration(ZXmlItem& settings) override { settings += Configuration; }
  ZStyle* Duplicate() override { return new ZPlainStyle; }

  ZXmlItem Configuration{ZStringT<60>("StyleConfiguration")};

private:
  static ZXmlItem WithoutChildren(const ZXmlItem& item) {
    ZXmlItem copy(ZStringT<60>("StyleConfiguration"));
    for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext()) copy.SetAttribute(a->Name, a->Value);
    return copy;
  }
};
