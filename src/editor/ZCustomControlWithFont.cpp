#include "editor/ZCustomControlWithFont.h"

#include <cmath>

#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "gui/ZContent.h"

// --- ZCustomControlWithFont ----------------------------------------------------------

ZCustomControlWithFont::ZCustomControlWithFont()
    : FontFamily("Roboto"),
      FontHeight(20),
      FontWidth(0),
      FontBold(0),
      FontItalic(0),
      FontSpaceBetweenChars(0),
      FontVerticalShift(0),
      FontVerticalSpace(0),
      UpperCase(0),
      SpaceIsNewLine(0),
      FontLayout(9),
      Color(0, 0, 0, 255),
      DisabledAlpha(30) {}

namespace {

// One font key: the element's typed value, else the template's text.
struct ZFontKeys {
  const ZXmlItem& Item;
  const ZXmlItem* Template;

  // The key's source: 1 the element, 2 the template, 0 neither.
  int Find(const char* key) const {
    if (Item.HasAttribute(ZStringAndHashT<24>(key))) return 1;
    if (Template && Template->HasAttribute(ZStringAndHashT<24>(key))) return 2;
    return 0;
  }
  double Double(const char* key, double fallback) const {
    switch (Find(key)) {
      case 1: return Item.GetAttribute().GetDouble();
      case 2: return Template->GetAttribute().GetString().GetDouble();
      default: return fallback;
    }
  }
  int32 Int(const char* key, int32 fallback) const {
    switch (Find(key)) {
      case 1: return Item.GetAttribute().GetInt32();
      case 2: return ZReadDefinitionInt(Template->GetAttribute().GetString());
      default: return fallback;
    }
  }
  ZStringT<60> Text(const char* key, const ZStringT<60>& fallback) const {
    switch (Find(key)) {
      case 1: return Item.GetAttribute().GetString();
      case 2: return Template->GetAttribute().GetString();
      default: return fallback;
    }
  }
};

}  // namespace

void ZCustomControlWithFont::LoadFontDefinition(ZXmlItem& item) {
  const ZXmlItem* found = nullptr;
  if (item.HasAttribute(ZStringAndHashT<24>("fonttemplate")))
    if (const ZXmlItem* parent = item.GetParent()) {
      ZStringT<60> name("font");
      name << item.GetAttribute().GetString();
      found = parent->GetExistingSubItem(name);
    }
  const ZFontKeys keys{item, found};
  FontFamily = keys.Text("font", ZStringT<60>("Roboto"));
  FontHeight = keys.Double("fontheight", 20);
  FontWidth = keys.Double("fontwidth", 0);
  FontBold = uint8(keys.Int("fontbold", 0));
  FontItalic = uint8(keys.Int("fontitalic", 0));
  FontSpaceBetweenChars = keys.Double("fontspacebetweenchars", 0);
  FontVerticalShift = keys.Int("fontverticalshift", 0);
  FontVerticalSpace = keys.Int("fontverticalspace", 0);
  FontShift = ZReadVector2D(keys.Text("fontshift", ZStringT<60>("0,0")));
  UpperCase = uint8(keys.Int("uppercase", 0));
  SpaceIsNewLine = uint8(keys.Int("spaceisnewline", 0));
  SpaceChars = keys.Text("spacechars", ZStringT<60>(" "));
  static ZKeywordResolver<ZCustomTextLayout::Count, 2, int> layouts(ZCustomTextLayout::Names);
  switch (layouts.Get(keys.Text("fontlayout", ZStringT<60>("Center")))) {
    case ZCustomTextLayout::Left: FontLayout = ZSet<char>(8); break;
    case ZCustomTextLayout::Right: FontLayout = ZSet<char>(10); break;
    default: FontLayout = ZSet<char>(9); break;
  }
  Color.ParseString(keys.Text("color", ZStringT<60>("000000FF")));
  DisabledAlpha = ZLoadDisabledAlpha(found ? *found : item);
}

void ZCustomControlWithFont::UpdateFont(ZVector2DT<double> scale) {
  if (!FontLoaded || std::fabs(scale.x - LastGuiScale.x) >= 1e-10 || std::fabs(scale.y - LastGuiScale.y) >= 1e-10) {
    LastGuiScale = scale;
    ZFontStyle style;
    style.Family = FontFamily;
    style.Bold = char(FontBold);
    style.Italic = char(FontItalic);
    style.AcceptOtherStyle = 1;
    style.Height = FontHeight * scale.y;
    style.Width = FontWidth * scale.x;
    FontLoaded = false;
    try {
      LoadFont(TextFont, style);
    } catch (const ZException&) {
      style.Family = ZStringT<60>("Roboto");
      LoadFont(TextFont, style);
    }
    FontLoaded = true;
  }
  TextFont.SpaceBetweenChars = ZCustomRound(double(float(FontSpaceBetweenChars * scale.x)) * 64);
  TextFont.VerticalShift = ZCustomRound(FontVerticalShift * scale.y);
  TextFont.VerticalSpace = ZCustomRound(FontVerticalSpace * scale.y);
}

ZStringT<60> ZCustomControlWithFont::ProcessText(ZStringT<60> text) {
  text = ZContent::ProcessText(text);
  text.ReplaceAllT<60>(u'^', ZStringT<60>("\n"));
  if (UpperCase) text.UpperCase();
  if (SpaceIsNewLine) text.ReplaceAllCharacters(SpaceChars, ZStringT<60>("\n"));
  return text;
}

// --- ZCustomControlWithFollow --------------------------------------------------------

void ZCustomControlWithFollow::Invalidate() {
  ZControl::Invalidate();
  if (FollowingControl && FollowingControl != this) FollowingControl->Invalidate();
}
