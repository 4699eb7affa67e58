// The attributes every control reads from its definition element, then the
// element's children handed to their creators.
#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/definitions/ZControlXmlLoader.h"

namespace {

// Reading forms of definition values. Each looks the name up once; an
// absent attribute leaves the property as it is.
bool ZDefinitionInt(const ZXmlItem& item, const ZStringAndHashT<24>& name, int& out) {
  if (!item.HasAttribute(name)) return false;
  out = item.GetAttribute().GetInt32();
  return true;
}

// Only the lowest bit counts: "2" clears, "3" sets.
template <class Apply>
void ZDefinitionFlag(const ZXmlItem& item, const ZStringAndHashT<24>& name, Apply&& apply) {
  if (item.HasAttribute(name)) apply((item.GetAttribute().GetInt8() & 1) != 0);
}

// Any non-zero 8-bit value is true.
template <class Apply>
void ZDefinitionSwitch(const ZXmlItem& item, const ZStringAndHashT<24>& name, Apply&& apply) {
  if (item.HasAttribute(name)) apply(item.GetAttribute().GetInt8() != 0);
}

// Empty or unknown text gives the enumeration's fallback.
template <class E, class Apply>
void ZDefinitionEnum(const ZXmlItem& item, const ZStringAndHashT<24>& name, Apply&& apply) {
  if (item.HasAttribute(name)) apply(E::ParseString(item.GetAttribute().GetString()));
}

// Building a tree recurses once per nesting level (controls and layouts
// alike), and so do laying out, painting and destroying it: a deeper
// definition is refused before anything is built.
constexpr int ZDefinitionMaxDepth = 256;
thread_local int ZDefinitionLoads = 0;

// How many levels of elements lie below item (0 for a leaf); walks the
// tree without recursion and stops once past limit.
int ZDefinitionDepthBelow(const ZXmlItem& item, int limit) {
  int depth = 0, deepest = 0;
  const ZXmlItem* node = &item;
  for (;;) {
    if (const ZXmlItem* child = node->GetChildren().GetFirst()) {
      node = child;
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
      continue;
    }
    while (node != &item && !node->GetNext()) {
      node = node->GetParent();
      --depth;
    }
    if (node == &item) return deepest;
    node = node->GetNext();
  }
}

class ZDefinitionLoadScope {
public:
  explicit ZDefinitionLoadScope(const ZXmlItem& item) {
    if (ZDefinitionLoads == 0 && ZDefinitionDepthBelow(item, ZDefinitionMaxDepth) > ZDefinitionMaxDepth)
      throw ZException(ZStringT<60>(), ZStringT<60>("The definition is nested too deeply."), ZException::CodeReadWrite);
    ++ZDefinitionLoads;
  }
  ~ZDefinitionLoadScope() { --ZDefinitionLoads; }
  ZDefinitionLoadScope(const ZDefinitionLoadScope&) = delete;
  ZDefinitionLoadScope& operator=(const ZDefinitionLoadScope&) = delete;
};

}  // namespace

