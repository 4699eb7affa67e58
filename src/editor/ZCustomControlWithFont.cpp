#include "editor/ZCustomControlWithFont.h"

#include <cmath>
#include <limits>

#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "core/ZStringScanner.h"
#include "data/ZXmlStore.h"
#include "graphics/ZColorizationSettings.h"
#include "gui/ZContent.h"

// --- Reading definition values -------------------------------------------------------

ZVector2DT<int> ZReadVector2D(const ZStringT<60>& text) {
  int x = 0, y = 0;
  ZStringScanner comma("{0},{1}", text);
  comma.arg(x).arg(y);
  if (comma.GetFieldCount() < 2) {
    ZStringScanner semicolon("{0};{1}", text);
    semicolon.arg(x).arg(y);
  }
  return ZVector2DT<int>(x, y);
}

int ZReadDefinitionInt(const ZStringT<60>& text) {
  int i = 0;
  const bool negative = i < text.GetLength() && text[i] == u'-';
  if (negative) ++i;
  long long value = 0;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > (1ll << 32)) value = 1ll << 32;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(value);
}

bool ZHasDefinitionKey(const ZXmlItem& item, const char* key) { return item.HasAttribute(ZStringAndHashT<24>(key)); }

bool ZReadVector2D(const ZXmlItem& item, const char* key, ZVector2DT<int>& target) {
  if (!item.HasAttribute(ZStringAndHashT<24>(key))) return false;
  target = ZReadVector2D(item.GetAttribute().GetString());
  return true;
}

int ZDefinitionInt(const ZXmlItem& item, const char* key, int fallback) {
  return item.HasAttribute(ZStringAndHashT<24>(key)) ? item.GetAttribute().GetInt32() : fallback;
}

double ZDefinitionDouble(const ZXmlItem& item, const char* key, double fallback) {
  return item.HasAttribute(ZStringAndHashT<24>(key)) ? item.GetAttribute().GetDouble() : fallback;
}

ZColor ZDefinitionColor(const ZXmlItem& item, const char* key, ZColor fallback) {
  if (!item.HasAttribute(ZStringAndHashT<24>(key))) return fallback;
  ZColor colour;
  colour.ParseString(item.GetAttribute().GetString());
  return colour;
}

ZColorizationSettings ZReadColorization(ZXmlItem& item) {
  ZColorizationSettings settings;
  ZXmlStore store(item, 0);
  settings.Store(store);
  return settings;
}

int ZCustomRound(double value) {
  if (!(value == value)) return 0;
  // Far enough inside the int range that sums of a few results stay ints.
  constexpr double limit = 1 << 28;
  if (value > limit) return int(limit);
  if (value < -limit) return -int(limit);
  return int(std::nearbyint(value));
}

unsigned char ZLoadDisabledAlpha(const ZXmlItem& item) {
  int alpha = 30;
  if (const ZXmlItem* parent = item.GetParent())
    if (parent->HasAttribute(ZStringAndHashT<24>("disabledalpha"))) alpha = parent->GetAttribute().GetInt32();
  if (item.HasAttribute(ZStringAndHashT<24>("disabledalpha"))) alpha = item.GetAttribute().GetInt32();
  return static_cast<unsigned char>(alpha & 255);
}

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