void ZControl::LoadDefinition(ZXmlItem& item) {
  const ZDefinitionLoadScope scope(item);
  int v = 0;
  ID = item.GetAttribute("id", ID);
  ZDefinitionSwitch(item, "visible", [this](bool on) { SetVisible(on); });
  ZDefinitionEnum<ZControlType>(item, "controltype", [this](ZControlType::Enum e) { ControlType = e; });
  ZDefinitionSwitch(item, "enabled", [this](bool on) { SetEnabled(on); });
  ZDefinitionFlag(item, "tabstop", [this](bool on) { TabStop = on; });
  ZDefinitionEnum<ZStdFont>(item, "font", [this](ZStdFont::Enum e) { SetFont(e); });
  if (item.HasAttribute("colorize")) ColorizeValue.ParseString(item.GetAttribute().GetString());
  if (ZDefinitionInt(item, "posx", v)) Pos.x = v;
  if (ZDefinitionInt(item, "posy", v)) Pos.y = v;
  if (ZDefinitionInt(item, "sizex", v)) Size.x = v;
  if (ZDefinitionInt(item, "sizey", v)) Size.y = v;
  if (ZDefinitionInt(item, "minclientsizex", v)) MinClientSize.x = v;
  if (ZDefinitionInt(item, "minclientsizey", v)) MinClientSize.y = v;
  ZDefinitionFlag(item, "autodetectminimalsize", [this](bool on) { AutoDetectMinSizeX = AutoDetectMinSizeY = on; });
  ZDefinitionFlag(item, "overlaycontrol", [this](bool on) { OverlayControl = on; });
  ZDefinitionFlag(item, "plastic", [this](bool on) { Plastic = on; });
  ZDefinitionFlag(item, "plasticadaptsize", [this](bool on) { PlasticAdaptSize = on; });
  ZDefinitionFlag(item, "collapsable", [this](bool on) { Collapsable = on; });
  ZDefinitionSwitch(item, "collapsed", [this](bool on) { SetCollapsed(ZTypeStorage<char, char>(char(on), 1)); });
  if (ZDefinitionInt(item, "layoutratiox", v)) LayoutRatio.x = v;
  if (ZDefinitionInt(item, "layoutratioy", v)) LayoutRatio.y = v;
  if (ZDefinitionInt(item, "layoutborderx", v)) LayoutBorder.x = v;
  if (ZDefinitionInt(item, "layoutbordery", v)) LayoutBorder.y = v;
  if (ZDefinitionInt(item, "clientlayout", v) && v != 0 && Parent) Parent->SetClientLayout(this);
  ZDefinitionEnum<ZAlignment>(item, "layoutplacement", [this](ZAlignment::Enum e) { LayoutPlacement = e; });
  ZDefinitionFlag(item, "layoutsaveratiox", [this](bool on) { LayoutSaveRatioX = on; });
  ZDefinitionFlag(item, "layoutsaveratioy", [this](bool on) { LayoutSaveRatioY = on; });
  if (item.HasAttribute("caption")) SetCaption(item.GetAttribute().GetString(), ZCaptionType::Normal);
  ZDefinitionEnum<ZCaptionType>(item, "captiontype", [this](ZCaptionType::Enum e) { SetCaptionType(e); });
  // The show-help flag: reads as 1 when absent, and 0 leaves it alone, so
  // only code clears it.
  v = 1;
  ZDefinitionInt(item, "showhelp", v);
  if (v != 0) CaptionFlags |= 8;
  if (item.HasAttribute("help")) SetHelpMessage(item.GetAttribute().GetString());
  ZDefinitionFlag(item, "useparenthelp", [this](bool on) { UseParentHelp = on; });
  ZDefinitionFlag(item, "closeonescape", [this](bool on) { CloseOnEscape = on; });
  ZDefinitionFlag(item, "movetoscreencenter", [this](bool on) { MoveToScreenCenter = on; });
  ZDefinitionFlag(item, "autosavestate", [this](bool on) { AutoSaveState = on; });
  ZDefinitionFlag(item, "savewindowpos", [this](bool on) { SaveWindowPos = on; });
  ZDefinitionFlag(item, "savewindowsize", [this](bool on) { SaveWindowSize = on; });
  ZDefinitionFlag(item, "enablesavestate", [this](bool on) { EnableSaveState = on; });
  ZDefinitionFlag(item, "savesubcontrolstate", [this](bool on) { SaveSubControlState = on; });

  // Direct children in document order; names without a creator (a value
  // item an override reads itself, for one) are skipped.
  ZControlXmlLoader& loader = ZGetControlXmlLoader();
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
    if (ZControlXmlLoader::Creator* creator = loader.GetCreator(*child)) creator->Create(*this, *child, 0);
}
